/*
 * Stacks a strip of buttons, a hint when there is height for it, and a panel by handing out height
 * from the top until none is left.
 */
#include "ui/screen/BrowserLayout.h"

namespace mvs
{
BrowserLayout BrowserLayout::compute(int width, int height, int buttonCount)
{
    BrowserLayout l;
    const int w = juce::jmax(0, width);
    int remaining = juce::jmax(0, height);
    int y = 0;
    const auto take = [&](int wanted)
    {
        const int got = juce::jlimit(0, remaining, wanted);
        juce::Rectangle<int> r { 0, y, w, got };
        y += got;
        remaining -= got;
        return r;
    };

    const bool tall = height >= tallFrom;
    l.viewport = take(tall ? 34 : 30);
    const int stripHeight = l.viewport.getHeight();

    const int n = juce::jmax(1, buttonCount);
    // n buttons have n - 1 gaps between them, and the rest of the width is shared equally. When
    // the lower limit applies, the strip below can become wider than the viewport. Counting at
    // least one button avoids a division by zero.
    const int b = juce::jlimit(minButtonWidth, maxButtonWidth, (w - buttonGap * n + buttonGap) / n);
    l.strip = { 0, 0, juce::jmax((b + buttonGap) * n - buttonGap, w), stripHeight };
    for (int k = 0; k < buttonCount; ++k)
        l.buttons.emplace_back(k * (b + buttonGap), 0, b, stripHeight);

    take(4);
    l.hintVisible = tall;
    if (tall)
    {
        l.hint = take(18);
        take(4);
    }
    l.panel = take(remaining);
    return l;
}
} // namespace mvs

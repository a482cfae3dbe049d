/*
 * Cuts the browser's height into bands from top to bottom, each taken from what the earlier ones
 * left, so a low browser gives empty bands instead of negative ones. The button grid is then
 * worked out inside the first band.
 */
#include "ui/screen/library/BrowserLayout.h"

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
    // At least 1, since the row and width sums divide by numbers derived from it.
    const int n = juce::jmax(1, buttonCount);
    // Too many for one row at the smallest width: two rows, so that every button stays in view.
    const int rows = n > 1 && (minButtonWidth + buttonGap) * n - buttonGap > w ? 2 : 1;
    // Rounds up: 9 buttons in two rows give 5 and 4.
    const int perRow = (n + rows - 1) / rows;
    l.viewport = take(rows * (tall ? 34 : 30) + (rows - 1) * rowGap);
    const int rowHeight = (l.viewport.getHeight() - (rows - 1) * rowGap) / rows;

    // For w = 600 and 10 buttons in two rows, (600 - 30 + 6) / 5 = 115, limited to 110.
    const int b = juce::jlimit(minButtonWidth, maxButtonWidth, (w - buttonGap * perRow + buttonGap) / perRow);
    l.strip = { 0, 0, juce::jmax((b + buttonGap) * perRow - buttonGap, w), l.viewport.getHeight() };
    for (int k = 0; k < buttonCount; ++k)
        l.buttons.emplace_back(k % perRow * (b + buttonGap), k / perRow * (rowHeight + rowGap), b, juce::jmax(rowHeight, 0));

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

/*
 * Computes an overlay's rectangles in one pass: the panel first, then the close button, title and
 * content measured from it.
 */
#include "ui/screen/common/OverlayLayout.h"

namespace mvs
{
OverlayLayout OverlayLayout::compute(int w, int h, int titleTextWidth, bool contentBesideTitle)
{
    OverlayLayout l;
    l.compact = w < 700 || h < 520;
    if (l.compact)
    {
        l.panel = { 8, 8, juce::jmax(0, w - 16), juce::jmax(0, h - 16) };
    }
    else
    {
        // For 1200 x 800 this gives 980 x 640 at (110, 80).
        const int pw = juce::jmin(w - 80, 980);
        const int ph = juce::jmin(h - 60, 640);
        l.panel = { (w - pw) / 2, (h - ph) / 2, pw, ph };
    }

    const auto& p = l.panel;
    // A panel smaller than the title row shrinks the button instead of letting it stick out.
    const int t = juce::jmin(titleRowHeight, p.getHeight());
    const int c = juce::jmin(titleRowHeight, p.getWidth());
    l.closeButton = { p.getRight() - c + 6, p.getY() + 6, juce::jmax(0, c - 12), juce::jmax(0, t - 12) };
    // At most a third of the panel, but that limit never drops below 80.
    l.titleWidth = juce::jmin(juce::jmax(80, p.getWidth() / 3), titleTextWidth + 10);

    if (l.compact && contentBesideTitle)
    {
        // A text 150 wide in a 584 panel gets 160 for the title and an inset of 178.
        l.titleInset = juce::jmax(0, l.titleWidth + 18);
        l.content = { p.getX() + 14, p.getY() + 8, juce::jmax(0, p.getWidth() - 28), juce::jmax(0, p.getHeight() - 16) };
    }
    else
    {
        l.titleInset = 0;
        l.content = { p.getX() + 14, p.getY() + t + 8, juce::jmax(0, p.getWidth() - 28), juce::jmax(0, p.getHeight() - t - 16) };
    }
    return l;
}
} // namespace mvs

/*
 * Splits a width and height into button, display and text rectangles by plain integer arithmetic.
 * The transpose panel is carved from the bottom up, each step passing the height left to the next;
 * the octave buttons share what remains above the title.
 */
#include "ui/screen/transpose/TransposeLayout.h"

namespace mvs
{
TransposePanelLayout TransposePanelLayout::compute(int w, int h)
{
    TransposePanelLayout l;
    const int iw = juce::jmax(w - 16, 0);
    const int ih = juce::jmax(h - 12, 0);

    const int lh = juce::jmin(ih, 20);
    l.note = { 8, 6 + ih - lh, iw, lh };
    const int r1 = ih - lh - juce::jmin(ih - lh, 8);

    const int sh = juce::jmin(r1 / 5, 44, r1);
    const int r2 = r1 - sh;
    const int bh = juce::jmin(r2 / 5, 44);
    l.reset = { 8 + (iw - 160) / 2, 6 + r2 + (sh - bh) / 2, 160, bh };

    const int r3 = r2 - juce::jmin(r2, 10);
    const int rh = juce::jmin(r3, 170);
    const int ry = 6 + (r3 - rh) / 2;

    const int bw = juce::jlimit(64, 140, iw / 4);
    const int mw = juce::jmin(iw, bw);
    // Minus is served first when space is short: an inner width of 100 gives it 64, plus 36 and
    // the display nothing.
    const int pw = juce::jmin(iw - mw, bw);
    const int dw = iw - mw - pw;
    l.minus = { 11, ry + 3, juce::jmax(mw - 6, 0), juce::jmax(rh - 6, 0) };
    l.plus = { 8 + mw + dw + 3, ry + 3, juce::jmax(pw - 6, 0), juce::jmax(rh - 6, 0) };
    l.display = { 8 + mw + 8, ry, juce::jmax(dw - 16, 0), rh };
    return l;
}

OctaveButtonsLayout OctaveButtonsLayout::compute(int w, int h)
{
    OctaveButtonsLayout l;
    const int iw = juce::jmax(w - 8, 0);
    const int av = juce::jmax(juce::jmax(h, 0) - titleHeight, 0);
    // Leaves 60 between the buttons while the limits allow: 150 available gives 45 each, 182 gives
    // the cap of 52.
    const int bh = juce::jlimit(34, 52, (av - 60) / 2);
    const int th = juce::jmin(av, bh);
    const int bb = juce::jmin(av - th, bh);
    l.up = { 4, 0, iw, th };
    l.down = { 4, av - bb, iw, bb };
    l.display = { 4, th + 4, iw, juce::jmax(av - th - bb - 8, 0) };
    return l;
}
} // namespace mvs

/*
 * Divides the bar's width by keeping a running count of free pixels. The brand and the library
 * button use it up from the left, takeFromRight places the other buttons from the right edge
 * inwards, and the arrows and the name box share what remains between them. Each amount taken is
 * limited to what is left, so the count never drops below 0.
 */
#include "ui/screen/ActionBarLayout.h"

namespace mvs
{
namespace
{
constexpr int top = 8;
constexpr int margin = 16;
} // namespace

float ActionBarLayout::brandHeightFor(int barHeight)
{
    // The same 16 pixels are taken off as for the buttons, so the brand is never taller than they
    // are: a bar of 40 gives 24, and from 42 upwards it stays 26.
    return (float) juce::jmin(juce::jmax(barHeight - 16, 0), 26);
}

ActionBarLayout ActionBarLayout::compute(int width, int height, const Options& o)
{
    ActionBarLayout l;
    int avail = juce::jmax(width - 2 * margin, 0);
    const int side = juce::jmax(height - 16, 0);
    const int gap = o.compactLabels ? 6 : 8;
    int left = margin;

    // Each item gets what it asks for, or what is still free, at the right end of the free space.
    const auto takeFromRight = [&](int wanted)
    {
        // Relies on left being final before the first call. Take a compact bar of 400 by 56
        // without brand: after the library, left is 62 and 322 are free, so settings starts at 62
        // + 322 - 40 = 344 and ends at the margin, 384. Then 276 are free, and pads starts at 298,
        // 6 pixels clear of settings.
        const int w = juce::jmin(avail, wanted);
        juce::Rectangle<int> r { left + avail - w, top, w, side };
        avail -= w;
        avail -= juce::jmin(avail, gap);
        return r;
    };

    l.devicesVisible = o.devicesAvailable && (o.compactLayout || !o.compactLabels);
    l.libraryHotspotVisible = !o.compactLabels;

    if (o.compactLabels)
    {
        int x = margin;
        if (o.showBrand)
        {
            const float fh = brandHeightFor(height);
            const int bw = o.brandWidth;
            const int slot = juce::jmin(avail, bw + 4);
            avail -= slot;
            l.brandArea = { margin + (slot - bw) / 2, top + (side - (int) fh) / 2, bw, (int) fh };
            const int brandGap = juce::jmin(avail, 12);
            x = margin + slot + brandGap;
            avail -= brandGap;
        }
        const int lw = juce::jmin(avail, side);
        l.library = { x, top, lw, side };
        l.libraryArea = l.library;
        avail -= lw;
        const int libraryGap = juce::jmin(avail, 6);
        avail -= libraryGap;
        left = x + lw + libraryGap;

        l.settings = takeFromRight(side);
        l.pads = takeFromRight(side);
        if (o.compactLayout)
        {
            // With compact labels devicesVisible comes down to these same two conditions, so space
            // is set aside exactly when the button shows.
            if (o.devicesAvailable)
                l.devices = takeFromRight(side);
            l.keyboard = takeFromRight(side);
        }
        l.newButton = takeFromRight(side);
        if (o.transposeVisible)
            l.transpose = takeFromRight(side + 18);
        l.save = takeFromRight(side);
    }
    else
    {
        const int lw = juce::jmin(avail, 40);
        avail -= lw;
        l.libraryArea = { margin, top, lw, side };
        l.library = { margin, top + 4, lw, juce::jmax(side - 8, 0) };
        const int libraryGap = juce::jmin(avail, 16);
        avail -= libraryGap;
        left = margin + lw + libraryGap;

        l.settings = takeFromRight(side);
        l.pads = takeFromRight(side);
        if (o.devicesAvailable)
            l.devices = takeFromRight(side);
        if (o.wideLayout || o.compactLayout)
            l.keyboard = takeFromRight(side);
        l.newButton = takeFromRight(side);
        if (o.transposeVisible)
            l.transpose = takeFromRight(side + 22);
        l.save = takeFromRight(side);
    }

    const int p = juce::jmin(avail, side);
    l.prev = { left, top, p, side };
    avail -= p;
    const int n = juce::jmin(avail, side);
    // At this point avail still includes the next arrow's own width. The 400-pixel bar, with new
    // and save placed as well, has 138 free before the arrows: previous goes to 62 and next to 62
    // + 40 + 98 - 40 = 160.
    l.next = { left + p + avail - n, top, n, side };
    avail -= n;
    // Leaves 4 pixels to each arrow: in the same example the box starts at 106 and is 50 wide,
    // ending at 156.
    l.nameArea = { left + p + 4, top, juce::jmax(avail - 8, 0), side };
    return l;
}
} // namespace mvs

/*
 * Works out a strip's rectangles inside a 6 px margin: the header is taken from the top, the
 * buttons from the bottom, and the fader and meter share the height between.
 */
#include "ui/screen/layers/MixerStripLayout.h"

#include "ui/screen/common/LayoutCuts.h"

namespace mvs
{
MixerStripLayout MixerStripLayout::compute(int w, int h, bool muteOn) noexcept
{
    using namespace layout;
    MixerStripLayout l;
    const int x = 6;
    const int cw = atLeastZero(w - 12);
    Span rows { 6, atLeastZero(h - 12) };
    rows.take(2);

    // Header: name over file name at the left, power at the right.
    const int headerY = rows.position;
    const int hh = rows.take(34);
    const int p = cut(26, cw);
    l.power = { x + cw - p + 1, headerY + 1, atLeastZero(p - 2), atLeastZero(hh - 2) };
    const int textWidth = (cw - p) - cut(4, cw - p);
    const int nameHeight = cut(18, hh);
    l.name = { x, headerY, textWidth, nameHeight };
    l.status = { x, headerY + nameHeight, textWidth, hh - nameHeight };

    // Buttons at the bottom: M (when it fits or is on), S, FX.
    rows.take(6);
    const int bh = cut(34, rows.left);
    const int buttonsY = rows.position + rows.left - bh;
    // With the margins this means a strip at least 140 px wide, or mute being on. When M is hidden
    // its rectangle stays empty.
    l.muteVisible = cw - 8 >= 120 || muteOn;
    Span across { x, cw };
    if (l.muteVisible)
    {
        const int b = (cw - 8) / 3;
        l.mute = { across.position, buttonsY, across.take(b), bh };
        across.take(4);
        l.solo = { across.position, buttonsY, across.take(b), bh };
    }
    else
    {
        const int b = (cw - 4) / 2;
        l.solo = { across.position, buttonsY, across.take(b), bh };
    }
    across.take(4);
    // FX takes what is left, including the pixels lost in the division: with cw = 108 and M shown,
    // M and S are 33 wide and FX is 34.
    l.fx = { across.position, buttonsY, across.left, bh };

    // Middle: fader centred in what the meter leaves.
    const int middleY = rows.position;
    const int middleRaw = rows.left - bh;
    const int mh = middleRaw - cut(6, middleRaw);
    const int mw = cut(14, cw);
    l.meter = { x + cw - mw, middleY + 6, mw, atLeastZero(mh - 12) };
    int widthLeft = cw - mw;
    widthLeft -= cut(6, widthLeft);
    const int f = cut(56, widthLeft);
    // For w = 120, 88 px remain beside the meter and its gap, so the 56 px fader starts at 6 + 16
    // = 22.
    l.fader = { x + (widthLeft - f) / 2, middleY, f, mh };
    return l;
}
} // namespace mvs

/*
 * Computes the master rectangles from the size and variant alone, keeping nothing between calls.
 * The main-screen section and the strip follow one order: the bottom row with LIMITER and the EQ
 * button is fixed first, the meter takes the right edge above it, and the fader is centred in the
 * width left over. The detail variant instead puts a column with CLIP, meter and LIMITER at the
 * right and gives the rest to the bank.
 */
#include "ui/screen/master/MasterLayout.h"

#include "ui/screen/common/LayoutCuts.h"

namespace mvs
{
using namespace layout;

MasterLayout MasterLayout::section(int w, int h, int variant, bool compact) noexcept
{
    MasterLayout l;
    w = atLeastZero(w);
    h = atLeastZero(h);

    if (variant == detail)
    {
        // The right column is a third of the width up to 190 px: w = 450 gives 150, w = 900 gives
        // 190.
        const int c = std::min({ w / 3, 190, w });
        const int b = cut(32, h);
        l.limiter = { w - c, h - b, c, b };
        // The meter starts below a band that shows CLIP inside the panel, not above it.
        const int r = h - b;
        const int clipTop = 6, clipHeight = 14, clipGap = 2;
        l.clipBand = { w - c, clipTop, c, clipHeight };
        const int meterTop = clipTop + clipHeight + clipGap;
        // The meter starts at 6 + 14 + 2 = 22. Taking meterTop - 6 = 16 off the height as well
        // keeps its lower end fixed when the CLIP band changes size.
        l.meter = { (w - c) + (c - 26) / 2, meterTop,
                    26, atLeastZero(r - cut(10, r) - 12 - (meterTop - 6)) };
        l.bank = { 0, 0, (w - c) - cut(12, w - c), h };
        return l;
    }

    const bool narrow = variant == mainScreenNarrow;
    const int x0 = narrow ? 10 : 12;
    const int y0 = narrow ? 6 : 8;
    const int cw = atLeastZero(w - (narrow ? 20 : 24));
    const int ch = atLeastZero(h - (narrow ? 12 : 16));
    const int titleBand = cut(narrow ? 30 : 36, ch);
    const int rowHeight = cut(narrow ? 34 : (compact ? 38 : 44), ch - titleBand);
    const int middle = ch - titleBand - rowHeight;
    const int gapAboveRow = cut(narrow ? 6 : 10, middle);
    const int meterWidth = cut(narrow ? 18 : (compact ? 22 : 28), cw);
    const int meterTop = y0 + titleBand + (narrow ? 4 : 6);
    // The meter starts 6 px below the fader's top and ends 6 px above its bottom, hence 12; the
    // narrow variant uses 4 and 8.
    const int meterHeight = atLeastZero(middle - gapAboveRow - (narrow ? 8 : 12));
    const int faderMeterGap = narrow ? 6 : 10;
    const int faderLimit = narrow ? 72 : (compact ? 76 : 92);

    // Bottom row: LIMITER, then the square EQ button at the right.
    const int rowY = y0 + ch - rowHeight;
    const int inner = atLeastZero(cw - 8);
    const int s = cut(rowHeight, inner);
    // The button sits in a slot of side s at the row's right end, inset by 1 px on each side.
    l.eqButton = { x0 + 5 + inner - s, rowY + 1, atLeastZero(s - 2), atLeastZero(rowHeight - 2) };
    l.limiter = { x0 + 4, rowY, (inner - s) - cut(6, inner - s), rowHeight };

    l.meter = { x0 + cw - meterWidth, meterTop, meterWidth, meterHeight };
    const int a = (cw - meterWidth) - cut(faderMeterGap, cw - meterWidth);
    const int f = cut(faderLimit, a);
    l.fader = { x0 + (a - f) / 2, y0 + titleBand, f, middle - gapAboveRow };
    return l;
}

MasterLayout MasterLayout::strip(int w, int h, juce::Rectangle<int>& header) noexcept
{
    MasterLayout l;
    const int x = 6;
    const int cw = atLeastZero(w - 12);
    Span rows { 6, atLeastZero(h - 12) };
    rows.take(2);
    // The position is read after the 2 px gap and before the header's own take, because each take
    // moves it on.
    const int headerY = rows.position;
    const int k = rows.take(34);
    header = { x, headerY, cw, cut(24, k) };
    rows.take(6);

    const int y1 = rows.position;
    const int body = rows.left;
    const int r = cut(34, body);
    const int rowY = y1 + body - r;
    const int s = cut(34, cw);
    l.eqButton = { x + cw - s + 1, rowY + 1, atLeastZero(s - 2), atLeastZero(r - 2) };
    l.limiter = { x, rowY, (cw - s) - cut(4, cw - s), r };

    const int e = (body - r) - cut(6, body - r);
    const int m = cut(22, cw);
    l.meter = { x + cw - m, y1 + 6, m, atLeastZero(e - 12) };
    // From here the fader is centred between the left edge and the gap before the meter: a = 80
    // and f = 56 leave 12 px on each side.
    const int a = (cw - m) - cut(6, cw - m);
    const int f = cut(56, a);
    l.fader = { x + (a - f) / 2, y1, f, e };
    return l;
}
} // namespace mvs

/*
 * Computes the rectangles of the pads panel and the pad strip from their sizes alone, without
 * touching a component. panel() hands out space from the top down and from left to right, so
 * changing one take() shifts what follows it. Each function fills its own fields and leaves the
 * others at their defaults.
 */
#include "ui/screen/pads/PadsLayout.h"

#include "ui/screen/common/LayoutCuts.h"

namespace mvs
{
using namespace layout;

PadsLayout PadsLayout::panel(int w, int h, bool includedVisible) noexcept
{
    PadsLayout l;
    const int x = 4;
    const int cw = atLeastZero(w - 8);
    Span rows { 4, atLeastZero(h - 8) };

    // Braced values are evaluated from left to right, so position is read before take() moves it
    // on. The rows below rely on the same order.
    l.hint = { x, rows.position, cw, rows.take(22) };
    rows.take(6);

    const int rowY = rows.position;
    const int rowHeight = rows.take(30);
    Span across { x, cw };
    l.chooseFolder = { across.position, rowY, across.take(150), rowHeight };
    across.take(8);
    if (includedVisible)
    {
        l.includedPads = { across.position, rowY, across.take(150), rowHeight };
        across.take(8);
    }
    l.folderLine = { across.position, rowY, across.left, rowHeight };

    // Keys: one row of twelve from 640 px on, else two rows of six.
    rows.take(14);
    const int gridTop = rows.position;
    const int c = cw < 640 ? 6 : 12;
    const int keyRows = numKeys / c;
    const int m = rows.left;
    // The 90 px are kept for the rows under the keys. With 220 px left, two rows get 130 / 2 - 6 =
    // 59 each; one row would get 124, cut to 84.
    const int b = juce::jlimit(44, 84, (m - 90) / keyRows - 6);
    // Twelve columns in 640 px give (640 - 72 + 6) / 12 = 47, as there is one gap fewer than
    // columns.
    const int v = atLeastZero((cw - 6 * c + 6) / c);
    l.keyColumns = c;
    for (int i = 0; i < numKeys; ++i)
        l.keys[static_cast<size_t>(i)] = { x + (v + 6) * (i % c), gridTop + (b + 6) * (i / c), v, b };
    rows.take((b + 6) * keyRows + 8);

    const int bottomY = rows.position;
    const int bottomHeight = rows.take(30);
    Span bottom { x, cw };
    l.stop = { bottom.position, bottomY, bottom.take(110), bottomHeight };
    bottom.take(16);
    l.volumeCaption = { bottom.position, bottomY, bottom.take(64), bottomHeight };
    l.volume = { bottom.position, bottomY, bottom.take(320), bottomHeight };

    rows.take(6);
    l.status = { x, rows.position, cw, rows.take(20) };
    return l;
}

PadsLayout PadsLayout::strip(int w, int h) noexcept
{
    PadsLayout l;
    if (w > 2 * h)
    {
        l.across = true;
        const int t = cut(18, h);
        const int rowH = atLeastZero(h - t - 6);
        const int q = cut(22, rowH);
        const int keyY = t + (rowH - q) / 2;
        Span row { 8, atLeastZero(w - 16) };
        const int px = row.position;
        l.previousKey = { px, keyY, row.take(20), q };
        const int kx = row.position;
        l.key = { kx, keyY, row.take(56), q };
        const int nx = row.position;
        l.nextKey = { nx, keyY, row.take(20), q };
        row.take(16);
        const int s = cut(26, std::min(rowH, row.left));
        // Play is placed from the right end and the fader gets the rest: in a 360 by 64 strip play
        // starts at 326 and the fader runs from 120 to 310.
        l.play = { row.position + row.left - s, t + (rowH - s) / 2, s, s };
        const int faderWidth = atLeastZero(row.left - s - 16);
        const int fh = cut(40, rowH);
        l.fader = { row.position, t + (rowH - fh) / 2, faderWidth, fh };
        return l;
    }
    l.key = { 0, cut(18, h), atLeastZero(w), atLeastZero(std::min(h - cut(18, h), 22)) };
    const int cw = atLeastZero(w - 8);
    const int ch = atLeastZero(h - 12);
    const int t = cut(18, ch);
    const int y = t + 6;
    const int q = cut(22, ch - t);
    const int pw = cut(16, cw);
    const int nw = cut(16, cw - pw);
    l.previousKey = { 4, y, pw, q };
    l.nextKey = { 4 + cw - nw, y, nw, q };

    const int y1 = t + 6 + q;
    const int e = ch - t - q;
    const int s = cut(26, e);
    // Play stays 26 px square and is centred on its slot of height s. At 60 by 300 it starts at
    // 268, 4 px below the fader's end.
    l.play = { 4 + (cw - 26) / 2, y1 + (e - s) + (s - 26) / 2, 26, 26 };
    l.fader = { 4, y1, cw, (e - s) - cut(4, e - s) };
    return l;
}
} // namespace mvs

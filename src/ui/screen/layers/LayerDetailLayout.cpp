/*
 * Splits the panel's width and height into rectangles by plain integer arithmetic, without
 * touching a component. Heights are taken from the top down through one Span, and the bank gets
 * what is left. Widths in the button rows are taken from the right edge inwards, so the pieces cut
 * first keep their size longest when the panel is narrow.
 */
#include "ui/screen/layers/LayerDetailLayout.h"

#include "ui/screen/common/LayoutCuts.h"

namespace mvs
{
using namespace layout;

LayerDetailLayout LayerDetailLayout::tall(int w, int h) noexcept
{
    LayerDetailLayout l;
    w = atLeastZero(w);
    Span rows { 0, atLeastZero(h) };

    // Top row: header, then power and reset from the right.
    const int t = rows.take(34);
    int widthLeft = w;
    const int r = cut(36, widthLeft);
    widthLeft -= r;
    l.reset = { widthLeft + 2, 2, atLeastZero(r - 4), atLeastZero(t - 4) };
    widthLeft -= cut(6, widthLeft);
    const int p = cut(36, widthLeft);
    widthLeft -= p;
    l.power = { widthLeft + 2, 2, atLeastZero(p - 4), atLeastZero(t - 4) };
    l.header = { 0, 0, widthLeft - cut(6, widthLeft), t };

    // File row with the channel column at its right.
    rows.take(6);
    const int y1 = rows.position;
    const int f = rows.take(28);
    const int c = cut(150, w);
    // The box is cut out of the column first and the label gets the rest less a 6 px gap. With w =
    // 300 the column starts at 150, the label is 74 wide and the box starts at 230.
    const int b = cut(70, c);
    l.channelBox = { w - b, y1 + 2, b, atLeastZero(f - 4) };
    l.channelLabel = { w - c, y1, atLeastZero(c - b - 6), f };
    const int rowWidth = (w - c) - cut(8, w - c);
    const int pw = cut(28, rowWidth);
    const int nw = cut(28, rowWidth - pw);
    l.previous = { 0, y1, pw, f };
    l.next = { rowWidth - nw, y1, nw, f };
    // Spans the whole row, previous and next included, unlike compact(), where it is only the part
    // between them.
    l.fileRow = { 0, y1, rowWidth, f };

    rows.take(8);
    l.bank = { 0, rows.position, w, rows.left };
    return l;
}

LayerDetailLayout LayerDetailLayout::compact(int w, int h, int titleInset) noexcept
{
    LayerDetailLayout l;
    w = atLeastZero(w);
    Span rows { 0, atLeastZero(h) };
    const int t = rows.take(36);

    const int x0 = cut(titleInset, w);
    const int closeColumn = titleInset > 0 ? cut(36, w - x0) : 0;
    // With w = 400 and titleInset = 100 the row runs from 100 to 364, leaving 36 px for the close
    // button.
    int right = x0 + (w - x0 - closeColumn); // the row's right end, moving left
    int widthLeft = right - x0;
    const auto fromRight = [&](int wanted)
    {
        const int got = cut(wanted, widthLeft);
        right -= got;
        widthLeft -= got;
        return got;
    };

    const int r = fromRight(34);
    l.reset = { right + 2, 2, atLeastZero(r - 4), atLeastZero(t - 4) };
    fromRight(4);
    const int p = fromRight(34);
    l.power = { right + 2, 2, atLeastZero(p - 4), atLeastZero(t - 4) };
    fromRight(4);
    const int c = fromRight(64);
    l.channelBox = { right, 2, c, atLeastZero(t - 4) };
    fromRight(6);

    const int pw = cut(28, widthLeft);
    const int rest = widthLeft - pw;
    const int nw = cut(28, rest);
    l.previous = { x0, 0, pw, t };
    l.next = { x0 + pw + rest - nw, 0, nw, t };
    l.fileRow = { x0 + pw, 0, rest - nw, t };

    rows.take(4);
    l.bank = { 0, rows.position, w, rows.left };
    return l;
}
} // namespace mvs

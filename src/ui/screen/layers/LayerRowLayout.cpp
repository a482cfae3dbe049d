#include "ui/screen/layers/LayerRowLayout.h"

#include "ui/screen/common/LayoutCuts.h"

#include <algorithm>
#include <cmath>

namespace mvs
{
LayerRowLayout LayerRowLayout::compute(int w, int h, bool compact, bool muteOn, float captionWidth, float boxTextWidth) noexcept
{
    using namespace layout;
    LayerRowLayout l;
    const int x = 10;
    const int cw = atLeastZero(w - 20);
    Span rows { 8, atLeastZero(h - 16) };

    // Header: badge and texts at the left, then the channel box, then power at the right.
    const int headerY = rows.position;
    const int hh = rows.take(compact ? 36 : 40);
    l.header = { x, headerY, cw, hh };
    const int p = cut(34, cw);
    l.power = { x + cw - p + 2, headerY + 2, atLeastZero(p - 4), atLeastZero(hh - 4) };
    l.compactChannelLabel = w < 230;
    const int column = l.compactChannelLabel ? 64 : 80;
    const int columnWidth = cut(column, cw - p);
    const int columnLeft = x + cw - p - columnWidth;
    const int boxWidth = column - 4;
    l.channelBox = { columnLeft + (columnWidth - boxWidth) / 2, headerY + (hh - 22) / 2, boxWidth, 22 };

    // Texts right of the square badge, up to the box less a gap (the reserve keeps at least
    // 0.3 of the column for them).
    const int badge = std::min(cw, hh);
    const int badgeGap = std::min(cw - badge, 8);
    l.textLeft = static_cast<float>(x + badge + badgeGap);
    const float w0 = static_cast<float>(cw - badge - badgeGap);
    const auto beforeBox = [&l] { return static_cast<float>(l.channelBox.getX() - textGapBeforeBox) - l.textLeft; };
    const float reserve = std::min({ static_cast<float>(w - l.channelBox.getX() + 8), 0.7f * w0, w0 });
    l.textWidth = std::max(std::min(w0 - reserve, beforeBox()), 0.0f);
    if (captionWidth > l.textWidth)
    {
        const int minWidth = std::max(l.compactChannelLabel ? minCompactBoxWidth : minBoxWidth,
                                      static_cast<int>(std::ceil(boxTextWidth)) + boxTextMargin);
        const int wanted = static_cast<int>(std::ceil(captionWidth - l.textWidth));
        const int narrower = std::clamp(wanted, 0, std::max(l.channelBox.getWidth() - minWidth, 0));
        l.channelBox.setLeft(l.channelBox.getX() + narrower);
        l.textWidth = std::max(std::min(w0, beforeBox()), 0.0f);
    }
    if (captionWidth > l.textWidth)
    {
        // Still too narrow: the box goes to a line of its own under the power button, and
        // the texts reach up to the power button.
        l.boxOnOwnLine = true;
        const int line = rows.take(boxLineHeight);
        l.channelBox = { x + cw - boxWidth, headerY + hh + (line - 22) / 2, std::min(boxWidth, cw), std::min(22, line) };
        l.header.setHeight(hh + line);
        l.textWidth = std::max(std::min(w0, static_cast<float>(l.power.getX() - textGapBeforeBox) - l.textLeft), 0.0f);
    }
    l.textBandHeight = hh;

    // Card: grows with the row, 40 px at least, 92 (60 compact) at most.
    rows.take(6);
    const int t = rows.left - 282;
    const int cardWanted = t < 40 ? 40 : std::min(t, compact ? 60 : 92);
    const int cardY = rows.position;
    l.card = { x, cardY, cw, rows.take(cardWanted) };

    // File row with the previous and next buttons at its ends.
    rows.take(6);
    const int fileY = rows.position;
    const int fh = rows.take(26);
    l.fileRow = { x, fileY, cw, fh };
    const int pw = cut(26, cw);
    const int nw = cut(26, cw - pw);
    l.previous = { x, fileY, pw, fh };
    l.next = { x + cw - nw, fileY, nw, fh };

    // Button row at the bottom: S, M (when it fits or is on), reset, FX.
    rows.take(8);
    const int bh = cut(34, rows.left);
    const int buttonsY = rows.position + rows.left - bh;
    l.muteVisible = cw - 18 >= 160 || muteOn;
    const int b = l.muteVisible ? (cw - 18) / 4 : (cw - 12) / 3;
    Span across { x, cw };
    const auto button = [&](bool gapBefore)
    {
        if (gapBefore)
            across.take(6);
        const int bx = across.position;
        return juce::Rectangle<int> { bx, buttonsY, across.take(b), bh };
    };
    l.solo = button(false);
    l.mute = l.muteVisible ? button(true) : juce::Rectangle<int> {};
    l.reset = button(true);
    across.take(6);
    l.fx = { across.position, buttonsY, across.left, bh };

    // Middle: fader centred in what the meter leaves.
    const int middleY = rows.position;
    const int middleRaw = rows.left - bh;
    const int mh = middleRaw - cut(8, middleRaw);
    const int mw = cut(18, cw);
    l.meter = { x + cw - mw, middleY + 8, mw, atLeastZero(mh - 16) };
    int widthLeft = cw - mw;
    widthLeft -= cut(10, widthLeft);
    const int f = cut(60, widthLeft);
    l.fader = { x + (widthLeft - f) / 2, middleY, f, mh };
    return l;
}
} // namespace mvs

/*
 * Pins the pixel arithmetic of the layout functions for layer rows, mixer strips, the layer detail
 * panel, the master section and the pads. They take sizes and flags and return rectangles, so no
 * component or window is needed. Expected values are written out for typical sizes and for the
 * widths on either side of a switch, such as 197 and 198. A changed margin or gap usually moves
 * several of them together, because later rectangles are placed from what earlier ones leave over.
 */
#include "ui/screen/layers/LayerDetailLayout.h"
#include "ui/screen/layers/LayerRowLayout.h"
#include "ui/screen/layers/MixerStripLayout.h"
#include "ui/screen/master/MasterLayout.h"
#include "ui/screen/pads/PadsLayout.h"

#include <gtest/gtest.h>

namespace juce
{
// Readable rectangles in failure messages.
inline void PrintTo(const Rectangle<int>& r, std::ostream* os) { *os << r.toString(); }
} // namespace juce

namespace mvs
{
using R = juce::Rectangle<int>;

// The last two arguments are text widths: first what the header texts need, then what the box's
// own text needs. Calls without them get the plain layout, with no adjustment to be seen.
TEST(LayerRowLayout, HeaderTextsNeverRunUnderTheChannelBox)
{
    // Room enough: the box stays where it is and the texts end before it.
    const auto roomy = LayerRowLayout::compute(220, 500, false, false, 45.0f, 18.0f);
    EXPECT_FALSE(roomy.boxOnOwnLine);
    EXPECT_EQ(roomy.channelBox, R(114, 17, 60, 22));
    EXPECT_FLOAT_EQ(roomy.textLeft, 58.0f);
    // The texts end at 58 + 45.6 = 103.6, before the box at 114, and the 45 they asked for fits.
    EXPECT_NEAR(roomy.textWidth, 45.6f, 1e-3f);
    EXPECT_EQ(roomy.header, R(10, 8, 200, 40));

    // A caption a little wider: the box narrows from its left, never below its text.
    const auto narrowed = LayerRowLayout::compute(220, 500, false, false, 54.0f, 14.0f);
    EXPECT_FALSE(narrowed.boxOnOwnLine);
    // The right edge stays at 174 and the left one moves: texts from 58 that need 54, plus a gap
    // of 6, put the box at 118, which leaves it 56 of its 60 pixels.
    EXPECT_EQ(narrowed.channelBox, R(118, 17, 56, 22));
    EXPECT_GE(narrowed.textWidth, 54.0f);
    EXPECT_LE(narrowed.textLeft + narrowed.textWidth, 118.0f - 6.0f);

    // Far too narrow: the box gets a line of its own under the power button, the texts reach
    // up to the power button, and the card gives up that line.
    const auto same = LayerRowLayout::compute(182, 500, true, false);
    const auto stacked = LayerRowLayout::compute(182, 500, true, false, 48.0f, 18.0f);
    EXPECT_TRUE(stacked.boxOnOwnLine);
    EXPECT_EQ(stacked.channelBox, R(112, 46, 60, 22));
    // The compact header of 36 grows by 26: the box is 22 high with 2 pixels above and below it,
    // so it starts at 8 + 36 + 2 = 46.
    EXPECT_EQ(stacked.header, R(10, 8, 162, 62));
    EXPECT_EQ(stacked.textBandHeight, 36);
    EXPECT_EQ(stacked.power, same.power);
    // From 58 up to the power strip, which takes the last 34 pixels before 172: 138 - 58 = 80.
    EXPECT_FLOAT_EQ(stacked.textWidth, 80.0f);
    // The card starts lower by the same 26 pixels that the header gained.
    EXPECT_EQ(stacked.card.getY(), same.card.getY() + 26);
    EXPECT_EQ(stacked.solo, same.solo); // the buttons stay at the bottom
}

TEST(LayerRowLayout, ButtonRowShowsMuteFromWidth198OrWhileMuted)
{
    const auto narrow = LayerRowLayout::compute(197, 500, false, false);
    EXPECT_FALSE(narrow.muteVisible);
    // Three buttons share 177 pixels with two gaps of 6: (177 - 12) / 3 = 55. The row is 34 high
    // above a margin of 8, so it starts at 458.
    EXPECT_EQ(narrow.solo, R(10, 458, 55, 34));
    EXPECT_EQ(narrow.reset, R(71, 458, 55, 34));
    EXPECT_EQ(narrow.fx, R(132, 458, 55, 34));

    const auto muted = LayerRowLayout::compute(197, 500, false, true);
    // A muted layer keeps its mute button at any width, as otherwise nothing in the row could show
    // or undo the mute. The four buttons then shrink to 39.
    EXPECT_TRUE(muted.muteVisible);
    EXPECT_EQ(muted.solo.getWidth(), (177 - 18) / 4);
    EXPECT_EQ(muted.mute.getX(), muted.solo.getRight() + 6);
    EXPECT_EQ(muted.reset.getX(), muted.mute.getRight() + 6);

    const auto wide = LayerRowLayout::compute(198, 500, false, false);
    // 198 is the first width at which four buttons reach 40 pixels each: (178 - 18) / 4 = 40.
    EXPECT_TRUE(wide.muteVisible);
    for (const R& b : { wide.solo, wide.mute, wide.reset, wide.fx })
        EXPECT_EQ(b.getWidth(), 40);
    EXPECT_EQ(wide.fx.getRight(), 10 + 178);
}

TEST(LayerRowLayout, HeaderChannelBoxAndPowerFollowTheWidth)
{
    const auto at229 = LayerRowLayout::compute(229, 500, false, false);
    // One pixel of width decides between the short and the long channel label, so 229 and 230 are
    // both tested.
    EXPECT_TRUE(at229.compactChannelLabel);
    EXPECT_EQ(at229.header, R(10, 8, 209, 40));
    EXPECT_EQ(at229.power, R(187, 10, 30, 36));
    // Column 64 left of the power strip, box 60 x 22 centred in it.
    EXPECT_EQ(at229.channelBox, R(121 + 2, 17, 60, 22));

    const auto at230 = LayerRowLayout::compute(230, 500, false, false);
    EXPECT_FALSE(at230.compactChannelLabel);
    EXPECT_EQ(at230.power, R(188, 10, 30, 36));
    // The column is now 80 wide instead of 64, so it starts at 186 - 80 = 106, and the 76 pixel
    // box is centred in it.
    EXPECT_EQ(at230.channelBox, R(106 + 2, 17, 76, 22));

    const auto compact = LayerRowLayout::compute(230, 500, true, false);
    EXPECT_EQ(compact.header.getHeight(), 36);
    EXPECT_EQ(compact.channelBox.getY(), 8 + (36 - 22) / 2);
}

TEST(LayerRowLayout, CardGrowsWithTheHeightLeftBelowTheHeader)
{
    // Height left after the header (40) and its gap (6) is h - 16 - 46.
    const struct
    {
        int left;
        bool compact;
        // The card height is held between limits: 322 still gives the minimum of 40, and 8 more
        // pixels of room give 8 more of card. It stops at 92, or at 60 when compact. With only 30
        // left the card takes all of it, below its usual minimum.
        int card;
    } cases[] = { { 300, false, 40 }, { 400, false, 92 }, { 400 + 4, true, 60 }, { 30, false, 30 }, { 322, false, 40 }, { 330, false, 48 } };
    for (const auto& c : cases)
    {
        const int headerHeight = c.compact ? 36 : 40;
        // Works backwards from the wanted remainder to the total height: 300 + 16 + 40 + 6 = 362.
        const auto l = LayerRowLayout::compute(240, c.left + 16 + headerHeight + 6, c.compact, false);
        EXPECT_EQ(l.card, R(10, 8 + headerHeight + 6, 220, c.card)) << c.left << (c.compact ? " compact" : "");
    }
}

TEST(LayerRowLayout, FileRowFaderAndMeterOfATypicalRow)
{
    const auto l = LayerRowLayout::compute(240, 600, false, false);
    EXPECT_EQ(l.card, R(10, 54, 220, 92));
    // The row sits 6 below the card, 54 + 92 + 6 = 152, and the arrows lie inside its two ends.
    EXPECT_EQ(l.fileRow, R(10, 152, 220, 26));
    EXPECT_EQ(l.previous, R(10, 152, 26, 26));
    EXPECT_EQ(l.next, R(204, 152, 26, 26));
    // Middle from 186 to the button row at 558, less 8: 364 high.
    EXPECT_EQ(l.solo.getY(), 558);
    // The meter stands against the right edge, 212 + 18 = 230, and is inset by 8 at top and
    // bottom: 364 - 16 = 348.
    EXPECT_EQ(l.meter, R(212, 194, 18, 348));
    // Centred in what the meter leaves: 220 - 18 - 10 = 192.
    EXPECT_EQ(l.fader, R(10 + (192 - 60) / 2, 186, 60, 364));
}

TEST(LayerRowLayout, TinyRowsKeepTheCardAboveTheBottomMargin)
{
    // Includes sizes smaller than the margins, where widths and heights would come out negative
    // without a clamp. Compact follows even widths, just to mix both forms into the grid.
    for (const int w : { 0, 5, 19, 21, 40, 90 })
        for (const int h : { 0, 7, 15, 30, 60, 120 })
            for (const bool muted : { false, true })
            {
                const auto l = LayerRowLayout::compute(w, h, w % 2 == 0, muted);
                // Below a height of 16 the bottom margin would lie above the top one, so the limit
                // is then the top margin of 8.
                EXPECT_LE(l.card.getBottom(), std::max(h - 8, 8)) << w << "x" << h;
            }
}

TEST(MixerStripLayout, ButtonRowOfTheWorkedWidths)
{
    const auto at140 = MixerStripLayout::compute(140, 400, false);
    EXPECT_TRUE(at140.muteVisible);
    // 140 - 12 = 128 pixels hold three buttons and two gaps of 4: (128 - 8) / 3 = 40.
    EXPECT_EQ(at140.mute, R(6, 360, 40, 34));
    EXPECT_EQ(at140.solo, R(50, 360, 40, 34));
    EXPECT_EQ(at140.fx, R(94, 360, 40, 34));

    const auto at139 = MixerStripLayout::compute(139, 400, false);
    EXPECT_FALSE(at139.muteVisible);
    EXPECT_EQ(at139.solo.getWidth(), 61);
    // 127 - 4 = 123 does not halve evenly; the last button takes the odd pixel, so the row still
    // ends at the margin.
    EXPECT_EQ(at139.fx.getWidth(), 62);

    const auto at72 = MixerStripLayout::compute(72, 400, false);
    EXPECT_EQ(at72.solo.getWidth(), 28);
    EXPECT_EQ(at72.fx.getWidth(), 28);
    const auto at72Muted = MixerStripLayout::compute(72, 400, true);
    EXPECT_TRUE(at72Muted.muteVisible);
    EXPECT_EQ(at72Muted.mute.getWidth(), 17);
    EXPECT_EQ(at72Muted.solo.getWidth(), 17);
    // Mute is forced in although the buttons get narrow: 60 - 8 = 52 gives 17, 17 and the
    // remainder of 18.
    EXPECT_EQ(at72Muted.fx.getWidth(), 18);
}

TEST(MixerStripLayout, HeaderAndMiddleOfATypicalStrip)
{
    const auto l = MixerStripLayout::compute(100, 400, false);
    // The power button stands in a column of 26 at the right, inset by 1. The name and status end
    // at 64, 4 pixels before that column.
    EXPECT_EQ(l.power, R(6 + 88 - 26 + 1, 9, 24, 32));
    EXPECT_EQ(l.name, R(6, 8, 58, 18));
    EXPECT_EQ(l.status, R(6, 26, 58, 16));
    // Middle from 48 to the buttons at 360, less 6: 306.
    EXPECT_EQ(l.meter, R(80, 54, 14, 294));
    EXPECT_EQ(l.fader, R(6 + (68 - 56) / 2, 48, 56, 306));
}

TEST(LayerDetailLayout, TallRowsOfA900x500Panel)
{
    const auto l = LayerDetailLayout::tall(900, 500);
    // The header line fills from the right: reset ends 2 before the edge, power ends 10 before
    // reset, and the header texts stop 8 before power.
    EXPECT_EQ(l.reset, R(866, 2, 32, 30));
    EXPECT_EQ(l.power, R(824, 2, 32, 30));
    EXPECT_EQ(l.header, R(0, 0, 816, 34));
    EXPECT_EQ(l.channelBox, R(830, 42, 70, 24));
    EXPECT_EQ(l.channelLabel, R(750, 40, 74, 28));
    // Takes what the channel label leaves: 750 - 8 = 742. Here the arrows lie inside the file row.
    EXPECT_EQ(l.fileRow, R(0, 40, 742, 28));
    EXPECT_EQ(l.previous, R(0, 40, 28, 28));
    EXPECT_EQ(l.next, R(714, 40, 28, 28));
    // All the height below the file row and a gap of 8: 40 + 28 + 8 = 76, and 500 - 76 = 424.
    EXPECT_EQ(l.bank, R(0, 76, 900, 424));
}

TEST(LayerDetailLayout, CompactRowStartsAfterTheOverlayTitleAndLeavesTheCloseButtonFree)
{
    const auto inOverlay = LayerDetailLayout::compact(600, 300, 120);
    // Usable 120 .. 564: reset, power, channel box from the right, then the file row.
    EXPECT_EQ(inOverlay.reset, R(532, 2, 30, 32));
    EXPECT_EQ(inOverlay.power, R(494, 2, 30, 32));
    EXPECT_EQ(inOverlay.channelBox, R(424, 2, 64, 32));
    EXPECT_EQ(inOverlay.previous, R(120, 0, 28, 36));
    EXPECT_EQ(inOverlay.next, R(390, 0, 28, 36));
    // Unlike the tall form, the file row here lies between the arrows: from 120 + 28 = 148 to 390.
    EXPECT_EQ(inOverlay.fileRow, R(148, 0, 242, 36));
    EXPECT_EQ(inOverlay.bank, R(0, 40, 600, 260));
    EXPECT_TRUE(inOverlay.header.isEmpty());
    EXPECT_TRUE(inOverlay.channelLabel.isEmpty());

    const auto alone = LayerDetailLayout::compact(600, 300, 0);
    // Without an overlay title no room is kept for a close button, so reset moves right by the
    // full 36 pixels.
    EXPECT_EQ(alone.reset, R(568, 2, 30, 32));
    EXPECT_EQ(alone.previous.getX(), 0);
}

TEST(MasterLayout, MainScreenVariantsFollowTheirTables)
{
    const auto wide = MasterLayout::section(240, 500, MasterLayout::mainScreen, false);
    // Content (12, 8, 216, 484); title 36; row 44 at 448; middle 404, gap 10.
    EXPECT_EQ(wide.eqButton, R(12 + 5 + 208 - 44, 449, 42, 42));
    EXPECT_EQ(wide.limiter, R(16, 448, 158, 44));
    EXPECT_EQ(wide.meter, R(200, 50, 28, 382));
    // The column beside the meter is 216 - 28 - 10 = 178 wide, and the height is the middle less
    // its gap: 404 - 10 = 394.
    EXPECT_EQ(wide.fader, R(12 + (178 - 92) / 2, 44, 92, 394));

    // Compact makes the limiter, meter and fader smaller within the same variant; the narrow
    // variant below has margins and sizes of its own.
    const auto compact = MasterLayout::section(240, 500, MasterLayout::mainScreen, true);
    EXPECT_EQ(compact.limiter.getHeight(), 38);
    EXPECT_EQ(compact.meter.getWidth(), 22);
    EXPECT_EQ(compact.fader.getWidth(), 76);

    const auto narrow = MasterLayout::section(160, 400, MasterLayout::mainScreenNarrow, true);
    // Content (10, 6, 140, 388); title 30; row 34 at 360; middle 324, gap 6.
    EXPECT_EQ(narrow.eqButton, R(10 + 5 + 132 - 34, 361, 32, 32));
    EXPECT_EQ(narrow.limiter, R(14, 360, 92, 34));
    EXPECT_EQ(narrow.meter, R(132, 40, 18, 310));
    // 140 - 18 - 6 = 116 is the column for the fader, and 324 - 6 = 318 its height.
    EXPECT_EQ(narrow.fader, R(10 + (116 - 72) / 2, 36, 72, 318));
}

TEST(MasterLayout, DetailVariantSharesTheRightColumnAndKeepsClipInside)
{
    const auto l = MasterLayout::section(952, 580, MasterLayout::detail, true);
    // The right column is 190 wide and ends at the panel's edge. The bank stops 12 pixels before
    // it, at 750.
    EXPECT_EQ(l.limiter, R(762, 548, 190, 32));
    EXPECT_EQ(l.bank, R(0, 0, 750, 580));
    EXPECT_EQ(l.clipBand, R(762, 6, 190, 14));
    EXPECT_EQ(l.meter.getX(), 762 + (190 - 26) / 2);
    // The clip band takes its room from the top of the meter, so the two must not overlap while
    // the bottom edge stays put.
    EXPECT_GT(l.meter.getY(), l.clipBand.getBottom());
    // The meter ends where it would without the band: 6 + 548 - 10 - 12.
    EXPECT_EQ(l.meter.getBottom(), 532);
    EXPECT_LE(l.meter.getRight(), 952);

    const auto small = MasterLayout::section(300, 200, MasterLayout::detail, true);
    // A fifth of the width is 190 at 952 but would be just 60 here; the column keeps 100, so the
    // limiter stays usable.
    EXPECT_EQ(small.limiter.getWidth(), 100);
}

TEST(MasterLayout, StripOfATypicalSizeAndTinySizes)
{
    R header;
    // The header rectangle comes back through the reference argument, apart from the returned
    // layout.
    const auto l = MasterLayout::strip(100, 400, header);
    EXPECT_EQ(header, R(6, 8, 88, 24));
    EXPECT_EQ(l.eqButton, R(61, 361, 32, 32));
    EXPECT_EQ(l.limiter, R(6, 360, 50, 34));
    // Body from 48, 346 high; E = 312 - 6 = 306.
    EXPECT_EQ(l.meter, R(72, 54, 22, 294));
    EXPECT_EQ(l.fader, R(6 + (60 - 56) / 2, 48, 56, 306));
}

TEST(PadsLayout, KeysInTwoRowsBelow640AndOneRowFromThere)
{
    const auto narrow = PadsLayout::panel(647, 400, true);
    EXPECT_EQ(narrow.keyColumns, 6);
    // M = 392 - 22 - 6 - 30 - 14 = 320; b = clamp(115 - 6) = 84; v = (639 - 30) / 6 = 101.
    EXPECT_EQ(narrow.keys[0], R(4, 76, 101, 84));
    // Key 7 is the second key of the second row: one step of 101 + 6 to the right and one of 84 +
    // 6 down.
    EXPECT_EQ(narrow.keys[7], R(4 + 107, 76 + 90, 101, 84));

    // The margins take 8 pixels, so a panel of 648 leaves exactly the 640 at which all twelve keys
    // fit in one row.
    const auto wide = PadsLayout::panel(648, 400, true);
    EXPECT_EQ(wide.keyColumns, 12);
    EXPECT_EQ(wide.keys[11].getY(), 76);
    EXPECT_EQ(wide.keys[1].getX(), 4 + (640 - 66) / 12 + 6);

    // The key height stays within 44..84.
    EXPECT_EQ(PadsLayout::panel(700, 200, true).keys[0].getHeight(), 44);
    EXPECT_EQ(PadsLayout::panel(700, 2000, true).keys[0].getHeight(), 84);
}

TEST(PadsLayout, FolderRowBottomRowAndStatus)
{
    const auto l = PadsLayout::panel(800, 420, true);
    EXPECT_EQ(l.hint, R(4, 4, 792, 22));
    EXPECT_EQ(l.chooseFolder, R(4, 32, 150, 30));
    EXPECT_EQ(l.includedPads, R(162, 32, 150, 30));
    EXPECT_EQ(l.folderLine, R(320, 32, 476, 30));
    const auto without = PadsLayout::panel(800, 420, false);
    // Without the included pads the folder line moves into their place and gains their width plus
    // the gap: 476 + 158 = 634.
    EXPECT_EQ(without.folderLine, R(162, 32, 634, 30));
    EXPECT_TRUE(without.includedPads.isEmpty());
    // Grid from 76: b = clamp((340 - 90) / 1 - 6, 44, 84) = 84, taking 98.
    EXPECT_EQ(l.stop, R(4, 174, 110, 30));
    EXPECT_EQ(l.volumeCaption, R(130, 174, 64, 30));
    EXPECT_EQ(l.volume, R(194, 174, 320, 30));
    EXPECT_EQ(l.status, R(4, 210, 792, 20));
}

TEST(PadsLayout, StripOfATypicalSizeAndTinySizes)
{
    const auto l = PadsLayout::strip(80, 220);
    EXPECT_EQ(l.previousKey, R(4, 24, 16, 22));
    EXPECT_EQ(l.nextKey, R(60, 24, 16, 22));
    // y1 = 46, E = 208 - 40 = 168.
    EXPECT_EQ(l.play, R(4 + (72 - 26) / 2, 46 + 142, 26, 26));
    EXPECT_EQ(l.fader, R(4, 46, 72, 138));
    EXPECT_FALSE(l.across);
    EXPECT_EQ(l.key, R(0, 18, 80, 22));

    // Wide and short (an upright screen's strip): across, the fader lying between the key
    // and play, 40 high, never the 14 pixels of travel a standing fader would keep.
    const auto wide = PadsLayout::strip(684, 120);
    EXPECT_TRUE(wide.across);
    EXPECT_EQ(wide.previousKey, R(8, 55, 20, 22));
    EXPECT_EQ(wide.key, R(28, 55, 56, 22));
    EXPECT_EQ(wide.nextKey, R(84, 55, 20, 22));
    // Lies between the arrows and play with gaps of 16, from 104 + 16 to 650 - 16. Key, fader and
    // play differ in height but share the centre line at 66.
    EXPECT_EQ(wide.fader, R(120, 46, 514, 40));
    EXPECT_EQ(wide.play, R(650, 53, 26, 26));
    EXPECT_FALSE(PadsLayout::strip(240, 120).across); // twice as wide: still standing
}
} // namespace mvs

/*
 * Checks panel and bar geometry as plain arithmetic: each test hands a layout's compute function a
 * size, with text widths or options where they matter, and compares the returned rectangles with
 * hand-worked pixel values. The tests share no state and create no components, so they can run in
 * any order. Roomy sizes pin margins, gaps and centring; cramped ones pin which part gives way
 * first and that sizes stop at zero. Because the values are exact, changing a margin, gap or
 * minimum in a layout means reworking the numbers here.
 */
#include "ui/screen/ActionBarLayout.h"
#include "ui/screen/common/OverlayLayout.h"
#include "ui/screen/presets/PresetBarLayout.h"
#include "ui/screen/presets/PresetListLayout.h"
#include "ui/screen/presets/SavePresetLayout.h"
#include "ui/screen/transpose/TransposeLayout.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;
using mvs::ActionBarLayout;
using mvs::OverlayLayout;

// Subtracting margins from a tiny size can take a width or height below zero; zero itself is
// accepted, since an element without room collapses to nothing.
bool nonNegative(const R& r) { return r.getWidth() >= 0 && r.getHeight() >= 0; }
} // namespace

TEST(OverlayLayout, CentresTheFullPanelAndGoesCompactBelowItsThresholds)
{
    // The third argument is the title's text width, the fourth asks for content beside the title.
    // The 980 x 640 panel is centred: (1536 - 980) / 2 = 278 and (1024 - 640) / 2 = 192. The
    // content is inset 14 at the sides, 52 at the top and 8 at the bottom; the close button sits 6
    // pixels in from the panel's top right corner.
    const auto big = OverlayLayout::compute(1536, 1024, 120, false);
    EXPECT_FALSE(big.compact);
    EXPECT_EQ(big.panel, R(278, 192, 980, 640));
    EXPECT_EQ(big.content, R(292, 244, 952, 580));
    EXPECT_EQ(big.closeButton, R(1220, 198, 32, 32));
    EXPECT_EQ(big.titleInset, 0);

    struct Case
    {
        int w, h;
        bool compact;
        R panel;
    };
    // The cases straddle both thresholds: a width of 699 or a height of 519 alone turns the form
    // compact, while 700 x 520 is still full. Compact leaves 8 pixels on each side (699 - 16 =
    // 683); full leaves at least 40 beside and 30 above and below (800 - 80 = 720, 520 - 60 =
    // 460). At 10 x 10 the margins exceed the size, so the panel stops at zero.
    for (const auto& c : { Case { 699, 900, true, R(8, 8, 683, 884) },
                           Case { 800, 519, true, R(8, 8, 784, 503) },
                           Case { 800, 520, false, R(40, 30, 720, 460) },
                           Case { 700, 520, false, R(40, 30, 620, 460) },
                           Case { 10, 10, true, R(8, 8, 0, 0) } })
    {
        const auto l = OverlayLayout::compute(c.w, c.h, 50, false);
        EXPECT_EQ(l.compact, c.compact) << c.w << "x" << c.h;
        EXPECT_EQ(l.panel, c.panel) << c.w << "x" << c.h;
        EXPECT_TRUE(nonNegative(l.content) && nonNegative(l.closeButton)) << c.w << "x" << c.h;
    }
}

TEST(OverlayLayout, TitleWidthIsCutToAThirdOfThePanelButNeverBelow80)
{
    EXPECT_EQ(OverlayLayout::compute(1536, 1024, 60, false).titleWidth, 70);    // text + 10
    EXPECT_EQ(OverlayLayout::compute(1536, 1024, 2000, false).titleWidth, 326); // 980 / 3
    EXPECT_EQ(OverlayLayout::compute(200, 400, 2000, false).titleWidth, 80);    // 184 / 3 < 80
}

TEST(OverlayLayout, ContentBesideTitleTakesTheTitleRowOnlyWhenCompact)
{
    // The compact panel is 624 x 464 at (8, 8). Its content starts 8 pixels below the panel's top
    // instead of 52, sharing the title's row, so titleInset (100 + 18 = 118) tells the content how
    // much of that row to leave free.
    const auto compact = OverlayLayout::compute(640, 480, 90, true);
    EXPECT_TRUE(compact.compact);
    EXPECT_EQ(compact.titleWidth, 100);
    EXPECT_EQ(compact.titleInset, 118);
    EXPECT_EQ(compact.content, R(22, 16, 596, 448));

    // With the same request the full form keeps its separate title row, so the inset is zero and
    // the content matches the plain case.
    const auto wide = OverlayLayout::compute(1536, 1024, 90, true);
    EXPECT_EQ(wide.titleInset, 0);
    EXPECT_EQ(wide.content, R(292, 244, 952, 580));
}

TEST(TransposeLayout, PanelRowResetAndNote)
{
    // Across, with margins and gaps of 8: 140 for minus, 640 for the display, 140 for plus, which
    // makes 952 with the two margins and two gaps. The buttons are drawn 3 pixels inside their
    // slots, hence x = 11 and width 134.
    const auto l = mvs::TransposePanelLayout::compute(952, 580);
    EXPECT_EQ(l.note, R(8, 554, 936, 20));
    EXPECT_EQ(l.reset, R(396, 502, 160, 44));
    EXPECT_EQ(l.minus, R(11, 167, 134, 164));
    EXPECT_EQ(l.plus, R(807, 167, 134, 164));
    EXPECT_EQ(l.display, R(156, 164, 640, 170));

    // A small panel: buttons at their 64-pixel minimum, the display takes what is left.
    const auto s = mvs::TransposePanelLayout::compute(200, 120);
    // The 64-pixel slots give 58-pixel buttons after the 3-pixel inset, and the display keeps 200
    // - 16 - 128 - 16 = 40. Reset gives up height, from 44 to 12, while the note keeps its 20.
    EXPECT_EQ(s.note, R(8, 94, 184, 20));
    EXPECT_EQ(s.reset, R(20, 72, 160, 12));
    EXPECT_EQ(s.minus, R(11, 9, 58, 48));
    EXPECT_EQ(s.plus, R(131, 9, 58, 48));
    EXPECT_EQ(s.display, R(80, 6, 40, 54));
}

TEST(TransposeLayout, OctaveButtonsStackAboveTheTitle)
{
    // The bottom 18 pixels are left for the title, so 202 remain: 52 + 4 + 90 + 4 + 52.
    const auto l = mvs::OctaveButtonsLayout::compute(120, 220);
    EXPECT_EQ(l.up, R(4, 0, 112, 52));
    EXPECT_EQ(l.down, R(4, 150, 112, 52));
    EXPECT_EQ(l.display, R(4, 56, 112, 90));

    const auto small = mvs::OctaveButtonsLayout::compute(60, 100); // av 82: buttons at 34
    EXPECT_EQ(small.up, R(4, 0, 52, 34));
    EXPECT_EQ(small.down, R(4, 48, 52, 34));
    EXPECT_EQ(small.display, R(4, 38, 52, 6));

    // Up takes all 12 pixels and down gets none; the width, 4 less two margins of 4, stops at
    // zero.
    const auto tiny = mvs::OctaveButtonsLayout::compute(4, 30); // av 12: no room for the display
    EXPECT_EQ(tiny.up, R(4, 0, 0, 12));
    EXPECT_EQ(tiny.down, R(4, 12, 0, 0));
    EXPECT_EQ(tiny.display, R(4, 16, 0, 0));
}

TEST(SavePresetLayout, FormIsAtMost720WideWithButtonsAtItsRightEnd)
{
    // The 720-pixel form splits into a 572 editor, a gap of 8 and a 140 button. The second label
    // starts 12 pixels below the first editor.
    const auto l = mvs::SavePresetLayout::compute(1000, 300);
    EXPECT_EQ(l.nameLabel, R(0, 0, 720, 20));
    EXPECT_EQ(l.nameEditor, R(0, 20, 572, 40));
    EXPECT_EQ(l.saveButton, R(580, 20, 140, 40));
    EXPECT_EQ(l.descriptionLabel, R(0, 72, 720, 20));
    EXPECT_EQ(l.descriptionEditor, R(0, 92, 572, 40));
    EXPECT_EQ(l.cancelButton, R(580, 92, 140, 40));

    // Narrower than a button, and shorter than the form: clipped, never negative.
    const auto n = mvs::SavePresetLayout::compute(100, 70);
    // The button takes the whole width before the editor gets any. The second row would start at
    // 72, so it is held at the bottom edge, 70, with no height.
    EXPECT_EQ(n.saveButton, R(0, 20, 100, 40));
    EXPECT_EQ(n.nameEditor, R(0, 20, 0, 40));
    EXPECT_EQ(n.descriptionLabel, R(0, 70, 100, 0));
    EXPECT_EQ(n.cancelButton, R(0, 70, 100, 0));
}

TEST(PresetListLayout, ListAboveFourButtons)
{
    // Four buttons and three gaps of 8 fill the width: (952 - 24) / 4 = 232. The list ends 8
    // pixels above the 36-pixel button row.
    const auto l = mvs::PresetListLayout::compute(952, 580);
    EXPECT_EQ(l.list, R(0, 0, 952, 536));
    EXPECT_EQ(l.load, R(0, 544, 232, 36));
    EXPECT_EQ(l.save, R(240, 544, 232, 36));
    EXPECT_EQ(l.rename, R(480, 544, 232, 36));
    EXPECT_EQ(l.remove, R(720, 544, 232, 36));

    // (101 - 24) / 4 is 19 with 1 left over, so the last button is 20 wide and still ends at 101.
    // At 30 high the buttons use everything and the list gets nothing.
    const auto odd = mvs::PresetListLayout::compute(101, 30); // the last button takes the rounding
    EXPECT_EQ(odd.load, R(0, 0, 19, 30));
    EXPECT_EQ(odd.remove, R(81, 0, 20, 30));
    EXPECT_EQ(odd.list, R(0, 0, 101, 0));

    // Here the three gaps alone, 24 pixels, exceed the width, yet the last button must not pass
    // the right edge.
    EXPECT_LE(mvs::PresetListLayout::compute(20, 36).remove.getRight(), 20);
}

TEST(PresetBarLayout, ButtonWidthsFollowTheirTextWithinLimits)
{
    // A button is its text plus 26, held between 54 and 190: 10 becomes 54, 100 becomes 126, 400
    // becomes 190. They sit 4 apart, and the content is at least as wide as the bar.
    const auto l = mvs::PresetBarLayout::compute({ 10, 100, 400 }, 1280, 32);
    // Stops the test here on a wrong count, since the lines below index into the vector.
    ASSERT_EQ(l.buttons.size(), 3u);
    EXPECT_EQ(l.buttons[0], R(4, 3, 54, 26));
    EXPECT_EQ(l.buttons[1], R(62, 3, 126, 26));
    EXPECT_EQ(l.buttons[2], R(192, 3, 190, 26));
    EXPECT_EQ(l.contentWidth, 1280);

    const auto wide = mvs::PresetBarLayout::compute(std::vector<int>(10, 400), 300, 10);
    EXPECT_EQ(wide.buttons[9], R(4 + 9 * 194, 3, 190, 18)); // height at least 18
    EXPECT_EQ(wide.contentWidth, 4 + 10 * 194);             // wider than the bar: it scrolls
    EXPECT_EQ(mvs::PresetBarLayout::compute({}, 0, 28).contentWidth, 4);
}

TEST(ActionBarLayout, FullFormOfTheWideMode)
{
    ActionBarLayout::Options o;
    o.wideLayout = true;
    o.transposeVisible = true;
    const auto l = ActionBarLayout::compute(1280, 54, o);
    // Placed from the right margin of 16 inwards: 38-pixel buttons with gaps of 8, transpose 22
    // wider. The name area takes what is left between the arrows, 4 pixels from each.
    EXPECT_EQ(l.settings, R(1226, 8, 38, 38));
    EXPECT_EQ(l.pads, R(1180, 8, 38, 38));
    EXPECT_EQ(l.devices, R(1134, 8, 38, 38));
    EXPECT_EQ(l.keyboard, R(1088, 8, 38, 38));
    EXPECT_EQ(l.newButton, R(1042, 8, 38, 38));
    EXPECT_EQ(l.transpose, R(974, 8, 60, 38));
    EXPECT_EQ(l.save, R(928, 8, 38, 38));
    EXPECT_EQ(l.library, R(16, 12, 40, 30));
    // The clickable area has the full 38-pixel button height, while the library button itself is
    // 30 high and centred in it.
    EXPECT_EQ(l.libraryArea, R(16, 8, 40, 38));
    EXPECT_EQ(l.prev, R(72, 8, 38, 38));
    EXPECT_EQ(l.next, R(882, 8, 38, 38));
    EXPECT_EQ(l.nameArea, R(114, 8, 764, 38));
    EXPECT_TRUE(l.devicesVisible);
    EXPECT_TRUE(l.libraryHotspotVisible);
    EXPECT_TRUE(l.brandArea.isEmpty());
}

TEST(ActionBarLayout, WhichButtonsTakeRoomInEachForm)
{
    struct Case
    {
        const char* what;
        bool compactLabels, compactLayout, wideLayout, devicesAvailable;
        bool devicesPlaced, devicesVisible, keyboardPlaced;
    };
    // Keyboard gets room in the wide and middle layouts but not in portrait. Devices needs a
    // device host and is dropped in portrait only when the labels are compact too.
    for (const auto& c : {
             Case { "wide, full", false, false, true, true, true, true, true },
             Case { "wide, no device host", false, false, true, false, false, false, true },
             Case { "middle, full", false, true, false, true, true, true, true },
             Case { "portrait, full", false, false, false, true, true, true, false },
             Case { "middle, compact", true, true, false, true, true, true, true },
             Case { "middle, compact, no host", true, true, false, false, false, false, true },
             Case { "portrait, compact", true, false, false, true, false, false, false },
         })
    {
        ActionBarLayout::Options o;
        o.compactLabels = c.compactLabels;
        o.compactLayout = c.compactLayout;
        o.wideLayout = c.wideLayout;
        o.devicesAvailable = c.devicesAvailable;
        o.transposeVisible = true;
        const auto l = ActionBarLayout::compute(1000, c.compactLabels ? 44 : 54, o);
        EXPECT_EQ(!l.devices.isEmpty(), c.devicesPlaced) << c.what;
        EXPECT_EQ(l.devicesVisible, c.devicesVisible) << c.what;
        EXPECT_EQ(!l.keyboard.isEmpty(), c.keyboardPlaced) << c.what;
        EXPECT_EQ(l.libraryHotspotVisible, !c.compactLabels) << c.what;

        // Right to left: settings, pads, [devices], [keyboard], new, transpose, save, with the
        // form's gap between neighbours.
        const int gap = c.compactLabels ? 6 : 8;
        // Only buttons expected to take room join the list, so the gap check also proves that a
        // dropped button leaves no hole.
        std::vector<R> order { l.settings, l.pads };
        if (c.devicesPlaced)
            order.push_back(l.devices);
        if (c.keyboardPlaced)
            order.push_back(l.keyboard);
        for (const auto& r : { l.newButton, l.transpose, l.save })
            order.push_back(r);
        EXPECT_EQ(order.front().getRight(), 1000 - 16) << c.what;
        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_EQ(order[i].getRight() + gap, order[i - 1].getX()) << c.what << " item " << i;
        EXPECT_EQ(l.transpose.getWidth(), l.save.getWidth() + (c.compactLabels ? 18 : 22)) << c.what;
        EXPECT_EQ(l.next.getRight(), l.save.getX() - gap) << c.what;
    }
}

TEST(ActionBarLayout, CompactFormPutsTheBrandBeforeASquareLibraryButton)
{
    ActionBarLayout::Options o;
    o.compactLabels = true;
    o.compactLayout = true;
    o.showBrand = true;
    o.transposeVisible = true;
    o.brandWidth = 150;
    EXPECT_FLOAT_EQ(ActionBarLayout::brandHeightFor(44), 26.0f);
    const auto l = ActionBarLayout::compute(1000, 44, o);
    // slot 154: the block centred in it, the library 12 pixels after the slot.
    EXPECT_EQ(l.brandArea, R(18, 9, 150, 26));
    EXPECT_EQ(l.library, R(182, 8, 28, 28));
    EXPECT_EQ(l.libraryArea, l.library);
    EXPECT_EQ(l.prev.getX(), 216);
    EXPECT_EQ(l.settings, R(956, 8, 28, 28));
    EXPECT_EQ(l.transpose.getWidth(), 46);
    EXPECT_EQ(l.nameArea.getX(), l.prev.getRight() + 4);
    EXPECT_EQ(l.nameArea.getRight(), l.next.getX() - 4);

    // Without the brand the library button starts at the margin.
    o.showBrand = false;
    EXPECT_EQ(ActionBarLayout::compute(1000, 44, o).library, R(16, 8, 28, 28));
}

TEST(ActionBarLayout, ShrinksNameBoxFirstThenArrowsThenRightButtons)
{
    ActionBarLayout::Options o;
    o.wideLayout = true;
    o.transposeVisible = true;
    // The full row needs 16 + 40 + 16 + 38 + 4..4 + 38 + 8 + 7 buttons (6 x 38 + 60, 7 gaps of 8) + 16.
    const auto justNoName = ActionBarLayout::compute(16 + 40 + 16 + 38 + 38 + 8 + 6 * 38 + 60 + 6 * 8 + 8 + 16, 54, o);
    EXPECT_EQ(justNoName.nameArea.getWidth(), 0);
    EXPECT_EQ(justNoName.prev.getWidth(), 38);
    EXPECT_EQ(justNoName.next.getWidth(), 38);

    // Width 452 leaves 72 to 92 for both arrows; prev is served first and takes all 20.
    const auto noNext = ActionBarLayout::compute(16 + 40 + 16 + 20 + 6 * 38 + 60 + 7 * 8 + 16, 54, o);
    EXPECT_EQ(noNext.next.getWidth(), 0);
    EXPECT_EQ(noNext.prev.getWidth(), 20);
    EXPECT_EQ(noNext.save.getWidth(), 38);

    // Width 190: settings and pads fit whole and devices gets the 10 pixels down to x = 72, where
    // the library's reserved space ends. Everything further left in the row collapses to zero
    // width.
    const auto tight = ActionBarLayout::compute(16 + 40 + 16 + 38 + 8 + 38 + 8 + 10 + 16, 54, o);
    EXPECT_EQ(tight.settings.getWidth(), 38);
    EXPECT_EQ(tight.pads.getWidth(), 38);
    EXPECT_EQ(tight.devices.getWidth(), 10);
    for (const auto& r : { tight.keyboard, tight.newButton, tight.transpose, tight.save, tight.prev, tight.next, tight.nameArea })
        EXPECT_EQ(r.getWidth(), 0);
}

/*
 * Pins down, in exact pixels, what MainScreenLayout::compute returns for given window sizes and
 * options: the rectangles, visibility flags and scroll settings of the wide, compact landscape and
 * portrait screens. The tests after the first go through layoutAt, which fills the Options and
 * calls compute, while the first asks modeFor directly. No state passes between tests: the strip
 * count remembered from the last layout goes in as lastStripCount and comes back as
 * nextLastStripCount. Parts that a mode lacks are empty optionals, so comparing one with a
 * rectangle fails the check, but reading through it needs a value first.
 */
#include "ui/screen/MainScreenLayout.h"

#include <gtest/gtest.h>

namespace juce
{
// Readable rectangles in failure messages.
inline void PrintTo(const Rectangle<int>& r, std::ostream* os) { *os << r.toString(); }
} // namespace juce

namespace
{
using R = juce::Rectangle<int>;
using mvs::MainScreenLayout;

// The defaults describe five layers, no keyboard, pads and master shown, preset bar shown and no
// remembered strips. The three bools sit side by side, so swapping two of them still compiles; the
// order is keyboard, hide, presetBar.
MainScreenLayout layoutAt(int w, int h, int layers = 5, bool keyboard = false, bool hide = false, bool presetBar = true,
                          int lastStripCount = 0)
{
    MainScreenLayout::Options o;
    o.layerCount = layers;
    o.keyboardShown = keyboard;
    o.hidePadsAndMaster = hide;
    o.presetBarVisible = presetBar;
    o.lastStripCount = lastStripCount;
    return MainScreenLayout::compute(w, h, o);
}

} // namespace

TEST(MainScreenLayout, ModeFromTheSize)
{
    struct Case
    {
        int w, h, mode;
    };
    // Both wide minimums are inclusive: 1100x600 is wide, while 1099 across or 599 down drops to
    // landscape. Portrait needs a height strictly above the width, so 600x601 is portrait but the
    // squares 500x500 and 0x0 are landscape.
    for (const auto& c : { Case { 1536, 1024, 0 }, Case { 1100, 1100, 0 }, Case { 1100, 600, 0 }, Case { 1099, 700, 1 },
                           Case { 1400, 599, 1 }, Case { 1000, 550, 1 }, Case { 700, 1000, 2 }, Case { 600, 601, 2 },
                           Case { 500, 500, 1 }, Case { 0, 0, 1 } })
        EXPECT_EQ(MainScreenLayout::modeFor(c.w, c.h), c.mode) << c.w << "x" << c.h;
}

TEST(MainScreenLayout, WideAtTheStartingSize)
{
    const auto l = layoutAt(1536, 1024);
    EXPECT_EQ(l.mode, MainScreenLayout::wide);
    EXPECT_FALSE(l.compact);
    EXPECT_EQ(l.header, R(0, 0, 1536, 100));
    EXPECT_EQ(l.actionBar, R(0, 100, 1536, 54));
    EXPECT_EQ(l.presetBar, R(0, 154, 1536, 32));
    EXPECT_EQ(l.bottomStrip, R(0, 996, 1536, 28));
    // The area runs from 186 (100 + 54 + 32) to the bottom strip at 996. A margin of 8 at both
    // ends gives y = 194 and height 794, which the master, pads and rows share.
    EXPECT_EQ(l.master, R(1270, 194, 250, 794));
    EXPECT_EQ(l.masterVariant, 0);
    EXPECT_FALSE(l.masterCompact);
    EXPECT_EQ(l.padStrip, R(1202, 194, 58, 794));
    // The two buttons and their gap are 28 + 6 + 28 = 62 high and centred on the area: 194 + 397 -
    // 31 = 560.
    EXPECT_EQ(l.addButton, R(1163, 560, 30, 28));
    EXPECT_EQ(l.removeButton, R(1163, 594, 30, 28));
    // ASSERT stops the test here, because the lines below read through the optional.
    ASSERT_TRUE(l.rows.has_value());
    EXPECT_FALSE(l.strips.has_value());
    EXPECT_EQ(l.rows->viewport, R(16, 194, 1140, 794));
    EXPECT_FALSE(l.rows->horizontalScrollBar);
    EXPECT_EQ(l.rows->content, R(0, 0, 1140, 794));
    // All ten slots get a rectangle whatever the layer count; rowVisible decides which ones show.
    // Width is (1140 - 4 * 10) / 5 = 220, so the step is 230.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(l.rows->items[(size_t) i], R(i * 230, 0, 220, 794)) << i;
    EXPECT_EQ(l.rowLayoutMode, 0);
    EXPECT_FALSE(l.keyboardArea.has_value());
    EXPECT_FALSE(l.keyboardVisible);
    EXPECT_FALSE(l.choosersVisible);
    EXPECT_FALSE(l.hideButtonVisible);
    EXPECT_FALSE(l.masterStripVisible);
    EXPECT_TRUE(l.masterVisible && l.padStripVisible && l.headerVisible);
    EXPECT_FALSE(l.compactLabels || l.actionBarCompactLayout || l.showBrand);
    EXPECT_TRUE(l.actionBarWideLayout);
    EXPECT_FALSE(l.rowsDragToScroll);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(l.rowVisible[(size_t) i], i < 5) << i;
        EXPECT_FALSE(l.stripVisible[(size_t) i]) << i;
    }
}

TEST(MainScreenLayout, WideWithTheKeyboardShown)
{
    const auto l = layoutAt(1536, 1024, 5, true);
    EXPECT_FALSE(l.compact);
    ASSERT_TRUE(l.keyboardArea.has_value());
    const auto& k = *l.keyboardArea;
    EXPECT_TRUE(k.full);
    // The keyboard strip is 150 high and starts at 996 - 150 = 846; an inset of 6 at top and
    // bottom leaves 138 for the keys.
    EXPECT_EQ(k.pitchWheel, R(20, 852, 50, 138));
    EXPECT_EQ(k.modWheel, R(74, 852, 50, 138));
    EXPECT_EQ(k.keyboard, R(140, 852, 970, 138));
    EXPECT_EQ(k.velocityLabel, R(1126, 852, 150, 16));
    EXPECT_EQ(k.velocityCombo, R(1126, 868, 150, 28));
    EXPECT_EQ(k.outputLabel, R(1126, 904, 150, 16));
    EXPECT_EQ(k.outputCombo, R(1126, 920, 150, 28));
    EXPECT_EQ(k.tagline, R(1316, 906, 200, 18));
    EXPECT_EQ(k.wordmark, R(1322, 866, 188, 36));
    // The keyboard takes its 150 from the columns above it: 794 - 150 = 644. The layer buttons
    // stay centred, so they move up by half of that, from 560 to 485.
    EXPECT_EQ(l.master, R(1270, 194, 250, 644));
    EXPECT_EQ(l.padStrip, R(1202, 194, 58, 644));
    EXPECT_EQ(l.addButton, R(1163, 485, 30, 28));
    EXPECT_TRUE(l.keyboardVisible && l.choosersVisible);
}

TEST(MainScreenLayout, WideWithMoreThanFiveLayersUsesStrips)
{
    const auto l = layoutAt(1536, 1024, 8);
    EXPECT_TRUE(l.usesStrips);
    EXPECT_FALSE(l.rows.has_value());
    ASSERT_TRUE(l.strips.has_value());
    EXPECT_EQ(l.strips->viewport, R(16, 194, 1140, 794));
    // Equal shares are (1140 - 7 * 8) / 8 = 135.5, rounded down to 135. The content is then 1136
    // wide, just inside the 1140 viewport, so no scroll bar is needed.
    EXPECT_EQ(l.strips->contentWidth, 143 * 8 - 8);
    EXPECT_FALSE(l.strips->horizontalScrollBar);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(l.strips->items[(size_t) i], R(i * 143, 0, 135, 794)) << i;
        EXPECT_EQ(l.stripVisible[(size_t) i], i < 8) << i;
        EXPECT_FALSE(l.rowVisible[(size_t) i]) << i;
    }
    EXPECT_TRUE(l.masterVisible);
    EXPECT_FALSE(l.masterStripVisible);
}

TEST(MainScreenLayout, NarrowWideAndItsCompactHeaderJustBelow800)
{
    const auto l = layoutAt(1300, 800, 5, true);
    EXPECT_EQ(l.mode, MainScreenLayout::wide);
    EXPECT_FALSE(l.compact);
    EXPECT_EQ(l.header, R(0, 0, 1300, 100));
    ASSERT_TRUE(l.master && l.rows && l.keyboardArea);
    EXPECT_EQ(l.master->getWidth(), 200);
    // The narrower master has its own compact form, separate from l.compact, which is still false
    // at this size.
    EXPECT_EQ(l.masterVariant, 1);
    EXPECT_TRUE(l.masterCompact);
    // The viewport is 954 wide here, so a row gets (954 - 40) / 5 = 182 after rounding down.
    EXPECT_EQ(l.rows->items[0].getWidth(), 182);
    EXPECT_EQ(l.rows->items[1].getX(), 192);
    EXPECT_EQ(l.rowLayoutMode, 1);
    EXPECT_EQ(l.bottomStrip, R(0, 772, 1300, 28));
    EXPECT_EQ(l.keyboardArea->pitchWheel, R(20, 648, 50, 118)); // the 130-high strip above the footer

    // One pixel less height with the keyboard shown switches to the compact header, 60 high
    // instead of 100. The action bar keeps its 54 and the mode stays wide.
    const auto c = layoutAt(1300, 799, 5, true);
    EXPECT_EQ(c.mode, MainScreenLayout::wide);
    EXPECT_TRUE(c.compact);
    EXPECT_EQ(c.header, R(0, 0, 1300, 60));
    EXPECT_EQ(c.actionBar, R(0, 60, 1300, 54));
    ASSERT_TRUE(c.keyboardArea.has_value());
    EXPECT_TRUE(c.keyboardArea->full); // the wide mode keeps the choosers
    EXPECT_TRUE(c.choosersVisible);
    EXPECT_FALSE(c.keyboardArea->wordmark.isEmpty());

    // Without the keyboard 799 is not compact.
    EXPECT_FALSE(layoutAt(1300, 799).compact);
}

TEST(MainScreenLayout, CompactLandscape)
{
    const auto l = layoutAt(1000, 550);
    EXPECT_EQ(l.mode, MainScreenLayout::compactLandscape);
    EXPECT_TRUE(l.compact);
    EXPECT_FALSE(l.header.has_value());
    EXPECT_FALSE(l.headerVisible);
    // Unlike the header, the bottom strip is a plain rectangle, so its absence shows as an empty
    // one.
    EXPECT_TRUE(l.bottomStrip.isEmpty());
    EXPECT_EQ(l.actionBar, R(0, 0, 1000, 44));
    EXPECT_EQ(l.presetBar, R(0, 44, 1000, 28));
    EXPECT_TRUE(l.compactLabels && l.actionBarCompactLayout && l.showBrand);
    EXPECT_FALSE(l.actionBarWideLayout);
    // The bars end at 44 + 28 = 72 and the margin is 4 here, not 8: the columns start at 76 and
    // are 550 - 76 - 4 = 470 high.
    EXPECT_EQ(l.masterStrip, R(833, 76, 159, 470));
    EXPECT_EQ(l.padStrip, R(775, 76, 52, 470));
    // In this mode the hide button joins the add and remove buttons in one stack, centred on the
    // column as a whole.
    EXPECT_EQ(l.hideButton, R(743, 263, 26, 26));
    EXPECT_EQ(l.addButton, R(744, 296, 24, 28));
    EXPECT_EQ(l.removeButton, R(744, 330, 24, 28));
    EXPECT_FALSE(l.master.has_value());
    EXPECT_FALSE(l.masterVisible);
    EXPECT_TRUE(l.masterStripVisible && l.hideButtonVisible && l.padStripVisible);
    ASSERT_TRUE(l.strips.has_value());
    EXPECT_EQ(l.strips->viewport, R(8, 76, 731, 470));
    EXPECT_EQ(l.strips->content, R(0, 0, 731, 470));
    // Strips are 6 apart in this mode: (731 - 4 * 6) / 5 = 141 rounded down, so the second starts
    // at 147.
    EXPECT_EQ(l.strips->items[1], R(147, 0, 141, 470));
    EXPECT_FALSE(l.keyboardVisible);

    const auto k = layoutAt(1000, 550, 5, true);
    ASSERT_TRUE(k.keyboardArea.has_value());
    EXPECT_FALSE(k.keyboardArea->full);
    EXPECT_FALSE(k.choosersVisible);
    EXPECT_EQ(k.keyboardArea->pitchWheel, R(8, 436, 40, 108)); // clamp(478 / 3, 76, 120) = 120 high
    EXPECT_EQ(k.keyboardArea->modWheel, R(52, 436, 40, 108));
    EXPECT_EQ(k.keyboardArea->keyboard, R(100, 436, 892, 108));
    EXPECT_TRUE(k.keyboardArea->wordmark.isEmpty());
    ASSERT_TRUE(k.masterStrip.has_value());
    // The keyboard's full 120 comes off the column: 470 - 120 = 350.
    EXPECT_EQ(k.masterStrip->getHeight(), 350);

    // Still landscape, but tall enough for the full 54 and 32 high bars and the normal labels.
    const auto tall = layoutAt(1099, 700);
    EXPECT_EQ(tall.mode, MainScreenLayout::compactLandscape);
    EXPECT_EQ(tall.actionBar, R(0, 0, 1099, 54));
    EXPECT_EQ(tall.presetBar, R(0, 54, 1099, 32));
    EXPECT_FALSE(tall.header.has_value());
    EXPECT_FALSE(tall.compactLabels);
}

TEST(MainScreenLayout, CompactLandscapeHidesPadsAndMasterOnRequest)
{
    const auto l = layoutAt(1000, 550, 5, false, true);
    EXPECT_FALSE(l.masterStrip.has_value());
    EXPECT_FALSE(l.padStrip.has_value());
    EXPECT_FALSE(l.masterStripVisible || l.padStripVisible);
    // The hide button must remain when the pads and master are gone, as it then moves to the right
    // margin and the strips take over the freed width.
    ASSERT_TRUE(l.hideButton && l.strips);
    EXPECT_EQ(l.hideButton->getX(), 1000 - 8 - 26);
    EXPECT_EQ(l.strips->viewport, R(8, 76, 1000 - 16 - 26 - 4, 470));

    // The wide screen ignores the hide state.
    EXPECT_TRUE(layoutAt(1536, 1024, 5, false, true).padStripVisible);
}

TEST(MainScreenLayout, CompactLandscapeScrollsToTheEndOnlyWhenALayerWasAdded)
{
    // Ten layers against a remembered nine counts as an addition.
    const auto added = layoutAt(800, 500, 10, false, false, true, 9);
    ASSERT_TRUE(added.strips.has_value());
    // Equal shares would be (565 - 9 * 6) / 10 = 51, so the strips are held at 58 and overflow: 10
    // * 64 - 6 = 634.
    EXPECT_EQ(added.strips->items[0].getWidth(), 58);
    EXPECT_EQ(added.strips->contentWidth, 634);
    EXPECT_EQ(added.strips->viewport.getWidth(), 565);
    // The end of the content meets the end of the view at 634 - 565 = 69.
    EXPECT_EQ(added.stripsScrollX, 69);
    EXPECT_EQ(added.nextLastStripCount, 10);

    // With an unchanged count the scroll position is left empty, not 0, so a plain relayout asks
    // for no scrolling. An empty optional never equals 0, which keeps the two cases apart in these
    // checks.
    EXPECT_FALSE(layoutAt(800, 500, 10, false, false, true, 10).stripsScrollX.has_value());
    const auto removed = layoutAt(800, 500, 9, false, false, true, 10);
    EXPECT_FALSE(removed.stripsScrollX.has_value());
    // The remembered count follows a removal down, so going from nine back to ten counts as an
    // addition again.
    EXPECT_EQ(removed.nextLastStripCount, 9);
    // Nothing to scroll when everything fits.
    EXPECT_EQ(layoutAt(1000, 550, 5, false, false, true, 0).stripsScrollX, 0);
    // The other modes leave the remembered count alone.
    EXPECT_EQ(layoutAt(1536, 1024, 8, false, false, true, 3).nextLastStripCount, 3);
}

TEST(MainScreenLayout, Portrait)
{
    const auto l = layoutAt(700, 1000);
    EXPECT_EQ(l.mode, MainScreenLayout::portrait);
    EXPECT_TRUE(l.compact);
    EXPECT_EQ(l.header, R(0, 0, 700, 60));
    EXPECT_EQ(l.actionBar, R(0, 60, 700, 54));
    EXPECT_EQ(l.presetBar, R(0, 114, 700, 32));
    EXPECT_EQ(l.bottomStrip, R(0, 972, 700, 28));
    ASSERT_TRUE(l.keyboardArea.has_value()); // shown although keyboardShown is false
    EXPECT_TRUE(l.keyboardVisible);
    EXPECT_FALSE(l.choosersVisible);
    EXPECT_EQ(l.keyboardArea->pitchWheel, R(8, 858, 40, 108));
    EXPECT_EQ(l.keyboardArea->keyboard, R(100, 858, 592, 108));
    // Portrait stacks from the bottom up: the keyboard starts at 972 - 120 = 852, the master ends
    // 4 above it at 848, and the pads end 6 above the master at 592.
    EXPECT_EQ(l.master, R(8, 598, 684, 250));
    EXPECT_EQ(l.masterVariant, 1);
    EXPECT_TRUE(l.masterCompact);
    EXPECT_EQ(l.padStrip, R(8, 472, 684, 120));
    EXPECT_EQ(l.addButton, R(315, 437, 28, 28));
    EXPECT_EQ(l.removeButton, R(349, 437, 28, 28));
    ASSERT_TRUE(l.rows.has_value());
    EXPECT_EQ(l.rows->viewport, R(8, 150, 684, 280));
    // Rows as high as the view (one whole row in view), stacked 8 apart, scrolled up and down
    // by the wheel under a thin bar, with room left for the bar.
    EXPECT_TRUE(l.rows->verticalScrolling);
    EXPECT_TRUE(l.rows->verticalScrollBar);
    EXPECT_FALSE(l.rows->horizontalScrollBar);
    EXPECT_EQ(l.rows->verticalScrollBarThickness, 8);
    // The bar's 8 plus a gap of 2 come off the 684 width. Five steps of 288 less the last gap of 8
    // make the content height 1432.
    EXPECT_EQ(l.rows->content, R(0, 0, 674, 5 * 288 - 8));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(l.rows->items[(size_t) i], R(0, i * 288, 674, 280)) << i;
    EXPECT_EQ(l.rowLayoutMode, 1);
    EXPECT_TRUE(l.rowsDragToScroll);
    EXPECT_FALSE(l.usesStrips);
    // Portrait keeps rows even with ten layers.
    const auto ten = layoutAt(700, 1000, 10);
    EXPECT_FALSE(ten.usesStrips);
    EXPECT_EQ(ten.rows->content.getHeight(), 10 * 288 - 8);
    EXPECT_FALSE(ten.actionBarWideLayout || ten.actionBarCompactLayout);
}

TEST(MainScreenLayout, PortraitRowsBetweenTheirMinimumAndFullHeight)
{
    struct Case
    {
        int w, h, layers;
        int viewportHeight, rowHeight;
        bool bar;
    };
    // Row height is the view height held between 260 and 440, and the bar appears only when the
    // stack is higher than the view. Three rows of 440 need 3 * 448 - 8 = 1336, which fits in
    // 1386. That last size also passes both wide minimums, yet its rows stack, so a height above
    // the width wins.
    for (const auto& c : { Case { 700, 1000, 5, 280, 280, true },   // shrunk to the view
                           Case { 700, 900, 5, 180, 260, true },    // never below the minimum
                           Case { 922, 1393, 5, 633, 440, true },   // at most the full height
                           Case { 922, 1393, 1, 633, 440, false },  // one row fits: no bar
                           Case { 1251, 2146, 3, 1386, 440, false } })
    {
        const auto l = layoutAt(c.w, c.h, c.layers);
        ASSERT_TRUE(l.rows.has_value());
        EXPECT_EQ(l.rows->viewport.getHeight(), c.viewportHeight) << c.w << "x" << c.h;
        // The second slot is placed even in the one-layer case, so it can be checked for each
        // size.
        EXPECT_EQ(l.rows->items[1], R(0, c.rowHeight + 8, l.rows->contentWidth, c.rowHeight)) << c.w << "x" << c.h;
        EXPECT_EQ(l.rows->verticalScrollBar, c.bar) << c.w << "x" << c.h;
        EXPECT_EQ(l.rows->contentWidth, l.rows->viewport.getWidth() - (c.bar ? 10 : 0)) << c.w << "x" << c.h;
        EXPECT_EQ(l.rows->content.getHeight(), c.layers * (c.rowHeight + 8) - 8) << c.w << "x" << c.h;
    }
    // The other modes keep their sideways scrolling.
    EXPECT_FALSE(layoutAt(1536, 1024).rows->verticalScrolling);
    EXPECT_EQ(layoutAt(1536, 1024).rows->verticalScrollBarThickness, 0);
}

TEST(MainScreenLayout, SquareWindowScrollsItsRowsSideways)
{
    const auto l = layoutAt(1100, 1100);
    EXPECT_EQ(l.mode, MainScreenLayout::wide);
    EXPECT_FALSE(l.compact);
    EXPECT_EQ(l.master, R(884, 194, 200, 870));
    ASSERT_TRUE(l.rows.has_value());
    EXPECT_EQ(l.rows->viewport, R(16, 194, 754, 870));
    // Equal shares would be (754 - 40) / 5 = 142, so the rows are held at 176 and overflow the
    // view: 5 * 186 - 10 = 920.
    EXPECT_EQ(l.rows->items[0].getWidth(), 176);
    EXPECT_EQ(l.rows->contentWidth, 920);
    EXPECT_TRUE(l.rows->horizontalScrollBar);
    // The sideways bar takes 18 from the row height, 870 - 18 = 852, so it does not cover the
    // rows.
    EXPECT_EQ(l.rows->content, R(0, 0, 920, 870 - 18));
    EXPECT_EQ(l.rows->items[4], R(4 * 186, 0, 176, 852));
}

TEST(MainScreenLayout, LayerButtonsAtTheLimits)
{
    struct Case
    {
        int count;
        bool add, remove;
    };
    // Counts outside 1 to 10 act like the nearest limit: 0 lays out one layer with remove
    // disabled, and 12 lays out ten with add disabled.
    for (const auto& c : { Case { 10, false, true }, Case { 1, true, false }, Case { 5, true, true }, Case { 0, true, false },
                           Case { 12, false, true } })
    {
        const auto l = layoutAt(1536, 1024, c.count);
        EXPECT_EQ(l.addEnabled, c.add) << c.count;
        EXPECT_EQ(l.removeEnabled, c.remove) << c.count;
        EXPECT_EQ(l.layerCount, juce::jlimit(1, 10, c.count));
    }
}

TEST(MainScreenLayout, PresetBarHiddenTakesNoHeight)
{
    const auto l = layoutAt(1536, 1024, 5, false, false, false);
    EXPECT_FALSE(l.presetBar.has_value());
    // Without the bar's 32 the area starts right under the action bar, at 154 instead of 186, and
    // the master grows from 794 to 826.
    EXPECT_EQ(l.modeArea, R(0, 154, 1536, 842));
    EXPECT_EQ(l.master, R(1270, 162, 250, 826));
}

TEST(MainScreenLayout, TheActionBarNeverReachesBelowTheScreen)
{
    // The sizes lie on both sides of the mode limits and go down to nothing. At a height of 40
    // even the 44 high landscape bar would not fit, so its bottom has to be held to the window.
    for (int w : { 0, 1, 40, 120, 360, 599, 600, 899, 1099, 1100, 4096 })
        for (int h : { 0, 1, 40, 120, 340, 599, 600, 799, 1024, 4096 })
            for (bool keyboard : { false, true })
                for (int layers : { 1, 5, 10 })
                    EXPECT_LE(layoutAt(w, h, layers, keyboard).actionBar.getBottom(), juce::jmax(h, 0)) << w << "x" << h;
}

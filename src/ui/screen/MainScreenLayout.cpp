/*
 * Turns a screen size and a few view options into finished rectangles and visibility flags,
 * touching no component. compute() picks the mode, settles the flags, cuts the footer and the top
 * bars off the screen, then hands the remaining area to one of three layout functions. These
 * carve: each removeFrom call shrinks the rectangle it is called on, so the order of the cuts
 * decides where a part lands, and a call whose result is dropped is a gap. The rows or strips take
 * what is left at the end.
 */
#include "ui/screen/MainScreenLayout.h"

#include <tuple>

namespace mvs
{
namespace
{
using R = juce::Rectangle<int>;

// The area less a margin on each side; never negative.
R inset(R r, int side, int top, int bottom) noexcept
{
    return { r.getX() + side, r.getY() + top, juce::jmax(r.getWidth() - 2 * side, 0),
             juce::jmax(r.getHeight() - top - bottom, 0) };
}

// Rows or strips side by side in a viewport that scrolls sideways: each at least minWidth,
// sharing the room equally otherwise, `gap` apart.
MainScreenLayout::Layers sideBySide(R viewport, int count, int minWidth, int gap, int scrollBarThickness)
{
    MainScreenLayout::Layers layers;
    const int avail = viewport.getWidth();
    // Between count items lie count - 1 gaps, hence the added gap. Five items of at least 200, 10
    // apart, in 1100 pixels get (1100 - 50 + 10) / 5 = 212 each and fit exactly; in 1000 the share
    // is 192, the minimum wins and the content grows to 1040, so the bar shows. count must not be
    // zero: compute() clamps it to at least 1.
    const int itemWidth = juce::jmax(minWidth, (avail - gap * count + gap) / count);
    layers.contentWidth = (itemWidth + gap) * count - gap;
    layers.horizontalScrollBar = layers.contentWidth > avail;
    // The bar takes its height from the items, so they stay whole above it.
    const int height = juce::jmax(viewport.getHeight() - (layers.horizontalScrollBar ? scrollBarThickness : 0), 0);
    layers.viewport = viewport;
    layers.content = { 0, 0, juce::jmax(layers.contentWidth, avail), height };
    // Places past count are filled too; the visibility flags set in compute() keep those children
    // hidden.
    for (int i = 0; i < MainScreenLayout::maxLayers; ++i)
        layers.items[static_cast<size_t>(i)] = { i * (itemWidth + gap), 0, itemWidth, height };
    return layers;
}

void layoutWide(MainScreenLayout& l, R r, bool narrow, const MainScreenLayout::Options& o)
{
    // Cut before the margins are taken, as keyboardAreaFor() applies its own.
    if (o.keyboardShown)
        l.keyboardArea = MainScreenLayout::keyboardAreaFor(r.removeFromBottom(narrow ? 130 : 150), false);

    R inner = inset(r, 16, 8, 8);
    l.masterVariant = narrow ? 1 : 0;
    l.masterCompact = narrow;
    l.master = inner.removeFromRight(narrow ? 200 : 250);
    inner.removeFromRight(10);
    l.padStrip = inner.removeFromRight(58);
    inner.removeFromRight(8);
    const R column = inner.removeFromRight(32);
    // 64 is two buttons of 30 and the 4 between them, as layerButtons() splits it.
    const R buttons { column.getX() + (column.getWidth() - 32) / 2, column.getY() + (column.getHeight() - 64) / 2, 32, 64 };
    std::tie(l.addButton, l.removeButton) = MainScreenLayout::layerButtons(buttons, true);
    inner.removeFromRight(6);

    if (l.usesStrips)
    {
        l.strips = sideBySide(inner, l.layerCount, 72, 8, o.scrollBarThickness);
    }
    else
    {
        l.rows = sideBySide(inner, l.layerCount, narrow ? 176 : 200, 10, o.scrollBarThickness);
        l.rowLayoutMode = narrow ? 1 : 0;
    }
}

void layoutCompactLandscape(MainScreenLayout& l, R r, const MainScreenLayout::Options& o)
{
    // A third of the height left under the bars, within limits: 288 pixels give 96.
    if (o.keyboardShown)
        l.keyboardArea = MainScreenLayout::keyboardAreaFor(r.removeFromBottom(juce::jlimit(76, 120, r.getHeight() / 3)), true);

    R inner = inset(r, 8, 4, 4);
    if (!o.hidePadsAndMaster)
    {
        // As wide as one of up to five strips sharing the width with it.
        const int n = juce::jmin(l.layerCount, 5);
        // n strips, the master and n gaps of 6 share the width: 784 pixels with 5 layers give (784
        // - 30) / 6 = 125. The outer limit keeps the master within the room when even 64 does not
        // fit.
        const int masterWidth = juce::jmin(juce::jmax((inner.getWidth() - 6 * n) / (n + 1), 64), inner.getWidth());
        l.masterStrip = inner.removeFromRight(masterWidth);
        inner.removeFromRight(6);
        l.padStrip = inner.removeFromRight(52);
        inner.removeFromRight(6);
    }

    const R column = inner.removeFromRight(26);
    const int x = column.getX() + (column.getWidth() - 26) / 2;
    // The 96 pixels are the hide button's 26, a gap of 6 and the 64 of the add and remove pair,
    // centred as one block.
    const int hideY = inner.getY() + (inner.getHeight() - 96) / 2;
    l.hideButton = R(x, hideY, 26, 26);
    std::tie(l.addButton, l.removeButton) = MainScreenLayout::layerButtons({ x, hideY + 32, 26, 64 }, true);
    inner.removeFromRight(4);

    MainScreenLayout::Layers strips;
    const int count = l.layerCount;
    // Ten strips in 565 pixels: (565 - 60 + 6) / 10 = 51, raised to 58, so the content is 64 * 10
    // - 6 = 634 wide and can scroll by 69. Unlike sideBySide(), this flags no bar and holds back
    // no height for one.
    const int stripWidth = juce::jmax(58, (inner.getWidth() - 6 * count + 6) / juce::jmax(count, 1));
    strips.viewport = inner;
    strips.contentWidth = (stripWidth + 6) * count - 6;
    strips.content = { 0, 0, juce::jmax(strips.contentWidth, inner.getWidth()), inner.getHeight() };
    for (int i = 0; i < MainScreenLayout::maxLayers; ++i)
        strips.items[static_cast<size_t>(i)] = { i * (stripWidth + 6), 0, stripWidth, inner.getHeight() };
    l.strips = strips;

    // A layer just added comes into view.
    if (count > o.lastStripCount)
        l.stripsScrollX = juce::jmax(strips.contentWidth - inner.getWidth(), 0);
    // Stored after a removal as well, so that the next addition again counts as growth.
    l.nextLastStripCount = count;
}

void layoutPortrait(MainScreenLayout& l, R r)
{
    // Portrait has the keyboard whatever the options say. The fixed parts and gaps here take 546
    // pixels of the mode area's height; the rows get the rest.
    l.keyboardArea = MainScreenLayout::keyboardAreaFor(r.removeFromBottom(120), true);
    l.masterVariant = 1;
    l.masterCompact = true;

    R inner = inset(r, 8, 4, 4);
    l.master = inner.removeFromBottom(250);
    inner.removeFromBottom(6);
    l.padStrip = inner.removeFromBottom(120);
    inner.removeFromBottom(6);
    const R row = inner.removeFromBottom(30);
    std::tie(l.addButton, l.removeButton) = MainScreenLayout::layerButtons(
        { row.getX() + (row.getWidth() - 72) / 2, row.getY() + (row.getHeight() - 30) / 2, 72, 30 }, false);
    inner.removeFromBottom(6);

    // Rows as high as the viewport shows (one whole row in view), between the minimum and
    // the full height; the rest is reached with the wheel, the bar or a touch drag.
    using L = MainScreenLayout;
    L::Layers rows;
    rows.viewport = inner;
    rows.verticalScrolling = true;
    // A viewport 560 high gives rows of 440, one of 350 gives 350, and one of 94 gives 260, so a
    // row is then taller than the view.
    const int rowHeight = juce::jlimit(L::portraitMinRowHeight, L::portraitRowHeight, inner.getHeight());
    const int pitch = rowHeight + L::portraitRowGap;
    const int contentHeight = l.layerCount * pitch - L::portraitRowGap;
    rows.verticalScrollBar = contentHeight > inner.getHeight();
    rows.verticalScrollBarThickness = rows.verticalScrollBar ? L::portraitScrollBarThickness : 0;
    // The bar lies over the viewport's right edge: the rows end a little before it.
    const int rowWidth = juce::jmax(inner.getWidth() - (rows.verticalScrollBar ? L::portraitScrollBarThickness + 2 : 0), 0);
    rows.contentWidth = rowWidth;
    rows.content = { 0, 0, rowWidth, contentHeight };
    for (int i = 0; i < L::maxLayers; ++i)
        rows.items[static_cast<size_t>(i)] = { 0, i * pitch, rowWidth, rowHeight };
    l.rows = rows;
    l.rowLayoutMode = 1;
}
} // namespace

// A square screen counts as landscape. Wide needs both limits: 1100 x 600 is wide, 1024 x 768 is
// compact landscape.
int MainScreenLayout::modeFor(int width, int height) noexcept
{
    const int shortSide = juce::jmin(width, height);
    if (height <= width && shortSide >= 600 && width >= 1100)
        return wide;
    return height > width ? portrait : compactLandscape;
}

MainScreenLayout MainScreenLayout::compute(int w, int h, const Options& o)
{
    MainScreenLayout l;
    const int shortSide = juce::jmin(w, h);
    l.mode = modeFor(w, h);
    // With the keyboard up, a height under 800 is enough for the low header: 1280 x 720 gets 60
    // pixels, not 100.
    l.compact = shortSide < 600 || w < 900 || (o.keyboardShown && h < 800);

    l.compactLabels = shortSide < 600;
    l.actionBarCompactLayout = l.mode == compactLandscape;
    l.actionBarWideLayout = l.mode == wide;
    l.showBrand = l.mode == compactLandscape;

    l.layerCount = juce::jlimit(1, maxLayers, o.layerCount);
    // Portrait keeps rows at any count; wide changes to strips at the sixth layer.
    l.usesStrips = l.mode == compactLandscape || (l.mode == wide && l.layerCount > 5);

    l.headerVisible = l.mode != compactLandscape;
    l.masterVisible = l.mode != compactLandscape;
    l.masterStripVisible = l.mode == compactLandscape && !o.hidePadsAndMaster;
    l.padStripVisible = !(l.mode == compactLandscape && o.hidePadsAndMaster);
    l.hideButtonVisible = l.mode == compactLandscape;
    l.keyboardVisible = l.mode == portrait || o.keyboardShown;
    l.choosersVisible = l.mode == wide && o.keyboardShown;
    l.rowsDragToScroll = l.mode == portrait;
    for (int i = 0; i < maxLayers; ++i)
    {
        l.rowVisible[static_cast<size_t>(i)] = !l.usesStrips && i < l.layerCount;
        l.stripVisible[static_cast<size_t>(i)] = l.usesStrips && i < l.layerCount;
    }
    l.addEnabled = l.layerCount < maxLayers;
    l.removeEnabled = l.layerCount >= 2;
    // Only the compact landscape layout overwrites this, so a layer added in another mode still
    // scrolls into view on the return to it.
    l.nextLastStripCount = o.lastStripCount;

    R rest { 0, 0, w, h };
    if (l.mode != compactLandscape)
        l.bottomStrip = rest.removeFromBottom(footerHeight);
    if (l.mode != compactLandscape)
        l.header = rest.removeFromTop(l.compact ? 60 : 100);
    l.actionBar = rest.removeFromTop(shortSide < 600 ? 44 : 54);
    if (o.presetBarVisible)
        l.presetBar = rest.removeFromTop(shortSide < 600 ? 28 : 32);
    l.modeArea = rest;

    switch (l.mode)
    {
        case wide: layoutWide(l, rest, w < 1400, o); break;
        case compactLandscape: layoutCompactLandscape(l, rest, o); break;
        default: layoutPortrait(l, rest); break;
    }
    return l;
}

std::pair<juce::Rectangle<int>, juce::Rectangle<int>> MainScreenLayout::layerButtons(R r, bool stacked) noexcept
{
    if (stacked)
    {
        // A height of 40 gives s = 18 and left = 18: the add button is 16 high from y + 1, the
        // remove button 16 high from y + 23. Each is drawn in by a pixel on every side, and sizes
        // too small for that end at 0, not below.
        const int s = juce::jmin(r.getHeight(), juce::jmin(r.getHeight() / 2 - 2, 30));
        const int left = r.getHeight() - s - juce::jmin(4, r.getHeight() - s);
        return { R(r.getX() + 1, r.getY() + 1, juce::jmax(r.getWidth() - 2, 0), juce::jmax(s - 2, 0)),
                 R(r.getX() + 1, r.getY() + s + 4 + 1, juce::jmax(r.getWidth() - 2, 0), juce::jmax(juce::jmin(left, s) - 2, 0)) };
    }
    const int s = juce::jmin(r.getWidth(), juce::jmin(r.getWidth() / 2 - 2, 30));
    const int left = r.getWidth() - s - juce::jmin(4, r.getWidth() - s);
    return { R(r.getX() + 1, r.getY() + 1, juce::jmax(s - 2, 0), juce::jmax(r.getHeight() - 2, 0)),
             R(r.getX() + s + 4 + 1, r.getY() + 1, juce::jmax(juce::jmin(left, s) - 2, 0), juce::jmax(r.getHeight() - 2, 0)) };
}

MainScreenLayout::KeyboardArea MainScreenLayout::keyboardAreaFor(R strip, bool compact) noexcept
{
    KeyboardArea k;
    R a = inset(strip, compact ? 8 : 20, 6, 6);
    const int wheelWidth = compact ? 40 : 50;
    k.pitchWheel = a.removeFromLeft(wheelWidth);
    a.removeFromLeft(4);
    k.modWheel = a.removeFromLeft(wheelWidth);
    a.removeFromLeft(compact ? 8 : 16);

    if (compact)
    {
        k.keyboard = a;
        return k;
    }

    k.full = true;
    const R rightColumn = a.removeFromRight(240);
    R chooserColumn = a.removeFromRight(150);
    a.removeFromRight(16);
    k.keyboard = a;

    k.velocityLabel = chooserColumn.removeFromTop(16);
    k.velocityCombo = chooserColumn.removeFromTop(28);
    chooserColumn.removeFromTop(8);
    k.outputLabel = chooserColumn.removeFromTop(16);
    k.outputCombo = chooserColumn.removeFromTop(28);

    // The brand block sits flush with the column's right edge: the wordmark band, then the
    // tagline right under it.
    const int blockWidth = juce::jmin(rightColumn.getWidth(), 200);
    const int blockX = rightColumn.getRight() - blockWidth;
    const int blockHeight = juce::jmax(a.getHeight() - 20, 0);
    // The wordmark band is served first. With the keyboard 118 high the block has 98: 44 for the
    // band, then 18 for the tagline, which is empty once the block is 44 or lower.
    const R band { blockX, a.getY() + 10, blockWidth, juce::jmin(blockHeight, 44) };
    k.wordmark = band.reduced(6, 4);
    k.tagline = { blockX, band.getBottom(), blockWidth, juce::jmin(blockHeight - band.getHeight(), 18) };
    return k;
}
} // namespace mvs

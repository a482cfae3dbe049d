/*
 * Divides the panel by successive carving: each step cuts a piece off what remains, so the order
 * of the cuts decides who keeps space when the panel is small. The status line goes first from the
 * top, then the button rows from the bottom, then chips and search from the top, and the two lists
 * share the rest. The carving helpers shrink the area passed in and return the piece removed, so a
 * call whose result is dropped makes a gap. Chip placement stands apart and works in the strip's
 * own coordinates.
 */
#include "ui/screen/library/LibraryPanelLayout.h"

namespace mvs
{
namespace
{
// Carving that never takes more than what remains.
juce::Rectangle<int> takeTop(juce::Rectangle<int>& area, int amount)
{
    // Asking for 30 px of an area 12 px high returns all 12 and leaves height 0, so later cuts
    // come out empty.
    return area.removeFromTop(juce::jlimit(0, area.getHeight(), amount));
}

juce::Rectangle<int> takeBottom(juce::Rectangle<int>& area, int amount)
{
    return area.removeFromBottom(juce::jlimit(0, area.getHeight(), amount));
}

juce::Rectangle<int> takeLeft(juce::Rectangle<int>& area, int amount)
{
    return area.removeFromLeft(juce::jlimit(0, area.getWidth(), amount));
}

juce::Rectangle<int> takeRight(juce::Rectangle<int>& area, int amount)
{
    return area.removeFromRight(juce::jlimit(0, area.getWidth(), amount));
}
} // namespace

LibraryPanelLayout LibraryPanelLayout::compute(int width, int height, bool statusVisible, bool chipsVisible)
{
    LibraryPanelLayout l;
    const int W = juce::jmax(0, width - 2 * margin);
    const int H = juce::jmax(0, height - 2 * margin);
    // Both limits apply to the content, after the margins: a panel 535 px wide has W = 519 and is
    // narrow, one of 536 is not.
    l.narrow = W < narrowBelow;
    l.shortPanel = H < shortBelow;
    l.chipHeight = l.narrow ? 34 : 28;
    l.chipMinWidth = l.narrow ? 64 : 56;

    juce::Rectangle<int> area(margin, margin, W, H);

    if (statusVisible)
    {
        l.status = takeTop(area, l.shortPanel ? 16 : 20);
        takeTop(area, l.shortPanel ? 2 : 4);
    }

    if (l.narrow)
    {
        // Three rows of two, from the bottom up.
        const auto row = [&area, W](juce::Rectangle<int>& left, juce::Rectangle<int>& right)
        {
            auto r = takeBottom(area, 40);
            // With W = 401 the left button gets 197 px and the right one the remaining 198, so the
            // odd pixel is not lost.
            left = takeLeft(r, (W - 6) / 2);
            takeLeft(r, 6);
            right = r;
        };
        row(l.load, l.removeFile);
        takeBottom(area, 6);
        row(l.importFiles, l.importFolder);
        takeBottom(area, 6);
        row(l.listen, l.removeFolder);
        l.info = {};
    }
    else if (W < oneRowFrom)
    {
        // Two rows: loading and listening below, the four import and remove buttons sharing
        // the row above.
        auto r = takeBottom(area, 30);
        l.load = takeLeft(r, 150);
        takeLeft(r, 18);
        // The listen button is cut from the right before info takes the remainder; with W = 600
        // info gets 600 - 150 - 18 - 80 - 6 = 346 px.
        l.listen = takeRight(r, 80);
        takeRight(r, 6);
        l.info = r;
        takeBottom(area, 6);
        r = takeBottom(area, 30);
        // Three gaps of 6 px are set aside first. W = 600 gives b = 145, and the last button takes
        // the 147 px that the rounding leaves.
        const int b = (W - 3 * 6) / 4;
        l.importFiles = takeLeft(r, b);
        takeLeft(r, 6);
        l.importFolder = takeLeft(r, b);
        takeLeft(r, 6);
        l.removeFile = takeLeft(r, b);
        takeLeft(r, 6);
        l.removeFolder = r;
    }
    else
    {
        // The fixed widths and gaps up to and including listen add up to 807, which is oneRowFrom;
        // changing one here means changing that constant. Info gets its first pixel at W = 814.
        auto r = takeBottom(area, 30);
        l.importFiles = takeLeft(r, 150);
        takeLeft(r, 6);
        l.importFolder = takeLeft(r, 130);
        takeLeft(r, 6);
        l.removeFile = takeLeft(r, 130);
        takeLeft(r, 6);
        l.removeFolder = takeLeft(r, 125);
        takeLeft(r, 6);
        l.load = takeLeft(r, 150);
        takeLeft(r, 18);
        l.listen = takeRight(r, 80);
        takeRight(r, 6);
        l.info = r;
    }
    takeBottom(area, 6);

    if (chipsVisible)
    {
        // The 8 px below the chips leave room for the strip's scroll bar.
        l.chips = takeTop(area, l.chipHeight + 8);
        takeTop(area, 6);
    }

    l.search = takeTop(area, 26);
    takeTop(area, 6);

    // Half of W less half the 6 px gap: W = 600 gives two lists of 297 px.
    l.files = takeLeft(area, W / 2 - 3);
    takeLeft(area, 6);
    l.instruments = area;
    return l;
}

LibraryPanelLayout::ChipPlacement LibraryPanelLayout::placeChips(const std::vector<int>& textWidths, int chipHeight,
                                                                 int chipMinWidth, int viewportWidth)
{
    ChipPlacement placement;
    int x = 0;
    for (const int textWidth : textWidths)
    {
        // With a minimum of 56, a text of 20 px gives a chip of 56 and the next one starts at x =
        // 62; a text of 60 px gives 84.
        const int w = juce::jmax(chipMinWidth, textWidth + 24);
        placement.chips.emplace_back(x, 0, w, chipHeight);
        x += w + 6;
    }
    placement.stripWidth = juce::jmax(x, viewportWidth);
    return placement;
}
} // namespace mvs

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace mvs
{
// Where the library panel puts its status line, folder chips, search field, the two lists and
// the six buttons, from the panel's size. Whole pixels; every piece takes at most what is
// left, so a tiny panel gives empty rectangles instead of overlaps.
struct LibraryPanelLayout
{
    static constexpr int margin = 8;
    static constexpr int narrowBelow = 520; // content width
    static constexpr int shortBelow = 480;  // content height
    static constexpr int oneRowFrom = 807;  // content width that holds the seven buttons in one row

    bool narrow = false;
    bool shortPanel = false;
    int chipHeight = 28;
    int chipMinWidth = 56;

    juce::Rectangle<int> status, chips, search, files, instruments;
    juce::Rectangle<int> importFiles, importFolder, removeFile, removeFolder, load, listen, info;

    static LibraryPanelLayout compute(int width, int height, bool statusVisible, bool chipsVisible);

    // Chips side by side from x 0, each chipHeight high and max(chipMinWidth, text + 24) wide,
    // 6 px apart; the strip is as wide as its chips (with the gap after the last) or as the
    // viewport, whichever is wider.
    struct ChipPlacement
    {
        std::vector<juce::Rectangle<int>> chips;
        int stripWidth = 0;
    };
    static ChipPlacement placeChips(const std::vector<int>& textWidths, int chipHeight, int chipMinWidth,
                                    int viewportWidth);
};
} // namespace mvs

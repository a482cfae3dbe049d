#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace mvs
{
// Where everything of the pads panel and of the pad strip goes.
struct PadsLayout
{
    static constexpr int numKeys = 12;

    // The panel.
    juce::Rectangle<int> hint, chooseFolder, includedPads, folderLine;
    std::array<juce::Rectangle<int>, numKeys> keys {};
    juce::Rectangle<int> stop, volumeCaption, volume, status;
    int keyColumns = 12;

    // includedVisible: whether "Pads incluidos" takes its place in the folder row.
    static PadsLayout panel(int w, int h, bool includedVisible) noexcept;

    // The strip: the title band and the key stay free for painting. Wider than twice its
    // height (an upright screen's full-width strip) it lies across: the key between its arrows
    // at the left, the fader lying in the middle, play at the right.
    juce::Rectangle<int> previousKey, nextKey, play, fader, key;
    bool across = false;
    static PadsLayout strip(int w, int h) noexcept;
};
} // namespace mvs

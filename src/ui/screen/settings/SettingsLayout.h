#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace mvs
{
// Where the settings panel puts its controls inside its scrolled content: the audio block
// (standalone only) and the MIDI column, side by side from 640 px, stacked below. Whole
// pixels, top-down.
struct SettingsLayout
{
    static constexpr int twoColumnsFrom = 640;
    static constexpr int selectorTop = 60;      // below the audio header and the two status lines
    static constexpr int measureTop = 42;       // where the selector is put to measure its height
    static constexpr int minSelectorHeight = 120;
    static constexpr int noSelectorHeight = 240;

    struct Columns
    {
        int audioX = 0, audioWidth = 0; // audioWidth 0: no audio block
        int midiX = 0, midiWidth = 0;
        bool twoColumns = false;
    };
    static Columns columns(int width, bool hasHost);

    struct Input
    {
        int width = 0; // the content's width (the panel less a shown scroll bar)
        bool hasHost = false;
        int selectorHeight = noSelectorHeight;
        std::vector<bool> deviceRowHasChannelBox; // one per device toggle, in order
        int mappingLineCount = 1;
        bool clearButtonVisible = false;
    };

    Columns cols;
    juce::Rectangle<int> audioHeader, audioStatus, memory, selector;
    juce::Rectangle<int> midiHeader, velocityLabel, velocityBox, channelLabel, channelBox;
    std::vector<juce::Rectangle<int>> deviceToggles, deviceChannelBoxes; // boxes: empty for a row without one
    juce::Rectangle<int> bluetooth, learnHeader, mappings, clearMappings;
    juce::Rectangle<int> programChange, programChangeHint, presetBar;
    juce::Rectangle<int> diagnostics, diagnosticsHint, about;
    int contentHeight = 0; // the lowest bottom edge of what is shown, plus 8

    static SettingsLayout compute(const Input& input);
};
} // namespace mvs

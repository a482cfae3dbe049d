#pragma once

#include "files/FileReference.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace mvs
{
// What the session knows of one layer, as the layer rows and strips show it. A plain value,
// copied whole; only the session controller changes its records.
struct LayerSlot
{
    enum class State : std::int32_t
    {
        empty = 0,
        loading = 1,
        loaded = 2,
        error = 3
    };

    State state = State::empty;
    FileReference file;          // what was asked for, or the file found in its place
    std::int32_t presetIndex = 0; // SoundFont preset index; 0 for SFZ
    std::int32_t bank = 0;
    std::int32_t program = 0;
    juce::String instrumentName; // asked-for name while loading or failed; the instrument's own once loaded
    juce::String message;        // loaded: warnings summary or empty; error: the error text
    juce::StringArray warnings;  // of the last load result
};
} // namespace mvs

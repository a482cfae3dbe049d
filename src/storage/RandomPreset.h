#pragma once

#include "files/FileReference.h"
#include "storage/Preset.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace mvs
{
struct RandomPresetOptions
{
    float amount = 0.35f;       // spread around the fixed centres; above 1 acts as 1, 0 or less changes nothing
    bool pickInstruments = true; // draw instruments for the switched-on layers
    bool randomiseMaster = false; // also draw the master reverb and delay returns
    std::int32_t minLayers = 2;
    std::int32_t maxLayers = 4;
};

// One instrument the caller offers: exactly the instrument fields of a layer.
struct InstrumentCandidate
{
    FileReference file;
    std::int32_t presetIndex = 0;
    std::int32_t bank = 0;
    std::int32_t program = 0;
    juce::String instrumentName;
};

// A new setup drawn around fixed centres from the current one. A pure function: the
// generator is taken by value, so the same inputs and seed always give the same preset
// and the caller's generator does not advance.
Preset randomisePreset(const Preset& current, const std::vector<InstrumentCandidate>& candidates,
                       const RandomPresetOptions& options, juce::Random random);
} // namespace mvs

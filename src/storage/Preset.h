#pragma once

#include "files/FileReference.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace mvs
{
// One layer's instrument and settings, in the units of the layer parameters.
struct LayerPreset
{
    FileReference file;
    std::int32_t presetIndex = 0;
    std::int32_t bank = 0;
    std::int32_t program = 0;
    juce::String instrumentName;
    float volumeDb = 0.0f;
    float pan = 0.0f;
    float tune = 0.0f; // semitones; stored as a float although the parameter is whole semitones
    float reverb = 0.0f;
    float delay = 0.0f;
    float cutoffHz = 20000.0f;
    float releaseSec = 0.01f; // the minimum means the instrument's own release
    float chorus = 0.0f;
    float autoPan = 0.0f;
    float autoPanRate = 1.0f;
    float tremolo = 0.0f;
    float tremoloRate = 5.0f;
    float vibe = 0.0f;
    float vibeRate = 3.0f;
    float comp = 0.0f;
    float lowDb = 0.0f;
    float midDb = 0.0f;
    float highDb = 0.0f;
    bool enabled = true;
    bool solo = false;
    bool mute = false;
    std::int32_t midiChannel = 0; // 0 = every channel
};

struct MasterPreset
{
    float volumeDb = 0.0f;
    float lowDb = 0.0f;
    float midDb = 0.0f;
    float highDb = 0.0f;
    float reverb = 50.0f;
    float delay = 50.0f;
    float delayTime = 380.0f;  // ms
    float delayTail = 2500.0f; // ms
    float chorus = 100.0f;
    bool limiter = true;
};

// A complete playing setup: the unit of a preset file and of the host state's session.
// A plain value; it refers to no engine object or loaded instrument.
struct Preset
{
    static constexpr int numLayers = 10;
    static constexpr int defaultLayerCount = 5;

    juce::String name;
    juce::String description;
    std::array<LayerPreset, numLayers> layers {};
    std::int32_t layerCount = defaultLayerCount;
    MasterPreset master;

    static Preset makeInit();

    // Floats compare within 0.0001; a layer's file compares by path and bookmark only.
    // All ten layers count, whatever layerCount says.
    bool operator==(const Preset& other) const;
    bool operator!=(const Preset& other) const { return !(*this == other); }

    // The description, or the names of the used, enabled layers' instruments joined by " + ".
    juce::String displayName() const;

    juce::var toJson() const;
    // Multi-line JSON text with CR LF line ends, as stored in a preset file.
    juce::String toText() const;

    // Lenient, all-or-nothing reading: out changes only when true is returned.
    static bool fromJson(const juce::var& json, Preset& out);
    static bool parse(const juce::String& text, Preset& out);
};
} // namespace mvs

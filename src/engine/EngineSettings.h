#pragma once

#include "engine/RelaxedAtomic.h"

#include <cstdint>

namespace mvs
{
// The engine's parameter records live at namespace level so that the layers and the master
// bus can read them without the whole engine; mvs::AudioEngine names them
// AudioEngine::LayerSettings and AudioEngine::MasterSettings.

// One layer's parameters in the parameters' own units. The processor fills it at the
// start of every block on the audio thread; the UI copies fields for display, hence
// relaxed atomics. Every reader applies its own clamps.
struct EngineLayerSettings
{
    RelaxedAtomic<float> volume { 0.0f };       // dB; at or below -60 the layer is silent
    RelaxedAtomic<float> pan { 0.0f };          // -100..100 %
    RelaxedAtomic<float> tune { 0.0f };         // whole semitones; the engine clamps to -24..24
    RelaxedAtomic<float> reverb { 0.0f };       // send %, 0..100
    RelaxedAtomic<float> delay { 0.0f };        // send %, 0..100
    RelaxedAtomic<float> cutoff { 20000.0f };   // Hz, limits every voice's filter
    RelaxedAtomic<float> release { 0.01f };     // s; above 0.01001 replaces every region's release
    RelaxedAtomic<float> chorus { 0.0f };       // send %, 0..100
    RelaxedAtomic<float> autopan { 0.0f };      // depth %
    RelaxedAtomic<float> autopanRate { 1.0f };  // Hz
    RelaxedAtomic<float> tremolo { 0.0f };      // depth %
    RelaxedAtomic<float> tremoloRate { 5.0f };  // Hz
    RelaxedAtomic<float> vibe { 0.0f };         // depth %
    RelaxedAtomic<float> vibeRate { 3.0f };     // Hz
    RelaxedAtomic<float> comp { 0.0f };         // compressor amount %
    RelaxedAtomic<float> low { 0.0f };          // low-shelf gain dB
    RelaxedAtomic<float> mid { 0.0f };          // mid-peak gain dB
    RelaxedAtomic<float> high { 0.0f };         // high-shelf gain dB
    RelaxedAtomic<std::int32_t> midiChannel { 0 }; // 0 = all channels, 1..16 = only that one
    RelaxedAtomic<bool> enabled { true };
    RelaxedAtomic<bool> solo { false };
    RelaxedAtomic<bool> mute { false };
};

// The master section's parameters, written and read like EngineLayerSettings.
struct EngineMasterSettings
{
    RelaxedAtomic<float> volume { 0.0f };      // dB; at or below -60 silent
    RelaxedAtomic<float> low { 0.0f };         // dB
    RelaxedAtomic<float> mid { 0.0f };         // dB
    RelaxedAtomic<float> high { 0.0f };        // dB
    RelaxedAtomic<float> reverb { 50.0f };     // return level %
    RelaxedAtomic<float> delay { 50.0f };      // %
    RelaxedAtomic<float> delayTime { 380.0f }; // ms
    RelaxedAtomic<float> delayTail { 2500.0f }; // ms
    RelaxedAtomic<float> chorus { 100.0f };    // %
    RelaxedAtomic<bool> limiter { true };
};
} // namespace mvs

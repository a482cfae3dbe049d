#pragma once

#include "engine/EngineEvents.h"
#include "engine/EventFifo.h"
#include "engine/RelaxedAtomic.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <limits>

namespace mvs
{
// The real-time sampler. This first form holds the engine's event intake (queue, block
// events, velocity curve, transposition memory, held notes, wheels) and its parameter
// records; layers, rendering, the master bus, pads and the instrument hand-over join it
// later and extend this same class.
class AudioEngine
{
public:
    using EventKind = EngineEventKind;
    using Event = EngineEvent;
    using BlockEvent = EngineBlockEvent;

    static constexpr int numLayers = 10;
    static constexpr int maxBlockEvents = 2048;

    // One layer's parameters in the parameters' own units. The processor fills it at the
    // start of every block on the audio thread; the UI copies fields for display, hence
    // relaxed atomics. Every reader applies its own clamps.
    struct LayerSettings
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

    // The master section's parameters, written and read like LayerSettings.
    struct MasterSettings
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

    // Message thread: each builds one event that acts on every layer and queues it.
    // False when the queue was full and the event was dropped.
    bool postNoteOn(int note, int velocity) noexcept;
    bool postNoteOff(int note) noexcept;
    bool postPitchWheel(int value) noexcept;
    bool postModWheel(int value) noexcept;
    bool postAllNotesOff() noexcept;
    bool postAuditionNoteOn(int note) noexcept;
    bool postAuditionNoteOff(int note) noexcept;

    // Audio thread, once per host block: the queued events (all at offset 0, in push
    // order) and then the host's MIDI in buffer order become blockEvents. A MIDI event
    // whose position lies outside [0, numSamples) is moved to the nearest sample inside.
    // Returns the number of block events.
    int collectEvents(const juce::MidiBuffer& midi,
                      int numSamples = std::numeric_limits<int>::max()) noexcept;

    // Audio thread: applies curve, transposition and the held/wheel state, then appends.
    void queueBlockEvent(Event event, int sampleOffset) noexcept;

    std::array<LayerSettings, numLayers> layerSettings;
    MasterSettings masterSettings;

    EventFifo eventFifo;

    // Audio thread: the current block's events, rebuilt by collectEvents.
    std::array<BlockEvent, maxBlockEvents> blockEvents {};
    int blockEventCount = 0;

    // Written by the audio thread, read by the UI for display.
    std::array<RelaxedAtomic<std::uint8_t>, 128> heldNotes {}; // by incoming note number
    RelaxedAtomic<std::int32_t> pitchWheelValue { 8192 };
    RelaxedAtomic<std::int32_t> modWheelValue { 0 };

    // Written from outside: transpose (semitones -12..12) by the processor before each
    // block, velocityCurve (0..3) by the message thread; both read at block start.
    RelaxedAtomic<std::int32_t> transpose { 0 };
    RelaxedAtomic<std::int32_t> velocityCurve { 0 };

    // Audio thread: the global transposition the last note-on of each incoming note got,
    // so its note-off moves by the same amount even if transpose changed meanwhile.
    std::array<std::int8_t, 128> noteTransposeMemory {};

private:
    bool post(EventKind kind, int number, int value, int pitchWheel, bool auditionOnly) noexcept;
    void clearHeldNotes() noexcept;

    int blockVelocityCurve = 0; // velocityCurve as read at the start of the current block
};
} // namespace mvs

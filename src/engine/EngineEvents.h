#pragma once

#include <cstdint>

namespace mvs
{
// The engine's event records live at namespace level so that the voice pool and the
// layers can use them without the whole engine; mvs::AudioEngine names them
// AudioEngine::EventKind, AudioEngine::Event and AudioEngine::BlockEvent.

enum class EngineEventKind : std::uint8_t
{
    NoteOn = 0,
    NoteOff = 1,
    PitchWheel = 2,
    Controller = 3,
    AllNotesOff = 4
};

// The ten-byte record of the engine's event queue, copied by value. A NoteOn with value 0
// is a note-off everywhere in the engine.
struct EngineEvent
{
    EngineEventKind kind = EngineEventKind::NoteOn;
    std::uint8_t channel = 1;       // MIDI channel 1..16
    std::uint8_t number = 0;        // note 0..127, or the controller number
    std::uint8_t value = 0;         // velocity 0..127, or the controller value
    std::uint16_t pitchWheel = 8192; // 14-bit position, centre 8192; PitchWheel only
    std::uint8_t marker = 0xFF;     // set by every sender, read by nobody
    bool anyChannel = false;        // every layer takes it, whatever channel it listens to
    bool auditionOnly = false;      // only the audition layer takes it
    std::uint8_t spare = 0;
};
static_assert(sizeof(EngineEvent) == 10);

// An event placed inside the current host block, sampleOffset samples from its start.
struct EngineBlockEvent
{
    EngineEvent event;
    std::int32_t sampleOffset = 0;
};
} // namespace mvs

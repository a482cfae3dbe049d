#pragma once

#include "engine/AudioEngine.h"

#include <array>
#include <vector>

namespace mvs::test
{
// Takes what the message thread queued for the audio thread out of the engine's event queue
// (the test stands in for the audio thread, so it may pop) and keeps it for assertions.
struct EngineEventLog
{
    std::vector<AudioEngine::Event> events;

    // Pops every waiting event; returns those popped by this call.
    std::vector<AudioEngine::Event> drain(AudioEngine& engine)
    {
        std::vector<AudioEngine::Event> fresh;
        AudioEngine::Event e;
        while (engine.eventFifo.pop(e))
            fresh.push_back(e);
        events.insert(events.end(), fresh.begin(), fresh.end());
        return fresh;
    }

    // Note-ons minus note-offs per note over everything drained so far.
    std::array<int, 128> balance() const
    {
        std::array<int, 128> held {};
        for (const auto& e : events)
        {
            if (e.kind == AudioEngine::EventKind::NoteOn && e.value > 0)
                ++held[e.number];
            else if (e.kind == AudioEngine::EventKind::NoteOff
                     || (e.kind == AudioEngine::EventKind::NoteOn && e.value == 0))
                --held[e.number];
        }
        return held;
    }
};

inline bool isNoteOn(const AudioEngine::Event& e, int note, int velocity)
{
    return e.kind == AudioEngine::EventKind::NoteOn && e.number == note && e.value == velocity;
}

inline bool isNoteOff(const AudioEngine::Event& e, int note)
{
    return e.kind == AudioEngine::EventKind::NoteOff && e.number == note;
}
} // namespace mvs::test

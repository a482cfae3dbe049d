#pragma once

#include "engine/EngineEvents.h"
#include "support/SyntheticInstrument.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// Instruments and events made by engine tests.
namespace mvs::test
{
// One looping mono 16-bit sample of constant value `level` (0..1 of full scale) on every key
// and velocity: a held note gives a steady output, so gains and offsets read off directly.
inline std::shared_ptr<Instrument> makeDcInstrument(float level = 0.5f, float releaseSeconds = 0.05f,
                                                    int frames = 4800)
{
    Region region = makeRegion(0);
    region.loopMode = LoopMode::continuous;
    region.loopStart = 0;
    region.loopEnd = frames;
    region.ampEnv.release = releaseSeconds;
    return makeInstrument({ makeSample(frames, 1, false, 48000.0, [=](int, int) { return level * 32767.0; }) },
                          { region });
}

inline EngineBlockEvent noteOnAt(int offset, int note, int velocity = 100, int channel = 1)
{
    EngineBlockEvent e;
    e.event.kind = EngineEventKind::NoteOn;
    e.event.number = static_cast<std::uint8_t>(note);
    e.event.value = static_cast<std::uint8_t>(velocity);
    e.event.channel = static_cast<std::uint8_t>(channel);
    e.sampleOffset = offset;
    return e;
}

inline EngineBlockEvent noteOffAt(int offset, int note, int channel = 1)
{
    EngineBlockEvent e = noteOnAt(offset, note, 0, channel);
    e.event.kind = EngineEventKind::NoteOff;
    return e;
}

inline EngineBlockEvent controllerAt(int offset, int number, int value, int channel = 1)
{
    EngineBlockEvent e = noteOnAt(offset, number, value, channel);
    e.event.kind = EngineEventKind::Controller;
    return e;
}

inline juce::MidiBuffer midiOf(std::initializer_list<std::pair<juce::MidiMessage, int>> messages)
{
    juce::MidiBuffer midi;
    for (const auto& [message, position] : messages)
        midi.addEvent(message, position);
    return midi;
}
} // namespace mvs::test

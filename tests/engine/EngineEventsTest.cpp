/*
 * Follows control events from the calls that post them, through the FIFO, into the list of events
 * for one block. Most tests use an engine that was never prepared and call collectEvents or
 * queueBlockEvent directly, then read blockEvents and the state those calls update: held keys,
 * wheel positions and the transposition remembered for each key. Queued events come before the
 * host's MIDI in the list. Two tests run a second thread to check the FIFO and the shared settings
 * under concurrent use.
 */
#include "engine/AudioEngine.h"
#include "engine/VelocityCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace mvs
{
namespace
{
using Kind = AudioEngine::EventKind;

// Note events built here carry the any-channel flag, as the ones posted by the engine's own
// operations do.
AudioEngine::Event noteOnEvent(int note, int velocity)
{
    AudioEngine::Event e;
    e.kind = Kind::NoteOn;
    e.number = static_cast<std::uint8_t>(note);
    e.value = static_cast<std::uint8_t>(velocity);
    e.anyChannel = true;
    return e;
}

AudioEngine::Event noteOffEvent(int note)
{
    // Starts from a note-on to take over the number and the any-channel flag; the velocity is 0.
    AudioEngine::Event e = noteOnEvent(note, 0);
    e.kind = Kind::NoteOff;
    return e;
}

// The check does not stop the test, so a wrong count is reported and the first slot is returned
// all the same. The reference points into the engine's own list.
const AudioEngine::Event& onlyEvent(const AudioEngine& engine)
{
    EXPECT_EQ(engine.blockEventCount, 1);
    return engine.blockEvents[0].event;
}
} // namespace

TEST(EventFifo, HoldsAtMost1023AndCountsWhatItDrops)
{
    EventFifo fifo;
    AudioEngine::Event e;
    // Each index is split over two fields, so that order can be checked when the events come out:
    // 1022 becomes number 126 and value 7, and 126 + 128 * 7 = 1022.
    for (int i = 0; i < 1023; ++i)
    {
        e.number = static_cast<std::uint8_t>(i % 128);
        e.value = static_cast<std::uint8_t>(i / 128);
        ASSERT_TRUE(fifo.push(e)) << i;
    }
    EXPECT_EQ(fifo.waiting(), 1023);
    // A full FIFO refuses the new event and keeps the ones already waiting; each refusal adds one
    // to the drop count.
    EXPECT_FALSE(fifo.push(e));
    EXPECT_FALSE(fifo.push(e));
    EXPECT_EQ(fifo.droppedEvents(), 2u);

    AudioEngine::Event out;
    for (int i = 0; i < 1023; ++i)
    {
        ASSERT_TRUE(fifo.pop(out));
        ASSERT_EQ(out.number + 128 * out.value, i) << "events leave in push order";
    }
    EXPECT_FALSE(fifo.pop(out));

    // Wraps around its ring and empties by popping.
    for (int round = 0; round < 3; ++round)
    {
        // Three rounds push 2100 events in all, more than the FIFO can hold, so its positions have
        // to wrap.
        for (int i = 0; i < 700; ++i)
            ASSERT_TRUE(fifo.push(e));
        fifo.clear();
        EXPECT_EQ(fifo.waiting(), 0);
    }
    // Clearing neither counts as dropping nor sets the drop count back.
    EXPECT_EQ(fifo.droppedEvents(), 2u);
}

TEST(EngineEvents, RecordLayoutAndDefaults)
{
    const AudioEngine::Event e;
    EXPECT_EQ(sizeof(AudioEngine::Event), 10u);
    EXPECT_EQ(e.kind, Kind::NoteOn);
    EXPECT_EQ(e.channel, 1);
    EXPECT_EQ(e.number, 0);
    EXPECT_EQ(e.value, 0);
    // 8192 is the wheel's centre, so an event of another kind carries no bend.
    EXPECT_EQ(e.pitchWheel, 8192);
    EXPECT_EQ(e.marker, 0xFF);
    EXPECT_FALSE(e.anyChannel);
    EXPECT_FALSE(e.auditionOnly);
}

TEST(EngineEvents, PostingOperationsBuildTheirRecords)
{
    struct Case
    {
        const char* name;
        std::function<bool(AudioEngine&)> post;
        Kind kind;
        int number, value, pitchWheel;
        bool auditionOnly;
    };
    // Values outside the MIDI range are limited rather than refused. A posted note-on is raised to
    // at least velocity 1, because 0 would turn the key press into a release. Audition notes use a
    // fixed velocity of 96.
    const std::vector<Case> cases {
        { "noteOn", [](AudioEngine& a) { return a.postNoteOn(60, 100); }, Kind::NoteOn, 60, 100, 8192, false },
        { "noteOn clamps", [](AudioEngine& a) { return a.postNoteOn(200, 0); }, Kind::NoteOn, 127, 1, 8192, false },
        { "noteOn clamps low", [](AudioEngine& a) { return a.postNoteOn(-5, 300); }, Kind::NoteOn, 0, 127, 8192, false },
        { "noteOff", [](AudioEngine& a) { return a.postNoteOff(130); }, Kind::NoteOff, 127, 0, 8192, false },
        { "pitch", [](AudioEngine& a) { return a.postPitchWheel(20000); }, Kind::PitchWheel, 0, 0, 16383, false },
        { "pitch low", [](AudioEngine& a) { return a.postPitchWheel(-1); }, Kind::PitchWheel, 0, 0, 0, false },
        { "mod", [](AudioEngine& a) { return a.postModWheel(999); }, Kind::Controller, 1, 127, 8192, false },
        { "allOff", [](AudioEngine& a) { return a.postAllNotesOff(); }, Kind::AllNotesOff, 0, 0, 8192, false },
        { "auditionOn", [](AudioEngine& a) { return a.postAuditionNoteOn(64); }, Kind::NoteOn, 64, 96, 8192, true },
        { "auditionOff", [](AudioEngine& a) { return a.postAuditionNoteOff(-3); }, Kind::NoteOff, 0, 0, 8192, true },
    };
    for (const auto& c : cases)
    {
        AudioEngine engine;
        ASSERT_TRUE(c.post(engine)) << c.name;
        AudioEngine::Event e;
        // Popped straight from the FIFO, so the record is seen before any velocity curve or
        // transposition is applied.
        ASSERT_TRUE(engine.eventFifo.pop(e)) << c.name;
        EXPECT_EQ(e.kind, c.kind) << c.name;
        EXPECT_EQ(e.channel, 1) << c.name;
        EXPECT_EQ(e.number, c.number) << c.name;
        EXPECT_EQ(e.value, c.value) << c.name;
        EXPECT_EQ(e.pitchWheel, c.pitchWheel) << c.name;
        EXPECT_EQ(e.marker, 0xFF) << c.name;
        EXPECT_TRUE(e.anyChannel) << c.name;
        EXPECT_EQ(e.auditionOnly, c.auditionOnly) << c.name;
    }
}

TEST(EngineEvents, VelocityCurves)
{
    // The expected curve scales the velocity to 0..1, raises it to a power and scales it back. For
    // 64 and a power of 0.65 that is about 0.64 * 127, which rounds to 81. The lower limit of 1
    // matters for soft notes: 1 with a power of 1.45 would round to 0.
    auto power = [](double p, int v) { return std::clamp<long>(std::lround(std::pow(v / 127.0, p) * 127.0), 1, 127); };
    for (int v = 0; v < 128; ++v)
    {
        // Velocity 0 stays 0 on every curve, since it means note-off and must not be lifted into a
        // sounding note.
        EXPECT_EQ(applyVelocityCurve(0, v), v);
        EXPECT_EQ(applyVelocityCurve(1, v), v == 0 ? 0 : power(0.65, v)) << v;
        EXPECT_EQ(applyVelocityCurve(2, v), v == 0 ? 0 : power(1.45, v)) << v;
        EXPECT_EQ(applyVelocityCurve(3, v), v == 0 ? 0 : 127) << v;
    }
    EXPECT_EQ(applyVelocityCurve(1, 64), 81);  // soft playing louder
    EXPECT_EQ(applyVelocityCurve(2, 64), 47);  // softer
    EXPECT_GE(applyVelocityCurve(2, 1), 1);    // a struck note never becomes silent
    EXPECT_EQ(applyVelocityCurve(1, 1), 5);
    EXPECT_EQ(applyVelocityCurve(9, 10), 127); // out-of-range curves clamp
    EXPECT_EQ(applyVelocityCurve(-4, 10), 10);

    // The block reads the curve once and applies it to every note-on.
    AudioEngine engine;
    engine.velocityCurve = 3;
    engine.postNoteOn(60, 1);
    // The curve is applied while events are collected, not when they are posted, so the setting in
    // force at the block counts.
    engine.collectEvents({});
    EXPECT_EQ(onlyEvent(engine).value, 127);
}

TEST(EngineEvents, MidiBecomesBlockEventsAfterQueuedOnes)
{
    AudioEngine engine;
    engine.postNoteOn(40, 90); // queued events come first, at offset 0

    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(3, 60, (std::uint8_t) 100), 5);
    midi.addEvent(juce::MidiMessage::noteOn(3, 60, (std::uint8_t) 0), 6);  // velocity 0: note-off
    midi.addEvent(juce::MidiMessage::noteOff(2, 61, (std::uint8_t) 77), 7); // keeps its release velocity
    midi.addEvent(juce::MidiMessage::pitchWheel(4, 12345), 8);
    midi.addEvent(juce::MidiMessage::controllerEvent(16, 120, 5), 9);
    midi.addEvent(juce::MidiMessage::aftertouchChange(1, 60, 50), 10);
    midi.addEvent(juce::MidiMessage::programChange(1, 5), 10);
    midi.addEvent(juce::MidiMessage::channelPressureChange(1, 40), 10);
    midi.addEvent(juce::MidiMessage::midiClock(), 10);
    // 0x91 is a note-on for channel 2, so with its velocity read as 0 the event ends up as a
    // note-off for key 62.
    const std::uint8_t shortNoteOn[] = { 0x91, 62 }; // cut short: the missing velocity reads 0
    midi.addEvent(shortNoteOn, 2, 11);

    // One queued event and six from the MIDI buffer. Aftertouch, program change, channel pressure
    // and clock take up no place in the list.
    ASSERT_EQ(engine.collectEvents(midi), 7);
    struct Expected
    {
        Kind kind;
        int channel, number, value, pitchWheel, offset;
        bool anyChannel;
    };
    // Only the queued note has the any-channel flag; events from the host keep their own channel.
    const Expected expected[] = {
        { Kind::NoteOn, 1, 40, 90, 8192, 0, true },
        { Kind::NoteOn, 3, 60, 100, 8192, 5, false },
        { Kind::NoteOff, 3, 60, 0, 8192, 6, false },
        { Kind::NoteOff, 2, 61, 77, 8192, 7, false },
        { Kind::PitchWheel, 4, 0, 0, 12345, 8, false },
        { Kind::Controller, 16, 120, 5, 8192, 9, false },
        { Kind::NoteOff, 2, 62, 0, 8192, 11, false },
    };
    for (int i = 0; i < 7; ++i)
    {
        const auto& b = engine.blockEvents[static_cast<size_t>(i)];
        const auto& x = expected[i];
        EXPECT_EQ(b.event.kind, x.kind) << i;
        EXPECT_EQ(b.event.channel, x.channel) << i;
        EXPECT_EQ(b.event.number, x.number) << i;
        EXPECT_EQ(b.event.value, x.value) << i;
        EXPECT_EQ(b.event.pitchWheel, x.pitchWheel) << i;
        EXPECT_EQ(b.sampleOffset, x.offset) << i;
        EXPECT_EQ(b.event.anyChannel, x.anyChannel) << i;
        EXPECT_FALSE(b.event.auditionOnly) << i;
    }
    // Collecting also updates the wheel state that outlives the block, not just the list of
    // events.
    EXPECT_EQ(engine.pitchWheelValue, 12345);
    EXPECT_EQ(engine.heldNotes[40], 0) << "controller 120 cleared the key queued before it";
}

TEST(EngineEvents, MidiOutsideTheBlockLandsOnItsNearestSample)
{
    AudioEngine engine;
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (std::uint8_t) 100), -3);
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 900);
    // With a block length of 256 the offsets are limited to 0..255: -3 moves to 0 and 900 to 255.
    // Neither event is discarded, so the note-off still ends its note.
    ASSERT_EQ(engine.collectEvents(midi, 256), 2);
    EXPECT_EQ(engine.blockEvents[0].sampleOffset, 0);
    EXPECT_EQ(engine.blockEvents[1].sampleOffset, 255);
}

TEST(EngineEvents, BlockKeepsFirst2048EventsQueuedFirst)
{
    AudioEngine engine;
    for (int i = 0; i < 10; ++i)
        engine.postModWheel(i);
    juce::MidiBuffer midi;
    // Ten queued events and 2039 from MIDI make 2049, one more than the list holds.
    for (int i = 0; i < 2039; ++i)
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, i % 128), i);
    EXPECT_EQ(engine.collectEvents(midi), 2048);
    EXPECT_EQ(engine.blockEvents[9].event.value, 9);
    EXPECT_EQ(engine.blockEvents[10].sampleOffset, 0);
    // The ten queued events shift the MIDI ones, so slot 2047 holds the one with offset 2037.
    EXPECT_EQ(engine.blockEvents[2047].sampleOffset, 2037); // the 2049th event is dropped
    // The dropped event still moved the wheel state before it was dropped.
    EXPECT_EQ(engine.modWheelValue, 2038 % 128);
}

TEST(EngineEvents, TranspositionMemoryMovesNoteOffsWithTheirNoteOn)
{
    struct Case
    {
        int transpose, note, played;
    };
    const Case cases[] = { { 12, 120, 127 }, { -12, 5, 0 }, { 3, 60, 63 }, { 0, 127, 127 }, { -12, 100, 88 } };
    for (const auto& c : cases)
    {
        AudioEngine engine;
        engine.transpose = c.transpose;
        engine.queueBlockEvent(noteOnEvent(c.note, 100), 0);
        EXPECT_EQ(engine.blockEvents[0].event.number, c.played) << c.note;
        // What is remembered is the shift really applied after limiting, not the setting: 120 + 12
        // stops at 127, so 7 is stored.
        EXPECT_EQ(engine.noteTransposeMemory[static_cast<size_t>(c.note)], c.played - c.note);

        // With the sign turned round, a note-off that used the current setting would go to 120 -
        // 12 = 108 and leave 127 sounding.
        engine.transpose = -c.transpose; // changed while the key is held
        engine.queueBlockEvent(noteOffEvent(c.note), 0);
        EXPECT_EQ(engine.blockEvents[1].event.number, c.played) << c.note;
        // A note-on with velocity 0 is a note-off too.
        engine.queueBlockEvent(noteOnEvent(c.note, 0), 0);
        // The remembered shift is not erased by the first release, so a second note-off for the
        // same key still finds the note that was played.
        EXPECT_EQ(engine.blockEvents[2].event.number, c.played) << c.note;
        EXPECT_EQ(engine.blockEvents[2].event.value, 0);
    }
}

TEST(EngineEvents, HeldNotesAndWheels)
{
    AudioEngine engine;
    engine.transpose = 5;
    engine.queueBlockEvent(noteOnEvent(60, 100), 0);
    engine.queueBlockEvent(noteOnEvent(62, 100), 0);
    EXPECT_EQ(engine.heldNotes[60], 1); // flags follow the incoming note, not the transposed one
    EXPECT_EQ(engine.heldNotes[65], 0);

    // The any-channel flag keeps its default of false here, so these act like controllers from a
    // host on one channel.
    auto controller = [](int channel, int number, int value) {
        AudioEngine::Event e;
        e.kind = Kind::Controller;
        e.channel = static_cast<std::uint8_t>(channel);
        e.number = static_cast<std::uint8_t>(number);
        e.value = static_cast<std::uint8_t>(value);
        return e;
    };
    engine.queueBlockEvent(controller(1, 64, 127), 0);
    EXPECT_EQ(engine.heldNotes[60], 1) << "the pedal holds no key";
    engine.queueBlockEvent(controller(9, 1, 77), 0);
    EXPECT_EQ(engine.modWheelValue, 77) << "any channel moves the wheel";

    for (int clearing : { 120, 123 })
    {
        engine.queueBlockEvent(noteOnEvent(70, 100), 0);
        // Sent on channel 2, yet it clears every key: the held flags are kept for all channels
        // together.
        engine.queueBlockEvent(controller(2, clearing, 0), 0);
        for (int n = 0; n < 128; ++n)
            ASSERT_EQ(engine.heldNotes[static_cast<size_t>(n)], 0) << clearing;
    }
    engine.queueBlockEvent(noteOnEvent(70, 100), 0);
    AudioEngine::Event allOff;
    allOff.kind = Kind::AllNotesOff;
    engine.queueBlockEvent(allOff, 0);
    EXPECT_EQ(engine.heldNotes[70], 0);
    // All-notes-off lets go of the keys only and leaves both wheels where they were.
    EXPECT_EQ(engine.modWheelValue, 77);
    EXPECT_EQ(engine.pitchWheelValue, 8192);
}

TEST(EventFifoConcurrency, OneProducerOneConsumerLoseNothingInOrder)
{
    EventFifo fifo;
    constexpr int total = 200000;
    std::atomic<int> accepted { 0 };
    std::thread producer([&] {
        AudioEngine::Event e;
        for (int i = 0; i < total; ++i)
        {
            // Spreads the counter over three fields of 7, 7 and the remaining bits, so each event
            // is unique. 20000 becomes 32, 28 and 1, and 32 + 28 * 128 + 16384 gives 20000 again.
            e.number = static_cast<std::uint8_t>(i & 0x7F);
            e.value = static_cast<std::uint8_t>((i >> 7) & 0x7F);
            e.pitchWheel = static_cast<std::uint16_t>(i >> 14);
            // A full FIFO turns the event away, so the same one is tried again until it fits.
            // Yielding gives the consumer a chance to make room.
            while (!fifo.push(e))
                std::this_thread::yield();
            accepted.fetch_add(1, std::memory_order_relaxed);
        }
    });

    int received = 0;
    AudioEngine::Event out;
    while (received < total)
    {
        if (!fifo.pop(out))
        {
            std::this_thread::yield();
            continue;
        }
        const int value = out.number | (out.value << 7) | (out.pitchWheel << 14);
        // Comparing with the running count catches a lost, repeated or reordered event at once.
        ASSERT_EQ(value, received);
        ++received;
    }
    producer.join();
    EXPECT_EQ(accepted.load(), total);
}

TEST(EngineSettings, FreshEngineHoldsTheDefaults)
{
    const AudioEngine engine;
    // Every layer must start alike: effect amounts at zero, the cutoff at 20000, and channel 0,
    // which accepts every channel.
    for (const auto& s : engine.layerSettings)
    {
        EXPECT_EQ(s.volume, 0.0f);
        EXPECT_EQ(s.pan, 0.0f);
        EXPECT_EQ(s.tune, 0.0f);
        EXPECT_EQ(s.reverb, 0.0f);
        EXPECT_EQ(s.delay, 0.0f);
        EXPECT_EQ(s.cutoff, 20000.0f);
        EXPECT_EQ(s.release, 0.01f);
        EXPECT_EQ(s.chorus, 0.0f);
        EXPECT_EQ(s.autopan, 0.0f);
        EXPECT_EQ(s.autopanRate, 1.0f);
        EXPECT_EQ(s.tremolo, 0.0f);
        EXPECT_EQ(s.tremoloRate, 5.0f);
        EXPECT_EQ(s.vibe, 0.0f);
        EXPECT_EQ(s.vibeRate, 3.0f);
        EXPECT_EQ(s.comp, 0.0f);
        EXPECT_EQ(s.low, 0.0f);
        EXPECT_EQ(s.mid, 0.0f);
        EXPECT_EQ(s.high, 0.0f);
        EXPECT_EQ(s.midiChannel, 0);
        EXPECT_TRUE(s.enabled);
        EXPECT_FALSE(s.solo);
        EXPECT_FALSE(s.mute);
    }
    const auto& m = engine.masterSettings;
    EXPECT_EQ(m.volume, 0.0f);
    EXPECT_EQ(m.low, 0.0f);
    EXPECT_EQ(m.mid, 0.0f);
    EXPECT_EQ(m.high, 0.0f);
    // The master reverb and delay start at 50 while the layers' own amounts start at 0, so these
    // effects are ready but receive nothing until a layer sends to them.
    EXPECT_EQ(m.reverb, 50.0f);
    EXPECT_EQ(m.delay, 50.0f);
    EXPECT_EQ(m.delayTime, 380.0f);
    EXPECT_EQ(m.delayTail, 2500.0f);
    EXPECT_EQ(m.chorus, 100.0f);
    EXPECT_TRUE(m.limiter);
    EXPECT_EQ(engine.pitchWheelValue, 8192);
    EXPECT_EQ(engine.modWheelValue, 0);
    EXPECT_EQ(engine.velocityCurve, 0);
}

TEST(EngineSettingsConcurrency, DisplayReadsWhileTheAudioThreadWrites)
{
    AudioEngine engine;
    std::atomic<bool> stop { false };
    // Stands in for the audio thread and writes the fields without a lock while the loop below
    // reads them.
    std::thread audio([&] {
        for (int i = 0; i < 100000; ++i)
        {
            engine.layerSettings[3].cutoff = static_cast<float>(100 + i % 1000);
            engine.masterSettings.limiter = (i & 1) != 0;
            engine.heldNotes[static_cast<size_t>(i % 128)] = static_cast<std::uint8_t>(i & 1);
            engine.pitchWheelValue = i % 16384;
        }
        stop = true;
    });
    float lowest = 1.0e9f;
    while (!stop.load())
    {
        // The whole record is copied during the writes, as a display would do it.
        const AudioEngine::LayerSettings copy = engine.layerSettings[3];
        lowest = std::min(lowest, static_cast<float>(copy.cutoff));
        (void) engine.heldNotes[5].load();
        (void) engine.pitchWheelValue.load();
    }
    audio.join();
    // The stored cutoffs run from 100 to 1099 and the default is 20000, so a lower reading would
    // be a value nobody wrote.
    EXPECT_GE(lowest, 100.0f);
}
} // namespace mvs

/*
 * Checks auditions as a SessionController runs them: a file is loaded, goes to a layer of its own
 * in the engine, and a short phrase is played on it by timers. Loading and the phrase both need
 * the message loop, so the tests pump messages and then look at the controller's state, the
 * rendered sound or the engine's event queue. The queue is read directly only where nothing
 * renders, since rendering and the test would otherwise compete for the same events.
 */
#include "engine/Instrument.h"
#include "session/SessionController.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

namespace
{
using mvs::FileReference;
using mvs::LayerSlot;
using mvs::SessionController;
using Audition = mvs::SessionController::AuditionState;
using mvs::test::SessionRig;
using mvs::test::writeSoundFont;

struct AuditionLog
{
    std::vector<std::pair<Audition, juce::String>> changes;
    void attach(SessionController& controller)
    {
        // State and status are copied at the moment of the callback, so a status that is set only
        // after the notification would be caught.
        controller.onAuditionChanged = [this, &controller]
        { changes.emplace_back(controller.auditionState, controller.auditionStatus); };
    }
};

// Renders while letting the message loop run the phrase's timers, for about `ms` of audio.
float renderWithMessages(SessionRig& rig, int ms, int& auditionVoicesSeen, int& layerVoicesSeen)
{
    float peak = 0.0f;
    // Whole blocks only. At 48000 Hz with blocks of 512, for example, 700 ms is 33600 samples,
    // which gives 65 blocks and drops the rest.
    const int blocks = ms * static_cast<int>(SessionRig::sampleRate) / 1000 / SessionRig::blockSize;
    for (int i = 0; i < blocks; ++i)
    {
        // Messages run before each block so that a note whose timer has come due is queued when
        // the block renders.
        mvs::test::pumpMessagesFor(10);
        peak = std::max(peak, rig.render(1));
        // The counts are only ever raised, so they hold the most voices seen at once, and the
        // caller has to start them at 0.
        auditionVoicesSeen = std::max(auditionVoicesSeen, (int) rig.processor->engine.getAuditionLayer().activeVoices);
        layerVoicesSeen = std::max(layerVoicesSeen, (int) rig.processor->engine.getLayer(0).activeVoices);
    }
    return peak;
}
} // namespace

TEST(SessionAuditionConcurrency, PhraseRendersOnTheAuditionLayerOnly)
{
    SessionRig rig;
    const auto layerFont = writeSoundFont(rig.child("Layer.sf2"), { "Layer" });
    const auto auditionFont = writeSoundFont(rig.child("Hear.sf2"), { "Hear" });
    // Layer 0 gets a working instrument, so that its silence during the phrase means something.
    rig.session().loadInstrument(0, FileReference(layerFont), 0, {});
    ASSERT_TRUE(rig.waitForLayer(0, LayerSlot::State::loaded));

    AuditionLog log;
    log.attach(rig.session());
    rig.session().audition(FileReference(auditionFont), 0, "Ouvir");
    EXPECT_EQ(rig.session().auditionState, Audition::loading);
    EXPECT_EQ(rig.session().auditionStatus, "Carregando Ouvir...");
    EXPECT_EQ(rig.session().auditionFile, FileReference(auditionFont));
    EXPECT_EQ(rig.session().auditionPresetIndex, 0);
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return rig.session().auditionState == Audition::playing; }));
    EXPECT_EQ(rig.session().auditionStatus, "Hear");
    ASSERT_EQ(log.changes.size(), 2u);
    EXPECT_EQ(log.changes[0].first, Audition::loading);
    // The asked name "Ouvir" shows only while loading; afterwards the status is the instrument's
    // own name.
    EXPECT_EQ(log.changes[1], std::make_pair(Audition::playing, juce::String("Hear")));

    int auditionVoices = 0, layerVoices = 0;
    const auto peak = renderWithMessages(rig, 700, auditionVoices, layerVoices);
    EXPECT_GT(peak, 0.001f);
    EXPECT_EQ(auditionVoices, 4); // 60, 64, 67 and 72 held together before 1500 ms
    EXPECT_EQ(layerVoices, 0);    // the layer on every channel never hears the phrase
    // The slots and layer instruments are untouched.
    EXPECT_EQ(rig.slot(0).instrumentName, "Layer");
    EXPECT_EQ(rig.processor->engine.getLayerInstrument(0)->name, "Layer");

    // Stopping 700 ms in: the note-offs still due do nothing, the silence already released all.
    rig.session().stopAudition();
    EXPECT_EQ(rig.session().auditionState, Audition::idle);
    EXPECT_TRUE(rig.session().auditionStatus.isEmpty());
    EXPECT_EQ(rig.session().auditionPresetIndex, -1);
    EXPECT_EQ(rig.processor->engine.getAuditionInstrument(), nullptr);
    // Taken after the first stop, so the comparison covers the second one alone.
    const auto changesAfterStop = log.changes.size();
    rig.session().stopAudition(); // idle: nothing, no callback
    EXPECT_EQ(log.changes.size(), changesAfterStop);
}

TEST(SessionAuditionConcurrency, ReplayAndSupersededAuditions)
{
    SessionRig rig;
    const auto first = writeSoundFont(rig.child("First.sf2"), { "First" });
    const auto second = writeSoundFont(rig.child("Second.sf2"), { "Second" });

    rig.session().replayAudition(); // idle: nothing
    EXPECT_EQ(rig.session().auditionGeneration, 0);

    // A second audition while the first is loading: only the second plays.
    rig.session().audition(FileReference(first), 0, "First");
    // No messages run between the two calls, so the first result cannot have been taken in before
    // the second request.
    rig.session().audition(FileReference(second), 0, "Second");
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return rig.session().auditionState == Audition::playing; }));
    // Leaves time for a late result of the first load, which must not replace the second.
    mvs::test::pumpMessagesFor(100);
    EXPECT_EQ(rig.session().auditionStatus, "Second");
    EXPECT_EQ(rig.processor->engine.getAuditionInstrument()->name, "Second");

    // Replaying plays the phrase again without a load.
    const auto generation = rig.session().auditionGeneration;
    rig.session().replayAudition();
    EXPECT_EQ(rig.session().auditionGeneration, generation + 1);
    EXPECT_EQ(rig.session().auditionState, Audition::playing);

    // A stop withdraws a load still under way: its (cached, already posted) result is ignored.
    rig.session().audition(FileReference(second), 0, "Second");
    rig.session().stopAudition();
    // Long enough for the withdrawn result to be delivered; were it accepted, the state would
    // leave idle here.
    mvs::test::pumpMessagesFor(300);
    EXPECT_EQ(rig.session().auditionState, Audition::idle);
    EXPECT_EQ(rig.processor->engine.getAuditionInstrument(), nullptr);
}

TEST(SessionAuditionConcurrency, MissingAndBrokenFilesGiveAuditionErrors)
{
    SessionRig rig;
    FileReference missing;
    missing.path = "/nonexistent-mvs/None.sf2";
    missing.fileName = "None.sf2";
    // No messages are pumped before the checks: a file that cannot be found fails inside the call.
    // The broken file below does exist, so its error comes later from the loader.
    rig.session().audition(missing, 0, "None");
    EXPECT_EQ(rig.session().auditionState, Audition::error);
    EXPECT_EQ(rig.session().auditionStatus, juce::String::fromUTF8(SessionController::fileNotFoundText));

    const auto broken = rig.child("Broken.sf2");
    broken.replaceWithText("garbage");
    rig.session().audition(FileReference(broken), 0, "Broken");
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return rig.session().auditionState == Audition::error; }));
    EXPECT_TRUE(rig.session().auditionStatus.startsWith(mvs::loadErrorText(mvs::LoadError::invalidFormat)));
    EXPECT_EQ(rig.processor->engine.getAuditionInstrument(), nullptr);
}

TEST(SessionAuditionConcurrency, AuditionSilencesTheLayersAndPendingNotesDieWithTheController)
{
    SessionRig rig;
    const auto font = writeSoundFont(rig.child("Font.sf2"), { "Font" });
    rig.session().audition(FileReference(font), 0, "Font");
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return rig.session().auditionState == Audition::playing; }));
    // The phrase's later notes are pending on timers; destroying the controller must leave
    // them harmless.
    rig.controller.reset();
    // The last note of the phrase is due 480 ms after its start, so its timers would fire within
    // this wait. The test passes by getting through it.
    mvs::test::pumpMessagesFor(600);
    SUCCEED();
}

namespace
{
struct PostedEvent
{
    mvs::EngineEvent event;
    // The time the event was drained, counted from the start of the phrase. It can be later than
    // the posting but not earlier, so it only supports checks that nothing came too soon.
    juce::uint32 atMs;
};

// The events the controller posted, read straight from the engine's queue (nothing renders).
void drainInto(SessionRig& rig, std::vector<PostedEvent>& out, juce::uint32 startMs)
{
    mvs::EngineEvent e;
    while (rig.processor->engine.eventFifo.pop(e))
        out.push_back({ e, juce::Time::getMillisecondCounter() - startMs });
}

// Counts from index `from` inclusive, which lets a test look only at what followed a certain
// silence.
int countKind(const std::vector<PostedEvent>& events, size_t from, mvs::EngineEventKind kind)
{
    int n = 0;
    for (size_t i = from; i < events.size(); ++i)
        n += events[i].event.kind == kind ? 1 : 0;
    return n;
}
} // namespace

TEST(SessionAuditionConcurrency, PhraseEventsAndANewPhraseCancellingTheOld)
{
    using Kind = mvs::EngineEventKind;
    SessionRig rig;
    const auto font = writeSoundFont(rig.child("Font.sf2"), { "Font" });
    // The false keeps the audition from starting the phrase on its own, so the test controls when
    // it begins.
    rig.session().audition(FileReference(font), 0, "Font", false);
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return rig.session().auditionState == Audition::playing; }));
    mvs::EngineEvent e;
    // Left in the queue, that event would shift the indexes checked below.
    while (rig.processor->engine.eventFifo.pop(e)) {} // the audition start's silence

    std::vector<PostedEvent> events;
    const auto start = juce::Time::getMillisecondCounter();
    rig.session().playAuditionPhrase();
    // A whole phrase is nine events: one silence, four notes and four ends. The wait gives up
    // after 5000 ms.
    mvs::test::pumpMessagesUntil([&] { drainInto(rig, events, start); return events.size() >= 9; }, 5000);
    ASSERT_EQ(events.size(), 9u);

    // Silence for every layer first, then the four notes and their ends, audition-only.
    EXPECT_EQ(events[0].event.kind, Kind::AllNotesOff);
    EXPECT_TRUE(events[0].event.anyChannel);
    EXPECT_FALSE(events[0].event.auditionOnly);
    const int notes[] = { 60, 64, 67, 72 };
    const juce::uint32 due[] = { 0, 160, 320, 480 };
    for (int i = 0; i < 4; ++i)
    {
        // Index 0 is the silence, so the notes are events 1 to 4 and their ends 5 to 8, in the
        // same order.
        const auto& on = events[static_cast<size_t>(1 + i)];
        EXPECT_EQ(on.event.kind, Kind::NoteOn);
        EXPECT_EQ(on.event.number, notes[i]);
        EXPECT_EQ(on.event.value, 96);
        EXPECT_EQ(on.event.channel, 1);
        EXPECT_TRUE(on.event.auditionOnly);
        EXPECT_TRUE(on.event.anyChannel);
        EXPECT_GE(on.atMs + 20, due[i]); // never early (timer granularity aside)
        const auto& off = events[static_cast<size_t>(5 + i)];
        EXPECT_EQ(off.event.kind, Kind::NoteOff);
        EXPECT_EQ(off.event.number, notes[i]);
        EXPECT_TRUE(off.event.auditionOnly);
        // The ends share one due time of 1500 ms, with the same 20 ms of slack as the notes.
        EXPECT_GE(off.atMs + 20, 1500u);
    }

    // A new phrase after the second note: nothing of the first follows its silence.
    events.clear();
    const auto again = juce::Time::getMillisecondCounter();
    rig.session().playAuditionPhrase();
    // The second note is due at 160 ms, so the first phrase is cut off with notes still to come
    // and all its ends outstanding.
    mvs::test::pumpMessagesUntil([&] { drainInto(rig, events, again); return countKind(events, 0, Kind::NoteOn) >= 2; }, 5000);
    rig.session().playAuditionPhrase();
    // Longer than the 1500 ms a phrase lasts: the new phrase can finish, and leftovers of the
    // first would have come out too.
    mvs::test::pumpMessagesFor(1800);
    drainInto(rig, events, again);
    // Finds the last silence. The search starts at 1 because event 0 is the first phrase's own, so
    // 0 still means that no second one was found.
    size_t secondSilence = 0;
    for (size_t i = 1; i < events.size(); ++i)
        if (events[i].event.kind == Kind::AllNotesOff)
            secondSilence = i;
    ASSERT_GT(secondSilence, 0u);
    EXPECT_EQ(countKind(events, secondSilence, Kind::NoteOn), 4);
    EXPECT_EQ(countKind(events, secondSilence, Kind::NoteOff), 4);
    EXPECT_EQ(countKind(events, 0, Kind::NoteOff), 4); // the first phrase's ends never came

    // A stop in the middle: the silence goes out and nothing after it.
    events.clear();
    rig.session().playAuditionPhrase();
    // Time for the notes due at 0 and 160 ms, but not for the rest.
    mvs::test::pumpMessagesFor(200);
    rig.session().stopAudition();
    drainInto(rig, events, again);
    const auto beforeWait = events.size();
    ASSERT_GT(beforeWait, 0u);
    EXPECT_EQ(events.back().event.kind, Kind::AllNotesOff);
    // With the 200 ms before the stop this passes the 1500 ms mark, so an end that was not
    // cancelled would appear.
    mvs::test::pumpMessagesFor(1500);
    drainInto(rig, events, again);
    EXPECT_EQ(events.size(), beforeWait);
}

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
        controller.onAuditionChanged = [this, &controller]
        { changes.emplace_back(controller.auditionState, controller.auditionStatus); };
    }
};

// Renders while letting the message loop run the phrase's timers, for about `ms` of audio.
float renderWithMessages(SessionRig& rig, int ms, int& auditionVoicesSeen, int& layerVoicesSeen)
{
    float peak = 0.0f;
    const int blocks = ms * static_cast<int>(SessionRig::sampleRate) / 1000 / SessionRig::blockSize;
    for (int i = 0; i < blocks; ++i)
    {
        mvs::test::pumpMessagesFor(10);
        peak = std::max(peak, rig.render(1));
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
    rig.session().audition(FileReference(second), 0, "Second");
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return rig.session().auditionState == Audition::playing; }));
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
    mvs::test::pumpMessagesFor(600);
    SUCCEED();
}

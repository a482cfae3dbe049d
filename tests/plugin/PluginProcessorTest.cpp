/*
 * Runs complete processors over real files in the application folder and checks how settings,
 * presets, program changes and saved host state reach the parameters, the engine and the session.
 * The fixture's helpers prepare that folder before a processor is built and produce state blocks
 * from short-lived source processors. A call made directly by a test is a message-thread call and
 * is checked at once. A call sent through onHostThread plays the host: its immediate effects are
 * checked first, then messages are pumped and the same values are checked again, so that late work
 * cannot undo them.
 */
#include "engine/Instrument.h"
#include "files/AppSettings.h"
#include "files/AtomicFileWriter.h"
#include "files/BookmarkResolver.h"
#include "plugin/PluginProcessor.h"
#include "session/ProcessorState.h"
#include "session/SessionController.h"
#include "storage/LibraryManager.h"
#include "storage/PresetManager.h"
#include "support/LogCapture.h"
#include "support/MessagePump.h"
#include "support/Sf2Writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace mvs
{
namespace
{
// The processor as the plug-in builds it, on the application folder under the test's HOME.
// Here the test's thread is the message thread: work the processor posts waits until the test
// runs the loop, so the order of events is the test's to choose.
class PluginProcessorTest : public ::testing::Test
{
protected:
    // The folder is cleared before each test as well as after it, so files left by a run that was
    // killed cannot reach the next test.
    void SetUp() override { getAppDataFolder().deleteRecursively(); }
    void TearDown() override { getAppDataFolder().deleteRecursively(); }

    // Saves through a manager of its own, so the presets are already on disk when a test builds
    // its processor. The tests count on name order: Alpha becomes program 0 and Beta program 1.
    static void storePresets(const juce::StringArray& names)
    {
        PresetManager store(PresetManager::defaultFolder());
        for (const auto& name : names)
        {
            auto preset = Preset::makeInit();
            preset.name = name;
            store.save(preset);
        }
    }

    static void writeSettings(const juce::String& valuesJson)
    {
        getAppDataFolder().createDirectory();
        getAppDataFolder().getChildFile("settings.json").replaceWithText("{\"values\": " + valuesJson + "}");
    }

    // Takes the value in the 0 to 1 range that hosts use. The source processor is gone when the
    // block is returned, so a test restores from the bytes alone, as a host does when it reopens a
    // project.
    static juce::MemoryBlock stateWith(const juce::String& parameterId, float normalised)
    {
        PluginProcessor source;
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(findParameter(source, parameterId));
        parameter->setValueNotifyingHost(normalised);
        juce::MemoryBlock state;
        source.getStateInformation(state);
        return state;
    }

    // A preset whose first layer plays a SoundFont of its own (written here) and whose master
    // reverb is the given plain value.
    static Preset instrumentPreset(const juce::String& name, float masterReverb)
    {
        // The sample's name is the preset's in lower case, so "Beta" plays "beta.sf2"; the tests
        // recognise the loaded instrument by that name. An existing file is reused when the same
        // preset is asked for again.
        const auto file = getAppDataFolder().getChildFile("fixtures").getChildFile(name.toLowerCase() + ".sf2");
        if (!file.existsAsFile())
        {
            file.getParentDirectory().createDirectory();
            test::Sf2Writer::singleSample().save(file);
        }
        auto preset = Preset::makeInit();
        preset.name = name;
        preset.layers[0].file.path = file.getFullPathName();
        preset.layers[0].file.fileName = file.getFileName();
        preset.master.reverb = masterReverb;
        return preset;
    }

    // Asks the engine, not the session, so it turns true only once the instrument is really in
    // place. Until then the engine may hold null or another file's instrument, which makes this
    // usable as a condition to pump for.
    static bool layerPlays(const PluginProcessor& processor, const juce::String& fileName)
    {
        const auto instrument = processor.engine.getLayerInstrument(0);
        return instrument != nullptr && instrument->file.fileName == fileName;
    }

    static void storeInstrumentPresets(const std::vector<std::pair<juce::String, float>>& presets)
    {
        PresetManager store(PresetManager::defaultFolder());
        for (const auto& [name, reverb] : presets)
            store.save(instrumentPreset(name, reverb));
    }

    // The state of a processor set up by the caller on the message thread.
    static juce::MemoryBlock stateOf(const std::function<void(PluginProcessor&)>& setUp)
    {
        PluginProcessor source;
        setUp(source);
        // A state describes the instruments the engine plays: wait for the load.
        EXPECT_TRUE(test::pumpMessagesUntil([&] { return source.engine.getLayerInstrument(0) != nullptr; }));
        juce::MemoryBlock state;
        source.getStateInformation(state);
        return state;
    }

    // setValueNotifyingHost expects a normalised value, so the plain one goes through the
    // parameter's own range first.
    static void setPlain(juce::RangedAudioParameter* parameter, float plain)
    {
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
    }

    // Presets hold the reverb as a plain value while valueOf reads a normalised one; this converts
    // the expected value so that the two can be compared.
    static float reverbNormalised(PluginProcessor& processor, float plain)
    {
        return processor.params.masterReverb->convertTo0to1(plain);
    }

    static juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor, const juce::String& id)
    {
        for (auto* p : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(p); withId != nullptr && withId->paramID == id)
                return p;
        // The ASSERT macros need a function returning void, so an unknown id is recorded as a
        // failure here and null is returned.
        ADD_FAILURE() << "no parameter " << id;
        return nullptr;
    }

    static float valueOf(juce::AudioProcessor& processor, const juce::String& id) { return findParameter(processor, id)->getValue(); }

    // The join makes each host call complete before the test goes on. The message loop does not
    // run in the meantime, so a call that waited for the message thread would hang here;
    // construction and release on a host thread therefore use threads of their own.
    static void onHostThread(const std::function<void()>& call)
    {
        std::thread host(call);
        host.join();
    }
};

TEST_F(PluginProcessorTest, BuildsTheSessionOnTheApplicationFolder)
{
    // Both files have to exist before the processor is built, since the checks below read their
    // values with no message pumped in between.
    storePresets({ "Piano" });
    writeSettings("{\"midi.velocityCurve\": 2, \"transpose\": -5}");
    PluginProcessor processor;

    ASSERT_NE(processor.session, nullptr);
    EXPECT_EQ(processor.settings->getFile(), getAppDataFolder().getChildFile("settings.json"));
    EXPECT_EQ(processor.presets->getFolder(), getAppDataFolder().getChildFile("Presets"));
    EXPECT_EQ(processor.library->getLibraryFile(), getAppDataFolder().getChildFile("library.json"));
    // The session has to work on the processor's own library object; a second one over the same
    // file would hold separate entries.
    EXPECT_EQ(processor.session->library, processor.library.get());
    EXPECT_NE(processor.fileAccess, nullptr);
    EXPECT_NE(getBookmarkResolver(), nullptr);
    ASSERT_NE(juce::LocalisedStrings::getCurrentMappings(), nullptr);
    // JUCE keeps the current mappings for the whole process, so they are read from there and not
    // from the processor.
    EXPECT_EQ(juce::LocalisedStrings::getCurrentMappings()->translate("Cancel"), "Cancelar");
    EXPECT_EQ(juce::LocalisedStrings::getCurrentMappings()->translate("Audio buffer size:"), "Buffer:");

    EXPECT_EQ(processor.engine.velocityCurve.load(), 2);
    // The stored transpose has to arrive twice: in the parameter the host sees and in the engine
    // that plays the notes.
    EXPECT_EQ(processor.params.transpose->get(), -5);
    EXPECT_EQ(static_cast<int>(processor.engine.transpose), -5);
    EXPECT_EQ(processor.getProgramName(0), "Piano");
    EXPECT_TRUE(processor.hasEditor());
}

TEST_F(PluginProcessorTest, StoredVelocityCurveAndTransposeAreClamped)
{
    struct Case
    {
        const char* values;
        int curve;
        int transpose;
    };
    // The curve is limited to 0..3 and the transpose to -12..12. Fractions are treated
    // differently: the curve drops them, so 2.7 gives 2, while the transpose rounds, so 3.6 gives
    // 4. Text that is not a number counts as 0 for both.
    const Case cases[] = {
        { "{\"midi.velocityCurve\": 9, \"transpose\": 20}", 3, 12 },
        { "{\"midi.velocityCurve\": -1, \"transpose\": -30}", 0, -12 },
        { "{\"midi.velocityCurve\": 2.7, \"transpose\": 3.6}", 2, 4 },
        { "{\"midi.velocityCurve\": \"hard\", \"transpose\": \"up\"}", 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.values);
        writeSettings(c.values);
        PluginProcessor processor;
        EXPECT_EQ(processor.engine.velocityCurve.load(), c.curve);
        EXPECT_EQ(processor.params.transpose->get(), c.transpose);
        // Read, never written back.
        EXPECT_EQ(processor.settings->getValue("midi.velocityCurve", {}).toString(),
                  juce::JSON::parse(c.values).getProperty("midi.velocityCurve", {}).toString());
    }
}

TEST_F(PluginProcessorTest, SavesTheLibraryWhenReleased)
{
    const auto file = getAppDataFolder().getChildFile("library.json");
    {
        PluginProcessor processor;
        // Building alone writes no library file, so the one found after the scope ends comes from
        // the destructor.
        EXPECT_FALSE(file.existsAsFile());
    }
    EXPECT_TRUE(file.existsAsFile());
}

TEST_F(PluginProcessorTest, ProgramsFollowPresetsSavedAndRemovedElsewhere)
{
    PluginProcessor processor;
    // The number of programs is fixed at 128 however few presets are stored. A slot without a
    // preset is named "-", and so is an index outside 0..127.
    EXPECT_EQ(processor.getNumPrograms(), 128);
    EXPECT_EQ(processor.getProgramName(0), "-");
    EXPECT_EQ(processor.getProgramName(-1), "-");
    EXPECT_EQ(processor.getProgramName(128), "-");

    ASSERT_TRUE(processor.session->saveCurrentPreset("Zeta", {}));
    // The program list is brought up to date by work on the message thread, so the new name is
    // waited for and not expected straight after saving.
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return processor.getProgramName(0) == "Zeta"; }));
    EXPECT_EQ(processor.getCurrentProgram(), 0);

    // The screen deletes a preset and rescans: nothing tells the session, the list follows anyway.
    ASSERT_TRUE(processor.presets->remove(processor.presets->entries()[0].file));
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return processor.getProgramName(0) == "-"; }));
}

TEST_F(PluginProcessorTest, ProgramChangesOnTheMessageThreadApplyAtOnce)
{
    storePresets({ "Alpha", "Beta" });
    PluginProcessor processor;
    // A new session is no stored preset, so even the first program is a change.
    EXPECT_EQ(processor.getCurrentProgram(), 2);
    // No messages are pumped in this test: a change made on the message thread has to be complete
    // when the call returns.
    processor.setCurrentProgram(0);
    EXPECT_EQ(processor.session->currentPresetName, "Alpha");
    EXPECT_EQ(processor.getCurrentProgram(), 0);

    processor.setCurrentProgram(1);
    EXPECT_EQ(processor.session->currentPresetName, "Beta");
    EXPECT_EQ(processor.getCurrentProgram(), 1);

    // The current one again, or past the stored ones: nothing is reloaded.
    juce::AudioProcessorParameter* volume = processor.params.layers[0].volume;
    // The changed volume serves as a marker, since reloading Beta would put the preset's own
    // volume back. The value is read back before comparing because the parameter may snap 0.1 to
    // its nearest step.
    volume->setValueNotifyingHost(0.1f);
    const auto changed = volume->getValue();
    // 1 is the current program, 2 and 127 are slots past the two stored presets, and -1 and 500
    // lie outside the program range.
    for (const int index : { 1, 2, 127, -1, 500 })
        processor.setCurrentProgram(index);
    EXPECT_EQ(volume->getValue(), changed);
    EXPECT_EQ(processor.session->currentPresetName, "Beta");
}

TEST_F(PluginProcessorTest, ProgramChangesObeyTheProgramChangeSwitch)
{
    storePresets({ "Alpha" });
    writeSettings("{\"midi.programChange\": false}");
    PluginProcessor processor;
    processor.setCurrentProgram(0);
    // The switch has to hold on both routes, the immediate one and the one that posts work.
    // Pumping afterwards gives any posted change the chance to show itself.
    onHostThread([&] { processor.setCurrentProgram(0); });
    test::pumpMessagesFor(50);
    EXPECT_EQ(processor.session->currentPresetFile, juce::File());
    // With one preset stored, 1 is the first free slot, which stands for a session that is not a
    // stored preset.
    EXPECT_EQ(processor.getCurrentProgram(), 1);
}

TEST_F(PluginProcessorTest, RestoreOnTheMessageThreadTakesEffectBeforeReturning)
{
    const auto state = stateWith("master_chorus", 0.25f);
    PluginProcessor processor;
    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    // Nothing was pumped, so the flag shows that a restore on the message thread leaves no second
    // half waiting.
    EXPECT_FALSE(processor.isRestoringState());
    EXPECT_NEAR(valueOf(processor, "master_chorus"), 0.25f, 1.0e-4f);
}

TEST_F(PluginProcessorTest, EmptyOrNullStateChangesNothing)
{
    PluginProcessor processor;
    const auto before = valueOf(processor, "master_chorus");
    // Three forms of "no data": a null pointer with a positive size, a valid pointer with size
    // zero, and a negative size. The last comes from a host thread, where a restore would normally
    // be posted; the flag must still be false without any pumping.
    processor.setStateInformation(nullptr, 100);
    processor.setStateInformation("x", 0);
    onHostThread([&] { processor.setStateInformation("x", -4); });
    EXPECT_FALSE(processor.isRestoringState());
    EXPECT_FLOAT_EQ(valueOf(processor, "master_chorus"), before);
}

// Host threads call in; the message thread is the test's.
class PluginProcessorConcurrency : public PluginProcessorTest
{
};

// A restore from a host thread has two halves. Parameters, transpose and program number are in
// place when the call returns; the session's preset name and the instruments follow on the message
// thread. The test checks the first half before pumping, then checks that the second half leaves
// those values alone.
TEST_F(PluginProcessorConcurrency, RestoreFromAHostThreadIsInPlaceWhenItReturns)
{
    // Stored presets whose layer names an instrument, so a state of them carries a session.
    storeInstrumentPresets({ { "Alpha", 0.2f }, { "Beta", 0.4f } });
    struct Case
    {
        const char* label;
        int program;         // chosen before saving, -1 for none
        int expectedProgram; // what the host reads back at once
        const char* expectedName;
        const char* expectedInstrument;
    };
    // Programs 0 and 1 are taken by the two stored presets, so a session without a preset file
    // reports 2. "Loose" is applied with an empty file, and the restored session then goes by "Sem
    // nome", not by the preset's name.
    const Case cases[] = {
        { "a stored preset, tweaked", 1, 1, "Beta", "beta.sf2" },
        { "no stored preset: the first free slot", -1, 2, "Sem nome", "loose.sf2" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto state = stateOf(
            [&](PluginProcessor& source)
            {
                if (c.program >= 0)
                    source.setCurrentProgram(c.program);
                else
                    source.session->applyPreset(instrumentPreset("Loose", 0.3f), juce::File());
                // These values are set after the preset was applied, so they differ from what its
                // file holds. If anything reloaded the preset later, the transpose of 5 and the
                // reverb of 0.05 would be lost.
                setPlain(source.params.transpose, 5.0f);
                findParameter(source, "master_reverb")->setValueNotifyingHost(0.05f);
            });

        PluginProcessor processor;
        onHostThread([&] { processor.setStateInformation(state.getData(), static_cast<int>(state.getSize())); });
        // Read at once on the host's side, the message thread not run in between.
        EXPECT_EQ(processor.params.transpose->get(), 5);
        EXPECT_EQ(static_cast<int>(processor.engine.transpose), 5);
        EXPECT_NEAR(valueOf(processor, "master_reverb"), 0.05f, 1.0e-4f);
        int program = -1;
        // Asked from the host's side while the session has not caught up yet, so the answer has to
        // come from the restore that is still waiting.
        onHostThread([&] { program = processor.getCurrentProgram(); });
        EXPECT_EQ(program, c.expectedProgram);

        // The host selects the program it remembers again: nothing reloads over the values.
        onHostThread([&] { processor.setCurrentProgram(c.expectedProgram); });
        EXPECT_EQ(processor.params.transpose->get(), 5);
        EXPECT_NEAR(valueOf(processor, "master_reverb"), 0.05f, 1.0e-4f);
        // A value the host sets afterwards is never overwritten by what the message thread does later.
        onHostThread([&] { findParameter(processor, "master_chorus")->setValueNotifyingHost(0.7f); });
        // Still true, since the message thread has not run yet; this shows that the chorus value
        // above was set while the second half was waiting.
        EXPECT_TRUE(processor.isRestoringState());
        ASSERT_TRUE(test::pumpMessagesUntil([&] { return !processor.isRestoringState(); }));
        // A little longer than the flag needs, so that messages posted while finishing the restore
        // are also delivered before the values are checked again.
        test::pumpMessagesFor(30);
        EXPECT_EQ(processor.params.transpose->get(), 5);
        EXPECT_NEAR(valueOf(processor, "master_reverb"), 0.05f, 1.0e-4f);
        EXPECT_NEAR(valueOf(processor, "master_chorus"), 0.7f, 1.0e-4f);
        EXPECT_EQ(processor.session->currentPresetName, c.expectedName);
        EXPECT_EQ(processor.getCurrentProgram(), c.expectedProgram);
        // The instrument file is loaded asynchronously and may arrive after the restore itself has
        // finished.
        EXPECT_TRUE(test::pumpMessagesUntil([&] { return layerPlays(processor, c.expectedInstrument); }));
    }
}

TEST_F(PluginProcessorConcurrency, ProgramChangeFromAHostThreadIsInPlaceWhenItReturns)
{
    storeInstrumentPresets({ { "Alpha", 0.2f }, { "Beta", 0.4f } });
    PluginProcessor processor;
    // First-bar automation: a program, then at once a value of the host's own.
    onHostThread(
        [&]
        {
            // All four steps run in one host call, so the message thread has no turn between the
            // program change and the host's own value.
            processor.setCurrentProgram(1);
            EXPECT_EQ(processor.getCurrentProgram(), 1);
            EXPECT_NEAR(valueOf(processor, "master_reverb"), reverbNormalised(processor, 0.4f), 1.0e-4f);
            findParameter(processor, "master_reverb")->setValueNotifyingHost(0.9f);
        });
    EXPECT_NEAR(valueOf(processor, "master_reverb"), 0.9f, 1.0e-4f);

    // Asked for the state before the message thread ran: the program's instruments, the host's value.
    juce::MemoryBlock pending;
    onHostThread([&] { processor.getStateInformation(pending); });
    // The block is taken apart to check its two sources separately: the session part has to name
    // the new program's instrument, although the session has not loaded it yet, and the parameter
    // part has to hold the host's 0.9, not the preset's reverb.
    const auto tree = ProcessorState::read(pending.getData(), static_cast<int>(pending.getSize()));
    Preset saved;
    ASSERT_TRUE(ProcessorState::sessionToRestore(tree, saved));
    EXPECT_EQ(saved.layers[0].file.fileName, "beta.sf2");
    EXPECT_NEAR(static_cast<double>(tree.getChildWithName("params").getProperty("master_reverb")), 0.9, 1.0e-4);
    // Entry 1 is Beta. The pending state has to point at its file as well, so that restoring it
    // later finds the same program.
    EXPECT_EQ(ProcessorState::presetFileOf(tree), processor.presets->entries()[1].file);

    ASSERT_TRUE(test::pumpMessagesUntil([&] { return !processor.isRestoringState(); }));
    test::pumpMessagesFor(30);
    // Carrying out the program change on the message thread must not bring back the 0.4 that Beta
    // stores.
    EXPECT_NEAR(valueOf(processor, "master_reverb"), 0.9f, 1.0e-4f);
    EXPECT_EQ(processor.session->currentPresetName, "Beta");
    EXPECT_EQ(processor.getCurrentProgram(), 1);
}

TEST_F(PluginProcessorConcurrency, OnlyTheNewestOfSeveralWaitingChangesIsCarriedOut)
{
    storeInstrumentPresets({ { "Alpha", 0.2f }, { "Beta", 0.4f } });
    const auto first = stateOf([](PluginProcessor& source) { source.setCurrentProgram(0); });
    const auto second = stateOf([](PluginProcessor& source) { source.setCurrentProgram(1); });
    PluginProcessor processor;
    // Both restores arrive before any message is pumped, so the second finds the first still
    // waiting. The host has to read Beta's values at once, and the session has to end on Beta too.
    onHostThread([&] { processor.setStateInformation(first.getData(), static_cast<int>(first.getSize())); });
    onHostThread([&] { processor.setStateInformation(second.getData(), static_cast<int>(second.getSize())); });
    EXPECT_EQ(processor.getCurrentProgram(), 1);
    EXPECT_NEAR(valueOf(processor, "master_reverb"), reverbNormalised(processor, 0.4f), 1.0e-4f);

    ASSERT_TRUE(test::pumpMessagesUntil([&] { return !processor.isRestoringState(); }));
    EXPECT_EQ(processor.session->currentPresetName, "Beta");
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return layerPlays(processor, "beta.sf2"); }));

    // A change made on the message thread supersedes whatever still waits.
    onHostThread([&] { processor.setStateInformation(second.getData(), static_cast<int>(second.getSize())); });
    // The restore of Beta is still waiting when Alpha is restored directly. Alpha has to be in
    // place on return, and the pumping below gives the older restore its chance to run, which must
    // not switch the session back to Beta.
    processor.setStateInformation(first.getData(), static_cast<int>(first.getSize()));
    EXPECT_EQ(processor.session->currentPresetName, "Alpha");
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return !processor.isRestoringState(); }));
    EXPECT_EQ(processor.session->currentPresetName, "Alpha");
    EXPECT_EQ(processor.getCurrentProgram(), 0);
}

TEST_F(PluginProcessorConcurrency, WorkPostedBeforeReleaseFindsNobody)
{
    storePresets({ "Alpha" });
    const auto state = stateWith("master_volume", 0.3f);
    // Each round leaves a program change and a restore posted, destroys the processor, and only
    // then pumps. The messages are thus delivered after their target is gone and must not touch
    // it.
    for (int i = 0; i < 5; ++i)
    {
        auto processor = std::make_unique<PluginProcessor>();
        onHostThread(
            [&]
            {
                processor->setCurrentProgram(0);
                processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
            });
        processor.reset();
        test::pumpMessagesFor(20);
    }
    // Built after those rounds, this one shows that the leftover messages did not disturb later
    // processors.
    PluginProcessor survivor;
    survivor.setCurrentProgram(0);
    EXPECT_EQ(survivor.session->currentPresetName, "Alpha");
}

TEST_F(PluginProcessorConcurrency, BuiltAndReleasedOnAHostThread)
{
    storePresets({ "Alpha" });
    std::unique_ptr<PluginProcessor> processor;
    // Set after the pointer is assigned, so the pumping below ends only once construction is
    // complete. The test reads the pointer after the join, which makes the other thread's write
    // visible.
    std::atomic<bool> built { false };
    std::thread builder(
        [&]
        {
            processor = std::make_unique<PluginProcessor>();
            built = true;
        });
    // Construction holds the message thread, which must therefore keep running.
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return built.load(); }));
    builder.join();
    EXPECT_EQ(processor->getProgramName(0), "Alpha");

    // Release is waited for in the same way: the loop keeps running while the destructor works,
    // and the join comes only when it can no longer block on the message thread.
    std::atomic<bool> released { false };
    std::thread releaser(
        [&]
        {
            processor.reset();
            released = true;
        });
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return released.load(); }));
    releaser.join();
    // The library has to be saved even when the last owner lets go on a host thread.
    EXPECT_TRUE(getAppDataFolder().getChildFile("library.json").existsAsFile());
}

// Three threads read names and the current program without pause while this thread saves, rescans
// and removes presets. Only the two calls a host makes are used by the readers; the session and
// the preset list are touched from this thread alone.
TEST_F(PluginProcessorConcurrency, HostThreadsReadProgramsWhileThePresetsChange)
{
    PluginProcessor processor;
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 };
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back(
            [&]
            {
                while (!stop.load())
                {
                    for (int i = 0; i < 128; ++i)
                        if (processor.getProgramName(i).isEmpty())
                            ADD_FAILURE() << "empty program name";
                    if (processor.getCurrentProgram() < 0 || processor.getCurrentProgram() > 127)
                        ADD_FAILURE() << "program out of range";
                    ++reads;
                }
            });

    for (int round = 0; round < 20; ++round)
    {
        processor.session->saveCurrentPreset("Round " + juce::String(round), {});
        processor.presets->rescan();
        test::pumpMessagesFor(5);
        // Rounds 2, 5, 8, 11, 14 and 17 also remove the first entry, which moves every later
        // preset down by one program while the readers are running.
        if (round % 3 == 2)
            processor.presets->remove(processor.presets->entries().front().file);
    }
    // Aims for more than 100 complete passes, but the result is not checked: on a slow machine the
    // test only asks that some pass was made.
    test::pumpMessagesUntil([&] { return reads.load() > 100; });
    // The readers hold a reference to the processor, so they have to be stopped and joined before
    // it goes out of scope.
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_GT(reads.load(), 0);
}
} // namespace
} // namespace mvs

namespace mvs
{
namespace
{
// The plug-in shares the program's files: it clears what a killed save left and keeps a
// library it cannot read, the same way.
TEST_F(PluginProcessorTest, SharedFilesAreTreatedAsTheProgramTreatsThem)
{
    const auto folder = getAppDataFolder();
    ASSERT_TRUE(folder.getChildFile("Presets").createDirectory().wasOk());
    storePresets({ "Piano" });
    // The names come from the function the writer itself uses, so they match its pattern without
    // repeating it here. One leftover lies in the Presets folder, which is cleared separately from
    // the folder above it.
    const juce::StringArray leftovers { temporaryNameFor("settings.json", 1), temporaryNameFor("library.json", 2),
                                        "Presets/" + temporaryNameFor("Piano.mvspreset", 3) };
    // Each leftover holds the text of a complete preset. The one beside Piano could therefore be
    // read as a preset if it were listed, which is what the count of one entry below rules out.
    for (const auto& name : leftovers)
        ASSERT_TRUE(folder.getChildFile(name).replaceWithText(Preset::makeInit().toText()));
    // JSON cut off in the middle of a key, as an interrupted write would leave it.
    const juce::String damaged = "{\"format\": \"mvs-library\", \"entr";
    ASSERT_TRUE(folder.getChildFile("library.json").replaceWithText(damaged));

    {
        PluginProcessor processor;
        for (const auto& name : leftovers)
            EXPECT_FALSE(folder.getChildFile(name).exists()) << name;
        EXPECT_EQ(processor.presets->entries().size(), 1u);
    } // saves the library

    // Releasing the processor has written a new library.json over the damaged one, so the old
    // content can survive only in a copy. Exactly one copy is expected, with its text unchanged.
    const auto copies = folder.findChildFiles(juce::File::findFiles, false, "library.json.damaged-*");
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0].loadFileAsString(), damaged);
}
} // namespace
} // namespace mvs

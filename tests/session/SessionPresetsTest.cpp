/*
 * Drives a real session, processor and preset folder through presets, layers and pads, and
 * compares the session's state with the engine, the parameters and the files on disk. Calls on the
 * session change its state at once, while instrument loads and pad decodes finish later and are
 * seen by pumping the message loop. Tests therefore check some values straight after a call and
 * others only after a wait. Values meant for the audio side are checked after rendering blocks.
 * SessionRig supplies a fresh setup per test, or per case where earlier state would disturb the
 * result.
 */
#include "engine/Instrument.h"
#include "formats/PadLibrary.h"
#include "session/SessionController.h"
#include "support/AudioFixtures.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace
{
using mvs::FileReference;
using mvs::LayerSlot;
using mvs::Preset;
using mvs::SessionController;
using mvs::test::SessionRig;
using mvs::test::SlotRecorder;
using mvs::test::writeSoundFont;

// Sets only the name. The other fields keep Preset's defaults, so a test spells out just the
// values it is about.
Preset presetNamed(const juce::String& name)
{
    Preset preset;
    preset.name = name;
    return preset;
}

// Writes through the preset store and not through the session, so the file exists without becoming
// the current preset. Callers compare the result with an empty juce::File to notice a failed
// write.
juce::File savePreset(SessionRig& rig, const Preset& preset)
{
    return rig.presets->save(preset);
}

// Reads the layer's parameter, not its slot: a layer can be enabled and still hold no instrument.
// The index is not checked, so it must be a valid layer.
bool enabled(SessionRig& rig, int layer)
{
    return rig.processor->params.layers[static_cast<size_t>(layer)].enabled->get();
}
} // namespace

// Layer counts are held to 1..10: a stored 0 becomes 1, 25 becomes 10 and 7 stays. The preset's
// name is left unset, so the session has to supply "Sem nome".
TEST(SessionPresetConcurrency, ApplyClampsTheLayerCountAndNamesTheSetup)
{
    struct Case
    {
        int stored;
        int expected;
    };
    for (const auto c : { Case { 0, 1 }, Case { 25, 10 }, Case { 7, 7 } })
    {
        // A new rig per case, so no count or name is carried over from the previous one.
        SessionRig rig;
        Preset preset;
        preset.layerCount = c.stored;
        rig.session().applyPreset(preset, {});
        EXPECT_EQ(rig.session().layerCount, c.expected);
        EXPECT_EQ(rig.session().currentPresetName, "Sem nome");
        EXPECT_EQ(rig.session().captureCurrentPreset().name, "Sem nome");
        // The corrected count and the supplied name must not look like a user's edit.
        EXPECT_FALSE(rig.session().isModified());
        EXPECT_EQ(rig.session().currentPresetFile, juce::File());
    }
}

TEST(SessionPresetConcurrency, ApplyLoadsEveryNamedLayerAndLeavesNoStaleInstrument)
{
    SessionRig rig;
    const auto a = writeSoundFont(rig.child("A.sf2"), { "Alpha" });
    const auto b = writeSoundFont(rig.child("B.sf2"), { "Beta" });

    Preset first = presetNamed("First");
    first.layers[0].file = FileReference(a);
    first.layers[0].instrumentName = "Alpha";
    // Layer 1 gets "Alpha" here and "Beta" in the second preset, which is what makes a late, stale
    // load detectable further down.
    first.layers[1].file = FileReference(a);
    first.layers[7].file = FileReference(b); // beyond the layer count: loaded all the same
    first.layers[7].instrumentName = "Beta";
    // Layer 2 has a volume but no file, so the switch to the second preset must bring the volume
    // back to 0 dB without any load being involved.
    first.layers[2].volumeDb = -12.0f;
    rig.session().applyPreset(first, {});
    // Checked before messages are pumped: loads still under way do not make the preset modified.
    EXPECT_FALSE(rig.session().isModified());
    EXPECT_EQ(rig.slot(7).state, LayerSlot::State::loading);
    ASSERT_TRUE(rig.waitUntilNoLayerLoading());
    EXPECT_EQ(rig.processor->engine.getLayerInstrument(7)->name, "Beta");
    EXPECT_FLOAT_EQ(rig.processor->engine.layerSettings[2].volume.load(), -12.0f);

    // A switch while the first preset's loads are still under way.
    SlotRecorder recorder(rig.session());
    Preset second = presetNamed("Second");
    second.layers[0].file = FileReference(a);
    second.layers[1].file = FileReference(b);
    // Nothing is pumped between the two calls, so the second preset replaces the first before the
    // test dispatches any message about its loads.
    rig.session().applyPreset(first, {});
    rig.session().applyPreset(second, {});
    ASSERT_TRUE(rig.waitUntilNoLayerLoading());
    // No slot is loading by now, but a late answer for the first preset could still be queued. The
    // extra 200 ms lets it arrive and do its harm before the checks.
    mvs::test::pumpMessagesFor(200);

    EXPECT_EQ(rig.session().currentPresetName, "Second");
    EXPECT_EQ(rig.processor->engine.getLayerInstrument(0)->name, "Alpha");
    EXPECT_EQ(rig.processor->engine.getLayerInstrument(1)->name, "Beta");
    // Asks about the whole switch and not only its end: "Alpha" showing briefly on layer 1 before
    // "Beta" would fail here.
    EXPECT_FALSE(recorder.everLoaded(1, "Alpha"));
    // Covers layer 7, which the first preset filled with "Beta", as well as layers that never held
    // anything.
    for (int layer = 2; layer < SessionController::numLayers; ++layer)
    {
        EXPECT_EQ(rig.slot(layer).state, LayerSlot::State::empty) << layer;
        EXPECT_EQ(rig.processor->engine.getLayerInstrument(layer), nullptr) << layer;
    }
    EXPECT_FLOAT_EQ(rig.processor->engine.layerSettings[2].volume.load(), 0.0f);
}

// The modified flag compares the current setup with a reference preset. While the file loads, the
// preset's own instrument name stands; once loaded, the slot reports "Alpha" where the reference
// says "Old name", and the two differ.
TEST(SessionPresetConcurrency, ModifiedFollowsParametersAndLoadedNames)
{
    SessionRig rig;
    const auto a = writeSoundFont(rig.child("A.sf2"), { "Alpha" });
    Preset preset = presetNamed("Named");
    preset.layers[0].file = FileReference(a);
    preset.layers[0].instrumentName = "Old name";
    rig.session().applyPreset(preset, {});
    EXPECT_FALSE(rig.session().isModified());
    ASSERT_TRUE(rig.waitForLayer(0, LayerSlot::State::loaded));
    EXPECT_TRUE(rig.session().isModified()); // the instrument reports another name

    // Makes the captured setup the new reference, so the name difference is settled and the reverb
    // change below is the only one left.
    rig.session().markSaved(rig.session().captureCurrentPreset(), rig.child("x.mvspreset"));
    EXPECT_FALSE(rig.session().isModified());
    rig.processor->params.masterReverb->setValueNotifyingHost(0.9f);
    EXPECT_TRUE(rig.session().isModified());
    EXPECT_EQ(rig.session().currentDisplayName(), rig.session().captureCurrentPreset().displayName());
}

TEST(SessionPresetConcurrency, SaveTrimsTheNameAndMakesThePresetCurrent)
{
    SessionRig rig;
    // Only spaces are left with nothing after trimming, so the save is refused and the session
    // keeps its starting name.
    EXPECT_FALSE(rig.session().saveCurrentPreset("   ", "d"));
    EXPECT_EQ(rig.session().currentPresetName, "Init");

    rig.processor->params.masterVolume->setValueNotifyingHost(0.3f);
    // Reads the value back instead of assuming 0.3, since a parameter's range may snap what it is
    // given.
    const auto saved = mvs::test::normalisedValue(*rig.processor->params.masterVolume);
    ASSERT_TRUE(rig.session().saveCurrentPreset("  Meu Som  ", "Descricao"));
    EXPECT_EQ(rig.session().currentPresetName, "Meu Som");
    EXPECT_EQ(rig.session().currentDescription, "Descricao");
    EXPECT_EQ(rig.session().currentPresetFile.getFileNameWithoutExtension(), "Meu Som");
    EXPECT_FALSE(rig.session().isModified());

    Preset stored;
    // Reads the file into a separate object, so the comparison covers what reached the disk and
    // not just the session's memory.
    ASSERT_TRUE(rig.presets->load(rig.session().currentPresetFile, stored));
    EXPECT_EQ(stored.name, "Meu Som");
    EXPECT_EQ(stored, rig.session().captureCurrentPreset());

    // Loading it back after a change restores the parameters; an unreadable file changes nothing.
    rig.processor->params.masterVolume->setValueNotifyingHost(0.9f);
    const auto changed = mvs::test::normalisedValue(*rig.processor->params.masterVolume);
    const auto bad = rig.child("bad.mvspreset");
    bad.replaceWithText("{ nope");
    EXPECT_FALSE(rig.session().loadPresetByName(bad));
    // The volume must still be the changed one: a failed load may not apply part of a preset.
    EXPECT_FLOAT_EQ(mvs::test::normalisedValue(*rig.processor->params.masterVolume), changed);
    EXPECT_TRUE(rig.session().loadPresetByName(rig.session().currentPresetFile));
    // Compared with a small tolerance, as the value has been through the stored file and back.
    EXPECT_NEAR(mvs::test::normalisedValue(*rig.processor->params.masterVolume), saved, 1.0e-5f);
}

// Renaming writes a new file and deletes the old one; a session still pointing at the old
// file would count as unsaved, light no preset button and step from nowhere.
TEST(SessionPresetConcurrency, RenamingTheCurrentPresetFollowsItsNewFile)
{
    SessionRig rig;
    // "Other" serves twice: its name is the one a rename may not take, and it is later renamed
    // itself while another preset is current.
    const auto other = savePreset(rig, presetNamed("Other"));
    const auto old = savePreset(rig, presetNamed("Old"));
    ASSERT_TRUE(rig.session().loadPresetByName(old));
    int messages = 0;
    // Counts change messages into the test's local variable. It is a plain listener, so it has to
    // be removed while both it and the session still exist.
    struct Counter : juce::ChangeListener
    {
        int& count;
        explicit Counter(int& c) : count(c) {}
        void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
    } counter(messages);
    rig.session().addChangeListener(&counter);

    ASSERT_TRUE(rig.session().renamePreset(old, "  Novo Nome  "));
    EXPECT_FALSE(old.exists());
    const auto renamed = rig.child("Presets/Novo Nome.mvspreset");
    EXPECT_TRUE(renamed.existsAsFile());
    EXPECT_EQ(rig.session().currentPresetFile, renamed);
    EXPECT_EQ(rig.session().currentPresetName, "Novo Nome");
    // The reference preset must take the new name too, otherwise the rename itself would count as
    // a change.
    EXPECT_FALSE(rig.session().isModified());
    // "Novo Nome" sorts before "Other", so the current file is found at index 0 of the refreshed
    // list.
    EXPECT_EQ(rig.presets->indexOf(rig.session().currentPresetFile), 0);
    // ChangeBroadcaster delivers its messages asynchronously, so the count can only rise once the
    // loop is pumped.
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return messages > 0; }));

    // A change made before the rename is still a change against the stored preset.
    rig.processor->params.masterVolume->setValueNotifyingHost(0.2f);
    // A rename does not store the current parameters: the volume edit stays unsaved under the new
    // name.
    ASSERT_TRUE(rig.session().renamePreset(renamed, "Terceiro"));
    EXPECT_EQ(rig.session().currentPresetName, "Terceiro");
    EXPECT_TRUE(rig.session().isModified());

    // Refused renames, and renames of another preset, leave the session where it was.
    const auto current = rig.session().currentPresetFile;
    // The name belongs to another stored preset, and the next one is empty after trimming. Both
    // are refused before anything moves.
    EXPECT_FALSE(rig.session().renamePreset(current, "Other"));
    EXPECT_FALSE(rig.session().renamePreset(current, "   "));
    ASSERT_TRUE(rig.session().renamePreset(other, "Outro"));
    EXPECT_EQ(rig.session().currentPresetFile, current);
    EXPECT_EQ(rig.session().currentPresetName, "Terceiro");
    EXPECT_TRUE(current.existsAsFile());

    // A file deleted from outside cannot be renamed and is not made current.
    ASSERT_TRUE(current.deleteFile());
    // The refusal must leave no "Quarto" file behind, and the session keeps pointing at the path
    // it had.
    EXPECT_FALSE(rig.session().renamePreset(current, "Quarto"));
    EXPECT_FALSE(rig.child("Presets/Quarto.mvspreset").exists());
    EXPECT_EQ(rig.session().currentPresetFile, current);
    rig.session().removeChangeListener(&counter);
}

TEST(SessionPresetConcurrency, ProgramChangeAndStepsSelectTheSortedEntries)
{
    SessionRig rig;
    // Saved out of order on purpose: the list sorts them to Alpha 0, Bravo 1 and Charlie 2, and
    // the steps and program changes below count in that order.
    for (const auto* name : { "Charlie", "Alpha", "Bravo" })
        ASSERT_NE(savePreset(rig, presetNamed(name)), juce::File());
    const auto& entries = rig.presets->entries();
    ASSERT_EQ(entries.size(), 3u);

    // With no current preset, +1 lands on the first entry and -1 on the last.
    EXPECT_TRUE(rig.session().stepPreset(1));
    EXPECT_EQ(rig.session().currentPresetFile, entries[0].file);
    // Clears the current file, so the step of -1 starts from no position again.
    rig.session().newInitPreset();
    EXPECT_EQ(rig.session().currentPresetName, "Init");
    EXPECT_EQ(rig.session().currentPresetFile, juce::File());
    EXPECT_TRUE(rig.session().stepPreset(-1));
    EXPECT_EQ(rig.session().currentPresetFile, entries[2].file);
    // From index 2 of 3 entries, +1 would be 3, so the step comes round to 0.
    EXPECT_TRUE(rig.session().stepPreset(1)); // wraps
    EXPECT_EQ(rig.session().currentPresetFile, entries[0].file);

    // Program change p selects entry p through MIDI learn's callback; the channel is ignored.
    ASSERT_TRUE(rig.session().midiLearn.onProgramChange);
    // Program 1 on channel 9 picks entry 1, Bravo. Programs count from 0, like the list.
    rig.session().midiLearn.onProgramChange(1, 9);
    EXPECT_EQ(rig.session().currentPresetFile, entries[1].file);
    EXPECT_EQ(rig.session().currentPresetName, entries[1].name);
    // With false, selecting the current entry does nothing and returns false. With true, the
    // indexes 3 and -1 still fail, as the list ends at 2.
    EXPECT_FALSE(rig.session().selectPresetByIndex(1, false)); // already current: not reloaded
    EXPECT_FALSE(rig.session().selectPresetByIndex(3, true));
    EXPECT_FALSE(rig.session().selectPresetByIndex(-1, true));

    rig.session().setProgramChangeEnabled(false);
    EXPECT_FALSE(rig.session().isProgramChangeEnabled());
    // With program change off the callback may still be called, but it must leave the current
    // preset alone.
    rig.session().midiLearn.onProgramChange(2, 1);
    EXPECT_EQ(rig.session().currentPresetFile, entries[1].file);
    EXPECT_TRUE(rig.session().selectPresetByIndex(2, true)); // the preset bar still works
    EXPECT_EQ(rig.session().currentPresetFile, entries[2].file);

    // A single stored preset that is current reloads itself on a step.
    SessionRig single;
    const auto only = savePreset(single, presetNamed("Only"));
    ASSERT_TRUE(single.session().loadPresetByName(only));
    // An edit made only to be undone: the unmodified check after the step passes because the
    // stored values were applied again.
    single.processor->params.masterVolume->setValueNotifyingHost(0.1f);
    EXPECT_TRUE(single.session().stepPreset(1));
    EXPECT_FALSE(single.session().isModified());
    SessionRig none;
    // With no stored presets there is nothing to step to, so the call reports false.
    EXPECT_FALSE(none.session().stepPreset(1));
}

TEST(SessionPresetConcurrency, RandomiseNamesTheSetupAndLeavesNoFile)
{
    SessionRig rig;
    const auto a = writeSoundFont(rig.child("A.sf2"), { "Alpha", "Alpha 2" });
    rig.session().loadInstrument(0, FileReference(a), 0, {});
    ASSERT_TRUE(rig.waitForLayer(0, LayerSlot::State::loaded));
    ASSERT_NE(savePreset(rig, presetNamed("Stored")), juce::File());
    // Gives the session a current file for randomise to clear. "Stored" names no instruments, so
    // it also empties layer 0, and the slots filled later come from the draw.
    ASSERT_TRUE(rig.session().stepPreset(1));

    mvs::RandomPresetOptions options;
    // Equal limits fix the number of layers at two, and the seeded Random makes the draw
    // repeatable.
    options.minLayers = 2;
    options.maxLayers = 2;
    rig.session().randomise(options, juce::Random(7));
    EXPECT_EQ(rig.session().currentPresetName, "Random");
    EXPECT_EQ(rig.session().currentPresetFile, juce::File());
    ASSERT_TRUE(rig.waitUntilNoLayerLoading());
    // Every drawn instrument comes from the one known file.
    for (int layer = 0; layer < SessionController::numLayers; ++layer)
    {
        // Layers the draw left empty have no file to compare, so they are skipped.
        if (rig.slot(layer).state != LayerSlot::State::empty)
        {
            EXPECT_EQ(rig.slot(layer).file.path, a.getFullPathName()) << layer;
        }
    }
}

TEST(SessionPresetConcurrency, LayerCountClearsAndSwitchesLayers)
{
    SessionRig rig;
    const auto a = writeSoundFont(rig.child("A.sf2"), { "Alpha" });
    for (int layer : { 3, 4 })
        rig.session().loadInstrument(layer, FileReference(a), 0, {});
    ASSERT_TRUE(rig.waitUntilNoLayerLoading());
    // Layers 5 to 9 lie beyond the starting count of 5. Switching them off lets the later growth
    // to 7 show which ones it turns on.
    for (int layer = 5; layer < 10; ++layer)
        rig.processor->params.layers[static_cast<size_t>(layer)].enabled->setValueNotifyingHost(0.0f);

    SlotRecorder recorder(rig.session());
    rig.session().setLayerCount(5);
    mvs::test::pumpMessagesFor(50);
    EXPECT_EQ(recorder.messages, 0); // unchanged: no message

    // Going from 5 to 3 empties and disables layers 3 and 4 at once, without pumping, while layer
    // 2, the last one kept, stays enabled.
    rig.session().setLayerCount(3);
    EXPECT_EQ(rig.session().layerCount, 3);
    for (int layer : { 3, 4 })
    {
        EXPECT_EQ(rig.slot(layer).state, LayerSlot::State::empty);
        EXPECT_EQ(rig.processor->engine.getLayerInstrument(layer), nullptr);
        EXPECT_FALSE(enabled(rig, layer));
    }
    EXPECT_TRUE(enabled(rig, 2));

    // Going from 3 to 7 enables layers 3 to 6. Layers 3 and 4 come back empty, not with the
    // instrument they held earlier, and layer 7 stays off.
    rig.session().setLayerCount(7);
    EXPECT_EQ(rig.session().layerCount, 7);
    for (int layer = 3; layer < 7; ++layer)
    {
        EXPECT_TRUE(enabled(rig, layer)) << layer;
        EXPECT_EQ(rig.slot(layer).state, LayerSlot::State::empty) << layer;
    }
    EXPECT_FALSE(enabled(rig, 7));
    // Out-of-range counts are clamped, not refused: 0 gives 1 and 99 gives 10.
    rig.session().setLayerCount(0);
    EXPECT_EQ(rig.session().layerCount, 1);
    rig.session().setLayerCount(99);
    EXPECT_EQ(rig.session().layerCount, 10);
}

TEST(SessionPadsConcurrency, PadsFollowKeyAndVolume)
{
    SessionRig rig;
    const auto pads = rig.child("pads");
    pads.createDirectory();
    // The note in the file name ties the file to a key: C is key 0 and D is key 2.
    ASSERT_TRUE(mvs::test::writeTestWav(pads.getChildFile("Warm C.wav"), 44100));
    ASSERT_TRUE(mvs::test::writeTestWav(pads.getChildFile("Warm D.wav"), 44100));
    rig.session().padLibrary.setFolder(pads);

    rig.session().setPadsVolume(-3.0f);
    EXPECT_NEAR(rig.processor->params.padsVolume->get(), -3.0f, 0.05f);
    EXPECT_DOUBLE_EQ(static_cast<double>(rig.settings->getValue("pads.volume", 0)), -3.0);
    // The pad player takes its volume from the parameter when a block is rendered, so one block
    // has to run first.
    rig.render(1);
    EXPECT_NEAR(rig.processor->engine.getPadPlayer().volume.load(), -3.0f, 0.05f);

    auto& player = rig.processor->engine.getPadPlayer();
    rig.session().setPadsKey(2);
    EXPECT_EQ(rig.session().lastPadKey, 2);
    EXPECT_EQ(static_cast<int>(rig.settings->getValue("pads.lastKey", -1)), 2);
    EXPECT_TRUE(rig.processor->params.padsOn->get());
    // The pad is decoded in the background and handed to the player through the message loop,
    // hence the pumping.
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return player.getCurrent() != nullptr; }));
    EXPECT_EQ(player.getCurrent()->name, "Warm D");
    // currentPadKey follows what the audio side plays, so it is read after some blocks and not
    // straight after setPadsKey.
    rig.render(4);
    EXPECT_EQ(rig.session().currentPadKey(), 2);
    EXPECT_GT(rig.render(20), 0.0001f);

    rig.session().setPadsKey(0);
    // The name is part of the condition because "Warm D" remains the player's current pad until
    // "Warm C" is ready.
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return player.getCurrent() != nullptr && player.getCurrent()->name == "Warm C"; }));
    // Only the key just handed over stays cached.
    EXPECT_NE(rig.session().padLibrary.cachedPad(0), nullptr);
    EXPECT_EQ(rig.session().padLibrary.cachedPad(2), nullptr);

    // Keys run from 0 to 11, and a value on either side means stop. It must not be remembered: the
    // last key stays 0, in the session and in the settings.
    for (int stop : { 12, -1 })
    {
        rig.session().setPadsKey(stop);
        EXPECT_EQ(player.getCurrent(), nullptr);
        EXPECT_FALSE(rig.processor->params.padsOn->get());
        EXPECT_EQ(rig.session().lastPadKey, 0);
        EXPECT_EQ(static_cast<int>(rig.settings->getValue("pads.lastKey", -1)), 0);
    }
    rig.render(4);
    EXPECT_EQ(rig.session().currentPadKey(), -1);

    // "pads_on" switched on from a host thread: the controller asks for the last key again.
    std::thread host([&] { rig.processor->params.padsOn->setValueNotifyingHost(1.0f); });
    // Joined before pumping, so the parameter has already changed on the other thread when the
    // message loop reacts to it.
    host.join();
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return player.getCurrent() != nullptr; }));
    EXPECT_EQ(player.getCurrent()->name, "Warm C");
    std::thread hostOff([&] { rig.processor->params.padsOn->setValueNotifyingHost(0.0f); });
    hostOff.join();
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return player.getCurrent() == nullptr; }));
}

// A decode that finishes after the pads were stopped does not start them again.
TEST(SessionPadsConcurrency, PadsStoppedDuringADecodeStayStopped)
{
    SessionRig rig;
    const auto pads = rig.child("pads");
    pads.createDirectory();
    // A much larger size than in the previous test, so that the decode is likely to be still
    // running when the stop comes.
    ASSERT_TRUE(mvs::test::writeTestWav(pads.getChildFile("Warm C.wav"), 48000 * 30));
    auto& library = rig.session().padLibrary;
    library.setFolder(pads);
    auto& player = rig.processor->engine.getPadPlayer();

    // Waits until the given number of decodes has finished and their answers have been handled.
    // The number is a running total for the library, so the second stop passes 2, not 1. A
    // finished decode alone is not enough, since its answer may still be waiting in the queue.
    const auto answersHandled = [&](int decodes) {
        if (!mvs::test::pumpMessagesUntil([&] { return library.decodesFinished() == decodes; }))
            return false;
        bool marker = false; // posted after the decode's answer, so it runs after it
        juce::MessageManager::callAsync([&marker] { marker = true; });
        return mvs::test::pumpMessagesUntil([&] { return marker; });
    };

    // Stopped by a key outside 0..11.
    rig.session().setPadsKey(0);
    // Waits without running messages, so the decode's answer cannot be handled before the stop
    // below.
    ASSERT_TRUE(mvs::test::waitWithoutDispatching([&] { return library.decodesStarted() == 1; }));
    rig.session().setPadsKey(-1);
    ASSERT_TRUE(answersHandled(1));
    EXPECT_EQ(player.getCurrent(), nullptr);
    EXPECT_FALSE(rig.processor->params.padsOn->get());

    // Stopped by "pads_on" switched off.
    rig.session().setPadsKey(0);
    ASSERT_TRUE(mvs::test::waitWithoutDispatching([&] { return library.decodesStarted() == 2; }));
    // Only the parameter changes here. The session has to withdraw the request from that alone,
    // without a setPadsKey call.
    rig.processor->params.padsOn->setValueNotifyingHost(0.0f);
    ASSERT_TRUE(answersHandled(2));
    EXPECT_EQ(player.getCurrent(), nullptr);

    // Chosen while the pads are off: "pads_on" asks for the key again, and the file is
    // decoded once at most (not at all when the withdrawn decode finished first and was kept).
    const int startedBefore = library.decodesStarted();
    rig.session().setPadsKey(0);
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return player.getCurrent() != nullptr; }));
    // Passes the current total, so a decode that is still running is waited for whether or not
    // this request started a new one.
    EXPECT_TRUE(answersHandled(library.decodesStarted()));
    EXPECT_LE(library.decodesStarted() - startedBefore, 1);
    EXPECT_EQ(player.getCurrent()->name, "Warm C");
}

TEST(SessionPadsConcurrency, ConstructionTakesThePadSettings)
{
    mvs::test::TempFolder folder;
    mvs::PlayerProcessor processor;
    mvs::AppSettings settings(folder.child("settings.json"));
    settings.setValue("pads.volume", -12.0);
    settings.setValue("pads.lastKey", 40);
    mvs::PresetManager presets(folder.child("Presets"));
    {
        // The settings are written before this line because the constructor reads them. The stored
        // key 40 is clamped to 11, the highest key.
        SessionController controller(processor, presets, settings);
        EXPECT_NEAR(processor.params.padsVolume->get(), -12.0f, 0.05f);
        EXPECT_EQ(controller.lastPadKey, 11);
        EXPECT_TRUE(processor.onSessionRestored != nullptr);
    }
    // The processor outlives the controller, so the destructor has to clear the callback; left in
    // place, it would call into a destroyed object.
    EXPECT_TRUE(processor.onSessionRestored == nullptr);

    // Text where a number belongs is read by the var rules, then clamped.
    struct Case
    {
        juce::var volume, lastKey;
        float expectedVolume;
        int expectedKey;
    };
    // Leading number text counts and the rest is dropped: " -20.5 dB" gives -20.5 and "7.9" gives
    // 7. Text without a number reads as 0, whereas an array as the volume gives the default of -6.
    // Finite values are then clamped, so "99" becomes 6 and key "-3" becomes 0.
    const Case cases[] = {
        { "-12", "7", -12.0f, 7 },
        { " -20.5 dB", "7.9", -20.5f, 7 },
        { "99", "-3", 6.0f, 0 },
        { "loud", "key", 0.0f, 0 },
        { "1e999", juce::var(1.0e300), -6.0f, 11 }, // no finite number: the default, or clamped
        { juce::var(juce::Array<juce::var> { 1 }), juce::var(), -6.0f, 0 },
    };
    for (const auto& c : cases)
    {
        settings.setValue("pads.volume", c.volume);
        settings.setValue("pads.lastKey", c.lastKey);
        // Built anew for each case, since the pad settings under test are taken at construction.
        SessionController controller(processor, presets, settings);
        EXPECT_NEAR(processor.params.padsVolume->get(), c.expectedVolume, 0.05f) << c.volume.toString();
        EXPECT_EQ(controller.lastPadKey, c.expectedKey) << c.lastKey.toString();
    }
}

// The header shows the session's name: a save that did not reach the disk must not rename it.
TEST(SessionPresetConcurrency, AFailedSaveKeepsTheSessionAsItWas)
{
    SessionRig rig;
    // A successful save first, so there is a known name, description and file for the failed one
    // to leave alone.
    ASSERT_TRUE(rig.session().saveCurrentPreset("Piano", "first"));
    const auto stored = rig.session().currentPresetFile;
    ASSERT_TRUE(rig.child("Presets/Blocked.mvspreset/inside").create().wasOk()); // a folder where the file would go

    mvs::FileWriteResult outcome;
    EXPECT_FALSE(rig.session().saveCurrentPreset("Blocked", "second", &outcome));
    // The caller receives the system's own error code: the target path is a directory and cannot
    // be replaced by a file.
    EXPECT_EQ(outcome.errorCode, EISDIR);
    EXPECT_EQ(rig.session().currentPresetName, "Piano");
    EXPECT_EQ(rig.session().currentDescription, "first");
    EXPECT_EQ(rig.session().currentPresetFile, stored);
    EXPECT_EQ(rig.session().captureCurrentPreset().name, "Piano");
    // The reference preset is untouched as well, so the refused name and description leave no
    // trace of an edit.
    EXPECT_FALSE(rig.session().isModified());
}

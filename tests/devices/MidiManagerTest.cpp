/*
 * Drives a real MidiManager through a simulated device list and checks which messages reach the
 * collector, how stored settings are read and written, how changes to the list switch devices, and
 * that routing can run beside channel changes. Each test builds a MidiRig, prepares stored values
 * where it needs them, and only then calls start, which constructs the manager. Routed messages go
 * to the player's collector, from where renderBlock hands them to the processor; all-notes-off
 * requests travel through the engine's event queue instead and take effect in the next rendered
 * block.
 */
#include "devices/MidiManager.h"

#include "files/AppSettings.h"
#include "session/PlayerProcessor.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace
{
using mvs::MidiManager;

// The collector places a message in a block by its time stamp, in seconds on the clock of
// getMillisecondCounterHiRes, hence the factor 0.001: a counter of 2500 ms becomes 2.5.
juce::MidiMessage stamped(juce::MidiMessage message)
{
    message.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
    return message;
}

juce::MidiMessage sysex()
{
    // The payload leaves out the framing bytes 0xF0 and 0xF7, which createSysExMessage adds, so
    // the four bytes here make a message of six.
    const juce::uint8 payload[] = { 0x7E, 0x7F, 0x09, 0x01 };
    return juce::MidiMessage::createSysExMessage(payload, sizeof(payload));
}

// The identifier comes first here but second in MidiDeviceInfo, so the braces swap the two.
juce::MidiDeviceInfo device(const char* identifier, const char* name) { return { name, identifier }; }

// The real processor, settings, device manager and player around a MIDI manager whose device
// list and switches are the test's own (no MIDI port can exist on a machine without a MIDI
// system). The collector is what the processor reads from, block by block.
class MidiRig : public juce::ChangeListener
{
public:
    MidiRig()
    {
        processor.prepareToPlay(sampleRate, blockSize);
        // No audio device starts in these tests to give the collector its sample rate, so the rig
        // does it before the first message is routed.
        player.getMidiMessageCollector().reset(sampleRate);
    }
    ~MidiRig() override
    {
        // The manager is null when start was not called. Otherwise the rig must leave its listener
        // list here, before the members are destroyed.
        if (manager != nullptr)
            manager->removeChangeListener(this);
    }

    // Stored settings have to be in place before this call, because the manager reads them while
    // it starts up.
    MidiManager& start()
    {
        MidiManager::DeviceAccess access;
        access.listDevices = [this] { return available; };
        // Records the request instead of opening a port, so a test can compare the exact order of
        // calls, repeats included.
        access.setDeviceEnabled = [this](const juce::String& id, bool on) { switches.push_back({ id, on }); };
        manager = std::make_unique<MidiManager>(deviceManager, player, processor, settings, access);
        manager->addChangeListener(this);
        return *manager;
    }

    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++changeMessages; }

    // What the processor would get in its next block.
    std::vector<juce::MidiMessage> collected()
    {
        juce::MidiBuffer block;
        // This also empties the collector, so tests can call it merely to get rid of leftovers.
        player.getMidiMessageCollector().removeNextBlockOfMessages(block, blockSize);
        std::vector<juce::MidiMessage> messages;
        for (const auto metadata : block)
            messages.push_back(metadata.getMessage());
        return messages;
    }

    // Takes every event waiting in the engine's queue; counts the all-notes-off records.
    int takeAllNotesOff()
    {
        int count = 0;
        mvs::AudioEngine::Event event;
        // The queue is read to its end so that no event is left over for the next count. An event
        // of another kind fails the expectations below.
        while (processor.engine.eventFifo.pop(event))
        {
            EXPECT_EQ(event.kind, mvs::AudioEngine::EventKind::AllNotesOff);
            EXPECT_EQ(event.channel, 1);
            // 8192 is the centre of the 14-bit range 0 to 16383, so the record carries no bend.
            EXPECT_EQ(event.pitchWheel, 8192);
            EXPECT_EQ(event.marker, 0xFF);
            EXPECT_TRUE(event.anyChannel);
            EXPECT_FALSE(event.auditionOnly);
            ++count;
        }
        return count;
    }

    // One audio block through the real processor with what the collector holds.
    void renderBlock()
    {
        juce::ScopedNoDenormals noDenormals;
        juce::AudioBuffer<float> buffer(2, blockSize);
        // AudioBuffer does not clear the samples it allocates.
        buffer.clear();
        juce::MidiBuffer block;
        player.getMidiMessageCollector().removeNextBlockOfMessages(block, blockSize);
        processor.processBlock(buffer, block);
    }

    // Opens the file afresh, so a value counts only once it has reached the disk, whatever the
    // rig's own settings object holds in memory.
    juce::var storedValue(const char* key) const
    {
        mvs::AppSettings onDisk(folder.child("settings.json"));
        return onDisk.getValue(key, "absent");
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    // The order of declaration matters: members are destroyed from the last to the first, so the
    // manager goes before the objects it was given and before the list its callbacks read, and the
    // folder outlives the settings within it.
    mvs::test::TempFolder folder;
    mvs::PlayerProcessor processor;
    mvs::AppSettings settings { folder.child("settings.json") };
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    juce::Array<juce::MidiDeviceInfo> available { device("kbd", "Teclado"), device("pads", "Pads") };
    // Identifier and wanted state of each switch request, oldest first.
    std::vector<std::pair<juce::String, bool>> switches;
    // Counts deliveries, not changes: juce::ChangeBroadcaster merges messages still pending, so
    // tests pump the message loop and look for growth over an earlier value.
    int changeMessages = 0;
    std::unique_ptr<MidiManager> manager;
};

// The fixed channel is applied before the filter. With input 5, a note on 11 from a keyboard fixed
// to 5 becomes 5 and passes, while a note on 5 from one fixed to 3 becomes 3 and is dropped.
TEST(MidiManagerRouting, FixedChannelsAndTheInputChannelFilterDecideWhatReachesTheCollector)
{
    // In both channel fields 0 means none: no rewriting, or no filtering. An empty out means that
    // the message must not arrive.
    struct RouteCase
    {
        const char* label;
        int fixedChannel; // of the source "kbd"
        int inputChannel;
        bool fromKeyboard; // false: no source device
        juce::MidiMessage in;
        std::optional<juce::MidiMessage> out;
    };
    const RouteCase cases[] = {
        { "fixed 3 rewrites a note on 1", 3, 0, true, juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100),
          juce::MidiMessage::noteOn(3, 60, (juce::uint8) 100) },
        { "the kind stays", 3, 0, true, juce::MidiMessage::controllerEvent(9, 7, 90),
          juce::MidiMessage::controllerEvent(3, 7, 90) },
        { "fixed 16", 16, 0, true, juce::MidiMessage::pitchWheel(2, 1000), juce::MidiMessage::pitchWheel(16, 1000) },
        { "clock passes unchanged", 3, 0, true, juce::MidiMessage::midiClock(), juce::MidiMessage::midiClock() },
        { "system exclusive passes unchanged", 3, 0, true, sysex(), sysex() },
        { "input 5 drops channel 4", 0, 5, true, juce::MidiMessage::noteOn(4, 60, (juce::uint8) 100), std::nullopt },
        { "input 5 passes channel 5", 0, 5, true, juce::MidiMessage::noteOn(5, 60, (juce::uint8) 100),
          juce::MidiMessage::noteOn(5, 60, (juce::uint8) 100) },
        { "rewritten to 5 passes input 5", 5, 5, true, juce::MidiMessage::noteOn(11, 62, (juce::uint8) 80),
          juce::MidiMessage::noteOn(5, 62, (juce::uint8) 80) },
        { "rewritten to 3 fails input 5", 3, 5, true, juce::MidiMessage::noteOn(5, 62, (juce::uint8) 80), std::nullopt },
        { "system messages pass any filter", 0, 5, true, juce::MidiMessage::midiClock(), juce::MidiMessage::midiClock() },
        { "system exclusive passes any filter", 3, 5, true, sysex(), sysex() },
        { "no source: no fixed channel", 3, 0, false, juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100),
          juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100) },
        { "no source: still filtered", 3, 2, false, juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), std::nullopt },
    };

    MidiRig rig;
    auto& manager = rig.start();
    const juce::String keyboard("kbd");
    for (const auto& c : cases)
    {
        // Both channels are set for every case, so none depends on what the case before it left
        // behind.
        manager.setDeviceChannel("kbd", c.fixedChannel);
        manager.setInputChannel(c.inputChannel);
        rig.collected();
        // A null source stands for a message without a device: it skips the fixed channel set for
        // "kbd" but not the input filter.
        manager.routeIncomingMessage(c.fromKeyboard ? &keyboard : nullptr, stamped(c.in));
        const auto out = rig.collected();
        if (!c.out.has_value())
        {
            EXPECT_TRUE(out.empty()) << c.label;
            continue;
        }
        ASSERT_EQ(out.size(), 1u) << c.label;
        // Kind and raw bytes are compared but not time stamps, because a message read from a
        // MidiBuffer carries its sample position there.
        EXPECT_EQ(out[0].getDescription(), c.out->getDescription()) << c.label;
        EXPECT_EQ(juce::MemoryBlock(out[0].getRawData(), (size_t) out[0].getRawDataSize()),
                  juce::MemoryBlock(c.out->getRawData(), (size_t) c.out->getRawDataSize()))
            << c.label;
    }
    // The setters queue all-notes-off events that this test does not take out, so the queue must
    // have had room for them.
    EXPECT_EQ(rig.processor.engine.eventFifo.droppedEvents(), 0u);
}

TEST(MidiManagerRouting, RoutingAShortMessageNeverAllocates)
{
    // Without the replaced operators the counts would stay at zero and the test would pass without
    // proving anything.
    ASSERT_TRUE(mvs::test::AllocationCounter::hooksInstalled());
    MidiRig rig;
    auto& manager = rig.start();
    manager.setDeviceChannel("kbd", 4);
    manager.setInputChannel(4);
    const juce::String keyboard("kbd");
    // The two messages cover both outcomes: the note on 1 is rewritten to 4 and passes, while the
    // one on 2 is routed without a source, keeps its channel and fails the filter.
    const auto note = stamped(juce::MidiMessage::noteOn(1, 64, (juce::uint8) 90));
    const auto dropped = stamped(juce::MidiMessage::noteOn(2, 64, (juce::uint8) 90));

    // The collector's buffer grows once; after that it keeps its room.
    for (int i = 0; i < 64; ++i)
        manager.routeIncomingMessage(&keyboard, note);
    // Emptied before the counter exists, since collected allocates a vector of its own.
    rig.collected();

    mvs::test::AllocationCounter counter;
    // As many notes pass as in the first loop, so the collector needs no more room than it already
    // has.
    for (int i = 0; i < 64; ++i)
    {
        manager.routeIncomingMessage(&keyboard, note);
        manager.routeIncomingMessage(nullptr, dropped);
    }
    EXPECT_EQ(counter.allocations(), 0);
    EXPECT_EQ(counter.deallocations(), 0);
}

TEST(MidiManagerSettings, StoredValuesAreReadWithTheirFallbacksAndTheCurveIsSavedBackClamped)
{
    MidiRig rig;
    // A line holds an identifier, a tab and a channel. The later line for "a" wins with 11, "b"
    // has no channel and gives 0, "7abc" reads as 7, 17 is limited to 16 and -2 to 0, and the
    // spaces and plus sign before 5 and 9 do no harm. The line with an empty identifier sets
    // nothing.
    rig.settings.setValue(MidiManager::deviceChannelsKey,
                          "a\t3\nb\nc\t0\nd\t7abc\ne\t17\n\t4\r\ng\t -2\r\nh\t +5\nwith space\t 9\na\t11");
    rig.settings.setValue(MidiManager::velocityCurveKey, 9);
    rig.settings.setValue(MidiManager::inputChannelKey, 40);
    // Neither the blank line nor the identifier of an absent device adds an entry to the device
    // list.
    rig.settings.setValue(MidiManager::disabledDevicesKey, "pads\n\nold-device\n");
    rig.available.add(device("a", "A"));
    rig.available.add(device("d", "D"));

    auto& manager = rig.start();

    // Channels are kept by identifier, so "e" and "h" answer although no such device is present.
    const std::pair<const char*, int> channels[] = {
        { "a", 11 }, { "b", 0 }, { "c", 0 }, { "d", 7 }, { "e", 16 }, { "g", 0 }, { "h", 5 }, { "with space", 9 }, { "", 0 },
    };
    for (const auto& [id, channel] : channels)
        EXPECT_EQ(manager.getDeviceChannel(id), channel) << id;

    // The stored 9 is limited to 3, and manager, engine and file have to agree on it; the stored
    // input channel 40 likewise becomes 16.
    EXPECT_EQ(manager.velocityCurve, 3);
    EXPECT_EQ(rig.processor.engine.velocityCurve.load(), 3);
    EXPECT_EQ(static_cast<int>(rig.storedValue(MidiManager::velocityCurveKey)), 3) << "written back at start";
    EXPECT_EQ(manager.inputChannel.load(), 16);

    ASSERT_EQ(manager.devices.size(), 4u);
    const std::tuple<const char*, const char*, bool, int> expected[] = {
        { "kbd", "Teclado", true, 0 }, { "pads", "Pads", false, 0 }, { "a", "A", true, 11 }, { "d", "D", true, 7 },
    };
    for (size_t i = 0; i < manager.devices.size(); ++i)
    {
        const auto& [id, name, enabled, channel] = expected[i];
        EXPECT_EQ(manager.devices[i].identifier, id);
        EXPECT_EQ(manager.devices[i].name, name);
        EXPECT_EQ(manager.devices[i].enabled, enabled) << id;
        EXPECT_EQ(manager.devices[i].channel, channel) << id;
    }
    // A device switched off by the user gets an explicit false at start rather than being passed
    // over.
    const std::vector<std::pair<juce::String, bool>> switched { { "kbd", true }, { "pads", false }, { "a", true }, { "d", true } };
    EXPECT_EQ(rig.switches, switched);
    EXPECT_EQ(manager.getEnabledDeviceNames(), juce::StringArray({ "Teclado", "A", "D" }));
    EXPECT_TRUE(manager.isPolling());
    // Malformed lines stay stored until a channel is set.
    EXPECT_TRUE(rig.storedValue(MidiManager::deviceChannelsKey).toString().contains("c\t0"));
}

// A value of the wrong type or range must not stop the start: text as the input channel gives 0, a
// curve of -4 gives 0, a bare number as the channel list sets no channel, and an array naming
// "kbd" leaves it enabled.
TEST(MidiManagerSettings, OddStoredTypesFallBackToDefaults)
{
    MidiRig rig;
    rig.settings.setValue(MidiManager::inputChannelKey, "abc");
    rig.settings.setValue(MidiManager::velocityCurveKey, -4);
    rig.settings.setValue(MidiManager::deviceChannelsKey, 12);
    rig.settings.setValue(MidiManager::disabledDevicesKey, juce::Array<juce::var> { "kbd" });
    auto& manager = rig.start();
    EXPECT_EQ(manager.inputChannel.load(), 0);
    EXPECT_EQ(manager.velocityCurve, 0);
    EXPECT_EQ(manager.getDeviceChannel("kbd"), 0);
    EXPECT_TRUE(manager.devices[0].enabled);
}

TEST(MidiManagerSettings, EverySetterSavesItsKeyAtOnceAndAnnouncesIt)
{
    MidiRig rig;
    auto& manager = rig.start();
    // Delivers what start announced and empties the queue, so that the first step is measured by
    // its own effects.
    mvs::test::pumpMessagesFor(20);
    rig.takeAllNotesOff();

    // One change, the key it must save, the exact value expected on disk, and the exact number of
    // all-notes-off events it must queue.
    struct Step
    {
        std::function<void()> change;
        const char* key;
        juce::var stored;
        int allNotesOff;
    };
    // The steps build on one another. Channel lines are stored in order of identifier with
    // capitals first, so "Zeta" lands before "kbd"; 17 is saved as 16, and 0 or -5 removes the
    // line. Disabled devices keep the order in which they were switched off, and switching "kbd"
    // off twice adds no second line but still silences. Switching a device on and changing the
    // curve send no all-notes-off.
    const Step steps[] = {
        { [&] { manager.setDeviceChannel("pads", 17); }, MidiManager::deviceChannelsKey, "pads\t16", 1 },
        { [&] { manager.setDeviceChannel("kbd", 3); }, MidiManager::deviceChannelsKey, "kbd\t3\npads\t16", 1 },
        { [&] { manager.setDeviceChannel("Zeta", 2); }, MidiManager::deviceChannelsKey, "Zeta\t2\nkbd\t3\npads\t16", 1 },
        { [&] { manager.setDeviceChannel("pads", 0); }, MidiManager::deviceChannelsKey, "Zeta\t2\nkbd\t3", 1 },
        { [&] { manager.setDeviceChannel("kbd", -5); }, MidiManager::deviceChannelsKey, "Zeta\t2", 1 },
        { [&] { manager.setDeviceEnabled("pads", false); }, MidiManager::disabledDevicesKey, "pads", 1 },
        { [&] { manager.setDeviceEnabled("kbd", false); }, MidiManager::disabledDevicesKey, "pads\nkbd", 1 },
        { [&] { manager.setDeviceEnabled("kbd", false); }, MidiManager::disabledDevicesKey, "pads\nkbd", 1 },
        { [&] { manager.setDeviceEnabled("pads", true); }, MidiManager::disabledDevicesKey, "kbd", 0 },
        { [&] { manager.setInputChannel(7); }, MidiManager::inputChannelKey, 7, 1 },
        { [&] { manager.setInputChannel(99); }, MidiManager::inputChannelKey, 16, 1 },
        { [&] { manager.setVelocityCurve(2); }, MidiManager::velocityCurveKey, 2, 0 },
    };
    int index = 0;
    for (const auto& step : steps)
    {
        // Read before the change, since the wait below looks for a message beyond this number.
        const int before = rig.changeMessages;
        step.change();
        EXPECT_EQ(rig.storedValue(step.key), step.stored) << "step " << index;
        EXPECT_EQ(rig.takeAllNotesOff(), step.allNotesOff) << "step " << index;
        EXPECT_TRUE(mvs::test::pumpMessagesUntil([&] { return rig.changeMessages > before; })) << "step " << index;
        ++index;
    }

    // A channel can be set for a device that is not in the list.
    EXPECT_EQ(manager.getDeviceChannel("Zeta"), 2);
    EXPECT_EQ(manager.devices[1].channel, 0);
    EXPECT_TRUE(manager.devices[1].enabled);
    EXPECT_FALSE(manager.devices[0].enabled);
    EXPECT_EQ(rig.processor.engine.velocityCurve.load(), 2);
    // The steps after this one change only the input channel and the curve, which switch no
    // device, so it is still the last record.
    EXPECT_EQ(rig.switches.back(), (std::pair<juce::String, bool>("pads", true)));
}

TEST(MidiManagerDevices, AnUnchangedListTouchesNoDeviceAndAnnouncesNothing)
{
    MidiRig rig;
    auto& manager = rig.start();
    mvs::test::pumpMessagesFor(20);
    // Start has already switched both devices on; those records would hide what the refresh does.
    rig.switches.clear();
    const int before = rig.changeMessages;

    rig.available.getReference(0).name = "Teclado (renamed)"; // names are not compared
    manager.refreshDevices();
    // Announcements arrive through the message loop, so it has to run for a while before their
    // absence means anything.
    mvs::test::pumpMessagesFor(50);

    EXPECT_TRUE(rig.switches.empty());
    EXPECT_EQ(rig.changeMessages, before);
    EXPECT_EQ(rig.takeAllNotesOff(), 0);
    // With the same identifiers the whole list is left as it was, old name included.
    EXPECT_EQ(manager.devices[0].name, "Teclado");
}

// A list that changed leads to a switch request for every device present, not just the new ones.
// The stored state and channel of "returning" apply as soon as it appears, whereas "new" has
// nothing stored and is switched on.
TEST(MidiManagerDevices, NewDevicesAreSwitchedOnUnlessTheUserSwitchedThemOff)
{
    MidiRig rig;
    rig.settings.setValue(MidiManager::disabledDevicesKey, "returning");
    rig.settings.setValue(MidiManager::deviceChannelsKey, "returning\t6");
    auto& manager = rig.start();
    rig.switches.clear();

    rig.available.add(device("returning", "Volta"));
    rig.available.add(device("new", "Novo"));
    manager.refreshDevices();

    ASSERT_EQ(manager.devices.size(), 4u);
    EXPECT_FALSE(manager.devices[2].enabled);
    EXPECT_EQ(manager.devices[2].channel, 6);
    EXPECT_TRUE(manager.devices[3].enabled);
    const std::vector<std::pair<juce::String, bool>> switched {
        { "kbd", true }, { "pads", true }, { "returning", false }, { "new", true }
    };
    EXPECT_EQ(rig.switches, switched);
    EXPECT_EQ(rig.takeAllNotesOff(), 0) << "nothing vanished";
}

TEST(MidiManagerDevices, AnEnabledKeyboardUnpluggedWithKeysHeldIsSilencedByThePoll)
{
    MidiRig rig;
    auto& manager = rig.start();
    const juce::String keyboard("kbd");
    manager.routeIncomingMessage(&keyboard, stamped(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100)));
    // The routed note waits in the collector; the engine holds it only after a block has been
    // processed.
    rig.renderBlock();
    ASSERT_NE(rig.processor.engine.heldNotes[60].load(), 0);

    rig.available.remove(0); // unplugged; the poll, not the test, notices
    // The poll needs a running message loop, and three intervals leave room for a late one. The
    // wait ends when the event is queued, before the engine has acted on it.
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return rig.processor.engine.eventFifo.waiting() > 0; },
                                             3 * MidiManager::pollIntervalMs));
    // The key is released only when this block takes the event from the queue.
    rig.renderBlock();
    EXPECT_EQ(rig.processor.engine.heldNotes[60].load(), 0);
    ASSERT_EQ(manager.devices.size(), 1u);
    EXPECT_EQ(manager.devices[0].identifier, "pads");
}

// Unplugged, the keyboard is closed in the framework too; plugged back in under the same
// identifier (as ALSA names its ports), it is opened again and plays.
TEST(MidiManagerDevices, AKeyboardUnpluggedAndPluggedBackInIsOpenedAgain)
{
    MidiRig rig;
    auto& manager = rig.start();
    // A copy, because the entry is removed from the list before it is put back.
    const auto keyboard = rig.available[0];
    rig.switches.clear();

    rig.available.remove(0);
    manager.refreshDevices();
    // The vanished device is switched off first, then those still present are switched on again.
    EXPECT_EQ(rig.switches, (std::vector<std::pair<juce::String, bool>> { { "kbd", false }, { "pads", true } }));

    rig.switches.clear();
    rig.available.insert(0, keyboard);
    manager.refreshDevices();
    EXPECT_EQ(rig.switches, (std::vector<std::pair<juce::String, bool>> { { "kbd", true }, { "pads", true } }));
    ASSERT_EQ(manager.devices.size(), 2u);
    EXPECT_TRUE(manager.devices[0].enabled);
}

TEST(MidiManagerDevices, SwitchingOffSilencesAtOnceAndUnpluggingADisabledDeviceDoesNot)
{
    MidiRig rig;
    auto& manager = rig.start();
    const juce::String keyboard("kbd");
    manager.routeIncomingMessage(&keyboard, stamped(juce::MidiMessage::noteOn(1, 64, (juce::uint8) 100)));
    rig.renderBlock();
    ASSERT_NE(rig.processor.engine.heldNotes[64].load(), 0);

    // Queues the all-notes-off without waiting for a poll; the next block carries it out.
    manager.setDeviceEnabled("kbd", false);
    rig.renderBlock();
    EXPECT_EQ(rig.processor.engine.heldNotes[64].load(), 0);

    manager.setDeviceEnabled("kbd", true);
    EXPECT_EQ(rig.processor.engine.eventFifo.waiting(), 0) << "switching on sends nothing";

    manager.setDeviceEnabled("pads", false);
    // Switching "pads" off queued an event of its own, which must not be taken for one caused by
    // the unplugging.
    rig.takeAllNotesOff();
    rig.available.remove(1);
    manager.refreshDevices();
    EXPECT_EQ(rig.takeAllNotesOff(), 0);
    EXPECT_EQ(manager.devices.size(), 1u);
}

TEST(MidiManagerConcurrency, MessagesRouteWhileTheChannelsChange)
{
    MidiRig rig;
    auto& manager = rig.start();
    std::atomic<bool> done { false };
    std::thread midiThread([&] {
        // "other" is not in the device list, so routing also meets a source the manager does not
        // know.
        const juce::String ids[] = { "kbd", "pads", "other" };
        int i = 0;
        while (!done.load())
        {
            // The remainders walk through all sources and channels 1 to 16, and the clock message
            // adds one that no filter stops.
            manager.routeIncomingMessage(&ids[i % 3], stamped(juce::MidiMessage::noteOn(1 + i % 16, 60, (juce::uint8) 90)));
            manager.routeIncomingMessage(&ids[i % 3], stamped(juce::MidiMessage::midiClock()));
            ++i;
        }
    });

    for (int round = 0; round < 40; ++round)
    {
        // Channels run from 0 to 16, so the loop also takes the fixed channel away again. The
        // filter is open in every fourth round and otherwise 1 to 16: round 5 gives 6.
        manager.setDeviceChannel(round % 2 == 0 ? "kbd" : "pads", round % 17);
        manager.setInputChannel(round % 4 == 0 ? 0 : 1 + round % 16);
        for (const auto& message : rig.collected())
            EXPECT_TRUE(message.isNoteOn() || message.isMidiClock());
    }
    // The thread loops until it sees this flag, so it has to be set before the join.
    done.store(true);
    midiThread.join();
}
} // namespace

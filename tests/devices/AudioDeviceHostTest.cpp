/*
 * Checks how AudioDeviceHost opens an output, describes it in one log line, stores the device
 * state and reports changes. The naming and log line tests call static functions and need no
 * device. The others build a HostRig, which joins the host to a real processor, a settings file in
 * a temporary folder and a MIDI device list the test can change. They run either with no output at
 * all or with a fake device type added before open(). Changes of the device manager come through
 * the message loop, so tests pump messages before they read the counter or the stored state.
 */
#include "devices/AudioDeviceHost.h"

#include "files/AppSettings.h"
#include "session/PlayerProcessor.h"
#include "support/FakeAudioDevices.h"
#include "support/JackDummyServer.h"
#include "support/LogCapture.h"
#include "support/MessagePump.h"
#include "support/NoJackServer.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
using mvs::AudioDeviceHost;

TEST(AudioDeviceHostNames, UsbAndInterfaceNamesInAnyCaseCountAsUsb)
{
    // The letters have to stand together, so "U S B" does not count, while lower-case "usb" and
    // upper-case "INTERFACE" do.
    const std::pair<const char*, bool> cases[] = {
        { "USB Audio CODEC", true },       { "Focusrite usb", true },  { "Scarlett 2i2 Interface", true },
        { "Behringer UMC INTERFACE", true }, { "Built-in Speakers", false }, { "system", false },
        { "", false },                     { "U S B", false },
    };
    for (const auto& [name, usb] : cases)
        EXPECT_EQ(AudioDeviceHost::isUsbDeviceName(name), usb) << name;
}

TEST(AudioDeviceHostNames, TheOpenLineNamesStateDeviceRateBufferOutputsUsbAndError)
{
    struct LineCase
    {
        AudioDeviceHost::Status status;
        const char* error;
        const char* expected;
    };
    const auto status = [](const char* name, double rate, int buffer, int outs, bool playing) {
        AudioDeviceHost::Status s;
        s.deviceName = name;
        s.sampleRate = rate;
        s.bufferSize = buffer;
        s.activeOutputs = outs;
        s.isPlaying = playing;
        // Taken from the name as well, so the expected " usb" endings below depend on
        // isUsbDeviceName() too.
        s.isUsb = AudioDeviceHost::isUsbDeviceName(name);
        return s;
    };
    // The state word follows isPlaying alone: "USB thing" has a rate and two outputs but is still
    // PARADO. Rates show at most one decimal, so 44123.456789 becomes 44123.5 and 48000.0 becomes
    // 48000. The usb mark comes after the outputs, and erro= comes last and only when there is an
    // error text.
    const LineCase cases[] = {
        { status("system", 48000.0, 256, 2, true), "", "MVS audio: ok device=system sr=48000 buffer=256 outs=2" },
        { status("USB Audio CODEC", 44100.0, 512, 2, true), "",
          "MVS audio: ok device=USB Audio CODEC sr=44100 buffer=512 outs=2 usb" },
        { status("Scarlett Interface", 96000.0, 64, 1, true), "",
          "MVS audio: ok device=Scarlett Interface sr=96000 buffer=64 outs=1 usb" },
        { status("", 0.0, 0, 0, false), "", "MVS audio: PARADO device= sr=0 buffer=0 outs=0" },
        { status("", 0.0, 0, 0, false), "No such device: Gone",
          "MVS audio: PARADO device= sr=0 buffer=0 outs=0 erro=No such device: Gone" },
        { status("USB thing", 22050.5, 128, 2, false), "busy", "MVS audio: PARADO device=USB thing sr=22050.5 buffer=128 outs=2 usb erro=busy" },
        { status("odd", 192000.0, 32, 8, true), "", "MVS audio: ok device=odd sr=192000 buffer=32 outs=8" },
        { status("odd", 44123.456789, 32, 8, true), "", "MVS audio: ok device=odd sr=44123.5 buffer=32 outs=8" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AudioDeviceHost::describeOpenResult(c.status, c.error), c.expected);
}

// The host over the real processor and settings, with MIDI devices of the test's own.
struct HostRig
{
    HostRig()
    {
        // Returns the list as it is at the time of the call, so a device a test adds later appears
        // at the next listing.
        host.midiDeviceAccess.listDevices = [this] { return midiDevices; };
        host.midiDeviceAccess.setDeviceEnabled = [](const juce::String&, bool) {};
        host.onDeviceChanged = [this] { ++deviceChanges; };
    }

    juce::String stored() const
    {
        // Reads the file through a separate AppSettings, so the result is what was saved and not
        // what the host's settings hold in memory.
        mvs::AppSettings onDisk(folder.child("settings.json"));
        return onDisk.getValue(AudioDeviceHost::deviceStateKey, "").toString();
    }

    // The order of the members matters. The settings file lies in folder, log has to exist before
    // the host writes its lines, and host is built from processor and settings. Being last, host
    // is also destroyed first, while everything its callbacks use still exists.
    mvs::test::TempFolder folder;
    mvs::test::LogCapture log;
    mvs::PlayerProcessor processor;
    mvs::AppSettings settings { folder.child("settings.json") };
    juce::Array<juce::MidiDeviceInfo> midiDevices { juce::MidiDeviceInfo("Teclado", "kbd"), juce::MidiDeviceInfo("Pads", "pads") };
    int deviceChanges = 0;
    AudioDeviceHost host { processor, settings };
};

// With no JACK server and no sound card the program still starts: "PARADO", zeros, no error
// text (the framework reports none when there is simply no device).
class AudioDeviceHostWithoutDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.host.deviceManager.getAvailableDeviceTypes();
        // The tests below expect zeros and an empty device list, which a machine with a real
        // output would not give. Skipping in SetUp keeps the test body from running; false asks
        // for output names, not inputs.
        for (auto* type : rig.host.deviceManager.getAvailableDeviceTypes())
            if (!type->getDeviceNames(false).isEmpty())
                GTEST_SKIP() << "this machine has an audio output (" << type->getTypeName() << ")";
    }

    // Declared before rig so that it is in place when the host is built and until the host has
    // gone.
    mvs::test::NoJackServer noJack;
    HostRig rig;
};

TEST_F(AudioDeviceHostWithoutDevice, StartsStoppedWithZeroFiguresAndAnEmptyError)
{
    // The status has to be readable before open(), when no MIDI input is enabled yet.
    const auto before = rig.host.getStatus();
    EXPECT_TRUE(before.deviceName.isEmpty());
    EXPECT_FALSE(before.isPlaying);
    EXPECT_TRUE(before.enabledMidiInputs.isEmpty());

    EXPECT_EQ(rig.host.open(), "");
    EXPECT_EQ(rig.log.linesStartingWith("MVS audio: "), juce::StringArray("MVS audio: PARADO device= sr=0 buffer=0 outs=0"));

    const auto status = rig.host.getStatus();
    EXPECT_TRUE(status.deviceName.isEmpty());
    EXPECT_EQ(status.sampleRate, 0.0);
    EXPECT_EQ(status.bufferSize, 0);
    EXPECT_EQ(status.activeOutputs, 0);
    EXPECT_FALSE(status.isPlaying);
    EXPECT_FALSE(status.isUsb);
    EXPECT_EQ(status.xruns, 0);
    EXPECT_GE(status.cpu, 0.0);
    EXPECT_LE(status.cpu, 1.0);
    // Both inputs are enabled although no audio device opened, so a keyboard does not depend on
    // the sound output.
    EXPECT_EQ(status.enabledMidiInputs, juce::StringArray({ "Teclado", "Pads" }));
    ASSERT_NE(rig.host.midiManager, nullptr);
    EXPECT_TRUE(rig.host.getOutputDeviceNames().isEmpty());

    // The manager is given the identifier "pads", while the status lists display names, so
    // "Teclado" is what remains.
    rig.host.midiManager->setDeviceEnabled("pads", false);
    EXPECT_EQ(rig.host.getStatus().enabledMidiInputs, juce::StringArray("Teclado"));
}

TEST_F(AudioDeviceHostWithoutDevice, BadOrVanishedSavedStatesStillStartAndStayStored)
{
    // Covers text that is not XML, a missing device, an unknown type with a negative rate, another
    // root element and a tag cut short.
    const char* states[] = {
        "not xml at all <<<",
        "<?xml version=\"1.0\"?><DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"Gone\"/>",
        "<?xml version=\"1.0\"?><DEVICESETUP deviceType=\"Nothing\" audioDeviceName=\"Gone\" audioDeviceRate=\"-5\"/>",
        "<SOMETHINGELSE/>",
        "<DEVICESETUP",
    };
    for (const auto* state : states)
    {
        // Hides the fixture's rig on purpose: each state gets its own folder, settings and log, so
        // exactly one open line is expected every time.
        HostRig rig;
        rig.settings.setValue(AudioDeviceHost::deviceStateKey, state);
        rig.settings.save();
        EXPECT_EQ(rig.host.open(), "") << state;
        EXPECT_EQ(rig.log.linesStartingWith("MVS audio: "), juce::StringArray("MVS audio: PARADO device= sr=0 buffer=0 outs=0"));
        // Delivers change messages left by open(), since handling one could save the state and
        // replace the stored text. The same is done after each later step.
        mvs::test::pumpMessagesFor(50);
        rig.host.rescanAndReopen();
        mvs::test::pumpMessagesFor(50);
        // A MIDI input switched meanwhile makes the framework write its state (naming the
        // stand-in); that must not replace the user's choice either.
        rig.host.deviceManager.setMidiInputDeviceEnabled("no-such-port", true);
        mvs::test::pumpMessagesFor(50);
        // The stored text has to be identical, even where it cannot be parsed, so writing it back
        // in a tidier form would fail too.
        EXPECT_EQ(rig.stored(), state) << "a start without the device forgets nothing";
        EXPECT_FALSE(rig.host.getStatus().isPlaying);
    }
}

TEST_F(AudioDeviceHostWithoutDevice, SwitchingAMidiInputMakesTheHostRefreshSaveAndNotify)
{
    ASSERT_EQ(rig.host.open(), "");
    mvs::test::pumpMessagesFor(50);
    // Notifications left from open() were delivered by the pumping above. Counting from zero makes
    // the next one belong to the MIDI switch.
    rig.deviceChanges = 0;
    // The manager listed two devices at open(), so the third can appear in it only through a
    // refresh.
    rig.midiDevices.add(juce::MidiDeviceInfo("Novo", "new"));

    // What the settings panel's device selector does when a MIDI input is ticked.
    rig.host.deviceManager.setMidiInputDeviceEnabled("new", true);
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return rig.deviceChanges > 0; }));

    ASSERT_EQ(rig.host.midiManager->devices.size(), 3u) << "the list was refreshed";
    const auto saved = rig.stored();
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << saved;
    EXPECT_FALSE(saved.containsAnyOf("\r\n")) << "one line";
    const auto parsed = juce::XmlDocument::parse(saved);
    ASSERT_NE(parsed, nullptr);
    EXPECT_TRUE(parsed->hasTagName("DEVICESETUP"));
}

TEST_F(AudioDeviceHostWithoutDevice, RescanWithNothingToOpenStillNotifies)
{
    rig.host.open();
    rig.deviceChanges = 0;
    rig.host.rescanAndReopen();
    // No messages are pumped here, so this one notification has to come from within
    // rescanAndReopen().
    EXPECT_EQ(rig.deviceChanges, 1);
    EXPECT_EQ(rig.host.deviceManager.getCurrentAudioDevice(), nullptr);
}
} // namespace

namespace
{
// Devices no machine here has, through a device type of the test's own.
struct FakeDeviceHost : HostRig
{
    explicit FakeDeviceHost(juce::StringArray names)
    {
        auto owned = std::make_unique<mvs::test::FakeAudioDeviceType>(std::move(names));
        // Kept before ownership moves to the device manager, so that a test can change the fake
        // type later.
        type = owned.get();
        host.deviceManager.addAudioDeviceType(std::move(owned));
    }
    // Not owned: it is valid only as long as the host's device manager keeps the type.
    mvs::test::FakeAudioDeviceType* type = nullptr;
};

TEST(AudioDeviceHostFakeDevices, AUsbInterfaceIsNamedSoInTheLogAndTheStatus)
{
    FakeDeviceHost rig({ "USB Audio CODEC", "Built-in Speakers" });
    ASSERT_EQ(rig.host.open(), "");
    // Of the two names the first listed is opened, which is why the next test, with the order
    // reversed, gets the speakers.
    EXPECT_EQ(rig.log.linesStartingWith("MVS audio: "),
              juce::StringArray("MVS audio: ok device=USB Audio CODEC sr=48000 buffer=256 outs=2 usb"));
    const auto status = rig.host.getStatus();
    EXPECT_TRUE(status.isUsb);
    EXPECT_TRUE(status.isPlaying);
    EXPECT_EQ(status.activeOutputs, 2);
}

TEST(AudioDeviceHostFakeDevices, TheOpenDeviceStaysInTheListWhenAScanMissesIt)
{
    FakeDeviceHost rig({ "Built-in Speakers", "USB Audio CODEC" });
    ASSERT_EQ(rig.host.open(), "");
    ASSERT_EQ(rig.host.getStatus().deviceName, "Built-in Speakers");

    rig.type->names = { "USB Audio CODEC" }; // the open device cannot be test-opened
    // The open device is missing from the scan and is added at the end, after the names that were
    // found. With two names found, as below, it comes third.
    EXPECT_EQ(rig.host.getOutputDeviceNames(), juce::StringArray({ "USB Audio CODEC", "Built-in Speakers" }));
    rig.type->names = { "USB Audio CODEC", "Headphones" };
    EXPECT_EQ(rig.host.getOutputDeviceNames(), juce::StringArray({ "USB Audio CODEC", "Headphones", "Built-in Speakers" }));

    // The scan still misses the open device at this point, which must not make the host close it
    // or move to another.
    rig.host.rescanAndReopen();
    EXPECT_EQ(rig.host.getStatus().deviceName, "Built-in Speakers") << "no automatic change of device";
    EXPECT_TRUE(rig.host.getStatus().isPlaying);
}

// JACK reports a new connection only from its next cycle on, later still on a loaded server,
// and the framework records the outputs reported at the open: a setup chosen with one output
// must be stored with that output, never with none (the next start would open it silent).
TEST(AudioDeviceHostFakeDevices, AChosenOutputIsStoredAsTheDeviceReportsItNeverAsNone)
{
    FakeDeviceHost rig({ "Interface" });
    // Set before open() so that it already applies to the first opening.
    rig.type->outputsLate = true;
    ASSERT_EQ(rig.host.open(), "");
    auto setup = rig.host.deviceManager.getAudioDeviceSetup();
    setup.useDefaultOutputChannels = false;
    setup.outputChannels.clear();
    // Bit 0 alone stands for the first output, which is stored as the mask "1" and counted as one
    // active output at the end.
    setup.outputChannels.setBit(0);
    rig.deviceChanges = 0;
    ASSERT_EQ(rig.host.deviceManager.setAudioDeviceSetup(setup, true), "");
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return rig.deviceChanges > 0; }));
    // Asks only that no empty mask was saved. What is stored at this moment may still lack the
    // chosen output.
    EXPECT_FALSE(rig.stored().contains("audioDeviceOutChans=\"0\"")) << rig.stored();

    rig.type->reportOutputs();
    // The mask has to be saved without another call to setAudioDeviceSetup(): the late report
    // alone must lead to it.
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return rig.stored().contains("audioDeviceOutChans=\"1\""); }))
        << rig.stored();
    EXPECT_EQ(rig.host.getStatus().activeOutputs, 1);
}
} // namespace

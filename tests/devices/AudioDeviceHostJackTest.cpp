#include "devices/AudioDeviceHost.h"

#include "files/AppSettings.h"
#include "session/PlayerProcessor.h"
#include "support/JackDummyServer.h"
#include "support/JackRecorder.h"
#include "support/LogCapture.h"
#include "support/SyntheticInstrument.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <thread>

namespace
{
using mvs::AudioDeviceHost;

constexpr const char* jackOkLine = "MVS audio: ok device=system sr=48000 buffer=256 outs=2";

// A real JACK server (dummy driver, 48 kHz, 256-sample periods) of this test's own, and the
// device host over the real processor and settings. The server outlives the host.
class AudioDeviceHostOnJack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(jack.isRunning()) << jack.log();
        host.midiDeviceAccess.listDevices = [] { return juce::Array<juce::MidiDeviceInfo>(); };
        host.onDeviceChanged = [this] { ++deviceChanges; };
    }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "JACK server " << jack.name() << (jack.isRunning() ? " (running)" : " (stopped)") << ":\n"
                      << jack.log() << "\n";
    }

    // The open line for the server's "system" device. JACK shows a new connection from the next
    // cycle on, so a loaded server may count the outputs only a moment after the line was
    // written (outs=0 or 1); the status then catches up.
    void expectOkLine()
    {
        const juce::String line = audioLines();
        const auto start = juce::String(jackOkLine).dropLastCharacters(1);
        EXPECT_TRUE(line.startsWith(start) && line.length() == start.length() + 1
                    && juce::String("012").containsChar(line.getLastCharacter()))
            << line;
        EXPECT_TRUE(mvs::test::pumpMessagesUntil([&] { return host.getStatus().activeOutputs == 2; }));
    }

    // The "MVS audio: " lines logged so far, one per line.
    std::string audioLines() const { return log.linesStartingWith("MVS audio: ").joinIntoString("\n").toStdString(); }

    juce::String stored() const
    {
        mvs::AppSettings onDisk(folder.child("settings.json"));
        return onDisk.getValue(AudioDeviceHost::deviceStateKey, "").toString();
    }

    void storeState(const juce::String& state)
    {
        settings.setValue(AudioDeviceHost::deviceStateKey, state);
        settings.save();
    }

    mvs::test::JackDummyServer jack;
    mvs::test::ScopedEnvironmentVariable server { "JACK_DEFAULT_SERVER", jack.name() };
    mvs::test::TempFolder folder;
    mvs::test::LogCapture log;
    mvs::PlayerProcessor processor;
    mvs::AppSettings settings { folder.child("settings.json") };
    int deviceChanges = 0;
    AudioDeviceHost host { processor, settings };
};

TEST_F(AudioDeviceHostOnJack, FirstStartOpensTheDefaultDeviceAndPlaysANoteFromMidi)
{
    processor.engine.setLayerInstrument(
        0, mvs::test::makeInstrument({ mvs::test::makeSineSample(96000, 109.0, 12000.0) }, { mvs::test::makeRegion() }));

    ASSERT_EQ(host.open(), "");
    expectOkLine();

    const auto status = host.getStatus();
    EXPECT_EQ(status.deviceName, "system");
    EXPECT_EQ(status.sampleRate, 48000.0);
    EXPECT_EQ(status.bufferSize, 256);
    EXPECT_EQ(status.activeOutputs, 2);
    EXPECT_TRUE(status.isPlaying);
    EXPECT_FALSE(status.isUsb);
    EXPECT_GE(status.cpu, 0.0);
    EXPECT_LE(status.cpu, 1.0);
    EXPECT_GE(status.xruns, 0);
    EXPECT_TRUE(host.getOutputDeviceNames().contains("system"));

    mvs::test::JackRecorder recorder(jack.name());
    ASSERT_TRUE(recorder.connectFrom("^JUCEJack[^:]*:out_")) << recorder.error();
    recorder.reset();
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return recorder.framesHeard() >= 48000 / 4; }));
    EXPECT_EQ(recorder.peak(), 0.0f) << "silent before the note";

    // Through the MIDI manager's routine into the player's collector, as a keyboard's note.
    auto note = juce::MidiMessage::noteOn(1, 69, (juce::uint8) 100);
    note.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
    host.midiManager->routeIncomingMessage(nullptr, note);
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return recorder.peak() > 0.01f; })) << recorder.peak();
    recorder.reset();
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return recorder.framesHeard() >= 48000 / 2; }));

    EXPECT_GT(recorder.peak(), 0.01f) << "still sounding while held";
    EXPECT_LT(recorder.peak(), mvs::test::JackRecorder::clipLevel);
    EXPECT_EQ(recorder.clippedSamples(), 0);
    EXPECT_EQ(processor.engine.getMasterBus().clipped.exchange(0), 0);
    EXPECT_NE(processor.engine.heldNotes[69].load(), 0);
    EXPECT_EQ(host.getStatus().isPlaying, true);
}

TEST_F(AudioDeviceHostOnJack, ASavedStateReopensItsDeviceAndAChosenSetupIsSavedAsOneLine)
{
    storeState("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DEVICESETUP deviceType=\"JACK\" "
               "audioOutputDeviceName=\"system\" audioInputDeviceName=\"\"/>");
    ASSERT_EQ(host.open(), "");
    expectOkLine();

    // What the settings panel's selector does when the user picks the outputs.
    auto setup = host.deviceManager.getAudioDeviceSetup();
    setup.useDefaultOutputChannels = false;
    setup.outputChannels.clear();
    setup.outputChannels.setRange(0, 2, true);
    ASSERT_EQ(host.deviceManager.setAudioDeviceSetup(setup, true), "");

    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return deviceChanges > 0 && stored().contains("audioDeviceOutChans"); }))
        << stored();
    const auto saved = stored();
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE(saved.containsAnyOf("\r\n")) << "one line: " << saved;
    const auto parsed = juce::XmlDocument::parse(saved);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->getStringAttribute("deviceType"), "JACK");
    EXPECT_EQ(parsed->getStringAttribute("audioOutputDeviceName"), "system");
    EXPECT_EQ(parsed->getDoubleAttribute("audioDeviceRate"), 48000.0);
    EXPECT_EQ(parsed->getStringAttribute("audioDeviceOutChans"), "11") << "the chosen outputs";
    EXPECT_TRUE(host.getStatus().isPlaying);
}

TEST_F(AudioDeviceHostOnJack, AStateNamingAVanishedDeviceOpensTheDefaultAndKeepsTheChoice)
{
    const juce::String gone = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DEVICESETUP deviceType=\"JACK\" "
                              "audioOutputDeviceName=\"USB Gone\" audioInputDeviceName=\"\"/>";
    storeState(gone);
    EXPECT_EQ(host.open(), "");
    expectOkLine();
    EXPECT_EQ(host.getStatus().deviceName, "system");

    // The next change message saves the framework's record, which still names the chosen
    // device, so the next start tries it first again.
    host.deviceManager.sendChangeMessage();
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return deviceChanges > 0; }));
    const auto saved = stored();
    EXPECT_FALSE(saved.containsAnyOf("\r\n")) << "one line: " << saved;
    const auto parsed = juce::XmlDocument::parse(saved);
    ASSERT_NE(parsed, nullptr) << saved;
    EXPECT_EQ(parsed->getStringAttribute("audioOutputDeviceName"), "USB Gone");
}

TEST_F(AudioDeviceHostOnJack, AMalformedStateOpensTheDefault)
{
    storeState("<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=");
    EXPECT_EQ(host.open(), "");
    expectOkLine();
    EXPECT_TRUE(host.getStatus().isPlaying);
}

TEST_F(AudioDeviceHostOnJack, RescanLeavesTheOpenDeviceAloneAndNotifies)
{
    ASSERT_EQ(host.open(), "");
    auto* device = host.deviceManager.getCurrentAudioDevice();
    mvs::test::pumpMessagesFor(50);
    deviceChanges = 0;

    host.rescanAndReopen();
    EXPECT_GE(deviceChanges, 1);
    EXPECT_EQ(host.deviceManager.getCurrentAudioDevice(), device);
    EXPECT_TRUE(host.getStatus().isPlaying);
}

TEST_F(AudioDeviceHostOnJack, AStoppedServerGivesTheStoppedLine)
{
    jack.stop();
    EXPECT_EQ(host.open(), "");
    EXPECT_EQ(audioLines(), "MVS audio: PARADO device= sr=0 buffer=0 outs=0");
    EXPECT_FALSE(host.getStatus().isPlaying);
}

// Waits without running the message loop, as a busy message thread would not run it.
bool waitWithoutMessages(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The server stops in order (SIGTERM, its usual stop, which first disconnects the ports) or is
// killed while the device plays. The program must survive both: libjack aborts a process that
// asks about a dead server's ports after it opened another client, and the framework's JACK
// device has such a question queued for the message thread by then. The device closes, the
// loss is one log line, and the device opens again with the stored setup once a server of the
// same name is back (one more line).
TEST_F(AudioDeviceHostOnJack, AServerThatStopsOrIsKilledClosesTheDeviceWhichOpensAgainWhenItIsBack)
{
    storeState("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DEVICESETUP deviceType=\"JACK\" "
               "audioOutputDeviceName=\"system\" audioInputDeviceName=\"\" audioDeviceOutChans=\"11\"/>");
    ASSERT_EQ(host.open(), "");
    expectOkLine();

    std::unique_ptr<mvs::test::JackDummyServer> restarted;
    for (const bool killed : { false, true, false })
    {
        SCOPED_TRACE(killed ? "killed" : "stopped");
        auto& server = restarted != nullptr ? *restarted : jack;
        // How many of the outputs JACK counts as connected may lag on a loaded server (the
        // framework's count); what is stored and reopened is the chosen setup.
        ASSERT_TRUE(host.getStatus().isPlaying);
        log.clear();
        auto* device = host.deviceManager.getCurrentAudioDevice();
        ASSERT_NE(device, nullptr);

        if (killed)
            server.kill();
        else
            server.stop();
        // As the screen does when the device stops: it lists the outputs again (a client open)
        // before the message thread got to the device's queued port update.
        ASSERT_TRUE(waitWithoutMessages([&] { return !device->isPlaying(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the port notices arrive meanwhile
        host.getOutputDeviceNames();

        ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return host.deviceManager.getCurrentAudioDevice() == nullptr; }));
        EXPECT_FALSE(host.getStatus().isPlaying);
        EXPECT_EQ(audioLines(), "MVS audio: PARADO device=system sr=0 buffer=0 outs=0 erro=servidor JACK parou");
        host.getOutputDeviceNames(); // lets go of the closed device before this process opens a client again

        restarted = std::make_unique<mvs::test::JackDummyServer>(jack.name(), 48000, 256);
        ASSERT_TRUE(restarted->isRunning()) << restarted->log();
        ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return host.getStatus().isPlaying; },
                                                 18000));
        EXPECT_EQ(host.getStatus().deviceName, "system");
        const auto lines = log.linesStartingWith("MVS audio: ");
        ASSERT_EQ(lines.size(), 2) << audioLines();
        EXPECT_TRUE(lines[1].startsWith("MVS audio: ok device=system sr=48000 buffer=256 outs=")) << lines[1];
        EXPECT_TRUE(stored().contains("audioOutputDeviceName=\"system\"")) << stored();
        EXPECT_TRUE(stored().contains("audioDeviceOutChans=\"11\"")) << stored();
    }
    host.deviceManager.closeAudioDevice(); // before the last server goes
}
} // namespace

/*
 * Checks a ProgramScreenHost over a device host, a session's processor and its settings, in both
 * directions. A velocity curve set through it has to arrive in the MIDI manager, the engine and
 * the settings file, and changes made underneath have to reach its listener. MIDI changes arrive
 * through the message loop, so the tests pump messages before counting them, while the device
 * callback is called directly and counted at once.
 */
#include "app/ProgramScreenHost.h"

#include "devices/AudioDeviceHost.h"
#include "devices/MidiManager.h"
#include "files/AppSettings.h"
#include "session/PlayerProcessor.h"
#include "support/FakeAudioDevices.h"
#include "support/MessagePump.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

namespace mvs
{
namespace
{
struct Listened : ScreenHost::Listener
{
    void midiSetupChanged() override { ++midi; }
    void audioDeviceChanged() override { ++audio; }
    int midi = 0, audio = 0;
};

int storedCurve(const AppSettings& settings)
{
    // A second AppSettings on the same file sees only what was written to disk, so a curve kept
    // just in memory fails the test. A missing key gives -1, which differs from the curves 1 to 3
    // set here.
    AppSettings onDisk(settings.getFile());
    return static_cast<int>(onDisk.getValue("midi.velocityCurve", -1));
}

// The device host on a fake device type and no MIDI devices, over a session's processor and
// settings.
struct ProgramScreenHostTest : ::testing::Test
{
    ProgramScreenHostTest()
    {
        // Has to happen before a test calls open(), which then finds an output without any sound
        // hardware.
        host.deviceManager.addAudioDeviceType(std::make_unique<test::FakeAudioDeviceType>(juce::StringArray { "Built-in Speakers" }));
        host.midiDeviceAccess.listDevices = [] { return juce::Array<juce::MidiDeviceInfo>(); };
        host.midiDeviceAccess.setDeviceEnabled = [](const juce::String&, bool) {};
    }

    test::SessionRig rig;
    // Built from rig's processor and settings, so it is declared after rig and destroyed before
    // it.
    AudioDeviceHost host { *rig.processor, *rig.settings };
};

TEST_F(ProgramScreenHostTest, TheVelocityCurveGoesThroughTheMidiManagerWhoseChangesReachTheScreens)
{
    ASSERT_EQ(host.open(), "");
    ASSERT_NE(host.midiManager, nullptr);
    ProgramScreenHost screenHost(host, *rig.processor, *rig.settings);
    Listened listened;
    screenHost.addListener(&listened);

    screenHost.setVelocityCurve(2);
    EXPECT_EQ(host.midiManager->velocityCurve, 2);
    EXPECT_EQ(rig.processor->engine.velocityCurve.load(), 2);
    EXPECT_EQ(storedCurve(*rig.settings), 2);
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return listened.midi == 1; })) << "the manager's change is passed on";

    // Set by the MIDI manager itself: read from there.
    host.midiManager->setVelocityCurve(3);
    EXPECT_EQ(screenHost.getVelocityCurve(), 3);
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return listened.midi == 2; }));
    screenHost.removeListener(&listened);
}

TEST_F(ProgramScreenHostTest, BeforeTheHostOpensTheCurveIsStoredWithoutAManager)
{
    ProgramScreenHost screenHost(host, *rig.processor, *rig.settings);
    screenHost.setVelocityCurve(1);
    EXPECT_EQ(rig.processor->engine.velocityCurve.load(), 1);
    EXPECT_EQ(screenHost.getVelocityCurve(), 1);
    EXPECT_EQ(storedCurve(*rig.settings), 1);
    // The manager open() makes starts from what was stored.
    ASSERT_EQ(host.open(), "");
    EXPECT_EQ(host.midiManager->velocityCurve, 1);
}

TEST_F(ProgramScreenHostTest, HoldsTheHostsDeviceCallbackForAsLongAsItLives)
{
    ASSERT_EQ(host.open(), "");
    {
        ProgramScreenHost screenHost(host, *rig.processor, *rig.settings);
        Listened listened;
        screenHost.addListener(&listened);
        // The fixture leaves this callback unset, so a value here comes from the screen host; the
        // check after the block sees it cleared again.
        ASSERT_TRUE(host.onDeviceChanged != nullptr);
        host.onDeviceChanged();
        EXPECT_EQ(listened.audio, 1);
        EXPECT_EQ(listened.midi, 0);
        screenHost.removeListener(&listened);
    }
    EXPECT_TRUE(host.onDeviceChanged == nullptr);
    // The MIDI manager's later change reaches nobody: messages run in order, so it has been
    // delivered once a message posted after it has.
    host.midiManager->setVelocityCurve(2);
    bool after = false;
    juce::MessageManager::callAsync([&after] { after = true; });
    EXPECT_TRUE(test::pumpMessagesUntil([&after] { return after; }));
}
} // namespace
} // namespace mvs

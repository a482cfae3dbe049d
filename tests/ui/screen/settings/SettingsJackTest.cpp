#include "app/DevicesComponent.h"
#include "ui/screen/settings/SettingsComponent.h"

#include "app/ProgramScreenHost.h"
#include "LibraryTestSupport.h"
#include "ScreenTestSupport.h"
#include "devices/AudioDeviceHost.h"
#include "files/AppSettings.h"
#include "support/JackDummyServer.h"
#include "support/LogCapture.h"
#include "support/ScopedThemeLookAndFeel.h"
#include "ui/controls/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
// The settings and devices panels on the standalone program's device host with a real audio
// device: a JACK server with its dummy driver (48 kHz, 256-sample periods) of this test's own.
class SettingsOnJack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(jack.isRunning()) << jack.log();
        mvs::resources::installTranslations();
        host.midiDeviceAccess.listDevices = [] { return juce::Array<juce::MidiDeviceInfo>(); };
        host.midiDeviceAccess.setDeviceEnabled = [](const juce::String&, bool) {};
    }

    void TearDown() override
    {
        juce::LocalisedStrings::setCurrentMappings(nullptr);
        if (HasFailure())
            std::cerr << "JACK server " << jack.name() << ":\n" << jack.log() << "\n";
    }

    juce::String stored(const juce::String& key) const
    {
        mvs::AppSettings onDisk(rig.child("settings.json"));
        return onDisk.getValue(key, "").toString();
    }

    mvs::test::ScopedEnvironmentVariable prefix { "MVS_JACK_NAME_PREFIX", "mvs-screenc-" };
    mvs::test::JackDummyServer jack;
    mvs::test::ScopedEnvironmentVariable server { "JACK_DEFAULT_SERVER", jack.name() };
    mvs::test::LogCapture log;
    mvs::test::ScopedThemeLookAndFeel lookAndFeel;
    mvs::test::SessionRig rig;
    mvs::AudioDeviceHost host { *rig.processor, *rig.settings };
};

TEST_F(SettingsOnJack, ThePanelsShowTheRealDeviceAndAChangedSetupIsStored)
{
    ASSERT_EQ(host.open(), "");
    // JACK counts a connection from a later cycle on, on a loaded server much later: what is
    // checked here never depends on that count.
    ASSERT_TRUE(host.getStatus().isPlaying);

    juce::Component overlay;
    overlay.setSize(952, 580);
    overlay.setVisible(true);
    mvs::ProgramScreenHost screenHost(host, *rig.processor, *rig.settings);
    mvs::SettingsComponent settings(screenHost, rig.session());
    overlay.addAndMakeVisible(settings);
    settings.setBounds(overlay.getLocalBounds());
    settings.refresh();

    EXPECT_TRUE(settings.getKnownOutputNames().contains("system"));
    auto* selector = settings.getAudioSelector();
    ASSERT_NE(selector, nullptr);
    juce::StringArray labels;
    for (auto* label : mvs::test::findAllBelow<juce::Label>(*selector))
        labels.add(label->getText());
    EXPECT_TRUE(labels.contains("Saida:")) << labels.joinIntoString("|");

    auto* status = mvs::test::findById<juce::Label>(settings.getContent(), "settingsAudioStatus");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->getText().startsWith("system   48000 Hz   256 amostras (5.3 ms)   CPU ")) << status->getText();
    EXPECT_TRUE(status->getText().contains(" %   falhas ")) << status->getText();

    // Three ticks of the timer: the server's outputs did not change, so nothing is reopened.
    const auto* device = host.deviceManager.getCurrentAudioDevice();
    struct : mvs::ScreenHost::Listener
    {
        void audioDeviceChanged() override { ++count; }
        int count = 0;
    } deviceChanges;
    screenHost.addListener(&deviceChanges);
    for (int i = 0; i < 3; ++i)
        settings.tickNow();
    EXPECT_EQ(deviceChanges.count, 0);
    EXPECT_EQ(host.deviceManager.getCurrentAudioDevice(), device);
    EXPECT_EQ(settings.getAudioSelector(), selector);

    // A setup changed while the panel is open (one output only) is stored by the device host
    // at once, with that output, however late JACK reports it connected.
    auto setup = host.deviceManager.getAudioDeviceSetup();
    setup.useDefaultOutputChannels = false;
    setup.outputChannels.clear();
    setup.outputChannels.setBit(0);
    ASSERT_EQ(host.deviceManager.setAudioDeviceSetup(setup, true), "");
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return stored("audioDeviceState").contains("audioDeviceOutChans=\"1\""); }))
        << stored("audioDeviceState");

    // The devices panel: sound goes to the computer's own output.
    mvs::DevicesComponent devices(host);
    overlay.addAndMakeVisible(devices);
    const auto& rows = devices.getRows();
    EXPECT_TRUE(rows[0].active);
    EXPECT_EQ(rows[0].detail, "system");
    EXPECT_FALSE(rows[1].active);
    EXPECT_EQ(rows[1].detail, "n\xc3\xa3o conectada");
    EXPECT_EQ(rows[2].detail, "nenhum controlador");
}
} // namespace

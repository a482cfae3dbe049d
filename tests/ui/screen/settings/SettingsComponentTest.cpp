/*
 * Checks the settings panel at three levels: the layout arithmetic, the texts it builds, and the
 * live panel over a device host with fake devices, MIDI learn and a settings file. The first two
 * call static functions and need no fixture. For the live panel, openDevices() comes first where a
 * host is wanted, then the panel is built and connected to MIDI learn. The tests act on controls
 * found by id and read the outcome from the panel, the engine or the file. Device rows are rebuilt
 * on posted messages, so those must run before a row is looked up again.
 */
#include "ui/screen/settings/SettingsComponent.h"
#include "ui/screen/settings/SettingsLayout.h"

#include "DeviceTestSupport.h"
#include "LibraryTestSupport.h"
#include "ScreenTestSupport.h"
#include "files/AppSettings.h"
#include "files/DiagnosticsLog.h"
#include "formats/LoadRecords.h"
#include "plugin/PluginScreenHost.h"
#include "support/ScopedThemeLookAndFeel.h"
#include "ui/controls/EmbeddedResources.h"

#include <gtest/gtest.h>

namespace
{
using mvs::SettingsComponent;
using mvs::SettingsLayout;
using juce::Rectangle;

// A juce::String made from a plain char literal expects ASCII, so accented texts have to be marked
// as UTF-8.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

juce::StringArray labelTexts(juce::Component& parent)
{
    juce::StringArray texts;
    for (auto* label : mvs::test::findAllBelow<juce::Label>(parent))
        texts.add(label->getText());
    return texts;
}

// The combo box below `parent` that offers an item with this text.
juce::ComboBox* comboOffering(juce::Component& parent, const juce::String& item)
{
    for (auto* box : mvs::test::findAllBelow<juce::ComboBox>(parent))
        for (int i = 0; i < box->getNumItems(); ++i)
            if (box->getItemText(i) == item)
                return box;
    return nullptr;
}

// The synchronous notification runs the box's handlers before this returns, so callers can check
// the result on the next line. Choosing the item that is already selected notifies nobody. An
// unknown text fails the test and leaves the box as it was.
void chooseItem(juce::ComboBox& box, const juce::String& text)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText(i) == text)
        {
            box.setSelectedId(box.getItemId(i), juce::sendNotificationSync);
            return;
        }
    ADD_FAILURE() << "no item " << text;
}

// ---------------------------------------------------------------------------------------------
// Layout and texts

TEST(SettingsLayout, TwoColumnsFrom640AndTheMidiColumnTopDown)
{
    EXPECT_FALSE(SettingsLayout::columns(639, true).twoColumns);
    EXPECT_TRUE(SettingsLayout::columns(640, true).twoColumns);
    EXPECT_EQ(SettingsLayout::columns(640, true).midiWidth, 260); // 2/5 of 640 is 256, raised to 260
    EXPECT_EQ(SettingsLayout::columns(640, true).audioWidth, 364);
    // Without a host there is a single column, at most 420 wide and no wider than the panel: 952
    // gives 420, 300 gives 300.
    EXPECT_EQ(SettingsLayout::columns(952, false).midiWidth, 420);
    EXPECT_EQ(SettingsLayout::columns(300, false).midiWidth, 300);

    SettingsLayout::Input in;
    in.width = 952;
    in.hasHost = true;
    in.selectorHeight = 200;
    in.deviceRowHasChannelBox = { true, true };
    auto l = SettingsLayout::compute(in);
    // At 952 the MIDI column gets two fifths, 380.8 cut to 380. A gap of 16 leaves 952 - 380 - 16
    // = 556 for audio, so the MIDI column starts at x 572.
    EXPECT_EQ(l.audioHeader, Rectangle<int>(0, 0, 556, 24));
    EXPECT_EQ(l.audioStatus, Rectangle<int>(0, 24, 556, 18));
    EXPECT_EQ(l.memory, Rectangle<int>(0, 42, 556, 18));
    // The selector starts below the three lines above it: 24 + 18 + 18 = 60.
    EXPECT_EQ(l.selector, Rectangle<int>(0, 60, 556, 200));
    EXPECT_EQ(l.midiHeader, Rectangle<int>(572, 0, 380, 24));
    EXPECT_EQ(l.velocityBox, Rectangle<int>(572, 42, 380, 30));
    EXPECT_EQ(l.channelLabel, Rectangle<int>(572, 80, 380, 18));
    EXPECT_EQ(l.channelBox, Rectangle<int>(572, 98, 380, 30));
    ASSERT_EQ(l.deviceToggles.size(), 2u);
    // Rows step by 32, a toggle of 30 and a gap of 2. Toggle and channel box share the column
    // width, 256 + 6 + 118 = 380, and the box sits 2 lower because it is 4 less tall.
    EXPECT_EQ(l.deviceToggles[0], Rectangle<int>(572, 138, 256, 30));
    EXPECT_EQ(l.deviceChannelBoxes[0], Rectangle<int>(834, 140, 118, 26));
    EXPECT_EQ(l.deviceToggles[1], Rectangle<int>(572, 170, 256, 30));
    EXPECT_EQ(l.bluetooth, Rectangle<int>(572, 206, 380, 30));
    EXPECT_EQ(l.learnHeader, Rectangle<int>(572, 246, 380, 24));
    // The mapping text takes 36 here. With no clear button the next control follows 8 below it:
    // 270 + 36 + 8 = 314.
    EXPECT_EQ(l.mappings, Rectangle<int>(572, 270, 380, 36));
    EXPECT_TRUE(l.clearMappings.isEmpty());
    EXPECT_EQ(l.programChange, Rectangle<int>(572, 314, 380, 28));
    EXPECT_EQ(l.programChangeHint, Rectangle<int>(572, 342, 380, 34));
    EXPECT_EQ(l.presetBar, Rectangle<int>(572, 376, 380, 28));
    EXPECT_EQ(l.diagnostics, Rectangle<int>(572, 414, 190, 28));
    EXPECT_EQ(l.diagnosticsHint, Rectangle<int>(572, 444, 380, 30));
    EXPECT_EQ(l.about, Rectangle<int>(572, 480, 380, 76));
    // A margin of 8 stays free below the last block: 480 + 76 + 8 = 564.
    EXPECT_EQ(l.contentHeight, 564);

    // One column: the MIDI column starts below the selector.
    in.width = 600;
    l = SettingsLayout::compute(in);
    EXPECT_EQ(l.selector, Rectangle<int>(0, 60, 600, 200));
    // The header's y is 58 plus the selector's height, here 58 + 200. The live test of the column
    // widths counts on the same sum.
    EXPECT_EQ(l.midiHeader, Rectangle<int>(0, 258, 600, 24));

    // Without a host: one column of at most 420, no input channel, no device rows; three
    // mapping lines and the clear button.
    in.width = 952;
    in.hasHost = false;
    in.deviceRowHasChannelBox = {};
    in.mappingLineCount = 3;
    in.clearButtonVisible = true;
    l = SettingsLayout::compute(in);
    EXPECT_TRUE(l.selector.isEmpty());
    EXPECT_TRUE(l.channelBox.isEmpty());
    EXPECT_EQ(l.bluetooth, Rectangle<int>(0, 86, 420, 30));
    // Three mapping lines raise the text from 36 to 52. The clear button joins directly at 150 +
    // 52 = 202, and the next control comes 12 below its end, at 202 + 28 + 12 = 242.
    EXPECT_EQ(l.mappings, Rectangle<int>(0, 150, 420, 52));
    EXPECT_EQ(l.clearMappings, Rectangle<int>(0, 202, 190, 28));
    EXPECT_EQ(l.programChange, Rectangle<int>(0, 242, 420, 28));
    EXPECT_EQ(l.about, Rectangle<int>(0, 408, 420, 76));
    EXPECT_EQ(l.contentHeight, 492);

    // A placeholder row has its toggle at full width.
    in.hasHost = true;
    in.deviceRowHasChannelBox = { false };
    l = SettingsLayout::compute(in);
    EXPECT_EQ(l.deviceToggles[0].getWidth(), l.cols.midiWidth);
    EXPECT_TRUE(l.deviceChannelBoxes[0].isEmpty());
}

TEST(SettingsTexts, TargetsMappingsFiguresAndAbout)
{
    // Preset actions and pads_on have wordings of their own. A layer id gives its number and the
    // rest in capitals with underscores kept, except that `enabled` reads ON/OFF. The number can
    // have two digits: layer10_solo must not come out as layer 1.
    const std::pair<const char*, juce::String> targets[] = {
        { "action_preset_next", utf8("Preset - PR\xc3\x93XIMO (seta >)") },
        { "action_preset_prev", "Preset - ANTERIOR (seta <)" },
        { "pads_on", "PADS - TOCAR/PARAR" },
        { "pads_volume", "PADS - VOLUME" },
        { "master_volume", "Master - VOLUME" },
        { "master_reverb_return", "Master - REVERB_RETURN" },
        { "layer3_volume", "Layer 3 - VOLUME" },
        { "layer2_autopan_rate", "Layer 2 - AUTOPAN_RATE" },
        { "layer1_enabled", "Layer 1 - ON/OFF" },
        { "layer10_solo", "Layer 10 - SOLO" },
    };
    for (const auto& [id, name] : targets)
        EXPECT_EQ(SettingsComponent::describeMidiTarget(id), name) << id;

    using Mode = mvs::MidiLearn::Mode;
    // The text in brackets depends on both target and mode. A switch follows the button or
    // toggles, a preset action speaks of a toggling button or of each press, and a volume shows no
    // mode because it has nothing to switch.
    EXPECT_EQ(SettingsComponent::mappingLine({ "pads_on", 20, 1, Mode::follow }),
              "PADS - TOCAR/PARAR  -  CC 20 - canal 1  (segue o bot\xc3\xa3o)");
    EXPECT_EQ(SettingsComponent::mappingLine({ "layer4_mute", 21, 3, Mode::toggle }),
              "Layer 4 - MUTE  -  CC 21 - canal 3  (alterna)");
    EXPECT_EQ(SettingsComponent::mappingLine({ "action_preset_prev", 22, 1, Mode::follow }),
              "Preset - ANTERIOR (seta <)  -  CC 22 - canal 1  (bot\xc3\xa3o que alterna)");
    EXPECT_EQ(SettingsComponent::mappingLine({ "action_preset_next", 23, 1, Mode::toggle }),
              utf8("Preset - PR\xc3\x93XIMO (seta >)  -  CC 23 - canal 1  (a cada toque)"));
    EXPECT_EQ(SettingsComponent::mappingLine({ "layer3_volume", 7, 16, Mode::follow }),
              "Layer 3 - VOLUME  -  CC 7 - canal 16");

    // Whole megabytes, rounded down.
    EXPECT_EQ(SettingsComponent::memoryText(1572863, std::int64_t { 8192 } << 20),
              utf8("Timbres na mem\xc3\xb3ria: 1 MB   \xc2\xb7   cabem 8192 MB por timbre"));
    EXPECT_EQ(SettingsComponent::memoryText(0, std::int64_t { 1 } << 30),
              utf8("Timbres na mem\xc3\xb3ria: 0 MB   \xc2\xb7   cabem 1024 MB por timbre"));

    // The buffer time is 256 / 48000 s = 5.33 ms, shown as 5.3. The load is a fraction, so 0.125
    // is 12.5 % and rounds up to 13.
    SettingsComponent::AudioFigures figures { true, "USB Audio CODEC", 48000.0, 256, 0.125, 2 };
    EXPECT_EQ(SettingsComponent::audioStatusText(figures),
              "USB Audio CODEC   48000 Hz   256 amostras (5.3 ms)   CPU 13 %   falhas 2");
    // The rate loses its decimals, 44100.7 to 44100, while a load of 0.4 % rounds to 0.
    figures = { true, "system", 44100.7, 512, 0.004, 0 };
    EXPECT_EQ(SettingsComponent::audioStatusText(figures), "system   44100 Hz   512 amostras (11.6 ms)   CPU 0 %   falhas 0");
    // A device may report no rate; the buffer time then reads 0.0 instead of being divided by
    // zero.
    figures.sampleRate = 0.0;
    EXPECT_EQ(SettingsComponent::audioStatusText(figures), "system   0 Hz   512 amostras (0.0 ms)   CPU 0 %   falhas 0");
    // Once nothing plays, the other figures are ignored, even though the name and buffer size are
    // still filled in.
    figures.playing = false;
    EXPECT_EQ(SettingsComponent::audioStatusText(figures), utf8("\xc3\x81udio parado"));

    // The third line is only counted, not compared, so its wording may change without touching
    // this test.
    const auto about = juce::StringArray::fromLines(SettingsComponent::aboutText(false));
    ASSERT_EQ(about.size(), 4);
    EXPECT_EQ(about[0], "Marvessa Player  v1.1.0");
    EXPECT_EQ(about[1], "Marvessa");
    EXPECT_EQ(about[3], "Fonte Poppins sob SIL Open Font License 1.1.");
    EXPECT_EQ(juce::StringArray::fromLines(SettingsComponent::aboutText(true))[0], "Marvessa Player  (plugin)  v1.1.0");
}

// ---------------------------------------------------------------------------------------------
// The panel on the real device host, MIDI manager, MIDI learn and settings

struct SettingsFixture : ::testing::Test
{
    // The translations are global to the process in JUCE. They have to be in place before a panel
    // builds its selector, and the destructor takes them out again so that later tests start
    // without them.
    SettingsFixture() { mvs::resources::installTranslations(); }
    ~SettingsFixture() override
    {
        // The callback reaches through `panel`, so it must be gone before the panel is.
        rig.session().midiLearn.onMappingsChanged = nullptr;
        // The panel was built on a screen host and goes before the devices, which own that host.
        // In the plug-in test `devices` is null, hence the check before the listener is removed.
        panel.reset();
        if (devices != nullptr && devices->screen != nullptr)
            devices->screen->removeListener(&deviceChanges);
        devices.reset();
        juce::LocalisedStrings::setCurrentMappings(nullptr);
    }

    mvs::test::ScopedThemeLookAndFeel lookAndFeel;
    mvs::test::SessionRig rig;
    std::unique_ptr<mvs::test::DeviceRig> devices;
    juce::Component overlay; // hiding it closes the panel
    // Declared above `panel`, so it is destroyed after the panel built on it.
    std::unique_ptr<mvs::PluginScreenHost> pluginHost;
    std::unique_ptr<SettingsComponent> panel;
    mvs::test::DeviceChangeCounter deviceChanges;

    mvs::test::DeviceRig& openDevices(juce::StringArray outputs = { "USB Audio CODEC", "Built-in Speakers" })
    {
        devices = std::make_unique<mvs::test::DeviceRig>(rig, std::move(outputs));
        // The list is filled before open(), which makes the MIDI manager, so the first rows
        // already show both devices. The listener can be added only after open(), because the
        // screen host is null until then.
        devices->addMidiDevice("Nord Stage 3", "nord-1");
        devices->addMidiDevice("Arturia KeyStep", "keystep-2");
        EXPECT_EQ(devices->open(), "");
        devices->screen->addListener(&deviceChanges);
        return *devices;
    }

    // Can be called again within a test: the new panel is complete before the assignment destroys
    // the old one, and callbacks set on the old panel go with it. Without a host it needs no
    // openDevices(); with one, openDevices() must have run.
    void makePanel(bool withHost = true, int width = 952, int height = 580)
    {
        panel = std::make_unique<SettingsComponent>(withHost ? *devices->screen : pluginScreenHost(), rig.session());
        overlay.setSize(width, height);
        overlay.setVisible(true);
        overlay.addAndMakeVisible(*panel);
        panel->setBounds(0, 0, width, height);
        // What the main screen does with MIDI learn's notifications.
        rig.session().midiLearn.onMappingsChanged = [this] { panel->refreshMappings(); };
        // Refreshing comes last, when the panel has its size and a visible parent. The timer runs
        // only while the panel is shown, and refresh() is what starts it again after a close.
        panel->refresh();
    }

    mvs::ScreenHost& pluginScreenHost()
    {
        pluginHost = std::make_unique<mvs::PluginScreenHost>(rig.session());
        return *pluginHost;
    }

    juce::var onDisk(const juce::String& key) const
    {
        // A second AppSettings reads the file afresh, so the value proves what was written and not
        // merely what the session holds in memory. A missing key gives a void var, which converts
        // to 0, false or an empty string.
        mvs::AppSettings stored(rig.child("settings.json"));
        return stored.getValue(key, juce::var());
    }

    template <typename T>
    T& child(const juce::String& id)
    {
        // The id must exist with this type, as the result is dereferenced. A reference to a device
        // row goes stale when the rows are rebuilt, so look rows up again after messages have run.
        auto* found = mvs::test::findById<T>(panel->getContent(), id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }
};

TEST_F(SettingsFixture, TheAudioSelectorSpeaksPortugueseAndSitsInTheLeftColumn)
{
    openDevices();
    makePanel();
    auto* selector = panel->getAudioSelector();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getX(), 0);
    EXPECT_EQ(selector->getY(), 60);
    EXPECT_GE(selector->getHeight(), 120);
    const auto texts = labelTexts(*selector);
    for (const auto* translated : { "Saida:", "Amostragem:", "Buffer:" })
        EXPECT_TRUE(texts.contains(translated)) << translated << " in " << texts.joinIntoString("|");
    EXPECT_FALSE(texts.contains("Output:"));
    EXPECT_NE(comboOffering(*selector, "Built-in Speakers"), nullptr);

    EXPECT_EQ(child<juce::Label>("settingsMidiHeader").getText(), "MIDI");
    // With the panel at 952 the header starts at 572 and the selector ends at 556.
    EXPECT_GT(child<juce::Label>("settingsMidiHeader").getX(), selector->getRight());
    EXPECT_TRUE(child<juce::Label>("settingsAudioStatus").isVisible());
    // The expected text comes from the same function the panel can use, so this checks which
    // figures are passed in; the wording has its own test above.
    EXPECT_EQ(child<juce::Label>("settingsMemory").getText(),
              SettingsComponent::memoryText(rig.session().loadedSampleBytes(), mvs::instrumentMemoryCeiling()));

    // The playing device's figures.
    ASSERT_TRUE(devices->waitUntilPlaying());
    // The label changes on a tick. Waiting first makes sure that the device has played more than
    // two buffers, and ticking by hand avoids waiting for the timer.
    panel->tickNow();
    const auto status = child<juce::Label>("settingsAudioStatus").getText();
    // The load varies from run to run, so only the text on either side of it is compared.
    EXPECT_TRUE(status.startsWith("USB Audio CODEC   48000 Hz   256 amostras (5.3 ms)   CPU ")) << status;
    EXPECT_TRUE(status.endsWith(" %   falhas 0")) << status;
}

TEST_F(SettingsFixture, EverySettingChangedInThePanelLandsInTheSettingsFileAtOnce)
{
    openDevices();
    makePanel();

    // Each MIDI setting ends with the manager's change message, which rebuilds the device rows;
    // the test lets it arrive before it reaches for a row, as a user's next click would.
    chooseItem(child<juce::ComboBox>("settingsVelocity"), "Hard");
    // The chooser's third curve is stored as a number, and the engine must hold the same one
    // without a restart.
    EXPECT_EQ(static_cast<int>(onDisk("midi.velocityCurve")), 2);
    EXPECT_EQ(rig.processor->engine.velocityCurve.load(), 2);

    chooseItem(child<juce::ComboBox>("settingsInputChannel"), "Canal 5");
    EXPECT_EQ(static_cast<int>(onDisk("midi.inputChannel")), 5);
    chooseItem(child<juce::ComboBox>("settingsInputChannel"), "Omni (todos os canais)");
    // Omni is stored as 0 and a single channel as its own number, 1 to 16.
    EXPECT_EQ(static_cast<int>(onDisk("midi.inputChannel")), 0);
    mvs::test::drainMessages();

    auto& nord = child<juce::ToggleButton>("settingsDevice:nord-1");
    // Devices start switched on: the file lists just the ids that were switched off, so a device
    // it has never seen is enabled.
    EXPECT_TRUE(nord.getToggleState());
    mvs::test::click(nord);
    EXPECT_EQ(onDisk("midi.disabledDevices").toString(), "nord-1");
    EXPECT_TRUE(devices->switched.contains("nord-1=off"));
    mvs::test::drainMessages();

    chooseItem(child<juce::ComboBox>("settingsDeviceChannel:keystep-2"), "Canal 5");
    // One entry is the device id, a tab and the channel. Going back to the original channel drops
    // the entry, which leaves the string empty, and the manager answers 0.
    EXPECT_EQ(onDisk("midi.deviceChannels").toString(), "keystep-2\t5");
    EXPECT_EQ(devices->host->midiManager->getDeviceChannel("keystep-2"), 5);
    mvs::test::drainMessages(); // the rows are rebuilt after the manager's change message
    chooseItem(child<juce::ComboBox>("settingsDeviceChannel:keystep-2"), "Canal orig.");
    EXPECT_EQ(onDisk("midi.deviceChannels").toString(), "");
    EXPECT_EQ(devices->host->midiManager->getDeviceChannel("keystep-2"), 0);

    int presetBarCalls = 0;
    panel->onPresetBarChanged = [&presetBarCalls] { ++presetBarCalls; };
    auto& presetBar = child<juce::ToggleButton>("settingsPresetBar");
    EXPECT_TRUE(presetBar.getToggleState());
    mvs::test::click(presetBar);
    EXPECT_FALSE(static_cast<bool>(onDisk("ui.presetBar")));
    EXPECT_EQ(presetBarCalls, 1);

    auto& programChange = child<juce::ToggleButton>("settingsProgramChange");
    EXPECT_TRUE(programChange.getToggleState());
    mvs::test::click(programChange);
    EXPECT_FALSE(static_cast<bool>(onDisk("midi.programChange")));
    EXPECT_FALSE(rig.session().isProgramChangeEnabled());

    // The output chosen in the selector: the device host stores the new setup.
    auto* outputs = comboOffering(*panel->getAudioSelector(), "Built-in Speakers");
    ASSERT_NE(outputs, nullptr);
    chooseItem(*outputs, "Built-in Speakers");
    // The device switches during the choice itself, but its setup is stored after a change
    // message, so the next check has to pump messages until the file catches up.
    EXPECT_EQ(devices->openDeviceName(), "Built-in Speakers");
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return onDisk("audioDeviceState").toString().contains("Built-in Speakers"); }))
        << onDisk("audioDeviceState").toString();

    // A fresh panel starts from what was stored.
    makePanel();
    EXPECT_EQ(child<juce::ComboBox>("settingsVelocity").getText(), "Hard");
    EXPECT_FALSE(child<juce::ToggleButton>("settingsPresetBar").getToggleState());
    EXPECT_FALSE(child<juce::ToggleButton>("settingsProgramChange").getToggleState());
    EXPECT_FALSE(child<juce::ToggleButton>("settingsDevice:nord-1").getToggleState());
}

TEST_F(SettingsFixture, DeviceRowsFollowTheMidiDeviceList)
{
    openDevices();
    makePanel();
    const auto& toggles = panel->getDeviceToggles();
    ASSERT_EQ(toggles.size(), 2u);
    EXPECT_EQ(toggles[0]->getButtonText(), "Nord Stage 3");
    EXPECT_EQ(toggles[1]->getButtonText(), "Arturia KeyStep");
    const auto& boxes = panel->getDeviceChannelBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // The original channel comes first, then channels 1 to 16, so item index and channel number
    // agree: index 16 is channel 16.
    EXPECT_EQ(boxes[0]->getNumItems(), 17);
    EXPECT_EQ(boxes[0]->getItemText(0), "Canal orig.");
    EXPECT_EQ(boxes[0]->getItemText(16), "Canal 16");
    EXPECT_EQ(boxes[0]->getRight(), panel->getContent().getWidth());
    EXPECT_EQ(boxes[0]->getWidth(), 118);
    EXPECT_EQ(boxes[0]->getY(), toggles[0]->getY() + 2);

    // A keyboard plugged in and another pulled out while the panel is open.
    devices->midiDevices.remove(0);
    devices->addMidiDevice("Roland FP-30", "fp30-3");
    devices->pollMidi();
    // One device left and one came, so the count stays at 2 and cannot show the change; the wait
    // therefore looks at the second name too. pollMidi() only updates the manager, and the rows
    // follow with its message.
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return panel->getDeviceToggles().size() == 2u
                                                         && panel->getDeviceToggles()[1]->getButtonText() == "Roland FP-30"; }));
    EXPECT_EQ(panel->getDeviceToggles()[0]->getButtonText(), "Arturia KeyStep");

    // All gone: one disabled placeholder row, no channel box.
    devices->midiDevices.clear();
    devices->pollMidi();
    // Waits for the channel boxes to go, because the toggles never reach zero: the placeholder
    // takes the place of the last one.
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return panel->getDeviceChannelBoxes().empty(); }));
    ASSERT_EQ(panel->getDeviceToggles().size(), 1u);
    EXPECT_EQ(panel->getDeviceToggles()[0]->getButtonText(), "(nenhum dispositivo MIDI conectado)");
    EXPECT_FALSE(panel->getDeviceToggles()[0]->isEnabled());
    EXPECT_EQ(panel->getDeviceToggles()[0]->getWidth(), child<juce::Button>("settingsBluetooth").getWidth());
}

TEST_F(SettingsFixture, MappingsListAndTheirClearButton)
{
    openDevices();
    makePanel();
    auto& text = child<juce::Label>("settingsMappings");
    auto& clear = child<juce::Button>("settingsClearMappings");
    EXPECT_EQ(text.getText(), SettingsComponent::noMappingsText());
    EXPECT_TRUE(text.getText().contains("\"Aprender MIDI\"."));
    EXPECT_FALSE(clear.isVisible());

    auto& learn = rig.session().midiLearn;
    // Each call reaches the panel through onMappingsChanged before it returns, so the label can be
    // read without pumping messages.
    learn.addMapping("pads_on", 20, 1, mvs::MidiLearn::Mode::follow);
    learn.addMapping("layer3_volume", 7, 2, mvs::MidiLearn::Mode::toggle);
    learn.addMapping("action_preset_next", 64, 1, mvs::MidiLearn::Mode::toggle);
    // The lines follow the ids, action_ before layer3_ before pads_, and not the order in which
    // they were added. The volume shows no mode although it was added with toggle.
    EXPECT_EQ(text.getText(), utf8("Preset - PR\xc3\x93XIMO (seta >)  -  CC 64 - canal 1  (a cada toque)\n"
                                   "Layer 3 - VOLUME  -  CC 7 - canal 2\n"
                                   "PADS - TOCAR/PARAR  -  CC 20 - canal 1  (segue o bot\xc3\xa3o)"));
    EXPECT_TRUE(clear.isVisible());
    EXPECT_EQ(text.getHeight(), 52);
    EXPECT_EQ(clear.getY(), text.getBottom());

    mvs::test::click(clear);
    EXPECT_TRUE(learn.allMappings().empty());
    EXPECT_EQ(onDisk("midi.ccMap").toString(), "[]");
    EXPECT_EQ(text.getText(), SettingsComponent::noMappingsText());
    EXPECT_FALSE(clear.isVisible());
    // A second click finds nothing to clear and stores nothing.
    const auto stamp = rig.child("settings.json").getLastModificationTime();
    clear.onClick();
    EXPECT_EQ(rig.child("settings.json").getLastModificationTime(), stamp);
}

TEST_F(SettingsFixture, ThePlugInHasNoAudioBlockAndStoresTheCurveItself)
{
    // openDevices() is not called, so the panel gets the plug-in's screen host and there is no
    // MIDI manager to take the settings.
    makePanel(false);
    EXPECT_EQ(panel->getAudioSelector(), nullptr);
    EXPECT_EQ(child<juce::Label>("settingsMidiHeader").getText(), "TECLADO");
    for (const auto* id : { "settingsAudioStatus", "settingsMemory", "settingsInputChannel" })
        EXPECT_FALSE(child<juce::Component>(id).isVisible()) << id;
    EXPECT_TRUE(panel->getDeviceToggles().empty());
    // The panel is 952 wide, but its single column stops at 420.
    EXPECT_EQ(child<juce::Label>("settingsMidiHeader").getBounds(), Rectangle<int>(0, 0, 420, 24));
    EXPECT_TRUE(child<juce::Label>("settingsAbout").getText().startsWith("Marvessa Player  (plugin)  v1.1.0"));

    int calls = 0;
    panel->onVelocityCurveChanged = [&calls] { ++calls; };
    chooseItem(child<juce::ComboBox>("settingsVelocity"), "Hard");
    // The panel itself sets the curve in the engine and in the file here, then tells its owner
    // once.
    EXPECT_EQ(rig.processor->engine.velocityCurve.load(), 2);
    EXPECT_EQ(static_cast<int>(onDisk("midi.velocityCurve")), 2);
    EXPECT_EQ(calls, 1);

    // The chooser shows what the engine holds whenever the panel is refreshed.
    rig.processor->engine.velocityCurve = 3;
    panel->refresh();
    EXPECT_EQ(child<juce::ComboBox>("settingsVelocity").getText(), "Fixa");
    // Without a host the timer stops at its first tick.
    panel->tickNow();
    EXPECT_FALSE(panel->isTicking());
}

TEST_F(SettingsFixture, TheTimerRunsWhileShownAndReopensTheDeviceWhenTheOutputsChange)
{
    auto& rigDevices = openDevices();
    makePanel();
    EXPECT_TRUE(panel->isTicking());
    EXPECT_EQ(panel->getKnownOutputNames(), juce::StringArray("USB Audio CODEC", "Built-in Speakers"));
    auto* selector = panel->getAudioSelector();

    // The open device missing from a scan (a test-open that fails while it is held) is no change.
    rigDevices.type->names = { "Built-in Speakers" };
    for (int i = 0; i < 3; ++i)
        panel->tickNow();
    EXPECT_EQ(panel->getAudioSelector(), selector);
    EXPECT_EQ(deviceChanges.count, 0);

    // A new output appears: at the third tick the device is reopened and the selector rebuilt.
    rigDevices.type->names = { "USB Audio CODEC", "Built-in Speakers", "HDMI" };
    panel->tickNow();
    panel->tickNow();
    EXPECT_EQ(panel->getAudioSelector(), selector);
    panel->tickNow();
    EXPECT_NE(panel->getAudioSelector(), selector);
    EXPECT_EQ(deviceChanges.count, 1);
    EXPECT_EQ(panel->getKnownOutputNames(), juce::StringArray("USB Audio CODEC", "Built-in Speakers", "HDMI"));
    // The reopened device is the one that was in use, not the newcomer.
    EXPECT_EQ(rigDevices.openDeviceName(), "USB Audio CODEC");
    // Three ticks for each list. The test pumps no messages after building the panel, so the timer
    // adds no ticks of its own.
    EXPECT_EQ(panel->getTickCount(), 6);

    // Closing the overlay stops the timer; the next refresh starts it again.
    overlay.setVisible(false);
    EXPECT_FALSE(panel->isTicking());
    overlay.setVisible(true);
    panel->refresh();
    EXPECT_TRUE(panel->isTicking());
}

TEST_F(SettingsFixture, ADeviceThatFailsToOpenLeavesThePanelWorking)
{
    auto& rigDevices = openDevices({ "USB Audio CODEC", "Ocupado" });
    // Set before the choice, because a fake device learns whether it fails when it is created. The
    // device opened at the start is not affected.
    rigDevices.type->failingNames = { "Ocupado" };
    makePanel();
    auto* outputs = comboOffering(*panel->getAudioSelector(), "Ocupado");
    ASSERT_NE(outputs, nullptr);
    chooseItem(*outputs, "Ocupado");
    panel->tickNow();
    EXPECT_EQ(child<juce::Label>("settingsAudioStatus").getText(), utf8("\xc3\x81udio parado"));

    // Still usable: back to the working device.
    panel->refresh();
    // The box is looked up again because a refresh may replace the selector it belongs to.
    outputs = comboOffering(*panel->getAudioSelector(), "USB Audio CODEC");
    ASSERT_NE(outputs, nullptr);
    chooseItem(*outputs, "USB Audio CODEC");
    ASSERT_TRUE(rigDevices.waitUntilPlaying());
    panel->tickNow();
    EXPECT_TRUE(child<juce::Label>("settingsAudioStatus").getText().startsWith("USB Audio CODEC   48000 Hz"));
}

TEST_F(SettingsFixture, ColumnsFollowTheWidthLeftBesideTheScrollBar)
{
    openDevices();
    makePanel(true, 700, 300); // low: the content scrolls
    auto& bar = panel->getViewport().getVerticalScrollBar();
    ASSERT_TRUE(bar.isVisible());
    const int thickness = panel->getViewport().getScrollBarThickness();
    EXPECT_EQ(panel->getContent().getWidth(), 700 - thickness);

    // The scroll bar's width is added so that the content gets exactly 640, the narrowest size
    // with two columns. The header then starts at 640 - 260 = 380.
    panel->setSize(640 + thickness, 300);
    EXPECT_EQ(child<juce::Label>("settingsMidiHeader").getY(), 0);
    EXPECT_EQ(child<juce::Label>("settingsMidiHeader").getX(), 640 - 260);

    // One pixel less gives one column, and the header moves below the selector.
    panel->setSize(639 + thickness, 300);
    EXPECT_EQ(child<juce::Label>("settingsMidiHeader").getX(), 0);
    EXPECT_EQ(child<juce::Label>("settingsMidiHeader").getY(), panel->getAudioSelector()->getHeight() + 58);
    // The content is as tall as what it shows.
    EXPECT_EQ(panel->getContent().getHeight(), child<juce::Label>("settingsAbout").getBottom() + 8);
}

TEST_F(SettingsFixture, TheDiagnosticsExportSaysWhenThereIsNothingToSend)
{
    openDevices();
    makePanel();
    // Both logs must be gone, or the export would have something to send and the hint would read
    // differently.
    mvs::diagnostics::currentLogFile().deleteFile();
    mvs::diagnostics::previousLogFile().deleteFile();
    auto& hint = child<juce::Label>("settingsDiagnosticsHint");
    EXPECT_TRUE(hint.getText().startsWith("Texto puro: nomes de arquivos"));
    EXPECT_EQ(child<juce::Button>("settingsDiagnostics").getButtonText(), utf8("Enviar diagn\xc3\xb3stico"));
    mvs::test::click(child<juce::Button>("settingsDiagnostics"));
    EXPECT_EQ(hint.getText(), utf8("Ainda n\xc3\xa3o h\xc3\xa1 nada registrado nesta sess\xc3\xa3o."));
    // The export file is written even when there is nothing to report.
    EXPECT_TRUE(mvs::diagnostics::exportFile().existsAsFile());
}

TEST_F(SettingsFixture, Snapshots)
{
    openDevices();
    rig.session().midiLearn.addMapping("pads_on", 20, 1, mvs::MidiLearn::Mode::follow);
    rig.session().midiLearn.addMapping("layer1_volume", 7, 1, mvs::MidiLearn::Mode::toggle);
    // Built without makePanel(), since OverlayScreen supplies the frame and size that `overlay`
    // gives elsewhere. The callback therefore has to be set by hand.
    panel = std::make_unique<SettingsComponent>(*devices->screen, rig.session());
    rig.session().midiLearn.onMappingsChanged = [this] { panel->refreshMappings(); };
    {
        // The block ends this screen before `panel` is replaced, so it never refers to a destroyed
        // panel.
        mvs::test::OverlayScreen screen(*panel, "CONFIG", 1536, 1024);
        panel->refresh();
        ASSERT_TRUE(devices->waitUntilPlaying());
        panel->tickNow();
        // More than a fiftieth of the content area must be drawn, which catches a blank or nearly
        // blank panel without comparing pixels.
        EXPECT_GT(screen.writeSnapshotAndCountContentInk("settings_overlay_1536x1024"), screen.contentArea() / 50);
        screen.setSize(480, 860);
        EXPECT_GT(screen.writeSnapshotAndCountContentInk("settings_overlay_480x860"), screen.contentArea() / 50);
    }
    panel = std::make_unique<SettingsComponent>(pluginScreenHost(), rig.session());
    rig.session().midiLearn.onMappingsChanged = [this] { panel->refreshMappings(); };
    mvs::test::OverlayScreen plugin(*panel, "CONFIG", 1280, 800);
    panel->refresh();
    EXPECT_GT(plugin.writeSnapshotAndCountContentInk("settings_overlay_plugin_1280x800"), plugin.contentArea() / 50);
    panel.reset();
}
} // namespace

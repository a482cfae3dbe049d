/*
 * Checks the devices panel in two steps: first the parts that need no hardware, the card texts
 * worked out from plain values and the icon paths, then the live panel on a device host fed with
 * fake cards and keyboards. A fixture test calls openDevices before makePanel, because the panel
 * is built on the host that DeviceRig owns, and then shows the overlay, which starts the reading
 * of the host. Cards are addressed by index: 0 for the speakers, 1 for USB audio, 2 for MIDI. A
 * change to the devices shows on the cards after the panel's next refresh.
 */
#include "app/DevicesComponent.h"

#include "support/ScopedThemeLookAndFeel.h"
#include "ui/controls/Theme.h"
#include "ui/screen/LibraryTestSupport.h"
#include "ui/screen/ScreenTestSupport.h"
#include "ui/screen/settings/DeviceTestSupport.h"
#include "ui/screen/settings/SettingsComponent.h"

#include <gtest/gtest.h>

namespace
{
using mvs::AudioDeviceHost;
using mvs::DevicesComponent;
using juce::Rectangle;

// The juce::String constructor from const char* is meant for ASCII, so expected texts with
// accented letters are decoded explicitly.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// Builds a status without opening a device. isUsb comes from the host's own name check, so the
// table tests that check too: "Scarlett 2i2 Interface" has to count as USB although its name lacks
// the word.
AudioDeviceHost::Status playing(const juce::String& name)
{
    AudioDeviceHost::Status status;
    status.deviceName = name;
    status.isPlaying = true;
    status.isUsb = AudioDeviceHost::isUsbDeviceName(name);
    return status;
}

TEST(DevicesComponentRows, WhatTheCardsSayForEachDeviceSituation)
{
    using Input = DevicesComponent::MidiInput;
    // The inputs of one describe call, then the expected result: whether each card is lit and its
    // detail text, both in the order speakers, USB, MIDI.
    struct Case
    {
        const char* what;
        AudioDeviceHost::Status status;
        juce::StringArray outputs;
        std::vector<Input> midi;
        bool speakerOn, usbOn, midiOn;
        juce::String speaker, usb, keyboard;
    };
    // When the USB interface plays, the unlit speaker card still names it. When the speakers play
    // and a USB output is merely listed, the USB card points to the choice in CONFIG. MIDI names
    // are joined for enabled inputs, so Nord, KeyStep and the disabled Off give "Nord, KeyStep";
    // with nothing but disabled inputs the text says so, instead of claiming that there is no
    // controller.
    const Case cases[] = {
        { "USB interface playing", playing("USB Audio CODEC"), { "USB Audio CODEC", "Built-in Speakers" }, {},
          false, true, false, "USB Audio CODEC", "USB Audio CODEC", "nenhum controlador" },
        { "speakers playing, USB connected", playing("Built-in Speakers"), { "USB Audio CODEC", "Built-in Speakers" },
          { { "Nord", false } }, true, false, false, "Built-in Speakers", "conectada (escolha em CONFIG)",
          "desativado em CONFIG" },
        { "nothing playing", {}, {}, { { "Nord", true }, { "KeyStep", true }, { "Off", false } }, false, false, true,
          "sem dispositivo", utf8("n\xc3\xa3o conectada"), "Nord, KeyStep" },
        { "an audio interface by name", playing("Scarlett 2i2 Interface"), { "Scarlett 2i2 Interface" }, {}, false,
          true, false, "Scarlett 2i2 Interface", "Scarlett 2i2 Interface", "nenhum controlador" },
        { "usb in any case", playing("system"), { "system", "usb-midi-audio" }, {}, true, false, false, "system",
          "conectada (escolha em CONFIG)", "nenhum controlador" },
    };
    for (const auto& c : cases)
    {
        const auto rows = DevicesComponent::describe(c.status, c.outputs, c.midi);
        EXPECT_EQ(rows[0].active, c.speakerOn) << c.what;
        EXPECT_EQ(rows[1].active, c.usbOn) << c.what;
        EXPECT_EQ(rows[2].active, c.midiOn) << c.what;
        EXPECT_EQ(rows[0].detail, c.speaker) << c.what;
        EXPECT_EQ(rows[1].detail, c.usb) << c.what;
        EXPECT_EQ(rows[2].detail, c.keyboard) << c.what;
        EXPECT_EQ(rows[0].title, "Alto-falante / fone");
        EXPECT_EQ(rows[1].title, utf8("Interface de \xc3\xa1udio USB"));
        EXPECT_EQ(rows[2].title, "Controlador MIDI");
        // The kind has to equal the card's index: 0, 1 and 2 are also the numbers buildDeviceIcon
        // takes for headphones, USB plug and keyboard.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(rows[static_cast<size_t>(k)].kind, k);
    }
}

// Fills an icon into an image of its design box, for looking at holes.
juce::Image iconImage(int kind)
{
    // The image is as large as the 100 x 100 design box, so pixel positions in the test are path
    // coordinates. A hole shows the black background; one filled by mistake would read white.
    return mvs::test::paintInto(100, 100, juce::Colours::black,
                                [kind](juce::Graphics& g)
                                {
                                    g.setColour(juce::Colours::white);
                                    g.fillPath(DevicesComponent::buildDeviceIcon(kind));
                                });
}

TEST(DevicesComponentIcons, PathsWithTheirHoles)
{
    const auto white = juce::Colours::white;
    const auto black = juce::Colours::black;
    const auto headphones = iconImage(0);
    EXPECT_EQ(headphones.getPixelAt(50, 16), white) << "the band over the top";
    EXPECT_EQ(headphones.getPixelAt(14, 70), white) << "left cup";
    EXPECT_EQ(headphones.getPixelAt(86, 70), white) << "right cup";
    EXPECT_EQ(headphones.getPixelAt(50, 60), black) << "open below the band";

    const auto usb = iconImage(1);
    EXPECT_EQ(usb.getPixelAt(35, 10), white) << "plug head";
    // The contact holes mirror each other about x = 50: 44 and 56 are both 6 away.
    EXPECT_EQ(usb.getPixelAt(44, 18), black) << "left contact hole";
    EXPECT_EQ(usb.getPixelAt(56, 18), black) << "right contact hole";
    EXPECT_EQ(usb.getPixelAt(50, 70), white) << "body";
    EXPECT_EQ(usb.getPixelAt(24, 20), black) << "beside the head";

    const auto keyboard = iconImage(2);
    EXPECT_EQ(keyboard.getPixelAt(8, 30), white) << "case";
    EXPECT_EQ(keyboard.getPixelAt(19, 31), black) << "first knob";
    EXPECT_EQ(keyboard.getPixelAt(14, 70), black) << "a white key is cut out";
    EXPECT_EQ(keyboard.getPixelAt(21, 70), white) << "the case between two white keys";
    // A black key is filled from edge to edge, also where it crosses the gap between two keys.
    for (const int x : { 18, 21, 22 })
        EXPECT_EQ(keyboard.getPixelAt(x, 50), white) << "black key at " << x;
    // As in a piano octave from C, where E and F have no black key between them, the cut-outs stay
    // open at this height.
    EXPECT_EQ(keyboard.getPixelAt(42, 50), black) << "no black key after the third white key";
}

// The devices panel on the real device host with the playing device type.
struct DevicesFixture : ::testing::Test
{
    // The panel and the settings are built on objects that devices owns, so both go first.
    // Deleting the panel also takes it out of overlay, which still exists at this point.
    ~DevicesFixture() override
    {
        panel.reset();
        settings.reset();
        devices.reset();
    }

    mvs::test::ScopedThemeLookAndFeel lookAndFeel;
    mvs::test::SessionRig rig;
    std::unique_ptr<mvs::test::DeviceRig> devices;
    // The panel's parent. A juce::Component starts invisible, and the tests switch this one's
    // visibility to bring the panel on screen or take it off.
    juce::Component overlay;
    std::unique_ptr<DevicesComponent> panel;
    std::unique_ptr<mvs::SettingsComponent> settings;

    // The keyboard is added before open, so it is known from the start; one added later needs
    // pollMidi. The wait is there because a device can be open before it plays, and the status
    // reports playing separately.
    void openDevices(juce::StringArray outputs = { "USB Audio CODEC", "Built-in Speakers" })
    {
        devices = std::make_unique<mvs::test::DeviceRig>(rig, std::move(outputs));
        devices->addMidiDevice("Nord Stage 3", "nord-1");
        ASSERT_EQ(devices->open(), "");
        ASSERT_TRUE(devices->waitUntilPlaying());
    }

    // Makes the panel itself visible but leaves its parent hidden until the test shows it. The
    // exact bounds checked in CardsButtonsHintAndLights belong to the default size of 952 x 580.
    void makePanel(int width = 952, int height = 580)
    {
        panel = std::make_unique<DevicesComponent>(*devices->host);
        overlay.setSize(width, height);
        overlay.addChildComponent(*panel);
        panel->setBounds(0, 0, width, height);
        panel->setVisible(true);
    }

    const DevicesComponent::StatusRow& row(int k) const { return panel->getRows()[static_cast<size_t>(k)]; }
};

// The output is switched while the panel is hidden and not refreshing, so its texts are out of
// date by then. Showing it again has to update both cards without a call to refresh.
TEST_F(DevicesFixture, ShowsTheFakeCardsAndFollowsTheOutputSwitchedInTheSettings)
{
    openDevices();
    makePanel();
    // Nothing is read until the panel comes on screen.
    EXPECT_EQ(row(1).detail, "");
    overlay.setVisible(true);
    EXPECT_TRUE(panel->isRefreshing());
    EXPECT_TRUE(row(1).active);
    EXPECT_EQ(row(1).detail, "USB Audio CODEC");
    EXPECT_FALSE(row(0).active);
    // Both cards name the playing device; the light tells which of them it belongs to.
    EXPECT_EQ(row(0).detail, "USB Audio CODEC");
    EXPECT_TRUE(row(2).active);
    EXPECT_EQ(row(2).detail, "Nord Stage 3");

    // CONFIG hands over to the settings, where the user picks the speakers.
    int settingsOpened = 0, closed = 0;
    panel->onOpenSettings = [&] { ++settingsOpened; };
    panel->onClose = [&] { ++closed; };
    mvs::test::click(panel->getConfigButton());
    EXPECT_EQ(settingsOpened, 1);
    overlay.setVisible(false);
    EXPECT_FALSE(panel->isRefreshing());

    settings = std::make_unique<mvs::SettingsComponent>(*devices->screen, rig.session());
    settings->setSize(952, 580);
    settings->refresh();
    // The output box is recognised by its second entry among all combo boxes below the selector.
    // An item with id 2 has to exist before the text at index 1 is compared.
    juce::ComboBox* outputs = nullptr;
    for (auto* box : mvs::test::findAllBelow<juce::ComboBox>(*settings->getAudioSelector()))
        if (box->indexOfItemId(2) >= 0 && box->getItemText(1) == "Built-in Speakers")
            outputs = box;
    ASSERT_NE(outputs, nullptr);
    // A synchronous notification runs the change handler before the call returns, so the newly
    // opened device can be checked right away.
    outputs->setSelectedItemIndex(1, juce::sendNotificationSync);
    ASSERT_EQ(devices->openDeviceName(), "Built-in Speakers");
    ASSERT_TRUE(devices->waitUntilPlaying());

    // Shown again: refreshed at once.
    overlay.setVisible(true);
    EXPECT_TRUE(row(0).active);
    EXPECT_EQ(row(0).detail, "Built-in Speakers");
    EXPECT_FALSE(row(1).active);
    EXPECT_EQ(row(1).detail, "conectada (escolha em CONFIG)");

    mvs::test::click(panel->getOkButton());
    EXPECT_EQ(closed, 1);
}

TEST_F(DevicesFixture, KeyboardsPluggedInOrSwitchedOffShowWithinTheNextRefresh)
{
    openDevices({ "Built-in Speakers" });
    makePanel();
    overlay.setVisible(true);
    // Comparing a juce::String with a char literal reads the literal as UTF-8, so utf8 is not
    // needed here.
    EXPECT_EQ(row(1).detail, "n\xc3\xa3o conectada");
    EXPECT_EQ(row(2).detail, "Nord Stage 3");

    devices->addMidiDevice("Arturia KeyStep", "keystep-2");
    devices->pollMidi(); // the MIDI manager's 2 s poll
    // No refresh is called here: the panel's own refresh has to bring in the new name within 3 s.
    // Further down refresh is called directly, which saves the wait.
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return row(2).detail == "Nord Stage 3, Arturia KeyStep"; }, 3000))
        << row(2).detail;

    // The keyboards stay connected and are just switched off, which must read differently from the
    // empty list further down.
    for (const auto* id : { "nord-1", "keystep-2" })
        devices->host->midiManager->setDeviceEnabled(id, false);
    panel->refresh();
    EXPECT_FALSE(row(2).active);
    EXPECT_EQ(row(2).detail, "desativado em CONFIG");

    devices->midiDevices.clear();
    devices->pollMidi();
    panel->refresh();
    EXPECT_EQ(row(2).detail, "nenhum controlador");

    // The audio device gone: no sound anywhere.
    devices->host->deviceManager.closeAudioDevice();
    panel->refresh();
    EXPECT_FALSE(row(0).active);
    EXPECT_FALSE(row(1).active);
    EXPECT_EQ(row(0).detail, "sem dispositivo");
}

TEST_F(DevicesFixture, CardsButtonsHintAndLights)
{
    openDevices();
    makePanel(952, 580);
    overlay.setVisible(true);
    // Counted from the bottom, the buttons end at 580 and are 8 apart (704 + 120 + 8 = 832), the
    // hint ends 6 above them at 534, and the cards end 6 above the hint at 494. Two gaps of 10
    // leave 932 for three cards: 310 each in whole pixels, with 2 unused at the right.
    EXPECT_EQ(panel->getOkButton().getBounds(), Rectangle<int>(832, 540, 120, 40));
    EXPECT_EQ(panel->getConfigButton().getBounds(), Rectangle<int>(704, 540, 120, 40));
    EXPECT_EQ(panel->getHint().getBounds(), Rectangle<int>(0, 500, 952, 34));
    EXPECT_EQ(row(0).bounds, Rectangle<int>(0, 0, 310, 494));
    EXPECT_EQ(row(1).bounds, Rectangle<int>(320, 0, 310, 494));
    EXPECT_EQ(row(2).bounds, Rectangle<int>(640, 0, 310, 494));
    // The literal is broken inside the word because a hex escape takes in all hex digits that
    // follow, and the d and a after it are hex digits.
    EXPECT_EQ(panel->getHint().getText(),
              utf8("Conecte o controlador MIDI ou a interface de \xc3\xa1udio USB: a luz verde indica que est\xc3\xa1 ativo. "
                   "Uma interface USB \xc3\xa9 escolhida como sa\xc3\xad" "da automaticamente; outra sa\xc3\xad"
                   "da pode ser escolhida em CONFIG."));
    EXPECT_EQ(panel->getHint().getJustificationType(), juce::Justification::centred);

    // The light sits at the top of the lower 45 % of each card: green when in use, red if not.
    const auto image = mvs::test::paintInto(952, 580, mvs::theme::panel, [&](juce::Graphics& g) { panel->paintEntireComponent(g, false); });
    // For a card 494 high the lower part is 222.3 high and starts at 271.7; 9 further down, cut to
    // whole pixels, gives y = 280.
    const auto lightCentre = [&](int k)
    {
        const auto& b = row(k).bounds;
        const float A = 0.45f * static_cast<float>(b.getHeight());
        const float top = static_cast<float>(b.getBottom()) - A;
        return juce::Point<int>(b.getCentreX(), static_cast<int>(top + 9.0f));
    };
    const auto usbLight = image.getPixelAt(lightCentre(1).x, lightCentre(1).y);
    const auto speakerLight = image.getPixelAt(lightCentre(0).x, lightCentre(0).y);
    EXPECT_LE(mvs::test::colourDistance(usbLight, mvs::theme::brightGreen.overlaidWith(mvs::theme::brightGreen.withAlpha((juce::uint8) 89))), 12);
    // An alpha of 153 out of 255 is 60 %, so the light of an unused card is red mixed with the
    // surface colour.
    EXPECT_LE(mvs::test::colourDistance(speakerLight, mvs::theme::surface.overlaidWith(mvs::theme::red.withAlpha((juce::uint8) 153))), 12);
    // The icon of the card in use is green, the others grey.
    const auto iconArea = [&](int k) { return row(k).bounds.withTrimmedTop(14).withHeight(static_cast<int>(0.55f * 494) - 28).reduced(60, 0); };
    // The searched area starts at y = 14 and is 271 - 28 = 243 high, so it ends at 257, above the
    // part with the light. A green light is therefore not counted as icon.
    EXPECT_GT(mvs::test::countPixels(image, iconArea(1), mvs::theme::brightGreen, 10), 500);
    EXPECT_EQ(mvs::test::countPixels(image, iconArea(0), mvs::theme::brightGreen, 10), 0);
}

// Writes two images to look at and checks that more than 2 % of the content area is drawn on. The
// first has an overlong device name, the second a narrow screen with the speakers chosen and no
// keyboard.
TEST_F(DevicesFixture, Snapshots)
{
    openDevices({ "USB Audio CODEC with a name much longer than any card could ever show in one line", "Built-in Speakers" });
    devices->addMidiDevice("Arturia KeyStep", "keystep-2");
    devices->pollMidi();
    panel = std::make_unique<DevicesComponent>(*devices->host);
    mvs::test::OverlayScreen screen(*panel, "DISPOSITIVOS", 1536, 1024);
    EXPECT_GT(screen.writeSnapshotAndCountContentInk("devices_overlay_1536x1024"), screen.contentArea() / 50);
    devices->selectOutput("Built-in Speakers");
    devices->midiDevices.clear();
    devices->pollMidi();
    screen.setSize(480, 860);
    panel->refresh();
    EXPECT_GT(screen.writeSnapshotAndCountContentInk("devices_overlay_480x860"), screen.contentArea() / 50);
    panel.reset();
}
} // namespace

/*
 * Drives the pads panel and the narrow pad strip against a session whose recordings are small WAV
 * files on disk. PadsRig prepares the folders, and PanelRig adds a shown panel whose folder
 * chooser is answered by the test. A click changes the parameters at once, but the engine follows
 * as blocks are rendered and the panel as messages are pumped. The tests therefore wait for the
 * engine's key first and for the panel's text second, and only then check what depends on them.
 */
#include "ui/screen/pads/PadStripComponent.h"
#include "ui/screen/pads/PadsComponent.h"

#include "files/AppSettings.h"
#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "ui/controls/MidiLearnMenu.h"
#include "ui/controls/Theme.h"
#include "ui/screen/common/OverlayPanel.h"

#include "ScreenRig.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

namespace mvs
{
namespace
{
// The strip tests use this rig directly and the panel tests through PanelRig. The folders are
// written in the constructor, so they exist before a derived rig builds its panel.
struct PadsRig : test::ScreenRig
{
    PadsRig() { writeTestFolders(); }

    // Recordings named by key in a folder of their own.
    juce::File padFolder(const juce::String& name, std::initializer_list<const char*> keys)
    {
        // The folder is created even for an empty key list: noKeys has to be a real folder without
        // recordings, which is a different case from a folder that does not exist.
        const auto folder = session.child(name);
        folder.createDirectory();
        for (const auto* key : keys)
            EXPECT_TRUE(test::writeTestWav(folder.getChildFile(juce::String(key) + ".wav"), 22050));
        return folder;
    }

    // The folders cover the cases of stepping and counting: two keys (C = 0, G = 7) to move and
    // wrap between, a single key that can only follow itself, no key at all, and seven keys for
    // the included pads.
    void writeTestFolders()
    {
        twoKeys = padFolder("TwoKeys", { "C", "G" });
        onlyG = padFolder("OnlyG", { "G" });
        noKeys = padFolder("NoKeys", {});
        // A file that no key is named after: the count must come out as 0 although the folder is
        // not empty.
        EXPECT_TRUE(noKeys.getChildFile("Ambience.wav").replaceWithText("not named by a key"));
        included = padFolder("Included", { "C", "D", "E", "F", "G", "A", "B" });
    }

    // Renders blocks as the audio thread would until the engine plays the key (-1: stopped).
    bool waitForPadKey(int key)
    {
        // The check runs again and again while messages are pumped, and each run renders one more
        // block, so engine and message loop advance in turns on this thread. The result tells
        // whether the key was reached, so callers wrap it in ASSERT_TRUE before they go on.
        return test::pumpMessagesUntil(
            [&]
            {
                session.render(1);
                return controller().currentPadKey() == key;
            });
    }

    juce::File twoKeys, onlyG, noKeys, included;
    // Takes the place of the folder dialog: a request from the panel stays open until answerFolder
    // supplies the choice, which lets a test act in between.
    test::TestFileAccess files;
};

// Adds a panel on show to the folders. The base is built first, so the controller and the file
// access that the panel is given already exist.
struct PanelRig : PadsRig
{
    // The lambda reads includedFolder each time it is called, so a test can change the included
    // folder after the panel was built.
    PanelRig() : panel(controller(), files, [this] { return includedFolder; }) { show(panel, 800, 420); }

    juce::TextButton& button(const char* id)
    {
        auto* b = dynamic_cast<juce::TextButton*>(panel.findChildWithID(id));
        EXPECT_NE(b, nullptr) << id;
        return *b;
    }

    // Goes the user's way: the click opens the request, the answer completes it. An answer without
    // an open request would fail the assertion.
    void chooseFolder(const juce::File& folder)
    {
        test::clickButton(button("chooseFolder"));
        ASSERT_TRUE(files.answerFolder(folder));
    }

    // Empty by default, which means no included pads. It is declared before the panel that reads
    // it, so it also outlives the panel.
    juce::File includedFolder;
    PadsComponent panel;
};
} // namespace

TEST(PadsComponent, FolderWithTwoKeysEnablesOnlyThoseAndCountsThem)
{
    PanelRig rig;
    rig.chooseFolder(rig.twoKeys);
    // The text is the full path, three spaces and the count in brackets; the path differs from run
    // to run, so start and end are checked separately.
    EXPECT_TRUE(rig.panel.getFolderText().startsWith(rig.twoKeys.getFullPathName() + "   ("));
    EXPECT_TRUE(rig.panel.getFolderText().endsWith("2 de 12 tons)"));
    // C is key 0 and G is key 7, so exactly these two of the twelve buttons may be enabled.
    for (int key = 0; key < 12; ++key)
        EXPECT_EQ(rig.panel.getKeyButton(key).isEnabled(), key == 0 || key == 7) << key;
    EXPECT_EQ(rig.panel.getStatusText(), "Parado");
    EXPECT_FALSE(rig.button("stop").isEnabled());
}

TEST(PadsComponent, KeysPlayAndTheirSecondPressStops)
{
    PanelRig rig;
    rig.chooseFolder(rig.twoKeys);
    // The pads are off at this point: one press on a key has to choose it and switch padsOn on as
    // well.
    test::clickButton(rig.panel.getKeyButton(7));
    ASSERT_TRUE(rig.waitForPadKey(7));
    EXPECT_TRUE(rig.processor().params.padsOn->get());
    // The panel's poll brings it up to date once the engine took the pad.
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return rig.panel.getStatusText() == "Tocando em G"; }));
    EXPECT_TRUE(rig.panel.getKeyButton(7).getToggleState());
    EXPECT_FALSE(rig.panel.getKeyButton(0).getToggleState());
    EXPECT_TRUE(rig.button("stop").isEnabled());
    // The chosen key is stored in the settings too; the default of -1 would show that nothing was
    // written.
    EXPECT_EQ(static_cast<int>(rig.controller().settings.getValue("pads.lastKey", -1)), 7);

    // The same button again, now that its key plays: this press switches padsOn off instead of
    // starting G anew.
    test::clickButton(rig.panel.getKeyButton(7));
    ASSERT_TRUE(rig.waitForPadKey(-1));
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return rig.panel.getStatusText() == "Parado"; }));
    EXPECT_FALSE(rig.button("stop").isEnabled());
    EXPECT_FALSE(rig.processor().params.padsOn->get());
}

// Goes through the folders that offer nothing to play, from an existing one without keys to one
// deleted behind the panel's back. Only a valid choice may replace the stored folder.
TEST(PadsComponent, FoldersWithoutKeysMissingOrCancelledChoices)
{
    PanelRig rig;
    rig.chooseFolder(rig.noKeys);
    EXPECT_TRUE(rig.panel.getFolderText().endsWith("   (0 de 12 tons)"));
    // Without recordings the status is empty, not "Parado": that word is kept for pads that could
    // play.
    EXPECT_TRUE(rig.panel.getStatusText().isEmpty());
    for (int key = 0; key < 12; ++key)
        EXPECT_FALSE(rig.panel.getKeyButton(key).isEnabled());

    // A cancelled chooser and a folder that is not one change nothing.
    const auto before = rig.controller().padLibrary.getFolder();
    // An empty File is what a cancelled dialog yields. The stored folder is compared before and
    // after, as the panel's text alone would not show a changed library.
    rig.chooseFolder(juce::File());
    rig.chooseFolder(rig.session.child("NoSuchFolder"));
    EXPECT_EQ(rig.controller().padLibrary.getFolder(), before);

    // A stored folder that has gone since: its path, no keys, no crash.
    rig.controller().padLibrary.setFolder(rig.twoKeys);
    // The library still holds the path after the deletion, so refresh has to look at the disk
    // again to find that C is gone.
    rig.twoKeys.deleteRecursively();
    rig.panel.refresh();
    EXPECT_TRUE(rig.panel.getFolderText().endsWith("   (0 de 12 tons)"));
    EXPECT_FALSE(rig.panel.getKeyButton(0).isEnabled());
}

TEST(PadsComponent, EmptyFolderChoiceShowsTheNamingHint)
{
    PanelRig rig;
    // Set on the library directly, since the chooser treats an empty answer as a cancel. The panel
    // is not told, hence the refresh.
    rig.controller().padLibrary.setFolder(juce::File());
    rig.panel.refresh();
    EXPECT_EQ(rig.panel.getFolderText(),
              juce::String::fromUTF8("Nenhuma pasta escolhida \xe2\x80\x94 use arquivos nomeados pelo tom (C.ogg, F#.wav\xe2\x80\xa6)"));
    EXPECT_TRUE(rig.panel.getStatusText().isEmpty());
}

// The request outlives the panel here. Its answer still arrives, and must neither touch the
// destroyed panel nor set the folder.
TEST(PadsComponent, FolderAnswerAfterThePanelIsGoneChangesNothing)
{
    PadsRig rig;
    // Held by pointer rather than through PanelRig, so that the panel can be destroyed while the
    // rig and the open request live on.
    auto panel = std::make_unique<PadsComponent>(rig.controller(), rig.files, [] { return juce::File(); });
    const auto before = rig.controller().padLibrary.getFolder();
    auto* choose = dynamic_cast<juce::Button*>(panel->findChildWithID("chooseFolder"));
    ASSERT_NE(choose, nullptr);
    test::clickButton(*choose);
    panel.reset();
    // The answer is still accepted, which proves the request was open; only its effect has to be
    // missing.
    ASSERT_TRUE(rig.files.answerFolder(rig.twoKeys));
    EXPECT_EQ(rig.controller().padLibrary.getFolder(), before);
}

// The button is a way back to the included pads, so it shows only if there is such a folder and
// another one is in use.
TEST(PadsComponent, IncludedPadsButtonOnlyWhileAnotherFolderIsInUse)
{
    PanelRig rig;
    rig.includedFolder = rig.included;
    rig.chooseFolder(rig.twoKeys);
    EXPECT_TRUE(rig.panel.isIncludedButtonShown());
    test::clickButton(rig.button("includedPads"));
    EXPECT_EQ(rig.controller().padLibrary.getFolder(), rig.included.getFullPathName());
    EXPECT_FALSE(rig.panel.isIncludedButtonShown());
    // The included folder is shown by a fixed name instead of its path. The literal is split after
    // \xad because the "d" of "dos" is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(rig.panel.getFolderText(),
              juce::String::fromUTF8("Pads do Marvessa (inclu\xc3\xad" "dos)   (7 de 12 tons)"));

    // Without an included folder on this machine the button never shows.
    rig.includedFolder = juce::File();
    rig.chooseFolder(rig.twoKeys);
    EXPECT_FALSE(rig.panel.isIncludedButtonShown());
}

TEST(PadsComponent, VolumeSliderStoresTheUsersChangeOnceAndIgnoresHostChanges)
{
    PanelRig rig;
    auto* slider = dynamic_cast<juce::Slider*>(rig.panel.findChildWithID("volume"));
    ASSERT_NE(slider, nullptr);
    auto& settings = rig.controller().settings;
    const auto settingsFile = rig.session.child("settings.json");

    // A host or MIDI-learn change of the parameter moves the slider but stores nothing.
    rig.setPlain(rig.processor().params.padsVolume, -12.0f);
    EXPECT_NEAR(slider->getValue(), -12.0, 0.05);
    // The default "unset" comes back only while the key is missing, so this tells "never stored"
    // apart from any stored volume.
    EXPECT_TRUE(settings.getValue("pads.volume", "unset").toString() == "unset");

    // A drag by the user: the parameter follows at once, the file is written once at the end.
    const auto track = slider->getLocalBounds();
    // A quarter of the way along the track, which leaves room for the drag to the right.
    const juce::Point<float> start { static_cast<float>(track.getX() + track.getWidth() / 4), static_cast<float>(track.getCentreY()) };
    slider->mouseDown(test::mouseEventAt(*slider, start, juce::ModifierKeys::leftButtonModifier, start));
    // Five moves of 10 px, ending 50 px from the start, where the mouse button is released below.
    for (int step = 1; step <= 5; ++step)
        slider->mouseDrag(test::mouseEventAt(*slider, start.translated(10.0f * step, 0.0f),
                                             juce::ModifierKeys::leftButtonModifier, start, true));
    const auto dragged = slider->getValue();
    EXPECT_NEAR(rig.processor().params.padsVolume->get(), dragged, 0.05);
    // The file may not exist yet, or may exist because of other settings; both are fine as long as
    // the volume is not in it during the drag.
    EXPECT_FALSE(settingsFile.existsAsFile() && settingsFile.loadFileAsString().contains("pads.volume"));
    slider->mouseUp(test::mouseEventAt(*slider, start.translated(50.0f, 0.0f), juce::ModifierKeys::leftButtonModifier, start, true));
    EXPECT_NEAR(static_cast<double>(settings.getValue("pads.volume", 0.0)), dragged, 1.0e-9);
    EXPECT_TRUE(settingsFile.loadFileAsString().contains("pads.volume"));
}

TEST(PadsComponent, VolumeAndStopCarryTheirLearnMarkers)
{
    PanelRig rig;
    auto* slider = rig.panel.findChildWithID("volume");
    ASSERT_NE(slider, nullptr);
    // A point 4 px inside the top left corner of each control, in the panel's coordinates because
    // the whole panel is painted.
    const auto volumeDot = slider->getPosition() + juce::Point<int> { 4, 4 };
    const auto stopDot = rig.button("stop").getPosition() + juce::Point<int> { 4, 4 };
    // A finished mapping for the switch and a running learn for the volume, so one image shows
    // both marker colours.
    rig.controller().midiLearn.addMapping("pads_on", 64, 1, MidiLearn::Mode::follow);
    rig.controller().midiLearn.startLearning("pads_volume");
    const auto image = test::paintComponent(rig.panel);
    EXPECT_LE(test::colourDistance(image.getPixelAt(volumeDot.x, volumeDot.y), midiLearnColours::learning), 8);
    EXPECT_LE(test::colourDistance(image.getPixelAt(stopDot.x, stopDot.y), midiLearnColours::mapped), 8);
    rig.controller().midiLearn.cancelLearning();
}

TEST(PadsComponent, KeyGridIsTwoRowsBelow640AndOneFromThere)
{
    PanelRig rig;
    // One pixel of width decides: at 647 key 6 starts a second row, 6 px below the first, and at
    // 648 even key 11 lies level with key 0.
    rig.panel.setSize(647, 420);
    EXPECT_EQ(rig.panel.getKeyButton(6).getY(), rig.panel.getKeyButton(0).getBottom() + 6);
    rig.panel.setSize(648, 420);
    EXPECT_EQ(rig.panel.getKeyButton(11).getY(), rig.panel.getKeyButton(0).getY());
}

TEST(PadStripComponent, ArrowsStepOverKeysWithRecordingsAndWrap)
{
    PadsRig rig;
    PadStripComponent strip(rig.controller());
    rig.show(strip, 80, 220);
    int opened = 0;
    strip.onOpen = [&opened] { ++opened; };
    rig.controller().padLibrary.setFolder(rig.twoKeys);

    // With C and G recorded and nothing playing, the steps lead to 0, 7, 0, 7 and back to 0. Each
    // one is awaited, so every expected key is one the engine really reached.
    strip.stepKey(+1);
    ASSERT_TRUE(rig.waitForPadKey(0));
    strip.stepKey(+1);
    ASSERT_TRUE(rig.waitForPadKey(7));
    strip.stepKey(+1);
    ASSERT_TRUE(rig.waitForPadKey(0));
    strip.stepKey(+1);
    ASSERT_TRUE(rig.waitForPadKey(7));
    strip.stepKey(-1);
    ASSERT_TRUE(rig.waitForPadKey(0));
    // As long as there are recordings the arrows must not open the panel.
    EXPECT_EQ(opened, 0);

    // C still plays but has no recording in the new folder; a step down from 0 wraps past B and
    // ends at G, key 7.
    rig.controller().padLibrary.setFolder(rig.onlyG);
    strip.stepKey(-1);
    ASSERT_TRUE(rig.waitForPadKey(7));
    strip.stepKey(-1); // G again: the only key there is
    EXPECT_EQ(rig.controller().lastPadKey, 7);
}

TEST(PadStripComponent, WithoutRecordingsTheArrowsOpenThePadsPanel)
{
    PadsRig rig;
    PadStripComponent strip(rig.controller());
    rig.show(strip, 80, 220);
    int opened = 0;
    strip.onOpen = [&opened] { ++opened; };
    rig.controller().padLibrary.setFolder(rig.noKeys);
    test::clickButton(*dynamic_cast<juce::Button*>(strip.findChildWithID("nextKey")));
    test::clickButton(*dynamic_cast<juce::Button*>(strip.findChildWithID("previousKey")));
    // One opening for each arrow, whichever direction it has.
    EXPECT_EQ(opened, 2);
    strip.onOpen = nullptr;
    strip.stepKey(+1); // nothing, no crash
}

TEST(PadStripComponent, BackgroundClickOpensButNotARightClickOrADrag)
{
    PadsRig rig;
    PadStripComponent strip(rig.controller());
    rig.show(strip, 80, 220);
    int opened = 0;
    strip.onOpen = [&opened] { ++opened; };
    // A point in the strip's background, not on one of its buttons. It is also passed as the place
    // where the mouse went down.
    const juce::Point<float> title { 40.0f, 8.0f };
    strip.mouseUp(test::mouseEventAt(strip, title, juce::ModifierKeys::leftButtonModifier, title));
    EXPECT_EQ(opened, 1);
    strip.mouseUp(test::mouseEventAt(strip, title, juce::ModifierKeys::rightButtonModifier, title));
    // Released 30 px below the press and flagged as dragged, so it does not count as a click.
    strip.mouseUp(test::mouseEventAt(strip, title.translated(0.0f, 30.0f), juce::ModifierKeys::leftButtonModifier, title, true));
    EXPECT_EQ(opened, 1);
}

TEST(PadStripComponent, PlayButtonSwitchesThePadsAndTheShownKeyRepaintsOnChange)
{
    PadsRig rig;
    PadStripComponent strip(rig.controller());
    rig.show(strip, 80, 220);
    rig.controller().padLibrary.setFolder(rig.twoKeys);
    // -2 is neither a key nor the -1 of "nothing plays", so the first real value is always a
    // change and gets painted.
    EXPECT_EQ(strip.shownKey, -2);
    EXPECT_TRUE(strip.setShownKey(-1));
    EXPECT_FALSE(strip.setShownKey(-1));

    auto* play = dynamic_cast<juce::Button*>(strip.findChildWithID("play"));
    ASSERT_NE(play, nullptr);
    test::clickButton(*play);
    EXPECT_TRUE(rig.processor().params.padsOn->get());
    // The controller starts the last chosen key (C on a first run) once the switch is on.
    ASSERT_TRUE(rig.waitForPadKey(0));
    // setShownKey reports whether the key changed, here from -1 to 0.
    EXPECT_TRUE(strip.setShownKey(rig.controller().currentPadKey()));
    test::clickButton(*play);
    EXPECT_FALSE(rig.processor().params.padsOn->get());
    ASSERT_TRUE(rig.waitForPadKey(-1));
}

TEST(PadsViews, Snapshots)
{
    PanelRig rig;
    rig.includedFolder = rig.included;
    rig.chooseFolder(rig.twoKeys);
    test::clickButton(rig.panel.getKeyButton(7));
    ASSERT_TRUE(rig.waitForPadKey(7));
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return rig.panel.getStatusText() == "Tocando em G"; }));

    struct Screen : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(theme::window); }
    } screen;
    OverlayPanel overlay("PADS", rig.panel);
    screen.addAndMakeVisible(overlay);
    rig.show(screen, 1536, 1024);
    // The overlay is sized only now because the screen has its 1536 x 1024 from show; before that
    // its bounds would be empty.
    overlay.setBounds(screen.getLocalBounds());
    const auto overlayImage = test::paintComponent(screen);
    test::writePng(overlayImage, "pads-overlay");
    // At least a fiftieth of the panel's area, 2 %, must differ from its background: enough to
    // catch a blank panel without fixing its look.
    EXPECT_GT(test::inkOfPart(overlayImage, screen, rig.panel, theme::panel), rig.panel.getWidth() * rig.panel.getHeight() / 50);
    // The playing key stands out from the silent ones.
    auto& playing = rig.panel.getKeyButton(7);
    auto& silent = rig.panel.getKeyButton(0);
    // The buttons' bounds are relative to themselves and have to be mapped to the screen, whose
    // image is sampled.
    const auto playingArea = screen.getLocalArea(&playing, playing.getLocalBounds());
    const auto silentArea = screen.getLocalArea(&silent, silent.getLocalBounds());
    // Samples 4 px from the left edge at half height, the same spot in both buttons, so only their
    // fill is compared.
    const auto centreOf = [&](juce::Rectangle<int> r) { return overlayImage.getPixelAt(r.getX() + 4, r.getCentreY()); };
    EXPECT_GT(test::colourDistance(centreOf(playingArea), centreOf(silentArea)), 20);

    PadStripComponent strip(rig.controller());
    rig.show(strip, 80, 240);
    strip.setShownKey(rig.controller().currentPadKey());
    const auto stripImage = test::paintComponent(strip);
    test::writePng(stripImage, "pad-strip");
    // The strip's own pixel near the bottom left corner serves as the background colour against
    // which the ink is counted.
    EXPECT_GT(test::inkPixels(stripImage, strip.getLocalBounds(), stripImage.getPixelAt(1, strip.getHeight() - 2)), 200);
}
} // namespace mvs

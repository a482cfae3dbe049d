/*
 * Checks the instrument browser from its pure layout arithmetic up to listening and loading in a
 * running session. BrowserLayout is tested with sizes alone. The other tests use BrowserFixture,
 * which writes small SoundFonts, imports them into the library and places the browser in an
 * overlay component. Files have to be imported before makeBrowser refreshes the panel, then choose
 * selects a row in both lists, and the listen or load button starts the work. Auditions and layer
 * loads finish later, so the tests pump messages until the controller or slot reaches the expected
 * state.
 */
#include "ui/screen/library/BrowserComponent.h"
#include "ui/screen/library/BrowserLayout.h"

#include "LibraryTestSupport.h"
#include "ScreenTestSupport.h"
#include "support/ScopedThemeLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using mvs::BrowserComponent;
using mvs::BrowserLayout;
using mvs::SessionController;
using juce::Rectangle;
using State = SessionController::AuditionState;

TEST(BrowserLayout, ButtonWidthsStripAndHint)
{
    struct Case
    {
        int width, height;
        int buttonWidth, stripWidth, stripHeight;
        bool hint;
        Rectangle<int> panel;
    };
    // One row leaves (width - 9 * 6) / 10 for each button: 952 gives 898 / 10 = 89, while 1400
    // gives 134 and is held at 110. With the hint, the panel starts at 34 + 4 + 18 + 4 = 60;
    // without it, at 30 + 4 = 34. Heights 479 and 480 stand on either side of the switch between
    // the two forms.
    const Case cases[] = {
        { 1400, 600, 110, 1400, 34, true, { 0, 60, 1400, 540 } }, // 134 capped
        { 952, 580, 89, 952, 34, true, { 0, 60, 952, 520 } },
        { 952, 479, 89, 952, 30, false, { 0, 34, 952, 445 } },
        { 952, 480, 89, 952, 34, true, { 0, 60, 952, 420 } },
        { 952, 20, 89, 952, 20, false, { 0, 20, 952, 0 } }, // every size limited to what is left
    };
    for (const auto& c : cases)
    {
        const auto l = BrowserLayout::compute(c.width, c.height, 10);
        EXPECT_EQ(l.viewport, Rectangle<int>(0, 0, c.width, c.stripHeight)) << c.width << "x" << c.height;
        EXPECT_EQ(l.strip, Rectangle<int>(0, 0, c.stripWidth, c.stripHeight)) << c.width << "x" << c.height;
        ASSERT_EQ(l.buttons.size(), 10u);
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(l.buttons[static_cast<size_t>(k)], Rectangle<int>(k * (c.buttonWidth + 6), 0, c.buttonWidth, c.stripHeight));
        EXPECT_EQ(l.hintVisible, c.hint);
        if (c.hint)
        {
            // The hint starts 4 below the 34 px strip and ends at 56, which leaves another 4
            // before the panel at 60.
            EXPECT_EQ(l.hint, Rectangle<int>(0, 38, c.width, 18));
        }
        EXPECT_EQ(l.panel, c.panel) << c.width << "x" << c.height;
    }

    // Where one row would need buttons below the smallest width, two rows of five share the
    // width, 4 apart; still too narrow, the strip scrolls sideways at the smallest width.
    struct Wrapped
    {
        int width, height;
        int buttonWidth, stripWidth, rowHeight;
        Rectangle<int> panel;
    };
    // Two rows leave (width - 4 * 6) / 5 for each button: 480 gives 456 / 5 = 91 and 813 gives
    // 157, held at 110. At 300 the result of 55 is raised to 76, so the strip becomes 5 * 76 + 24
    // = 404 wide, more than its viewport. With 34 px rows the strip is 72 high and the panel
    // starts at 72 + 26 = 98.
    for (const auto& c : { Wrapped { 813, 600, 110, 813, 34, { 0, 98, 813, 502 } },
                           Wrapped { 700, 400, 110, 700, 30, { 0, 68, 700, 332 } },
                           Wrapped { 480, 600, 91, 480, 34, { 0, 98, 480, 502 } },
                           Wrapped { 300, 600, 76, 404, 34, { 0, 98, 300, 502 } } })
    {
        const auto l = BrowserLayout::compute(c.width, c.height, 10);
        const int stripHeight = 2 * c.rowHeight + 4;
        EXPECT_EQ(l.viewport, Rectangle<int>(0, 0, c.width, stripHeight)) << c.width;
        EXPECT_EQ(l.strip, Rectangle<int>(0, 0, c.stripWidth, stripHeight)) << c.width;
        ASSERT_EQ(l.buttons.size(), 10u);
        // The buttons fill the first row before the second: k = 7 is column 2 of row 1, so at a
        // width of 110 it lies at x = 2 * 116 = 232 and, with 34 px rows, at y = 38.
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(l.buttons[static_cast<size_t>(k)],
                      Rectangle<int>(k % 5 * (c.buttonWidth + 6), k / 5 * (c.rowHeight + 4), c.buttonWidth, c.rowHeight))
                << c.width << " " << k;
        EXPECT_EQ(l.panel, c.panel) << c.width;
    }
    // One row exactly wide enough at the smallest width stays one row.
    EXPECT_EQ(BrowserLayout::compute(814, 600, 10).viewport.getHeight(), 34);
}

struct BrowserFixture : ::testing::Test
{
    mvs::test::ScopedThemeLookAndFeel lookAndFeel;
    mvs::test::SessionRig rig;
    mvs::test::ScriptedFileAccess access;
    // The overlay the browser lives in: hiding it closes the browser.
    juce::Component overlay;
    std::unique_ptr<BrowserComponent> browser;
    std::vector<int> loaded;

    void SetUp() override
    {
        overlay.setSize(952, 580);
        overlay.setVisible(true);
    }

    void TearDown() override
    {
        // The browser goes first, while the session, the library and the overlay still exist, and
        // messages it left in the queue run before those are destroyed.
        browser.reset();
        mvs::test::drainMessages();
    }

    // The empty folder name puts the file outside the folder tree, so these entries bring no
    // folder chips. The tests call this before makeBrowser, whose refresh then lists the file.
    juce::File soundFont(const juce::String& name, const std::vector<std::string>& presets)
    {
        auto file = mvs::test::writeSoundFont(rig.child("disk").getChildFile(name), presets);
        rig.library->importFile(mvs::FileReference(file), {});
        return file;
    }

    void makeBrowser(int width = 952, int height = 580)
    {
        browser = std::make_unique<BrowserComponent>(rig.session(), *rig.library, access);
        // As a child of the overlay, the browser learns of the overlay being hidden, which the
        // audition test relies on.
        overlay.addAndMakeVisible(*browser);
        browser->setBounds(0, 0, width, height);
        // Records the layer of each load the browser reports, in order.
        browser->onLoaded = [this](int layer) { loaded.push_back(layer); };
        browser->getLibraryPanel().refresh();
    }

    struct LibraryPanelFor
    {
        mvs::LibraryPanel& p;
        juce::Button& button(const char* id) { return *mvs::test::findById<juce::Button>(p, id); }
    };

    LibraryPanelFor panel() { return { browser->getLibraryPanel() }; }

    // Chooses a file and one of its instruments as the user would.
    void choose(int fileRow, int instrumentRow)
    {
        // The file has to be chosen first: selecting it fills the instrument list and selects the
        // first instrument, which would undo an earlier choice there.
        browser->getLibraryPanel().getFilesList().selectRow(fileRow);
        browser->getLibraryPanel().getInstrumentsList().selectRow(instrumentRow);
    }

    // "OUVIR" at once, as its click does, without waiting for anything else to arrive.
    void pressListen() { panel().button("libraryListen").onClick(); }

    juce::String info() { return browser->getLibraryPanel().getInfoLabel().getText(); }
    SessionController& controller() { return rig.session(); }

    // The audition state changes while messages are processed, so waiting has to pump them and not
    // merely sleep.
    bool waitForAudition(State state)
    {
        return mvs::test::pumpMessagesUntil([&] { return controller().auditionState == state; });
    }
};

TEST_F(BrowserFixture, LayerButtonsChooseTheTargetLayerAndScrollIntoView)
{
    makeBrowser(700, 580);
    for (int layer = 0; layer < 10; ++layer)
    {
        auto& button = browser->getLayerButton(layer);
        EXPECT_EQ(button.getButtonText(), "LAYER " + juce::String(layer + 1));
        // A shared radio group means that turning one button on turns the other nine off, so only
        // one target layer is lit at a time.
        EXPECT_EQ(button.getRadioGroupId(), 1001);
        EXPECT_TRUE(button.getClickingTogglesState());
        EXPECT_EQ(button.findColour(juce::TextButton::buttonOnColourId), mvs::layerColour(layer));
        EXPECT_EQ(button.getToggleState(), layer == 0);
        // 700 px hold the ten in two rows of five.
        EXPECT_EQ(button.getBounds(), juce::Rectangle<int>(layer % 5 * 116, layer / 5 * 38, 110, 34));
    }
    auto& viewport = browser->getLayerViewport();
    EXPECT_EQ(viewport.getViewedComponent()->getWidth(), 700);
    // With this mode a drag scrolls the strip only for pointers that cannot hover, such as touch;
    // dragging with a mouse does not.
    EXPECT_EQ(viewport.getScrollOnDragMode(), juce::Viewport::ScrollOnDragMode::nonHover);
    EXPECT_FALSE(viewport.getHorizontalScrollBar().isVisible());
    EXPECT_EQ(browser->getHintLabel().getText(), "Escolha o layer de destino e toque duas vezes num instrumento.");
    EXPECT_TRUE(browser->getHintLabel().isVisible());

    // Every button is in view: choosing one does not scroll.
    browser->setTargetLayer(7);
    EXPECT_EQ(viewport.getViewPositionX(), 0);
    // Too narrow even for two rows at the smallest width, the fifth button (328..404) lies
    // beyond the view: it is scrolled towards the middle, as far as the strip goes
    // (328 + 38 - 150 = 216, the strip allows 404 - 300 = 104).
    browser->setSize(300, 580);
    browser->setTargetLayer(4);
    EXPECT_EQ(browser->getTargetLayer(), 4);
    EXPECT_TRUE(browser->getLayerButton(4).getToggleState());
    EXPECT_FALSE(browser->getLayerButton(0).getToggleState());
    EXPECT_EQ(viewport.getViewPositionX(), 104);
    // A button wholly in view does not scroll.
    browser->setTargetLayer(8);
    // Layer 8 is column 3 of the second row, from 3 * 82 = 246 to 322, and the view shows 104 to
    // 404.
    EXPECT_EQ(viewport.getViewPositionX(), 104);
    browser->setTargetLayer(-3);
    EXPECT_EQ(browser->getTargetLayer(), 0);
    // Out-of-range layers are clamped to 0..9. The first button, 0 to 76, is not in view at 104,
    // and centring it gives 0 + 38 - 150 = -112, which is limited to 0.
    EXPECT_EQ(viewport.getViewPositionX(), 0);
    browser->setTargetLayer(12);
    EXPECT_EQ(browser->getTargetLayer(), 9);
    EXPECT_TRUE(browser->getLayerButton(9).getToggleState());

    // A click must end in the same state as setTargetLayer: the new target is stored and the old
    // button goes dark.
    mvs::test::click(browser->getLayerButton(4));
    EXPECT_EQ(browser->getTargetLayer(), 4);
    EXPECT_TRUE(browser->getLayerButton(4).getToggleState());
    EXPECT_FALSE(browser->getLayerButton(9).getToggleState());

    // Low browsers: a 30 px strip and no hint.
    browser->setSize(1400, 479);
    EXPECT_EQ(browser->getLayerButton(0).getBounds(), Rectangle<int>(0, 0, 110, 30));
    EXPECT_FALSE(browser->getHintLabel().isVisible());
    EXPECT_EQ(browser->getLibraryPanel().getBounds(), Rectangle<int>(0, 34, 1400, 445));
}

TEST_F(BrowserFixture, LoadingStopsTheAuditionAndLoadsIntoTheTargetLayer)
{
    soundFont("Piano.sf2", { "Grand", "Bright" });
    makeBrowser();
    choose(0, 0);
    pressListen();
    ASSERT_TRUE(waitForAudition(State::playing));

    // Target and instrument both change while "Grand" is playing, so the load must use the current
    // choice and not what is being heard.
    browser->setTargetLayer(3);
    choose(0, 1);
    mvs::test::click(panel().button("libraryLoad"));
    EXPECT_EQ(controller().auditionState, State::idle);
    EXPECT_EQ(info(), "");
    // The report already names layer 3 before the slot is waited for, so it is not taken as proof
    // that the load has ended.
    EXPECT_EQ(loaded, std::vector<int>({ 3 }));
    ASSERT_TRUE(rig.waitForLayer(3, mvs::LayerSlot::State::loaded));
    EXPECT_EQ(rig.slot(3).instrumentName, "Bright");
    // The instrument must reach no layer but the target.
    for (int layer = 0; layer < 10; ++layer)
        if (layer != 3)
        {
            EXPECT_EQ(rig.slot(layer).state, mvs::LayerSlot::State::empty) << layer;
        }
}

TEST_F(BrowserFixture, ListeningPlaysThePhraseOnTheAuditionLayerOnly)
{
    soundFont("Piano.sf2", { "Grand", "Bright" });
    makeBrowser();
    choose(0, 0);
    pressListen();
    // Checked before any wait: the button puts the controller into the loading state at once, and
    // the info line names the instrument already.
    EXPECT_EQ(controller().auditionState, State::loading);
    EXPECT_EQ(info(), "Carregando Grand...");
    ASSERT_TRUE(waitForAudition(State::playing));
    EXPECT_EQ(info(), "Ouvindo: " + controller().auditionStatus);
    EXPECT_TRUE(info().contains("Grand")) << info();

    // The phrase's first note is queued at once: the next blocks sound, from the audition voices.
    const float peak = rig.render(10);
    EXPECT_GT(peak, 0.001f);
    auto& engine = rig.processor->engine;
    EXPECT_GT(engine.getAuditionLayer().activeVoices.load(), 0);
    // The audition has a layer of its own in the engine. Neither voices, instruments nor slots of
    // the ten playable layers may change because of it.
    for (int layer = 0; layer < 10; ++layer)
    {
        EXPECT_EQ(engine.getLayer(layer).activeVoices.load(), 0) << layer;
        EXPECT_EQ(engine.getLayerInstrument(layer), nullptr) << layer;
        EXPECT_EQ(rig.slot(layer).state, mvs::LayerSlot::State::empty) << layer;
    }

    // "OUVIR" again on the instrument that plays: the phrase again, no new load.
    const auto generation = controller().auditionGeneration;
    pressListen();
    EXPECT_EQ(controller().auditionState, State::playing);
    // A replay raises the generation by exactly one and stays in the playing state, which tells it
    // apart from a load.
    EXPECT_EQ(controller().auditionGeneration, generation + 1);
    EXPECT_EQ(info(), "Ouvindo: " + controller().auditionStatus);

    // Another preset of the same file is another instrument: it loads.
    choose(0, 1);
    pressListen();
    EXPECT_EQ(controller().auditionState, State::loading);
    EXPECT_EQ(info(), "Carregando Bright...");
    // Asked again while it loads: a new audition, not a replay.
    const auto loadingGeneration = controller().auditionGeneration;
    pressListen();
    EXPECT_EQ(controller().auditionState, State::loading);
    // Only a rise is required here, not by how much, because a new load is started instead of a
    // replay.
    EXPECT_GT(controller().auditionGeneration, loadingGeneration);
    ASSERT_TRUE(waitForAudition(State::playing));
    EXPECT_EQ(controller().auditionPresetIndex, 1);

    // Closing the overlay stops it and empties the line.
    overlay.setVisible(false);
    EXPECT_EQ(controller().auditionState, State::idle);
    EXPECT_EQ(info(), "");
}

TEST_F(BrowserFixture, AFailedAuditionShowsTheControllersMessage)
{
    const auto file = soundFont("Piano.sf2", { "Grand" });
    makeBrowser();
    // Spoilt after it was added: the library still lists it as present.
    mvs::test::writeBrokenInstrument(file);
    choose(0, 0);
    pressListen();
    ASSERT_TRUE(waitForAudition(State::error));
    // The text must not be empty, since two empty strings would also pass the comparison that
    // follows.
    EXPECT_FALSE(info().isEmpty());
    EXPECT_EQ(info(), controller().auditionStatus);
    // The controller's message stands alone, without the prefix used while an instrument plays.
    EXPECT_FALSE(info().startsWith("Ouvindo"));
}

TEST_F(BrowserFixture, TheBrowserLetsGoOfTheAuditionCallbackWhenDestroyed)
{
    makeBrowser();
    EXPECT_TRUE(static_cast<bool>(controller().onAuditionChanged));
    browser.reset();
    // A callback left in the controller would outlive the browser that installed it and be called
    // at the next audition change.
    EXPECT_FALSE(static_cast<bool>(controller().onAuditionChanged));
}
} // namespace

namespace
{
TEST_F(BrowserFixture, SnapshotsOfTheLibraryOverlay)
{
    const auto disk = rig.child("disk");
    mvs::test::writeSoundFont(disk.getChildFile("Pianos/Cauda/Steinway D.sf2"), { "Concert D", "Bright D", "Soft D" });
    mvs::test::writeSoundFont(disk.getChildFile("Pianos/Armario/Upright.sf2"), { "Upright", "Honky" });
    mvs::test::writeSoundFont(disk.getChildFile("Pianos/Rhodes Mk1.sf2"), { "Rhodes", "Rhodes Trem" });
    mvs::test::writeSfz(disk.getChildFile("Pianos/Wurli.sfz"));
    mvs::test::writeSoundFont(disk.getChildFile("Cordas/Ensemble.sf2"), { "Strings", "Pizzicato", "Tremolo" });
    mvs::test::writeSoundFont(disk.getChildFile("Cordas/Solo/Violino.sf2"), { "Violino" });
    rig.library->importFolder(disk.getChildFile("Pianos"));
    rig.library->importFolder(disk.getChildFile("Cordas"));
    const auto gone = mvs::test::writeSoundFont(disk.getChildFile(juce::String::fromUTF8("Órgão.sf2")), { "B3" });
    rig.library->importFile(mvs::FileReference(gone), {});
    // Deleted after the import, so that the library's refresh marks the entry as missing and the
    // pictures include such a row.
    gone.deleteFile();
    rig.library->refresh();

    // Built here and not by makeBrowser, because OverlayScreen takes the browser as its content in
    // place of the fixture's plain overlay.
    browser = std::make_unique<BrowserComponent>(rig.session(), *rig.library, access);
    mvs::test::OverlayScreen screen(*browser, "BIBLIOTECA SF2/SFZ", 1536, 1024);
    browser->setTargetLayer(2);
    browser->getLibraryPanel().refresh();
    choose(0, 1);
    pressListen();
    ASSERT_TRUE(waitForAudition(State::playing));
    ASSERT_TRUE(info().startsWith("Ouvindo: "));
    // At least a fiftieth of the content area must be drawn on, so an empty overlay fails at each
    // of the three sizes.
    EXPECT_GT(screen.writeSnapshotAndCountContentInk("library_overlay_1536x1024"), screen.contentArea() / 50);
    screen.setSize(1024, 600);
    // The status text depends on the panel's height, so the panel is refreshed after each change
    // of size.
    browser->getLibraryPanel().refresh();
    EXPECT_GT(screen.writeSnapshotAndCountContentInk("library_overlay_1024x600"), screen.contentArea() / 50);
    screen.setSize(480, 860);
    browser->getLibraryPanel().refresh();
    EXPECT_GT(screen.writeSnapshotAndCountContentInk("library_overlay_480x860"), screen.contentArea() / 50);
    // Destroyed while the screen showing it still exists; the reset in TearDown then finds nothing
    // left to do.
    browser.reset();
}
} // namespace

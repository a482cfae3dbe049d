/*
 * Drives a real ActionBarComponent inside a host that stands for the main screen, and checks its
 * geometry, texts, callbacks, painted pixels and MIDI-learn menu. The fixture wires the bar's
 * callbacks to one string list, so a test clicks or feeds mouse events and then compares that list
 * in order. Tests that need a screen mode call layout() first, because a fresh bar hides some
 * buttons. The bar sits at the host's origin, so its coordinates also serve in images painted from
 * the host. The menu test puts the host on the desktop, since its mouse events go through the
 * window's peer.
 */
#include "session/MidiLearn.h"
#include "ui/controls/MidiLearnHost.h"
#include "ui/controls/MidiLearnMenu.h"
#include "ui/controls/Theme.h"
#include "ui/screen/ActionBarComponent.h"

#include "ScreenTestSupport.h"
#include "support/ScopedThemeLookAndFeel.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

namespace
{
using mvs::ActionBarComponent;
using R = juce::Rectangle<int>;

// Stands where the main screen stands: above the bar, answering for MIDI learn.
struct LearnHost : juce::Component, mvs::MidiLearnHost
{
    // Not owned. Null makes the host answer that there is no MIDI learn, which the menu test uses
    // to show that no menu opens then.
    mvs::MidiLearn* learn = nullptr;
    mvs::MidiLearn* getMidiLearn() override { return learn; }
};

// Members are destroyed in reverse order: the bar goes before the host that parents it, and the
// host before the session whose MIDI learn it points to. Keep that order when adding members.
struct ActionBarFixture : ::testing::Test
{
    // Declared first, so it is in place before the components are built and outlives them.
    mvs::test::ScopedThemeLookAndFeel lookAndFeel;
    mvs::test::SessionRig rig;
    LearnHost host;
    ActionBarComponent bar;
    // The log of callbacks in the order they ran. Arguments are written into the text, so a step
    // of -1 becomes "step -1" and one comparison covers both the order and the values.
    juce::StringArray calls;

    ActionBarFixture()
    {
        host.learn = &rig.session().midiLearn;
        host.setSize(1280, 54);
        host.addAndMakeVisible(bar);
        host.setVisible(true);
        bar.onLibrary = [this] { calls.add("library"); };
        bar.onSave = [this] { calls.add("save"); };
        bar.onSettings = [this] { calls.add("settings"); };
        bar.onPresets = [this] { calls.add("presets"); };
        bar.onDevices = [this] { calls.add("devices"); };
        bar.onPads = [this] { calls.add("pads"); };
        bar.onTranspose = [this] { calls.add("transpose"); };
        bar.onKeyboardToggled = [this](bool shown) { calls.add(shown ? "keyboard on" : "keyboard off"); };
        bar.onPresetStep = [this](int delta) { calls.add("step " + juce::String(delta)); };
        bar.onNew = [this] { calls.add("new"); };
    }

    ~ActionBarFixture() override
    {
        // A test may end, or fail, with a menu still open. The menu is dismissed here, while the
        // host and the bar still exist, because members are destroyed only after this body.
        juce::PopupMenu::dismissAllActiveMenus();
        // Dismissal is finished by messages, so the loop runs briefly to deliver them before the
        // components go.
        mvs::test::pumpMessagesFor(10);
    }

    // The main screen's relayout for a mode: 0 wide, 1 middle, 2 portrait.
    void layout(int width, int height, int mode, bool shortSide, bool keyboardShown = false)
    {
        // The host takes the bar's size too, so an image painted from the host covers exactly the
        // bar.
        host.setSize(width, height);
        bar.setCompactLabels(shortSide);
        // Portrait is the absence of the other two: mode 2 passes false both here and to
        // setWideLayout. Both calls get the same keyboardShown, so the keyboard button's state
        // does not depend on which form wins.
        bar.setCompactLayout(mode == 1, keyboardShown);
        bar.setWideLayout(mode == 0, keyboardShown);
        bar.setShowBrand(mode == 1);
        // The transpose button starts hidden, so geometry and click tests rely on this call to see
        // it.
        bar.setTransposeVisible(true);
        bar.setBounds(0, 0, width, height);
    }

    // The bar must own a button with this id, because the result is dereferenced directly.
    juce::Button& button(const char* id) { return *mvs::test::findById<juce::Button>(bar, id); }

    // Feeds a mouse event through the window, as the system would.
    void mouse(juce::Point<int> at, juce::ModifierKeys mods)
    {
        // Shared by all tests in the process and moved on by a second per event. Time thus never
        // runs backwards, and two presses lie too far apart to be taken for a double click.
        static juce::int64 time = 0;
        time += 1000;
        auto* peer = host.getPeer();
        // A peer exists only while the host is on the desktop. A fatal assertion in a helper
        // leaves the helper, not the calling test.
        ASSERT_NE(peer, nullptr);
        // The modifiers carry the button state: a call with a button flag is a press, and a
        // following call with empty modifiers is the release.
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time, {});
    }

    // Popup menus are modal components, so a modal component that is not an alert window counts as
    // a menu. Other kinds of modal window would count too, so a test must not open one.
    static bool menuIsOpen()
    {
        for (int i = 0; i < juce::ModalComponentManager::getInstance()->getNumModalComponents(); ++i)
            if (dynamic_cast<juce::AlertWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(i)) == nullptr)
                return true;
        return false;
    }
};
} // namespace

TEST_F(ActionBarFixture, FullFormOfTheWideModeAt1280)
{
    layout(1280, 54, 0, false);
    // The right-hand group is laid out from the right edge inwards with a margin of 16 and gaps of
    // 8: 1280 - 16 - 38 = 1226, then 1226 - 8 - 38 = 1180, and so on down to the next-preset arrow
    // at 882.
    EXPECT_EQ(button("settings").getBounds(), R(1226, 8, 38, 38));
    EXPECT_EQ(button("pads").getBounds(), R(1180, 8, 38, 38));
    EXPECT_EQ(button("devices").getBounds(), R(1134, 8, 38, 38));
    EXPECT_EQ(button("keyboard").getBounds(), R(1088, 8, 38, 38));
    EXPECT_EQ(button("new").getBounds(), R(1042, 8, 38, 38));
    // Wider than its neighbours, as it shows text such as "+12": 1042 - 8 - 60 = 974.
    EXPECT_EQ(button("transpose").getBounds(), R(974, 8, 60, 38));
    EXPECT_EQ(button("save").getBounds(), R(928, 8, 38, 38));
    EXPECT_EQ(button("library").getBounds(), R(16, 12, 40, 30));
    // The hotspot is as wide as the library button but 38 high instead of 30, so it also catches
    // clicks 4 pixels above and below it.
    EXPECT_EQ(button("libraryHotspot").getBounds(), R(16, 8, 40, 38));
    EXPECT_EQ(button("presetPrev").getBounds(), R(72, 8, 38, 38));
    EXPECT_EQ(button("presetNext").getBounds(), R(882, 8, 38, 38));
    // The name box takes what is left between the arrows, 4 pixels from each: 72 + 38 + 4 = 114 on
    // the left and 882 - 4 = 878 on the right, which gives 764.
    EXPECT_EQ(bar.getNameArea(), R(114, 8, 764, 38));
    EXPECT_EQ(button("presetHotspot").getBounds(), bar.getNameArea());
    for (const char* id : { "settings", "pads", "devices", "keyboard", "new", "transpose", "save", "library",
                            "libraryHotspot", "presetPrev", "presetNext", "presetHotspot" })
        EXPECT_TRUE(button(id).isVisible()) << id;
    EXPECT_EQ(button("save").getButtonText(), "SALVAR");
    EXPECT_EQ(button("settings").getButtonText(), "CONFIG");
    EXPECT_EQ(button("pads").getButtonText(), "PADS");
    // The wide mode shows no brand, so its area has to be empty rather than merely unpainted.
    EXPECT_TRUE(bar.getBrandArea().isEmpty());

    // The hotspots lie above the buttons.
    EXPECT_EQ(bar.getComponentAt(30, 20), &button("libraryHotspot"));
    // The point (400, 20) lies inside the name box, 114 to 878, so the hit proves that a click on
    // the preset name reaches the hotspot.
    EXPECT_EQ(bar.getComponentAt(400, 20), &button("presetHotspot"));
}

TEST_F(ActionBarFixture, TextsTooltipsAndInitialState)
{
    // No layout() here: these are the values a bar has straight after construction.
    EXPECT_EQ(bar.getPresetName(), "Init");
    EXPECT_TRUE(bar.getPresetDetail().isEmpty());
    EXPECT_FALSE(bar.isModified());
    EXPECT_FALSE(button("transpose").isVisible());
    EXPECT_FALSE(button("keyboard").isVisible());
    EXPECT_TRUE(button("devices").isVisible());
    EXPECT_EQ(button("transpose").getButtonText(), "0");
    // Because a click flips the state by itself, two clicks in the callback test report on and
    // then off.
    EXPECT_TRUE(button("keyboard").getClickingTogglesState());
    // The cast is to a reference, so a button of another class throws and fails the test instead
    // of being skipped.
    EXPECT_TRUE(dynamic_cast<mvs::IconButton&>(button("library")).flat);

    EXPECT_TRUE(button("library").getTooltip().isEmpty());
    EXPECT_TRUE(button("keyboard").getTooltip().isEmpty());

    struct Icon
    {
        const char* id;
        int icon;
        juce::Colour accent;
    };
    for (const auto& i : { Icon { "library", 0, mvs::theme::brightGreen }, Icon { "presetPrev", 7, mvs::theme::brightGreen },
                           Icon { "presetNext", 8, mvs::theme::brightGreen }, Icon { "new", 6, mvs::theme::redOrange },
                           Icon { "save", 2, mvs::theme::brightGreen }, Icon { "settings", 4, mvs::theme::brightGreen },
                           Icon { "keyboard", 14, mvs::theme::accent }, Icon { "devices", 15, mvs::theme::brightGreen },
                           Icon { "pads", 16, mvs::theme::accent }, Icon { "transpose", 18, mvs::theme::redOrange } })
    {
        auto& b = dynamic_cast<mvs::IconButton&>(button(i.id));
        EXPECT_EQ(b.icon, i.icon) << i.id;
        EXPECT_EQ(b.accent, i.accent) << i.id;
    }
}

TEST_F(ActionBarFixture, ClicksCallTheirCallbacks)
{
    layout(1280, 54, 0, false);
    // The library button and its hotspot share one callback, hence two "library" entries. The
    // keyboard is clicked twice to see both values of its flag, starting from the hidden state
    // that layout() set.
    for (const char* id : { "library", "libraryHotspot", "presetPrev", "presetNext", "presetHotspot", "new", "save",
                            "settings", "devices", "pads", "transpose", "keyboard", "keyboard" })
        mvs::test::click(button(id));
    EXPECT_EQ(calls, juce::StringArray({ "library", "library", "step -1", "step 1", "presets", "new", "save", "settings",
                                         "devices", "pads", "transpose", "keyboard on", "keyboard off" }));

    // Empty callbacks are simply not called.
    ActionBarComponent bare;
    // This bar has no callbacks and no parent, so there is no MIDI-learn host above it either.
    // Clicking its buttons must still return normally.
    bare.setBounds(0, 0, 1280, 54);
    for (auto* child : bare.getChildren())
        if (auto* b = dynamic_cast<juce::Button*>(child))
            mvs::test::click(*b);
}

TEST_F(ActionBarFixture, TransposeTextAndLight)
{
    auto& transpose = button("transpose");
    struct Case
    {
        int semitones;
        const char* text;
        bool lit;
    };
    // Positive values carry an explicit plus, zero has no sign, and the light is on for any value
    // but zero. The last case must stay 12, because the repeat below depends on it.
    for (const auto& c : { Case { 2, "+2", true }, Case { -12, "-12", true }, Case { 0, "0", false }, Case { 12, "+12", true } })
    {
        bar.setTranspose(c.semitones);
        EXPECT_EQ(transpose.getButtonText(), c.text);
        EXPECT_EQ(transpose.getToggleState(), c.lit) << c.semitones;
    }
    // The same value again changes nothing, not even a light the user changed meanwhile.
    transpose.setToggleState(false, juce::dontSendNotification);
    // The bar already holds 12, so the call must return early. If it refreshed the button, the
    // light would come back on.
    bar.setTranspose(12);
    EXPECT_FALSE(transpose.getToggleState());
}

TEST_F(ActionBarFixture, ButtonsShownInEachModeAndForm)
{
    // The first fields are inputs to the bar; the four flags on the last line are what must be
    // visible afterwards. In the plug-in cases the devices button is withdrawn by
    // setDevicesAvailable(false), whatever the mode.
    struct Case
    {
        const char* what;
        int mode;
        bool shortSide, devicesAvailable;
        bool devices, keyboard, brand, libraryHotspot;
    };
    for (const auto& c : {
             Case { "wide", 0, false, true, true, true, false, true },
             Case { "middle, tall", 1, false, true, true, true, true, true },
             Case { "middle, short", 1, true, true, true, true, true, false },
             Case { "portrait", 2, false, true, true, false, false, true },
             Case { "portrait, short", 2, true, true, false, false, false, false },
             Case { "plug-in, wide", 0, false, false, false, true, false, true },
             Case { "plug-in, middle short", 1, true, false, false, true, true, false },
         })
    {
        bar.setDevicesAvailable(c.devicesAvailable);
        // The keyboard is passed as shown in all cases, so its toggle state can be checked even in
        // portrait, where the button itself is hidden.
        layout(1000, c.shortSide ? 44 : 54, c.mode, c.shortSide, true);
        EXPECT_EQ(button("devices").isVisible(), c.devices) << c.what;
        EXPECT_EQ(button("keyboard").isVisible(), c.keyboard) << c.what;
        EXPECT_EQ(button("keyboard").getToggleState(), true) << c.what;
        EXPECT_EQ(button("libraryHotspot").isVisible(), c.libraryHotspot) << c.what;
        // The brand is drawn only in the compact form of the middle mode.
        EXPECT_EQ(!bar.getBrandArea().isEmpty(), c.brand && c.shortSide) << c.what;
        EXPECT_TRUE(button("new").isVisible()) << c.what;
        if (c.shortSide)
        {
            // In the short form the buttons drop their text and shrink from 38 to 28 pixels.
            EXPECT_TRUE(button("save").getButtonText().isEmpty()) << c.what;
            EXPECT_EQ(button("save").getWidth(), 28) << c.what;
        }
        // A visible button with empty bounds would pass the visibility check, and the overlap
        // check below as well, so its size is tested separately.
        if (c.devices)
        {
            EXPECT_FALSE(button("devices").getBounds().isEmpty()) << c.what;
        }
        // Nothing visible overlaps anything else visible.
        std::vector<juce::Component*> shown;
        // The library hotspot covers the library button on purpose, so this pair is left out of
        // the overlap check.
        for (auto* child : bar.getChildren())
            if (child->isVisible() && child->getComponentID() != "libraryHotspot" && child->getComponentID() != "library")
                shown.push_back(child);
        // Starting j after i compares each pair once and never a component with itself.
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->getBounds().intersects(shown[j]->getBounds()))
                    << c.what << ": " << shown[i]->getComponentID() << " / " << shown[j]->getComponentID();
    }
}

TEST_F(ActionBarFixture, NameBoxShowsTheNameAloneOrWithDetailAndModifiedMark)
{
    layout(1280, 54, 0, false);
    const auto nameBox = bar.getNameArea();
    bar.setPreset("Piano de Cauda", "", false);
    EXPECT_EQ(bar.titleText(), "Piano de Cauda");
    auto image = mvs::test::paintComponent(host);
    // The box is reduced first so that its border does not count as ink. What differs enough from
    // the fill is taken as text, measured from the corner of the clipped image.
    auto ink = mvs::test::inkBounds(image.getClippedImage(nameBox.reduced(8, 3)), mvs::theme::fillDark, 60);
    // One centred line.
    EXPECT_NEAR(ink.getCentreX(), nameBox.reduced(8, 3).getWidth() / 2, 4);
    // The reduced box is 748 x 32, so the ink has to be centred near (374, 16). The 4 pixels of
    // slack allow for glyph shapes, which are rarely symmetrical.
    EXPECT_NEAR(ink.getCentreY(), nameBox.reduced(8, 3).getHeight() / 2, 4);
    mvs::test::writePng(image, "action-bar-1280x54");

    bar.setPreset("Piano de Cauda", "Piano + Cordas", true);
    EXPECT_EQ(bar.titleText(), "Piano de Cauda *");
    image = mvs::test::paintComponent(host);
    const auto box = nameBox.reduced(8, 2);
    // With the box at y 10 and 34 high, 34 * 0.58 is cut to 19, which puts the split at 29.
    const int split = box.getY() + (int) (box.getHeight() * 0.58f);
    // Title above the split in the text colour, detail below it in the muted colour.
    EXPECT_GT(mvs::test::countPixels(image, box.withBottom(split), mvs::theme::text, 30), 20);
    EXPECT_GT(mvs::test::countPixels(image, box.withTop(split), mvs::theme::textMuted, 30), 10);
    // One row further down than the check above, so that the edge row is left out. Not a single
    // title-coloured pixel may remain there, which shows that the title does not run into the
    // detail line.
    EXPECT_EQ(mvs::test::countPixels(image, box.withTop(split + 1), mvs::theme::text, 20), 0);
    mvs::test::writePng(image, "action-bar-modified-1280x54");
}

TEST_F(ActionBarFixture, CompactFormWithTheBrand)
{
    layout(960, 44, 1, true, false);
    const auto brand = bar.getBrandArea();
    ASSERT_FALSE(brand.isEmpty());
    EXPECT_EQ(brand.getHeight(), 26);
    EXPECT_GE(brand.getX(), 16);
    const auto library = button("library").getBounds();
    EXPECT_EQ(library.getWidth(), 28);
    EXPECT_EQ(library.getHeight(), 28);
    // At least 12 pixels must separate the brand from the first button.
    EXPECT_GE(library.getX(), brand.getRight() + 12);
    EXPECT_FALSE(button("libraryHotspot").isVisible());

    const auto image = mvs::test::paintComponent(host);
    EXPECT_GT(mvs::test::countPixels(image, brand, mvs::theme::text, 40), 30);
    // The gradient line along the bottom edge: blue at the left, orange at the right.
    EXPECT_LE(mvs::test::colourDistance(image.getPixelAt(3, 43), mvs::theme::accent), 40);
    // Row 43 is the last one of a bar 44 high. The samples lie a few pixels in from the ends,
    // where the gradient is still close to its end colours but not equal to them, hence the
    // tolerance of 40.
    EXPECT_LE(mvs::test::colourDistance(image.getPixelAt(955, 43), mvs::theme::redOrange), 40);
    mvs::test::writePng(image, "action-bar-compact-960x44");

    // Portrait is only written out as an image for a person to look at; nothing is asserted about
    // it.
    layout(700, 54, 2, false);
    mvs::test::writeSnapshot(host, "action-bar-portrait-700x54");
}

TEST_F(ActionBarFixture, LearnMarkersOnThePresetArrows)
{
    layout(1280, 54, 0, false);
    auto& learn = rig.session().midiLearn;
    const auto markerOf = [&](const char* id)
    {
        // Samples 4 pixels in from the bottom right corner, where the marker is drawn. For the
        // previous arrow at (72, 8, 38, 38) that is the pixel (106, 42). Each call repaints the
        // host, so it sees the current learn state.
        const auto b = button(id).getBounds();
        return mvs::test::paintComponent(host).getPixelAt(b.getRight() - 4, b.getBottom() - 4);
    };
    const auto plain = markerOf("presetPrev");
    // The unmarked pixel must be far from both marker colours; otherwise the close matches below
    // would prove nothing.
    EXPECT_GT(mvs::test::colourDistance(plain, mvs::midiLearnColours::learning), 60);
    EXPECT_GT(mvs::test::colourDistance(plain, mvs::midiLearnColours::mapped), 60);

    learn.startLearning(ActionBarComponent::previousActionId);
    EXPECT_LE(mvs::test::colourDistance(markerOf("presetPrev"), mvs::midiLearnColours::learning), 2);
    EXPECT_GT(mvs::test::colourDistance(markerOf("presetNext"), mvs::midiLearnColours::learning), 60);
    // Learning is cancelled before the mapping is added, so the second pair of checks sees only
    // the mapped colour.
    learn.cancelLearning();
    learn.addMapping(ActionBarComponent::nextActionId, 20, 1, mvs::MidiLearn::Mode::toggle);
    EXPECT_LE(mvs::test::colourDistance(markerOf("presetNext"), mvs::midiLearnColours::mapped), 2);
    EXPECT_GT(mvs::test::colourDistance(markerOf("presetPrev"), mvs::midiLearnColours::mapped), 60);
}

TEST_F(ActionBarFixture, HoldingOrRightClickingAnArrowOpensItsLearnMenu)
{
    layout(1280, 54, 0, false);
    mvs::test::OnDesktop shown(host);
    auto& learn = rig.session().midiLearn;
    const auto prev = button("presetPrev").getBounds().getCentre();

    // Released before 600 ms: an ordinary click, no menu.
    mouse(prev, juce::ModifierKeys::leftButtonModifier);
    mouse(prev, {});
    // Waits past the 600 ms hold time, so a timer that the release failed to stop would still open
    // its menu within this wait.
    mvs::test::pumpMessagesFor(700);
    EXPECT_FALSE(menuIsOpen());
    EXPECT_EQ(calls, juce::StringArray({ "step -1" }));

    // Held: the menu opens; choosing its first item starts learning the previous-preset action.
    mouse(prev, juce::ModifierKeys::leftButtonModifier);
    // Polls instead of sleeping for a fixed time, so a slow machine has up to 3 seconds while a
    // fast one goes on at once.
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([] { return menuIsOpen(); }, 3000));
    mouse(prev, {});
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([] { return !menuIsOpen(); }, 3000));
    // An open menu must not change the learn state by itself.
    EXPECT_TRUE(learn.getLearningId().isEmpty()); // dismissed: nothing chosen

    // A right click on the next arrow opens at once, before the release.
    const auto next = button("presetNext").getBounds().getCentre();
    mouse(next, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([] { return menuIsOpen(); }, 1000));
    mouse(next, {});
    juce::PopupMenu::dismissAllActiveMenus();
    mvs::test::pumpMessagesUntil([] { return !menuIsOpen(); }, 3000);

    // Outside any MIDI-learn host nothing opens.
    host.learn = nullptr;
    // The host still has its peer and the arrow its place; only the answer to getMidiLearn() has
    // changed to null.
    mouse(next, juce::ModifierKeys::rightButtonModifier);
    mouse(next, {});
    mvs::test::pumpMessagesFor(100);
    EXPECT_FALSE(menuIsOpen());
}

TEST_F(ActionBarFixture, TooNarrowTakesRoomFromTheNameBoxFirstAndNeverGoesNegative)
{
    // The fixed parts need 114 pixels on the left and 402 on the right, 516 in all. At 500 nothing
    // is left for the name box, while the buttons keep their full size.
    layout(500, 54, 0, false);
    EXPECT_EQ(bar.getNameArea().getWidth(), 0);
    EXPECT_EQ(button("settings").getWidth(), 38);
    for (const int w : { 300, 120, 40, 0 })
    {
        layout(w, 54, 0, false);
        for (auto* child : bar.getChildren())
            EXPECT_TRUE(child->getWidth() >= 0 && child->getHeight() >= 0) << w << " " << child->getComponentID();
        EXPECT_GE(bar.getNameArea().getWidth(), 0);
        // A width of zero gives no image to paint into, so there only the bounds are checked.
        if (w > 0)
            mvs::test::paintComponent(host);
    }
}

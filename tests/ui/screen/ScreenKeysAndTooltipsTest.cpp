// The computer keys play from wherever the keyboard focus is on the main screen (a button, a
// fader, the screen itself, with the on-screen keyboard hidden) except a text field; and the
// screen shows its controls' tooltips in the theme.
#include "MainScreenRig.h"

#include "support/ComponentRig.h"
#include "support/SyntheticPointer.h"
#include "ui/controls/MvsLookAndFeel.h"
#include "ui/controls/Theme.h"
#include "ui/screen/MainScreenChildren.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace mvs;

// Key events as the window's peer delivers them: to the focused component first, then up
// through its parents. The keys held are the test's, not the machine's.
struct KeysRig
{
    test::MainScreenRig rig;
    std::set<int> down;

    KeysRig()
    {
        mvs::test::findChild<mvs::KeyboardComponent>(rig.screen(), "keyboard").isKeyDown = [this](int code) { return down.count(code) > 0; };
    }

    void press(char c)
    {
        down.insert(c);
        auto* peer = rig.screen().getPeer();
        ASSERT_NE(peer, nullptr);
        peer->handleKeyPress(juce::KeyPress(c, {}, static_cast<juce::juce_wchar>(c)));
        peer->handleKeyUpOrDown(true);
    }

    void release(char c)
    {
        down.erase(c);
        auto* peer = rig.screen().getPeer();
        ASSERT_NE(peer, nullptr);
        peer->handleKeyUpOrDown(false);
    }

    const std::map<juce::juce_wchar, int>& held() { return mvs::test::findChild<mvs::KeyboardComponent>(rig.screen(), "keyboard").getKeyNotes(); }
};
} // namespace

TEST(ComputerKeys, PlayWhateverControlHasTheFocusButATextField)
{
    KeysRig keys;
    auto& s = keys.rig.screen();
    test::OnDesktop shown(s);
    ASSERT_FALSE(s.isKeyboardShown()); // the keys play with the keyboard hidden too
    ASSERT_EQ(keys.rig.screen().getComputerKeys().getListenedComponent(), &s);

    juce::TextEditor field;
    field.setBounds(10, 10, 100, 24);
    s.addAndMakeVisible(field);

    struct Case
    {
        const char* what;
        juce::Component* focused;
        bool plays;
    };
    auto* fader = mvs::test::findChild<mvs::LayerComponent>(s, "layerRow1").findChildWithID("volume");
    ASSERT_NE(fader, nullptr);
    const Case cases[] = {
        { "a button of the action bar", mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").findChildWithID("library"), true },
        { "the add-layer button", s.findChildWithID("addLayer"), true },
        { "a fader", fader, true },
        { "nothing", nullptr, true },
        { "a text field", &field, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.focused != nullptr)
        {
            c.focused->setWantsKeyboardFocus(true);
            c.focused->grabKeyboardFocus();
            ASSERT_TRUE(c.focused->hasKeyboardFocus(true));
        }
        else
        {
            juce::Component::unfocusAllComponents();
        }
        keys.press('a');
        EXPECT_EQ(keys.held().size(), c.plays ? 1u : 0u);
        if (c.plays)
        {
            EXPECT_EQ(keys.held().at('a'), 60);
        }
        keys.release('a');
        EXPECT_TRUE(keys.held().empty());
    }

    // A key held while the focus goes to a text field ends with the next key released there;
    // typing starts no note.
    s.findChildWithID("addLayer")->grabKeyboardFocus();
    keys.press('s');
    ASSERT_EQ(keys.held().size(), 1u);
    field.grabKeyboardFocus();
    keys.press('d');
    EXPECT_EQ(keys.held().count('d'), 0u);
    keys.release('d');
    EXPECT_TRUE(keys.held().empty());
    keys.release('s');
    EXPECT_TRUE(keys.held().empty());
    s.removeChildComponent(&field);
}

TEST(ComputerKeys, TheFocusedKeyboardPlaysEachKeyOnce)
{
    KeysRig keys;
    auto& s = keys.rig.screen();
    test::OnDesktop shown(s);
    mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onKeyboardToggled(true);
    ASSERT_TRUE(mvs::test::findChild<mvs::KeyboardComponent>(s, "keyboard").hasKeyboardFocus(false));
    int noteOns = 0;
    keys.press('a');
    keys.press('w');
    for (const auto& [key, note] : keys.held())
        noteOns += note >= 0 ? 1 : 0;
    EXPECT_EQ(noteOns, 2);
    EXPECT_EQ(keys.held().at('w'), 61);
    keys.release('a');
    keys.release('w');
    EXPECT_TRUE(keys.held().empty());
}

TEST(ComputerKeys, FollowTheScreenIntoAnotherWindow)
{
    test::MainScreenRig rig;
    auto& s = rig.screen();
    juce::Component editor;
    editor.setSize(900, 600);
    editor.addAndMakeVisible(s);
    EXPECT_EQ(s.getComputerKeys().getListenedComponent(), &editor);
    editor.removeChildComponent(&s);
    EXPECT_EQ(s.getComputerKeys().getListenedComponent(), &s);
}

TEST(ScreenTooltips, HoveringAControlShowsItsTextInTheTheme)
{
    test::MainScreenRig rig;
    auto& s = rig.screen();
    s.setSize(440, 360); // compact landscape: the hide button is shown
    test::SyntheticPointer pointer(s);
    test::takeForeground(s);
    auto& tooltips = mvs::test::findChild<juce::TooltipWindow>(s, "tooltips");
    EXPECT_EQ(tooltips.getParentComponent(), &s);

    auto& hide = mvs::test::findChild<mvs::IconButton>(s, "hidePadsAndMaster");
    ASSERT_TRUE(hide.isShowing());
    const auto centre = s.getLocalArea(hide.getParentComponent(), hide.getBounds()).getCentre().toFloat();
    pointer.move(centre.translated(-1.0f, 0.0f));
    pointer.move(centre);
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return tooltips.isVisible(); }, 10000));
    EXPECT_EQ(tooltips.getTipFor(hide), hide.getTooltip());
    EXPECT_TRUE(s.getLocalBounds().contains(tooltips.getBounds()));
    EXPECT_EQ(dynamic_cast<MvsLookAndFeel*>(&tooltips.getLookAndFeel()) != nullptr, true);

    // Painted on the theme's panel colour, with the text in the theme's text colour.
    const auto image = test::paintComponent(tooltips);
    EXPECT_LE(test::colourDistance(image.getPixelAt(image.getWidth() / 2, 2), theme::panel), 6);
    EXPECT_GT(test::countPixels(image, image.getBounds(), theme::text, 60), 20);
    test::writePng(test::paintComponent(s), "screen-tooltip");
    pointer.move({ 2.0f, 2.0f });
}

/*
 * Checks the row of preset buttons against presets stored on disk and a live session. The bar
 * numbers the sorted presets from 1 and lights the one the session holds as current, whoever
 * loaded it. The session changes at once, while the light follows with a change message, so the
 * tests pump messages between an action and the check of the light. Presets stored before the bar
 * is built are in it from the start; later changes on disk reach it only through a rebuild.
 */
#include "ui/screen/presets/PresetBarComponent.h"

#include "ScreenTestSupport.h"
#include "support/ScopedThemeLookAndFeel.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

namespace
{
using mvs::PresetBarComponent;

struct PresetBarFixture : ::testing::Test
{
    mvs::test::ScopedThemeLookAndFeel lookAndFeel;
    mvs::test::SessionRig rig;

    // Returns the file the preset was saved to, which loadPresetByName and the deletion tests take
    // as its identity.
    juce::File store(const juce::String& name)
    {
        mvs::Preset preset;
        preset.name = name;
        return rig.presets->save(preset);
    }

    // Returns every lit button, not just the first, so a light left on by the previous preset
    // makes the comparison fail.
    static juce::StringArray lit(const PresetBarComponent& bar)
    {
        juce::StringArray names;
        for (int i = 0; i < bar.getNumButtons(); ++i)
            if (bar.getButton(i)->getToggleState())
                names.add(bar.getButton(i)->getButtonText());
        return names;
    }

    // Change messages are delivered later by the message loop; without this the light would still
    // show the state before the action.
    void waitForChangeMessages() { mvs::test::pumpMessagesFor(30); }
};
} // namespace

TEST_F(PresetBarFixture, EmptyFolderShowsOnlyTheHint)
{
    PresetBarComponent bar(rig.session());
    bar.setSize(1280, 32);
    EXPECT_EQ(bar.getNumButtons(), 0);
    const auto image = mvs::test::paintComponent(bar);
    // Finds the area that differs from the window colour. Without buttons this can only be the
    // hint, and its width shows that it is a whole text.
    const auto ink = mvs::test::inkBounds(image, mvs::theme::window, 40);
    EXPECT_GE(ink.getX(), 12);
    EXPECT_GT(ink.getWidth(), 300);
    mvs::test::writePng(image, "preset-bar-empty");
}

TEST_F(PresetBarFixture, ButtonsAreNumberedLikeProgramChanges)
{
    // Stored out of order on purpose: the numbers must follow the sorted names, not the order of
    // saving.
    store("Piano");
    store("Cordas");
    store("Ambiente");
    PresetBarComponent bar(rig.session());
    bar.setSize(1280, 32);
    ASSERT_EQ(bar.getNumButtons(), 3);
    EXPECT_EQ(bar.getButton(0)->getButtonText(), "1  Ambiente");
    EXPECT_EQ(bar.getButton(1)->getButtonText(), "2  Cordas");
    EXPECT_EQ(bar.getButton(2)->getButtonText(), "3  Piano");
    EXPECT_EQ(bar.getButton(1)->getTooltip(), "Carrega o preset 2 (Program Change 2)");
    // A click must not light the button by itself; the light is set from the session's current
    // preset.
    EXPECT_FALSE(bar.getButton(0)->getClickingTogglesState());
    EXPECT_EQ(bar.getButton(0)->getBounds().getX(), 4);
    EXPECT_EQ(bar.getButton(1)->getX(), bar.getButton(0)->getRight() + 4);
    // 3 px above and below a 26 px button fill the bar's height of 32.
    EXPECT_EQ(bar.getButton(0)->getY(), 3);
    EXPECT_EQ(bar.getButton(0)->getHeight(), 26);
}

TEST_F(PresetBarFixture, LightFollowsTheCurrentPresetFromAnyPath)
{
    store("A");
    const auto b = store("B");
    store("C");
    PresetBarComponent bar(rig.session());
    bar.setSize(1280, 32);
    EXPECT_TRUE(lit(bar).isEmpty());

    ASSERT_TRUE(rig.session().loadPresetByName(b)); // as the preset list or a program change would
    waitForChangeMessages();
    EXPECT_EQ(lit(bar), juce::StringArray({ "2  B" }));

    // The session has the preset straight after the click, whereas the light needs the message.
    mvs::test::click(*bar.getButton(2));
    EXPECT_EQ(rig.session().currentPresetName, "C");
    waitForChangeMessages();
    EXPECT_EQ(lit(bar), juce::StringArray({ "3  C" }));

    // C is the last of three, so a step forward leads back to A.
    rig.session().stepPreset(1); // the action bar's arrow: wraps to the first
    waitForChangeMessages();
    EXPECT_EQ(lit(bar), juce::StringArray({ "1  A" }));

    rig.session().newInitPreset();
    waitForChangeMessages();
    EXPECT_TRUE(lit(bar).isEmpty());
}

// The modified flag serves as the detector: loading any preset clears it, so it survives only if
// the click did nothing.
TEST_F(PresetBarFixture, ClickingTheLitButtonDoesNotReload)
{
    const auto a = store("A");
    store("B");
    PresetBarComponent bar(rig.session());
    bar.setSize(1280, 32);
    ASSERT_TRUE(rig.session().loadPresetByName(a));
    rig.processor->params.masterVolume->setValueNotifyingHost(0.1f);
    ASSERT_TRUE(rig.session().isModified());
    mvs::test::click(*bar.getButton(0));
    EXPECT_TRUE(rig.session().isModified()); // a reload would have restored the stored volume
    mvs::test::click(*bar.getButton(1));
    EXPECT_EQ(rig.session().currentPresetName, "B");
    EXPECT_FALSE(rig.session().isModified());
}

// Deleted or renamed since the last rebuild: the button does not load some other preset
// that took its place in the list.
TEST_F(PresetBarFixture, ButtonLoadsOnlyThePresetItShows)
{
    const auto a = store("A");
    store("B");
    PresetBarComponent bar(rig.session());
    ASSERT_TRUE(a.deleteFile());
    // Entry 0 is now B while button 0 still stands for A, so loading by position would bring up
    // the wrong preset.
    rig.presets->rescan();
    mvs::test::click(*bar.getButton(0)); // still reads "1  A"
    // The session stays in its initial state: nothing was loaded, not even in part.
    EXPECT_EQ(rig.session().currentPresetName, "Init");
    EXPECT_EQ(rig.session().currentPresetFile, juce::File());
    bar.rebuild();
    ASSERT_EQ(bar.getNumButtons(), 1);
    EXPECT_EQ(bar.getButton(0)->getButtonText(), "1  B");
}

TEST_F(PresetBarFixture, ShowsAtMost128ButtonsAndOnlyRelightsOnChangeMessages)
{
    // The zero padding makes the sorted order equal the numeric one, so entry 5 is P005 and button
    // 128 reads P127.
    for (int i = 0; i < 130; ++i)
        store("P" + juce::String(i).paddedLeft('0', 3));
    PresetBarComponent bar(rig.session());
    bar.setSize(1280, 32);
    ASSERT_EQ(bar.getNumButtons(), 128);
    EXPECT_EQ(bar.getButton(127)->getButtonText(), "128  P127");
    // Kept to tell relighting from rebuilding: the same component must still be there after a
    // change message.
    auto* first = bar.getButton(0);

    ASSERT_TRUE(rig.session().loadPresetByName(rig.presets->entries()[5].file));
    waitForChangeMessages();
    EXPECT_EQ(bar.getButton(0), first); // not rebuilt
    EXPECT_EQ(lit(bar), juce::StringArray({ "6  P005" }));

    // Beyond the first 128: no button lit.
    ASSERT_TRUE(rig.session().loadPresetByName(rig.presets->entries()[129].file));
    waitForChangeMessages();
    EXPECT_TRUE(lit(bar).isEmpty());
    EXPECT_EQ(bar.getNumButtons(), 128);

    // Fewer entries than buttons: the next change message rebuilds.
    for (int i = 0; i < 10; ++i)
        rig.presets->remove(rig.presets->entries()[0].file);
    // Removing alone sends the bar nothing the test relies on; the session's change message makes
    // it compare the counts.
    rig.session().newInitPreset();
    waitForChangeMessages();
    EXPECT_EQ(bar.getNumButtons(), 120);
}

TEST_F(PresetBarFixture, WidthsFollowTheNamesAndTheStripScrollsSideways)
{
    store("A");
    store(juce::String::repeatedString("Nome muito comprido ", 6));
    for (int i = 0; i < 12; ++i)
        store("Preset " + juce::String(i));
    PresetBarComponent bar(rig.session());
    bar.setSize(900, 32);
    // The one-letter name gets 54 px and the 120-character one is held at 190, so neither extreme
    // spoils the row.
    EXPECT_EQ(bar.getButton(0)->getWidth(), 54);
    EXPECT_EQ(bar.getButton(1)->getWidth(), 190);
    auto& viewport = bar.getViewport();
    EXPECT_FALSE(viewport.isHorizontalScrollBarShown());
    EXPECT_FALSE(viewport.isVerticalScrollBarShown());
    EXPECT_TRUE(viewport.canScrollHorizontally());
    // With nonHover a touch drag scrolls the strip but a mouse drag does not. No scroll bar is
    // shown, so it would not be noticed by looking.
    EXPECT_EQ(viewport.getScrollOnDragMode(), juce::Viewport::ScrollOnDragMode::nonHover);
    auto* content = viewport.getViewedComponent();
    ASSERT_NE(content, nullptr);
    // The content ends one 4 px gap after the last button, the same gap as before the first.
    EXPECT_EQ(content->getWidth(), bar.getButton(bar.getNumButtons() - 1)->getRight() + 4);

    // A relayout keeps the scroll position.
    viewport.setViewPosition(200, 0);
    bar.setSize(900, 32);
    EXPECT_EQ(viewport.getViewPositionX(), 200);
    viewport.setViewPosition(0, 0);

    ASSERT_TRUE(rig.session().loadPresetByName(rig.presets->entries()[2].file));
    waitForChangeMessages();
    mvs::test::writeSnapshot(bar, "preset-bar");
}

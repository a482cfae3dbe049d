/*
 * Drives the whole main screen through a rig and checks it from outside: where its children lie,
 * which overlay is open, what the choosers write and what is left after it is destroyed. Tests
 * look children up by name, act through clicks or the callbacks the screen installed on them, then
 * read the screen, the session, the engine or the device host. Layer count changes reach the
 * screen through posted messages, so drainMessages() comes before the check, while state the
 * screen polls needs rig.tick(). Each test builds its own rig, so the tests can run in any order.
 */
#include "MainScreenRig.h"

#include "devices/MidiManager.h"
#include "engine/AudioEngine.h"
#include "files/AppSettings.h"
#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "storage/PresetManager.h"
#include "ui/screen/MainScreenChildren.h"

#include <gtest/gtest.h>

namespace juce
{
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// Rectangle. Without it a failed comparison would print the object's raw bytes instead of text
// such as "16 194 1140 794".
inline void PrintTo(const Rectangle<int>& r, std::ostream* os) { *os << r.toString(); }
} // namespace juce

namespace
{
using namespace mvs;
using R = juce::Rectangle<int>;
using test::MainScreenRig;

// Runs the same layout function as the screen on the rig's present state, so comparing against it
// checks that the screen applies the layout, not that the layout's numbers are right. Call it
// after the last resize or layer change, because size and count are read here. The keyboard state
// is passed in, so a screen that missed a toggle shows up as a mismatch.
MainScreenLayout expectedLayout(MainScreenRig& rig, bool keyboard = false, bool hide = false)
{
    MainScreenLayout::Options o;
    o.layerCount = rig.controller().layerCount;
    o.keyboardShown = keyboard;
    o.hidePadsAndMaster = hide;
    // Taken from the live bar, so a bar wrongly shown or hidden goes unnoticed by this comparison;
    // the preset bar setting has its own test.
    o.presetBarVisible = mvs::test::findChild<mvs::PresetBarComponent>(rig.screen(), "presetBar").isVisible();
    // The viewport's own thickness, so that the expected layout and the real one start from the
    // same number.
    o.scrollBarThickness = mvs::test::findChild<juce::Viewport>(rig.screen(), "rows").getScrollBarThickness();
    return MainScreenLayout::compute(rig.screen().getWidth(), rig.screen().getHeight(), o);
}

// Goes through the action bar's callback, as its button would. It does nothing when the state
// already matches, so a loop over cases can call it each time without sending a needless toggle.
void showKeyboard(MainScreenRig& rig, bool shown)
{
    if (rig.screen().isKeyboardShown() != shown)
        mvs::test::findChild<mvs::ActionBarComponent>(rig.screen(), "actionBar").onKeyboardToggled(shown);
}

// Takes the queued events out of the engine's queue in the order they were sent. Reading also
// empties it, so a call whose result is ignored serves to discard what came before the step under
// test.
std::vector<AudioEngine::Event> drainEvents(PlayerProcessor& processor)
{
    std::vector<AudioEngine::Event> events;
    AudioEngine::Event e;
    while (processor.engine.eventFifo.pop(e))
        events.push_back(e);
    return events;
}
} // namespace

// Uses fixed numbers instead of expectedLayout(), so a change in the layout arithmetic itself
// fails here.
TEST(MainComponent, StartsAtItsSizeWithTheWideScreenLaidOut)
{
    MainScreenRig rig;
    auto& s = rig.screen();
    EXPECT_EQ(s.getWidth(), 1536);
    EXPECT_EQ(s.getHeight(), 1024);
    EXPECT_EQ(s.getLayoutMode(), MainScreenLayout::wide);
    // The heights stack up without overlap: header to 100, action bar to 154, preset bar to 186,
    // then a gap of 8 and the middle area from 194 to 988. After another gap of 8 the bottom strip
    // runs from 996 to 1024.
    EXPECT_EQ(mvs::test::findChild<mvs::HeaderComponent>(s, "header").getBounds(), R(0, 0, 1536, 100));
    EXPECT_EQ(mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").getBounds(), R(0, 100, 1536, 54));
    EXPECT_EQ(mvs::test::findChild<mvs::PresetBarComponent>(s, "presetBar").getBounds(), R(0, 154, 1536, 32));
    EXPECT_EQ(s.getBottomStrip(), R(0, 996, 1536, 28));
    // Across the middle area: rows from 16 to 1156, the layer buttons from 1163 to 1193, the pad
    // strip from 1202 to 1260 and the master from 1270 to 1520, which leaves a margin of 16 on the
    // right, as on the left.
    EXPECT_EQ(mvs::test::findChild<mvs::MasterComponent>(s, "master").getBounds(), R(1270, 194, 250, 794));
    EXPECT_EQ(mvs::test::findChild<mvs::PadStripComponent>(s, "padStrip").getBounds(), R(1202, 194, 58, 794));
    // The two buttons form a pair centred in the middle area: they span 560 to 622, whose middle,
    // 591, is also the middle of 194 to 988.
    EXPECT_EQ(mvs::test::findChild<mvs::IconButton>(s, "addLayer").getBounds(), R(1163, 560, 30, 28));
    EXPECT_EQ(mvs::test::findChild<mvs::IconButton>(s, "removeLayer").getBounds(), R(1163, 594, 30, 28));
    EXPECT_EQ(mvs::test::findChild<juce::Viewport>(s, "rows").getBounds(), R(16, 194, 1140, 794));
    for (int i = 0; i < 10; ++i)
    {
        // The rows sit inside the viewport's content, so their bounds are converted to screen
        // coordinates first. A row starts each 230 pixels (220 wide, 10 apart): the fifth ends at
        // 16 + 4 * 230 + 220 = 1156, exactly the viewport's right edge. Rows past the fifth get
        // positions too but stay hidden.
        EXPECT_EQ(rig.boundsInScreen(mvs::test::findChild<mvs::LayerComponent>(s, "layerRow" + juce::String(i))), R(16 + i * 230, 194, 220, 794)) << i;
        EXPECT_EQ(mvs::test::findChild<mvs::LayerComponent>(s, "layerRow" + juce::String(i)).isVisible(), i < 5) << i;
        EXPECT_EQ(mvs::test::findChild<mvs::LayerComponent>(s, "layerRow" + juce::String(i)).getLayoutMode(), 0) << i;
    }
    // From here on: the parts that belong to the strip mode or to the keyboard, which must exist
    // but stay hidden at the start.
    EXPECT_FALSE(mvs::test::findChild<juce::Viewport>(s, "strips").isVisible());
    EXPECT_FALSE(mvs::test::findChild<mvs::MasterStripComponent>(s, "masterStrip").isVisible());
    EXPECT_FALSE(mvs::test::findChild<mvs::IconButton>(s, "hidePadsAndMaster").isVisible());
    EXPECT_FALSE(mvs::test::findChild<mvs::KeyboardComponent>(s, "keyboard").isVisible());
    EXPECT_FALSE(mvs::test::findChild<mvs::WheelComponent>(s, "pitchWheel").isVisible());
    EXPECT_FALSE(mvs::test::findChild<juce::ComboBox>(s, "velocityCurve").isVisible());
    EXPECT_TRUE(s.getWordmarkArea().isEmpty());
    EXPECT_FALSE(mvs::test::findChild<mvs::HeaderComponent>(s, "header").compact);
    EXPECT_EQ(mvs::test::findChild<mvs::KeyboardComponent>(s, "keyboard").lowestNote, 36);
}

// Every worked size: each child lies where the layout puts it and shows as the mode says.
TEST(MainComponent, ChildrenFollowTheLayoutAtEveryWorkedSize)
{
    struct Case
    {
        int w, h, layers;
        bool keyboard;
    };
    // One rig runs through the cases in order, so each case also checks the change from the one
    // before, such as from rows to strips and back. Heights 800 and 799 at the same width differ
    // by a single pixel, to catch a limit that is off by one.
    const Case cases[] = { { 1536, 1024, 5, false }, { 1536, 1024, 5, true }, { 1536, 1024, 8, false },
                           { 1300, 800, 5, true },   { 1300, 799, 5, true },  { 1000, 550, 5, false },
                           { 1000, 550, 5, true },   { 700, 1000, 5, false }, { 1100, 1100, 5, false },
                           { 1099, 700, 5, false },  { 360, 340, 1, true },   { 1536, 1024, 10, true } };
    MainScreenRig rig;
    auto& s = rig.screen();
    for (const auto& c : cases)
    {
        // The assertions below don't print the case themselves; the trace adds its size, layer
        // count and keyboard state to each failure inside this pass of the loop.
        SCOPED_TRACE(juce::String(c.w) + "x" + juce::String(c.h) + " layers " + juce::String(c.layers)
                     + (c.keyboard ? " keyboard" : ""));
        rig.controller().setLayerCount(c.layers);
        // Lets the screen take in the new layer count before the keyboard and the size change. All
        // three must be settled by the time expectedLayout() reads them.
        test::drainMessages();
        showKeyboard(rig, c.keyboard);
        rig.resize(c.w, c.h);
        const auto l = expectedLayout(rig, c.keyboard);

        EXPECT_EQ(s.getLayoutMode(), l.mode);
        EXPECT_EQ(mvs::test::findChild<mvs::HeaderComponent>(s, "header").compact, l.compact);
        EXPECT_EQ(mvs::test::findChild<mvs::HeaderComponent>(s, "header").isVisible(), l.headerVisible);
        // A header the layout leaves out has no rectangle, and reading an empty optional is
        // undefined behaviour. In that case only its visibility is checked; the master, the master
        // strip and the pad strip below work the same way.
        if (l.header)
        {
            EXPECT_EQ(mvs::test::findChild<mvs::HeaderComponent>(s, "header").getBounds(), *l.header);
        }
        EXPECT_EQ(mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").getBounds(), l.actionBar);
        // Read without a guard: this test relies on the preset bar being switched on, and so
        // having a rectangle at each of the sizes.
        EXPECT_EQ(mvs::test::findChild<mvs::PresetBarComponent>(s, "presetBar").getBounds(), *l.presetBar);
        EXPECT_EQ(s.getBottomStrip(), l.bottomStrip);
        EXPECT_EQ(mvs::test::findChild<mvs::MasterComponent>(s, "master").isVisible(), l.masterVisible);
        if (l.master)
        {
            EXPECT_EQ(mvs::test::findChild<mvs::MasterComponent>(s, "master").getBounds(), *l.master);
            EXPECT_EQ(mvs::test::findChild<mvs::MasterComponent>(s, "master").layoutVariant, l.masterVariant);
            EXPECT_EQ(mvs::test::findChild<mvs::MasterComponent>(s, "master").compact, l.masterCompact);
        }
        EXPECT_EQ(mvs::test::findChild<mvs::MasterStripComponent>(s, "masterStrip").isVisible(), l.masterStripVisible);
        if (l.masterStrip)
        {
            EXPECT_EQ(mvs::test::findChild<mvs::MasterStripComponent>(s, "masterStrip").getBounds(), *l.masterStrip);
        }
        EXPECT_EQ(mvs::test::findChild<mvs::PadStripComponent>(s, "padStrip").isVisible(), l.padStripVisible);
        if (l.padStrip)
        {
            EXPECT_EQ(mvs::test::findChild<mvs::PadStripComponent>(s, "padStrip").getBounds(), *l.padStrip);
        }
        EXPECT_EQ(mvs::test::findChild<mvs::IconButton>(s, "hidePadsAndMaster").isVisible(), l.hideButtonVisible);
        EXPECT_EQ(mvs::test::findChild<mvs::IconButton>(s, "addLayer").getBounds(), l.addButton);
        EXPECT_EQ(mvs::test::findChild<mvs::IconButton>(s, "removeLayer").getBounds(), l.removeButton);
        // The case with ten layers reaches the upper limit, where adding is off, and the case with
        // one layer the lower limit, where removing is off.
        EXPECT_EQ(mvs::test::findChild<mvs::IconButton>(s, "addLayer").isEnabled(), l.addEnabled);
        EXPECT_EQ(mvs::test::findChild<mvs::IconButton>(s, "removeLayer").isEnabled(), l.removeEnabled);

        // Exactly one of the two viewports shows: the rows, or the mixer strips when the layout
        // switches to them.
        EXPECT_EQ(mvs::test::findChild<juce::Viewport>(s, "rows").isVisible(), !l.usesStrips);
        EXPECT_EQ(mvs::test::findChild<juce::Viewport>(s, "strips").isVisible(), l.usesStrips);
        if (l.rows)
        {
            EXPECT_EQ(mvs::test::findChild<juce::Viewport>(s, "rows").getBounds(), l.rows->viewport);
            // A viewport scrolls by moving its content, so the content's position depends on the
            // scroll state. Setting it to 0, 0 leaves just the size to compare.
            EXPECT_EQ(mvs::test::findChild<juce::Viewport>(s, "rows").getViewedComponent()->getBounds().withPosition(0, 0), l.rows->content);
            EXPECT_EQ(mvs::test::findChild<juce::Viewport>(s, "rows").isHorizontalScrollBarShown(), l.rows->horizontalScrollBar);
            // All ten rows are laid out whatever the layer count, so the layout has to hand out
            // ten items even when one layer is in use.
            for (int i = 0; i < 10; ++i)
            {
                EXPECT_EQ(mvs::test::findChild<mvs::LayerComponent>(s, "layerRow" + juce::String(i)).getBounds(), l.rows->items[(size_t) i]) << i;
                EXPECT_EQ(mvs::test::findChild<mvs::LayerComponent>(s, "layerRow" + juce::String(i)).getLayoutMode(), l.rowLayoutMode) << i;
            }
        }
        if (l.strips)
        {
            EXPECT_EQ(mvs::test::findChild<juce::Viewport>(s, "strips").getBounds(), l.strips->viewport);
            for (int i = 0; i < 10; ++i)
                EXPECT_EQ(mvs::test::findChild<mvs::MixerStripComponent>(s, "mixerStrip" + juce::String(i)).getBounds(), l.strips->items[(size_t) i]) << i;
        }
        for (int i = 0; i < 10; ++i)
        {
            // Checked outside the two blocks above because isVisible() reports a component's own
            // flag and not that of its parents. A row can be flagged visible inside a hidden
            // viewport, so both sets of flags are compared in either mode.
            EXPECT_EQ(mvs::test::findChild<mvs::LayerComponent>(s, "layerRow" + juce::String(i)).isVisible(), l.rowVisible[(size_t) i]) << i;
            EXPECT_EQ(mvs::test::findChild<mvs::MixerStripComponent>(s, "mixerStrip" + juce::String(i)).isVisible(), l.stripVisible[(size_t) i]) << i;
        }

        EXPECT_EQ(mvs::test::findChild<mvs::KeyboardComponent>(s, "keyboard").isVisible(), l.keyboardVisible);
        EXPECT_EQ(mvs::test::findChild<mvs::WheelComponent>(s, "pitchWheel").isVisible(), l.keyboardVisible);
        // The velocity chooser and the tagline have a flag of their own, apart from the
        // keyboard's, since a keyboard area that is not full has no place for them.
        EXPECT_EQ(mvs::test::findChild<juce::ComboBox>(s, "velocityCurve").isVisible(), l.choosersVisible);
        EXPECT_EQ(mvs::test::findChild<juce::Label>(s, "tagline").isVisible(), l.choosersVisible);
        if (l.keyboardArea)
        {
            EXPECT_EQ(mvs::test::findChild<mvs::KeyboardComponent>(s, "keyboard").getBounds(), l.keyboardArea->keyboard);
            EXPECT_EQ(mvs::test::findChild<mvs::WheelComponent>(s, "pitchWheel").getBounds(), l.keyboardArea->pitchWheel);
            EXPECT_EQ(mvs::test::findChild<mvs::WheelComponent>(s, "modWheel").getBounds(), l.keyboardArea->modWheel);
            EXPECT_EQ(s.getWordmarkArea(), l.keyboardArea->wordmark);
            // Their rectangles count only in a full keyboard area; otherwise the choosers keep
            // whatever bounds they had, and those are not compared.
            if (l.keyboardArea->full)
            {
                EXPECT_EQ(mvs::test::findChild<juce::ComboBox>(s, "velocityCurve").getBounds(), l.keyboardArea->velocityCombo);
                EXPECT_EQ(mvs::test::findChild<juce::ComboBox>(s, "output").getBounds(), l.keyboardArea->outputCombo);
                EXPECT_EQ(mvs::test::findChild<juce::Label>(s, "tagline").getBounds(), l.keyboardArea->tagline);
            }
        }
        else
        {
            EXPECT_TRUE(s.getWordmarkArea().isEmpty());
        }
        // Closed overlays follow the screen's size too, so one opened after a resize already
        // covers the whole screen.
        for (auto* overlay : s.getOverlays())
            EXPECT_EQ(overlay->getBounds(), R(0, 0, c.w, c.h));
    }
}

// A click changes the session's count at once, which is why the count is read before the messages
// run; the screen catches up only when they have. At the starting row width six rows would take 6
// * 220 + 5 * 10 = 1370 pixels, against the 1140 of the viewport.
TEST(MainComponent, LayerButtonsChangeTheCountAndTheScreenFollows)
{
    MainScreenRig rig;
    auto& s = rig.screen();
    test::clickButton(mvs::test::findChild<mvs::IconButton>(s, "addLayer"));
    EXPECT_EQ(rig.controller().layerCount, 6);
    test::drainMessages();
    // Six layers do not fit as rows: the wide screen switches to strips.
    EXPECT_TRUE(mvs::test::findChild<juce::Viewport>(s, "strips").isVisible());
    EXPECT_FALSE(mvs::test::findChild<juce::Viewport>(s, "rows").isVisible());
    // Names count from zero: mixerStrip5 is the sixth layer, the last one in use, and mixerStrip6
    // must stay hidden.
    EXPECT_TRUE(mvs::test::findChild<mvs::MixerStripComponent>(s, "mixerStrip5").isVisible());
    EXPECT_FALSE(mvs::test::findChild<mvs::MixerStripComponent>(s, "mixerStrip6").isVisible());

    // Ten and one are the ends of the range, and each end disables the button that would step past
    // it. Going down to one layer also brings the rows back.
    rig.controller().setLayerCount(10);
    test::drainMessages();
    EXPECT_FALSE(mvs::test::findChild<mvs::IconButton>(s, "addLayer").isEnabled());
    rig.controller().setLayerCount(1);
    test::drainMessages();
    EXPECT_FALSE(mvs::test::findChild<mvs::IconButton>(s, "removeLayer").isEnabled());
    EXPECT_TRUE(mvs::test::findChild<juce::Viewport>(s, "rows").isVisible());
    EXPECT_TRUE(mvs::test::findChild<mvs::LayerComponent>(s, "layerRow0").isVisible());
    EXPECT_FALSE(mvs::test::findChild<mvs::LayerComponent>(s, "layerRow1").isVisible());
    test::clickButton(mvs::test::findChild<mvs::IconButton>(s, "removeLayer")); // disabled: nothing happens
    EXPECT_EQ(rig.controller().layerCount, 1);
}

TEST(MainComponent, CompactLandscapeScrollsToANewLayerAndHidesPadsAndMasterOnRequest)
{
    MainScreenRig rig;
    auto& s = rig.screen();
    // Nine layers overflow the narrow screen and still leave room for one more, so the click on
    // the add button below has an effect.
    rig.controller().setLayerCount(9);
    test::drainMessages();
    rig.resize(800, 500);
    auto& strips = mvs::test::findChild<juce::Viewport>(s, "strips");
    // Starts from the left edge, so that a view found at the right end can only have been moved
    // there by adding the layer.
    strips.setViewPosition(0, 0);

    test::clickButton(mvs::test::findChild<mvs::IconButton>(s, "addLayer"));
    test::drainMessages();
    const int end = strips.getViewedComponent()->getWidth() - strips.getWidth();
    // Guards the next check: if the strips fitted, the end would be 0 and an unscrolled view would
    // pass as well.
    ASSERT_GT(end, 0);
    EXPECT_EQ(strips.getViewPositionX(), end);

    strips.setViewPosition(0, 0);
    test::clickButton(mvs::test::findChild<mvs::IconButton>(s, "removeLayer"));
    test::drainMessages();
    EXPECT_EQ(strips.getViewPositionX(), 0); // removing never scrolls

    // The button exists in other modes too but is hidden there, so this first makes sure that the
    // present size offers it.
    ASSERT_TRUE(mvs::test::findChild<mvs::IconButton>(s, "hidePadsAndMaster").isVisible());
    EXPECT_TRUE(mvs::test::findChild<mvs::MasterStripComponent>(s, "masterStrip").isVisible());
    test::clickButton(mvs::test::findChild<mvs::IconButton>(s, "hidePadsAndMaster"));
    // No messages are pumped here: hiding and showing the pads and the master take effect within
    // the click itself.
    EXPECT_TRUE(s.arePadsAndMasterHidden());
    EXPECT_TRUE(mvs::test::findChild<mvs::IconButton>(s, "hidePadsAndMaster").getToggleState());
    EXPECT_FALSE(mvs::test::findChild<mvs::MasterStripComponent>(s, "masterStrip").isVisible());
    EXPECT_FALSE(mvs::test::findChild<mvs::PadStripComponent>(s, "padStrip").isVisible());
    test::clickButton(mvs::test::findChild<mvs::IconButton>(s, "hidePadsAndMaster"));
    EXPECT_TRUE(mvs::test::findChild<mvs::MasterStripComponent>(s, "masterStrip").isVisible());
    EXPECT_TRUE(mvs::test::findChild<mvs::PadStripComponent>(s, "padStrip").isVisible());
}

TEST(MainComponent, KeyboardToggleShowsTheKeyboardStripAndGivesItTheComputerKeys)
{
    MainScreenRig rig;
    auto& s = rig.screen();
    // A JUCE component can take the keyboard focus only while it is showing on the desktop, so
    // without this the focus check below could not pass.
    test::OnDesktop shown(s);
    mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onKeyboardToggled(true);
    EXPECT_TRUE(s.isKeyboardShown());
    EXPECT_TRUE(mvs::test::findChild<mvs::KeyboardComponent>(s, "keyboard").isVisible());
    // Opening the keyboard takes 150 pixels from the middle area: the master shrinks from 794 to
    // 644 and ends at 838. The keyboard runs from 852 to 990, 6 above the bottom strip at 996.
    EXPECT_EQ(mvs::test::findChild<mvs::KeyboardComponent>(s, "keyboard").getBounds(), R(140, 852, 970, 138));
    EXPECT_TRUE(mvs::test::findChild<mvs::KeyboardComponent>(s, "keyboard").hasKeyboardFocus(false));
    EXPECT_EQ(mvs::test::findChild<mvs::MasterComponent>(s, "master").getHeight(), 644);

    mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onKeyboardToggled(false);
    EXPECT_FALSE(mvs::test::findChild<mvs::KeyboardComponent>(s, "keyboard").isVisible());
    EXPECT_EQ(mvs::test::findChild<mvs::MasterComponent>(s, "master").getHeight(), 794);
}

TEST(MainComponent, PresetBarSettingOffHidesTheBarAndItsHeight)
{
    MainScreenRig rig;
    rig.session.settings->setValue("ui.presetBar", false);
    // The rig has already built a screen with the bar on. Building again lets a new screen start
    // with the setting in place, and the reference is taken afterwards because the earlier screen
    // is gone by then.
    rig.build();
    auto& s = rig.screen();
    EXPECT_FALSE(mvs::test::findChild<mvs::PresetBarComponent>(s, "presetBar").isVisible());
    // The bar's 32 pixels go to the middle area: the top moves from 194 up to 162 and the height
    // grows from 794 to 826, so the bottom edge stays at 988.
    EXPECT_EQ(mvs::test::findChild<mvs::MasterComponent>(s, "master").getBounds(), R(1270, 162, 250, 826));
}

TEST(MainComponent, OverlaysOneAtATimeOverTheWholeScreen)
{
    MainScreenRig plugin;
    // Without a device host, as in a plug-in, there is no devices overlay and eight remain. With a
    // host it comes as the ninth, at the end, so the other positions are the same in both.
    EXPECT_EQ(plugin.screen().getOverlays().size(), 8u);
    EXPECT_EQ(mvs::test::findChildOrNull<mvs::OverlayPanel>(plugin.screen(), "devicesOverlay"), nullptr);
    // Listed in the order of getOverlays(), so this also pins that order. Only the start of each
    // title is compared, because the layer overlay's title carries a number.
    const juce::StringArray titles { "BIBLIOTECA SF2/SFZ", "PRESETS", "CONFIG", "LAYER", "MASTER", "SALVAR PRESET", "PADS",
                                     "TRANSPOSE" };
    // The layer overlay carries the detail panel's title ("LAYER 1") from its first update on.
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_TRUE(plugin.screen().getOverlays()[(size_t) i]->getTitleText().startsWith(titles[i])) << titles[i];

    MainScreenRig standalone(MainScreenRig::WithHost {});
    auto& s = standalone.screen();
    // Stops the test if the count is wrong, because index 8 is read next.
    ASSERT_EQ(s.getOverlays().size(), 9u);
    ASSERT_NE(mvs::test::findChildOrNull<mvs::OverlayPanel>(s, "devicesOverlay"), nullptr);
    EXPECT_EQ(s.getOverlays()[8]->getTitleText(), "DISPOSITIVOS");
    EXPECT_EQ(s.getVisibleOverlay(), nullptr);

    mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onPads();
    EXPECT_EQ(s.getVisibleOverlay(), &mvs::test::findChild<mvs::OverlayPanel>(s, "padsOverlay"));
    EXPECT_EQ(mvs::test::findChild<mvs::OverlayPanel>(s, "padsOverlay").getBounds(), s.getLocalBounds());
    // The pads overlay is still open at this point. Opening another must close it, without a call
    // to closeOverlays() in between.
    mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onTranspose();
    EXPECT_EQ(s.getVisibleOverlay(), &mvs::test::findChild<mvs::OverlayPanel>(s, "transposeOverlay"));
    EXPECT_FALSE(mvs::test::findChild<mvs::OverlayPanel>(s, "padsOverlay").isVisible());
    mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onDevices();
    EXPECT_EQ(s.getVisibleOverlay(), mvs::test::findChildOrNull<mvs::OverlayPanel>(s, "devicesOverlay"));

    // Each overlay's own closing (its close button, Escape, a click outside) closes it.
    mvs::test::findChildOrNull<mvs::OverlayPanel>(s, "devicesOverlay")->onClose();
    EXPECT_EQ(s.getVisibleOverlay(), nullptr);
    mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onLibrary();
    EXPECT_EQ(s.getVisibleOverlay(), &mvs::test::findChild<mvs::OverlayPanel>(s, "libraryOverlay"));
    // The key goes straight to the overlay, so the check does not depend on which component has
    // the focus.
    mvs::test::findChild<mvs::OverlayPanel>(s, "libraryOverlay").keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(s.getVisibleOverlay(), nullptr);

    mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onSettings();
    EXPECT_EQ(s.getVisibleOverlay(), &mvs::test::findChild<mvs::OverlayPanel>(s, "settingsOverlay"));
    mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onPresets();
    EXPECT_EQ(s.getVisibleOverlay(), &mvs::test::findChild<mvs::OverlayPanel>(s, "presetsOverlay"));
    // The pad strip is a second way into the overlay that the action bar opens.
    mvs::test::findChild<mvs::PadStripComponent>(s, "padStrip").onOpen();
    EXPECT_EQ(s.getVisibleOverlay(), &mvs::test::findChild<mvs::OverlayPanel>(s, "padsOverlay"));
}

// Layers are numbered from zero in the callbacks and from one in the titles, so opening layer 2
// shows "LAYER 3". The callbacks are called directly, which works for the rows and the mixer
// strips alike, whichever of the two is on view.
TEST(MainComponent, LayerAndMasterDetailOverlays)
{
    MainScreenRig rig;
    auto& s = rig.screen();
    mvs::test::findChild<mvs::LayerComponent>(s, "layerRow2").onOpenDetail(2);
    EXPECT_EQ(s.getVisibleOverlay(), &mvs::test::findChild<mvs::OverlayPanel>(s, "layerOverlay"));
    EXPECT_EQ(mvs::test::findChild<mvs::LayerDetailComponent>(s, "layerDetail").getLayer(), 2);
    EXPECT_EQ(mvs::test::findChild<mvs::OverlayPanel>(s, "layerOverlay").getTitleText(), "LAYER 3");
    EXPECT_TRUE(mvs::test::findChild<mvs::OverlayPanel>(s, "layerOverlay").contentBesideTitle);
    // The layer overlay is still open for layer 2; opening the detail of another layer has to
    // retarget it instead of leaving the old title.
    mvs::test::findChild<mvs::MixerStripComponent>(s, "mixerStrip6").onOpenDetail(6);
    EXPECT_EQ(mvs::test::findChild<mvs::OverlayPanel>(s, "layerOverlay").getTitleText(), "LAYER 7");

    mvs::test::findChild<mvs::MasterComponent>(s, "master").onOpenDetail();
    EXPECT_EQ(s.getVisibleOverlay(), &mvs::test::findChild<mvs::OverlayPanel>(s, "masterOverlay"));
    // The overlay holds a master component of its own, apart from the one on the screen, so its
    // variant and compact look can stay fixed while the other's follow the layout.
    EXPECT_EQ(mvs::test::findChild<mvs::MasterComponent>(s, "overlayMaster").layoutVariant, MasterLayout::detail);
    EXPECT_TRUE(mvs::test::findChild<mvs::MasterComponent>(s, "overlayMaster").compact);
    // Closed first, so that the overlay found open afterwards was opened by the master strip and
    // is not left over from the step before.
    s.closeOverlays();
    mvs::test::findChild<mvs::MasterStripComponent>(s, "masterStrip").onOpenDetail();
    EXPECT_EQ(s.getVisibleOverlay(), &mvs::test::findChild<mvs::OverlayPanel>(s, "masterOverlay"));
}

TEST(MainComponent, ChoosingAnInstrumentTargetsTheLayerAndClosesWhenLoaded)
{
    MainScreenRig rig;
    auto& s = rig.screen();
    mvs::test::findChild<mvs::MixerStripComponent>(s, "mixerStrip4").onChooseInstrument(4);
    EXPECT_EQ(s.getVisibleOverlay(), &mvs::test::findChild<mvs::OverlayPanel>(s, "libraryOverlay"));
    EXPECT_EQ(mvs::test::findChild<mvs::BrowserComponent>(s, "browser").getTargetLayer(), 4);
    s.closeOverlays();
    // The layer comes from the callback's argument and replaces the earlier target, 4.
    mvs::test::findChild<mvs::LayerDetailComponent>(s, "layerDetail").onChooseInstrument(1);
    EXPECT_EQ(mvs::test::findChild<mvs::BrowserComponent>(s, "browser").getTargetLayer(), 1);
    EXPECT_EQ(s.getVisibleOverlay(), &mvs::test::findChild<mvs::OverlayPanel>(s, "libraryOverlay"));
    // Plays the browser's report by hand; no instrument is loaded here. It shows that the screen
    // closes the library on the report and not when an entry is picked.
    mvs::test::findChild<mvs::BrowserComponent>(s, "browser").onLoaded(1);
    EXPECT_EQ(s.getVisibleOverlay(), nullptr);
    // The library button keeps the last target.
    mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onLibrary();
    EXPECT_EQ(mvs::test::findChild<mvs::BrowserComponent>(s, "browser").getTargetLayer(), 1);
}

// Both presets are written straight to storage, so the bar learns of them by a scan. Deleting a
// file tells the application nothing either, so a bar that loses the button must have read the
// folder again.
TEST(MainComponent, ClosingAnOverlayRescansThePresetFolderIntoTheBar)
{
    MainScreenRig rig;
    auto& s = rig.screen();
    const auto stored = rig.storePreset("Cordas");
    rig.storePreset("Piano");
    mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onPresets();
    EXPECT_EQ(mvs::test::findChild<mvs::PresetBarComponent>(s, "presetBar").getNumButtons(), 2);
    // Deleted behind the panel's back: gone from the bar as soon as the overlay closes.
    ASSERT_TRUE(stored.deleteFile());
    mvs::test::findChild<mvs::OverlayPanel>(s, "presetsOverlay").onClose();
    EXPECT_EQ(mvs::test::findChild<mvs::PresetBarComponent>(s, "presetBar").getNumButtons(), 1);
    // The text depends on the position as well as the name, so "Piano", now the only preset left,
    // is expected with index 0.
    EXPECT_EQ(mvs::test::findChild<mvs::PresetBarComponent>(s, "presetBar").getButton(0)->getButtonText(), PresetBarComponent::buttonText(0, "Piano"));
}

TEST(MainComponent, ConstructionNeverAppliesTheStoredTransposition)
{
    MainScreenRig rig;
    auto* transpose = rig.processor().params.transpose;
    ASSERT_NE(transpose, nullptr);
    // The first screen goes before the values are set, so it cannot touch them and whatever
    // happens next is the new screen's doing. The stored value and the parameter differ on
    // purpose, 20 against -3, to show which one wins.
    rig.main.reset();
    rig.session.settings->setValue("transpose", 20);
    // setValueNotifyingHost() takes a value from 0 to 1, so the semitone figure is converted
    // first; passing -3 itself would be out of range.
    transpose->setValueNotifyingHost(transpose->convertTo0to1(-3.0f));
    rig.build();
    EXPECT_EQ(transpose->get(), -3); // what the session or the host restored stays
    // The copy runs from the parameter to the settings: after one tick the stored 20 has become
    // -3.
    rig.tick();
    // The value in use is remembered for the next start, in memory until the next save.
    EXPECT_EQ(static_cast<int>(rig.session.settings->getValue("transpose", 0)), -3);
    EXPECT_FALSE(rig.session.settings->getFile().existsAsFile());
}

TEST(MainComponent, TimerShowsThePresetAndTranspositionAndLightsThePads)
{
    MainScreenRig rig;
    auto& s = rig.screen();
    auto* transpose = rig.processor().params.transpose;
    transpose->setValueNotifyingHost(transpose->convertTo0to1(4.0f));
    rig.controller().currentPresetName = "Palco";
    // Neither the preset name nor the transposition was announced to the screen; the tick reads
    // both from the session and the processor. The same tick brings the transposition into the
    // settings.
    rig.tick();
    EXPECT_EQ(mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").getPresetName(), "Palco");
    EXPECT_EQ(static_cast<int>(rig.session.settings->getValue("transpose", 0)), 4);
    auto* transposeButton = dynamic_cast<juce::Button*>(mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").findChildWithID("transpose"));
    ASSERT_NE(transposeButton, nullptr);
    // Upward values carry a plus sign, so the button reads as a shift and not as a plain count.
    EXPECT_EQ(transposeButton->getButtonText(), "+4");

    auto& padPlayer = rig.processor().engine.getPadPlayer();
    EXPECT_FALSE(mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").getPadsButton().getToggleState());
    // Writing the player's atomic key stands in for a sounding pad, so no audio files are needed.
    // The screen compares nothing but this value: 7 lights the button and the strip's key, and -1
    // means that no pad plays and turns both off.
    padPlayer.currentKey.store(7);
    rig.tick();
    EXPECT_TRUE(mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").getPadsButton().getToggleState());
    EXPECT_EQ(mvs::test::findChild<mvs::PadStripComponent>(s, "padStrip").shownKey, 7);
    padPlayer.currentKey.store(-1);
    rig.tick();
    EXPECT_FALSE(mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").getPadsButton().getToggleState());
    EXPECT_EQ(mvs::test::findChild<mvs::PadStripComponent>(s, "padStrip").shownKey, -1);
}

TEST(MainComponent, WheelsSendTheirEventsAndFollowTheEngineWithoutEcho)
{
    MainScreenRig rig;
    auto& s = rig.screen();
    // Discards whatever was queued while the rig was built, so that the count of two below holds
    // just the wheels' events.
    drainEvents(rig.processor());
    mvs::test::findChild<mvs::WheelComponent>(s, "pitchWheel").onValueChange(16383);
    // A MIDI controller value has seven bits, so the 200 is expected to arrive as 127. The pitch
    // wheel has fourteen bits, which makes 16383 its highest position.
    mvs::test::findChild<mvs::WheelComponent>(s, "modWheel").onValueChange(200);
    const auto events = drainEvents(rig.processor());
    // Stops here on a wrong count, since both events are read by index below.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, EngineEventKind::PitchWheel);
    EXPECT_EQ(events[0].channel, 1);
    EXPECT_EQ(events[0].pitchWheel, 16383);
    EXPECT_EQ(events[0].marker, 0xFF);
    EXPECT_TRUE(events[0].anyChannel);
    EXPECT_FALSE(events[0].auditionOnly);
    EXPECT_EQ(events[1].kind, EngineEventKind::Controller);
    EXPECT_EQ(events[1].number, 1);
    EXPECT_EQ(events[1].value, 127);
    // An event that is no pitch bend still carries this field, and it rests at 8192, the middle of
    // the range 0 to 16383.
    EXPECT_EQ(events[1].pitchWheel, 8192);

    // What MIDI input did reaches the wheels; nothing goes back to the engine.
    rig.processor().engine.pitchWheelValue.store(0);
    rig.processor().engine.modWheelValue.store(64);
    rig.tick();
    // The wheels hold positions from 0 to 1, so a modulation of 64 shows as 64 / 127, about 0.504.
    // Setting a position from the engine must not run the wheel's change callback: that would
    // queue an event, and the engine and the wheel would keep answering each other.
    EXPECT_FLOAT_EQ(mvs::test::findChild<mvs::WheelComponent>(s, "pitchWheel").value, 0.0f);
    EXPECT_NEAR(mvs::test::findChild<mvs::WheelComponent>(s, "modWheel").value, 64.0f / 127.0f, 1e-6);
    EXPECT_TRUE(drainEvents(rig.processor()).empty());
}

TEST(MainComponent, NewAsksFirstAndEmptiesTheLayersOnlyOnOk)
{
    MainScreenRig rig;
    auto& s = rig.screen();
    test::OnDesktop shown(s);
    const auto font = test::writeSoundFont(rig.session.child("Piano.sf2"), { "Grand" });
    rig.controller().loadInstrument(0, FileReference(font), 0, "Grand");
    // Loading finishes later than the call, and the test needs a filled layer, or emptying it
    // would prove nothing.
    ASSERT_TRUE(rig.session.waitForLayer(0, LayerSlot::State::loaded));
    rig.controller().currentPresetName = "Show";

    mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onNew();
    // The question opens without blocking onNew(), so the test waits until the alert is there and
    // then answers it.
    ASSERT_TRUE(test::waitForAlert());
    EXPECT_EQ(test::currentAlert()->getName(), "Novo");
    // The button's label depends on the language in use, so either one is accepted. If neither
    // exists the test stops, because the alert would stay open and the second question could not
    // be told from it.
    ASSERT_TRUE(test::answerAlert("Cancel") || test::answerAlert("Cancelar"));
    EXPECT_EQ(rig.session.slot(0).state, LayerSlot::State::loaded);
    EXPECT_EQ(rig.controller().currentPresetName, "Show");

    mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onNew();
    ASSERT_TRUE(test::waitForAlert());
    ASSERT_TRUE(test::answerAlert("OK"));
    // On OK the session is emptied within the answer itself, so the layer, the name and the file
    // are checked without waiting.
    EXPECT_EQ(rig.session.slot(0).state, LayerSlot::State::empty);
    EXPECT_EQ(rig.controller().currentPresetName, "Init");
    EXPECT_EQ(rig.controller().currentPresetFile, juce::File());
    // The bar takes the name over on a later pass of the message loop, hence the wait with a limit
    // instead of a plain comparison.
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").getPresetName() == "Init"; }, 2000));
}

TEST(MainComponent, SaveFormStartsFromTheCurrentPresetAndStoresIt)
{
    MainScreenRig rig;
    auto& s = rig.screen();
    auto& form = mvs::test::findChild<mvs::SavePresetComponent>(s, "savePreset");
    rig.controller().currentPresetName = "Never stored";
    rig.controller().currentDescription = "Piano + Cordas";

    mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onSave();
    EXPECT_EQ(s.getVisibleOverlay(), &mvs::test::findChild<mvs::OverlayPanel>(s, "saveOverlay"));
    EXPECT_EQ(mvs::test::findChild<mvs::OverlayPanel>(s, "saveOverlay").getTitleText(), "SALVAR PRESET");
    // The current preset has a name but no file yet, so the name field starts blank, while the
    // description is carried over. Once the preset has been stored, the last lines of this test
    // find its name filled in.
    EXPECT_EQ(form.getNameEditor().getText(), "");
    EXPECT_EQ(form.getDescriptionEditor().getText(), "Piano + Cordas");
    EXPECT_TRUE(form.getDescriptionEditor().isVisible());

    // submit() does the storing, closes the overlay and refreshes the preset bar in one go, so
    // nothing is pumped before the checks below.
    form.getNameEditor().setText("Abertura");
    form.submit();
    EXPECT_EQ(s.getVisibleOverlay(), nullptr);
    EXPECT_TRUE(rig.controller().currentPresetFile.existsAsFile());
    // Also protects the next line, which reads button 0.
    ASSERT_EQ(mvs::test::findChild<mvs::PresetBarComponent>(s, "presetBar").getNumButtons(), 1); // in the bar at once
    EXPECT_TRUE(mvs::test::findChild<mvs::PresetBarComponent>(s, "presetBar").getButton(0)->getToggleState());

    mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onSave();
    EXPECT_EQ(form.getNameEditor().getText(), "Abertura");
}

// The save form has two uses. While a name handler is pending, a submitted name goes to that
// handler and no preset is stored; with none pending, submitting stores the current preset. Which
// use applies depends on state that outlives a cancelled prompt, and this test walks through that
// state.
TEST(MainComponent, NamePromptServesThePresetListUntilTheNextSave)
{
    MainScreenRig rig;
    auto& s = rig.screen();
    auto& form = mvs::test::findChild<mvs::SavePresetComponent>(s, "savePreset");
    juce::StringArray named;

    mvs::test::findChild<mvs::PresetListComponent>(s, "presetList").onAskName("Renomear preset", "Velho", [&](const juce::String& n) { named.add(n); });
    EXPECT_EQ(s.getVisibleOverlay(), &mvs::test::findChild<mvs::OverlayPanel>(s, "saveOverlay"));
    // The prompt's title is put in capitals for the overlay, and the description field is hidden,
    // since a prompt asks for a name alone.
    EXPECT_EQ(mvs::test::findChild<mvs::OverlayPanel>(s, "saveOverlay").getTitleText(), "RENOMEAR PRESET");
    EXPECT_EQ(form.getNameEditor().getText(), "Velho");
    EXPECT_FALSE(form.getDescriptionEditor().isVisible());
    EXPECT_TRUE(s.hasPendingNameHandler());

    // Cancelled: the list does not come back, the handler stays for now.
    form.onCancel();
    EXPECT_EQ(s.getVisibleOverlay(), nullptr);
    EXPECT_TRUE(s.hasPendingNameHandler());
    EXPECT_TRUE(named.isEmpty());

    // The handler of the cancelled prompt is still pending, and asking again replaces it. If both
    // were kept, the list would hold the new name twice.
    mvs::test::findChild<mvs::PresetListComponent>(s, "presetList").onAskName("Renomear preset", "Velho", [&](const juce::String& n) { named.add(n); });
    form.getNameEditor().setText("Novo nome");
    form.submit();
    EXPECT_EQ(named, juce::StringArray({ "Novo nome" }));
    EXPECT_FALSE(s.hasPendingNameHandler());
    // A prompt that is answered leads back to the preset list it came from, unlike a cancelled
    // one, which leaves no overlay open.
    EXPECT_EQ(s.getVisibleOverlay(), &mvs::test::findChild<mvs::OverlayPanel>(s, "presetsOverlay"));
    EXPECT_FALSE(rig.controller().currentPresetFile.existsAsFile()); // a prompt stores nothing

    // After a cancelled prompt, the next save from the action bar stores a preset.
    mvs::test::findChild<mvs::PresetListComponent>(s, "presetList").onAskName("Salvar preset", "", [&](const juce::String& n) { named.add(n); });
    form.onCancel();
    // Saving from the action bar has to drop the handler left by the cancelled prompt. Otherwise
    // "Guardado" would go to the list of names, making it two long, and no file would be written.
    mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onSave();
    EXPECT_FALSE(s.hasPendingNameHandler());
    form.getNameEditor().setText("Guardado");
    form.submit();
    EXPECT_EQ(named.size(), 1);
    EXPECT_TRUE(rig.controller().currentPresetFile.existsAsFile());
}

TEST(MainComponent, SaveFormNameFieldTakesTheFocusWhenShown)
{
    MainScreenRig rig;
    auto& s = rig.screen();
    test::OnDesktop shown(s);
    rig.controller().currentPresetName = "x";
    mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onSave();
    auto& editor = mvs::test::findChild<mvs::SavePresetComponent>(s, "savePreset").getNameEditor();
    // The second argument keeps the editor from telling its listeners about the new text.
    editor.setText("Abertura", false);
    s.saveDialog();
    // The focus arrives after saveDialog() has returned, so the message loop must run before it
    // can be checked.
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return editor.hasKeyboardFocus(false); }, 2000));
    // The selection is as long as the text, so typing replaces whatever the field holds.
    EXPECT_EQ(editor.getHighlightedRegion().getLength(), editor.getTotalNumChars());
}

// Without a device host the output belongs to the host program: the chooser holds one fixed entry
// and is disabled. The velocity curve still works, and the screen writes it to the engine and to
// the settings by itself.
TEST(MainComponent, PluginChoosersWriteTheEngineAndTheSettingsThemselves)
{
    MainScreenRig rig;
    auto& s = rig.screen();
    auto& output = mvs::test::findChild<juce::ComboBox>(s, "output");
    EXPECT_EQ(output.getNumItems(), 1);
    EXPECT_EQ(output.getText(), "DAW");
    EXPECT_FALSE(output.isEnabled());

    auto& velocity = mvs::test::findChild<juce::ComboBox>(s, "velocityCurve");
    EXPECT_EQ(velocity.getNumItems(), 4);
    EXPECT_EQ(velocity.getItemText(3), "Fixa");
    EXPECT_EQ(velocity.getSelectedId(), 1);
    // Item ids start at 1 because a ComboBox keeps 0 for "nothing selected", so id 3 stands for
    // curve 2. The synchronous notification runs the change handler before the next line reads the
    // engine.
    velocity.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(rig.processor().engine.velocityCurve.load(), 2);
    // A second settings object reads the file anew, which proves that the value reached the disk
    // and not just the memory. The fallback of -1 could not be mistaken for a curve.
    AppSettings reread(rig.session.settings->getFile());
    reread.load();
    EXPECT_EQ(static_cast<int>(reread.getValue("midi.velocityCurve", -1)), 2);
}

TEST(MainComponent, StandaloneChoosersGoThroughTheDeviceHost)
{
    MainScreenRig rig(MainScreenRig::WithHost { { "Built-in Speakers", "USB Audio CODEC" } });
    auto& s = rig.screen();
    auto& output = mvs::test::findChild<juce::ComboBox>(s, "output");
    ASSERT_EQ(output.getNumItems(), 2);
    EXPECT_EQ(output.getItemText(1), "USB Audio CODEC");
    EXPECT_EQ(output.getText(), "Built-in Speakers");
    EXPECT_EQ(rig.host->deviceManager.getAudioDeviceSetup().outputDeviceName, "Built-in Speakers");
    EXPECT_TRUE(output.isEnabled());

    // Ids count from 1, so 2 is the second output. The text is read after the messages have run,
    // because it must agree with the device that was really opened.
    output.setSelectedId(2, juce::sendNotificationSync);
    test::drainMessages();
    EXPECT_EQ(rig.host->deviceManager.getAudioDeviceSetup().outputDeviceName, "USB Audio CODEC");
    EXPECT_EQ(output.getText(), "USB Audio CODEC");

    ASSERT_NE(rig.host->midiManager, nullptr);
    // With a device host the MIDI manager holds the curve as well, so both it and the engine must
    // show the new value: id 2 gives curve 1.
    mvs::test::findChild<juce::ComboBox>(s, "velocityCurve").setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(rig.host->midiManager->velocityCurve, 1);
    EXPECT_EQ(rig.processor().engine.velocityCurve.load(), 1);
    // The other direction: a curve changed elsewhere reaches the chooser by message, and curve 3
    // shows as id 4.
    rig.host->midiManager->setVelocityCurve(3);
    test::drainMessages();
    EXPECT_EQ(mvs::test::findChild<juce::ComboBox>(s, "velocityCurve").getSelectedId(), 4);
}

TEST(MainComponent, OutputChooserOffersStereoWhenTheDeviceTypeNamesNoOutput)
{
    // A host whose device type lists no outputs at all. The chooser still gets one entry, so it is
    // not empty when opened.
    MainScreenRig rig(MainScreenRig::WithHost { {} });
    EXPECT_EQ(mvs::test::findChild<juce::ComboBox>(rig.screen(), "output").getNumItems(), 1);
    EXPECT_EQ(mvs::test::findChild<juce::ComboBox>(rig.screen(), "output").getItemText(0), "Stereo");
    // Nothing plays: the chooser says so.
    EXPECT_EQ(mvs::test::findChild<juce::ComboBox>(rig.screen(), "output").getText(), juce::String::fromUTF8("\xc3\x81udio parado"));
}

// The sound stopped (a device lost, an audio server gone): the output chooser beside the
// keyboard says so in the warning colour, seen from the stage. Choosing the output it had
// opens that device again, and the chooser is back to its normal look.
TEST(MainComponent, OutputChooserShowsStoppedAudioAndChoosingItsOutputAgainReopensIt)
{
    MainScreenRig rig(MainScreenRig::WithHost { { "Built-in Speakers", "USB Audio CODEC" } });
    rig.resize(1536, 1024);
    mvs::test::findChild<mvs::ActionBarComponent>(rig.screen(), "actionBar").onKeyboardToggled(true);
    auto& output = mvs::test::findChild<juce::ComboBox>(rig.screen(), "output");
    // The chooser lies in the keyboard area, so without the keyboard open the snapshot and the
    // colour checks would be about a part nobody can see.
    ASSERT_TRUE(output.isVisible() && !output.getBounds().isEmpty());
    ASSERT_TRUE(rig.host->getStatus().isPlaying);
    rig.tick();
    EXPECT_FALSE(mvs::test::findChild<mvs::ActionBarComponent>(rig.screen(), "actionBar").showsAudioStopped());
    EXPECT_EQ(output.getText(), "Built-in Speakers");
    // Remembered so that the end of the test can ask for exactly this colour again. It must differ
    // from red, or the warning could not be told from the normal look.
    const auto normal = output.findColour(juce::ComboBox::backgroundColourId);
    EXPECT_NE(normal, theme::red);

    rig.host->deviceManager.closeAudioDevice(); // as when the device is lost
    // The screen learns of the stopped device by looking at the host's status on its tick.
    rig.tick();
    // fromUTF8() is needed for the accented letter, because a juce::String made from a plain
    // literal expects ASCII.
    EXPECT_EQ(output.getText(), juce::String::fromUTF8("\xc3\x81udio parado"));
    EXPECT_EQ(output.findColour(juce::ComboBox::backgroundColourId), theme::red);
    EXPECT_EQ(output.getNumItems(), 2) << "the outputs stay to choose from";
    // Also where the keyboard (and its output chooser) is hidden: the devices button.
    EXPECT_TRUE(mvs::test::findChild<mvs::ActionBarComponent>(rig.screen(), "actionBar").showsAudioStopped());
    EXPECT_TRUE(mvs::test::findChild<mvs::ActionBarComponent>(rig.screen(), "actionBar").getDevicesButton().getToggleState());
    test::writeSnapshot(rig.screen(), "main-audio-stopped");

    // The chooser is showing the warning text and not one of its items, so choosing id 1 counts as
    // a change and runs the handler, although that output was the one in use before.
    output.setSelectedId(1, juce::sendNotificationSync); // the output that was chosen
    EXPECT_TRUE(rig.host->getStatus().isPlaying);
    EXPECT_EQ(rig.host->getStatus().deviceName, "Built-in Speakers");
    // The device is open again before this tick; the text, the colour and the action bar's warning
    // return to normal with it.
    rig.tick();
    EXPECT_EQ(output.getText(), "Built-in Speakers");
    EXPECT_EQ(output.findColour(juce::ComboBox::backgroundColourId), normal);
    EXPECT_FALSE(mvs::test::findChild<mvs::ActionBarComponent>(rig.screen(), "actionBar").showsAudioStopped());
}

TEST(MainComponent, OpenFileAddsAnInstrumentToTheLibraryAndLoadsItIntoLayerOne)
{
    MainScreenRig rig;
    const auto font = test::writeSoundFont(rig.session.child("Fonts/Rhodes.sf2"), { "Suitcase", "Stage" });
    // The library entry and the load come from this one call. Loading goes on after it returns, so
    // the test waits for layer 0; of the font's two instruments the first, "Suitcase", is taken.
    rig.screen().openFile(font);
    ASSERT_TRUE(rig.session.waitForLayer(0, LayerSlot::State::loaded));
    EXPECT_EQ(rig.session.slot(0).instrumentName, "Suitcase");
    ASSERT_EQ(rig.session.library->entries.size(), 1u);
    EXPECT_EQ(rig.session.library->entries[0].folder, "");
    EXPECT_TRUE(rig.session.library->getLibraryFile().existsAsFile());

    // Anything that is not an instrument changes nothing and says nothing.
    const auto text = rig.session.child("notes.sf2");
    text.replaceWithText("not a soundfont");
    // Three ways to fail: a file with the right extension but other content, a file that does not
    // exist, and a folder.
    for (const auto& file : { text, rig.session.child("missing.sf2"), rig.session.child("Fonts") })
    {
        rig.screen().openFile(file);
        // Gives a load that was wrongly started the chance to show up. The second layer is checked
        // as well, in case the file went there instead of the first.
        test::drainMessages();
        EXPECT_EQ(rig.session.library->entries.size(), 1u) << file.getFullPathName();
        EXPECT_EQ(rig.session.slot(1).state, LayerSlot::State::empty);
        EXPECT_EQ(rig.session.slot(0).instrumentName, "Suitcase");
    }
}

// The screen hangs callbacks on the session and the device host and makes its look and feel the
// application's default. Those objects outlive it, so its destructor has to take all of this back,
// or they would hold pointers into a destroyed screen.
TEST(MainComponent, DestructionLeavesNothingBehindInTheSession)
{
    MainScreenRig rig(MainScreenRig::WithHost {});
    EXPECT_TRUE(rig.controller().midiLearn.onMappingsChanged != nullptr);
    EXPECT_TRUE(rig.host->onDeviceChanged != nullptr);
    // Shows that the default really is the screen's own look before it is destroyed, so the check
    // after the reset means something.
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &rig.screen().getLookAndFeel());
    rig.main.reset();
    EXPECT_TRUE(rig.controller().midiLearn.onMappingsChanged == nullptr);
    EXPECT_TRUE(rig.host->onDeviceChanged == nullptr);
    // The cast yields null when the default is no longer an MvsLookAndFeel, which means the
    // application is back on another look.
    EXPECT_EQ(dynamic_cast<MvsLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    // Messages after the screen is gone reach nobody.
    rig.controller().setLayerCount(3);
    rig.host->midiManager->setVelocityCurve(2);
    // Delivers what the two changes above posted. A listener or a queued call still tied to the
    // screen would run here on freed memory.
    test::drainMessages();

    // A plug-in editor is opened and closed again and again.
    for (int i = 0; i < 3; ++i)
    {
        // Each round installs the callbacks and the look again and takes them away, so teardown
        // also has to leave the session fit for the next screen.
        rig.build();
        rig.main.reset();
    }
    EXPECT_TRUE(rig.controller().midiLearn.onMappingsChanged == nullptr);
}

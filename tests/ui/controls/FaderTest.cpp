/*
 * Drives a real fader with synthetic pointer events and parameter changes, then checks parameter
 * values, slider state and painted pixels. The fixture puts one fader in the rig's host window and
 * shares the rig's processor, so a pointer event goes from host to slider to parameter, and a
 * parameter change comes back to the slider and its value label. Pointer positions are worked out
 * from the slider's present range, so a test has to attach a parameter before it asks for a point.
 * Menus open and close through the message queue, so tests that involve one pump messages before
 * they look at the outcome.
 */
#include "ui/controls/Fader.h"

#include "support/ComponentRig.h"
#include "support/ForegroundWindow.h"
#include "support/ScopedThemeLookAndFeel.h"
#include "support/SyntheticPointer.h"
#include "ui/controls/MidiLearnMenu.h"
#include "ui/controls/MidiLearnRig.h"
#include "ui/controls/MvsLookAndFeel.h"
#include "ui/controls/Theme.h"

#include <gtest/gtest.h>

#include <vector>

namespace mvs
{
namespace
{
using Pointer = test::SyntheticPointer;
using Slider = juce::Slider;

// Member order matters: members are destroyed in reverse, so the look-and-feel outlives the
// components, and the fader goes before the processor whose parameters it is attached to. The
// params reference has to follow rig because it is bound to it.
struct FaderFixture : ::testing::Test
{
    test::ScopedThemeLookAndFeel lookAndFeel;
    test::MidiLearnRig rig;
    Fader fader;
    ParameterHandles& params = rig.processor.params;

    FaderFixture()
    {
        rig.host.addAndMakeVisible(fader);
        // At 60 by 300 the slider is 274 px high, so on pan's 200 units one pixel is worth at
        // least 0.73. That is why the pan drags are compared with a tolerance of 1.
        fader.setBounds(10, 10, 60, 300);
    }
    ~FaderFixture() override
    {
        // Closes the menu first and then runs messages while fader and rig still exist. A body
        // that a failed ASSERT ended early can leave a menu open, which would otherwise carry over
        // into the next test.
        juce::PopupMenu::dismissAllActiveMenus();
        test::pumpMessagesFor(20);
    }

    // getValue() is the normalised 0 to 1 position; the conversion gives dB, ms or pan units that
    // can be compared with slider values.
    static float realValue(const juce::RangedAudioParameter& p) { return p.convertFrom0to1(p.getValue()); }
    // Uses the notifying setter, as a change from the host would, so that an attached fader hears
    // of the new value.
    static void setReal(juce::RangedAudioParameter& p, float v) { p.setValueNotifyingHost(p.convertTo0to1(v)); }

    // Where a value sits on the fader's track, in the host's coordinates (the window's).
    juce::Point<float> pointFor(double value) const
    {
        // getPositionOfValue counts from the slider's own top, so the slider's offset in the fader
        // and the fader's offset in the host are both added. With the fader at 10 and the slider
        // at 4, a value 100 px down the slider lies at y 114.
        return { static_cast<float>(fader.getX() + fader.slider.getBounds().getCentreX()),
                 static_cast<float>(fader.getY() + fader.slider.getY()) + fader.slider.getPositionOfValue(value) };
    }

    double snap(double v) { return fader.slider.snapValue(v, Slider::absoluteDrag); }
};

TEST_F(FaderFixture, SnapsToTheDetentOnlyWhileDraggingAndOnlyNearIt)
{
    struct Case { double attempted, expected; };
    // With custom false the fader keeps the detent that attach chose, and the detent and window
    // columns go unused. Both are in the parameter's own units.
    struct Table { const char* what; juce::RangedAudioParameter* parameter; bool custom; double detent, window; std::vector<Case> cases; };
    const Table tables[] = {
        // Pan: automatic detent at 0 (symmetric range, default 0); 3 % of the travel is 6 units.
        { "pan", params.layers[0].pan, false, 0, 0, { { 4, 0 }, { -4, 0 }, { 5.9, 0 }, { 8, 8 }, { -50, -50 } } },
        // Layer volume: 0 dB within 2 dB, and within 3 % of its skewed travel (about 0.9 dB).
        { "volume", params.layers[0].volume, true, 0, 2, { { -0.5, 0 }, { 0.5, 0 }, { -1.5, -1.5 }, { -2.5, -2.5 } } },
        // Delay time: 380 ms within 12 ms; 3 % of the travel there is about 36 ms.
        { "delay time", params.masterDelayTime, true, 380, 12, { { 391, 380 }, { 370, 380 }, { 393, 393 }, { 365, 365 } } },
        // Tune, stepped (1 of 48 is more than 1 %): within 0.9 of a step.
        { "tune", params.layers[0].tune, false, 0, 0, { { 0.8, 0 }, { -0.9, 0 }, { 0.95, 0.95 }, { 1, 1 } } },
    };
    // The tighter limit decides. Volume -1.5 is within 2 dB but beyond 0.9 dB of travel, so it
    // stays; delay 393 is 13 ms from 380, inside 36 but outside 12, so it stays too. For tune, 3 %
    // of 48 steps would be 1.44 steps and would swallow +1 and -1, so 0.9 of a step keeps them
    // reachable. There 0.95 comes back as 0.95, because snapValue does not round to steps.
    for (const auto& t : tables)
    {
        SCOPED_TRACE(t.what);
        // A new fader for each row, so that no detent carries over from the row before.
        Fader f;
        f.attach(*t.parameter);
        if (t.custom)
            f.setDetent(t.detent, t.window);
        ASSERT_TRUE(f.slider.hasDetent);
        for (const auto& c : t.cases)
        {
            EXPECT_DOUBLE_EQ(f.slider.snapValue(c.attempted, Slider::absoluteDrag), c.expected) << c.attempted;
            EXPECT_DOUBLE_EQ(f.slider.snapValue(c.attempted, Slider::velocityDrag), c.expected) << c.attempted;
            // Outside a drag the value comes back as given, even one that lies inside the catch
            // zone.
            EXPECT_DOUBLE_EQ(f.slider.snapValue(c.attempted, Slider::notDragging), c.attempted) << c.attempted;
        }
    }

    Fader cutoff; // no symmetric range, no custom detent: nothing to catch
    cutoff.attach(*params.layers[0].cutoff);
    EXPECT_FALSE(cutoff.slider.hasDetent);
    EXPECT_DOUBLE_EQ(cutoff.slider.snapValue(20000.0, Slider::absoluteDrag), 20000.0);
}

TEST_F(FaderFixture, DraggingCatchesTheDetentAndHostValuesNeverSnap)
{
    auto& pan = *params.layers[0].pan;
    fader.attach(pan);
    setReal(pan, 60.0f);
    Pointer mouse(rig.host);

    // The press lands where pan already stands, so the drag starts at 60 without a jump.
    mouse.down(pointFor(60.0));
    mouse.drag(pointFor(30.0));
    mouse.drag(pointFor(4.0)); // 2 % of the travel from the centre
    EXPECT_FLOAT_EQ(realValue(pan), 0.0f);
    mouse.drag(pointFor(8.0)); // 4 %: follows the pointer
    EXPECT_NEAR(realValue(pan), 8.0f, 1.0f);
    EXPECT_NE(realValue(pan), 0.0f);

    // The host moves the parameter in the middle of the drag: the fader shows it, and the
    // next movement of the pointer takes over again.
    setReal(pan, -70.0f);
    EXPECT_DOUBLE_EQ(fader.slider.getValue(), -70.0);
    // -20 is far outside the 6-unit zone, so the result shows the pointer in charge again, not the
    // detent and not the host's -70.
    mouse.drag(pointFor(-20.0));
    EXPECT_NEAR(realValue(pan), -20.0f, 1.0f);
    mouse.up(pointFor(-20.0));

    setReal(pan, 2.0f); // inside the catch zone, but not a drag
    EXPECT_DOUBLE_EQ(fader.slider.getValue(), 2.0);
    EXPECT_FLOAT_EQ(realValue(pan), 2.0f);
}

TEST_F(FaderFixture, DoubleClickOrAltClickReturnsToTheDefault)
{
    auto& volume = *params.layers[1].volume;
    fader.attach(volume);
    Pointer mouse(rig.host);

    // The start at -20, the click at -40 and the default at 0 all differ, so ending at 0 shows a
    // reset and not a moved or untouched value.
    setReal(volume, -20.0f);
    // The short gap lets the two clicks count as one double-click.
    mouse.eventGapMs = 40;
    mouse.click(pointFor(-40.0));
    mouse.click(pointFor(-40.0));
    EXPECT_FLOAT_EQ(realValue(volume), 0.0f);

    // A full second between events keeps the Alt-click from pairing with the click before it. A
    // double-click would also give 0 and would hide an Alt-click that does nothing.
    mouse.eventGapMs = 1000;
    setReal(volume, -20.0f);
    mouse.click(pointFor(-40.0), juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ(realValue(volume), 0.0f);

    // A plain click on the track still moves the fader there (on release).
    mouse.click(pointFor(-40.0));
    EXPECT_NEAR(realValue(volume), -40.0f, 1.0f);
}

TEST_F(FaderFixture, RightClickOpensTheMenuAndLeavesTheValue)
{
    auto& volume = *params.layers[0].volume;
    fader.attach(volume);
    setReal(volume, -6.0f);
    Pointer mouse(rig.host);
    // JUCE closes popup menus when the application is not in the foreground, so without this the
    // menu could vanish before an item is chosen.
    ASSERT_TRUE(test::takeForeground(rig.host));

    // The value (-6), the press (-50) and the drag target (3) lie well apart, so a slider that
    // followed the right button at either point would show it.
    mouse.down(pointFor(-50.0), juce::ModifierKeys::rightButtonModifier);
    mouse.drag(pointFor(3.0), juce::ModifierKeys::rightButtonModifier);
    EXPECT_FLOAT_EQ(realValue(volume), -6.0f);
    ASSERT_TRUE(test::MidiLearnRig::waitForMenu());
    mouse.up(pointFor(3.0));
    EXPECT_FLOAT_EQ(realValue(volume), -6.0f);

    test::pumpMessagesFor(100); // the menu's own checks run: it stays open
    ASSERT_NE(test::MidiLearnRig::openMenuWindow(), nullptr);
    test::MidiLearnRig::chooseNthEnabledItem(1);
    // The choice arrives through the message queue, hence the wait. Parameter ids count layers
    // from 1, so layers[0] is "layer1_volume".
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return rig.learn.getLearningId() == "layer1_volume"; }));
    EXPECT_FLOAT_EQ(realValue(volume), -6.0f);
}

TEST_F(FaderFixture, LongPressOpensTheMenuAndTheValueNeverJumps)
{
    auto& pan = *params.layers[2].pan;
    fader.attach(pan);
    setReal(pan, 50.0f);
    // Counting starts after pan was set to 50, so only the gesture can add to it. The counter also
    // catches a value that jumps and returns, which the comparisons with 50 would miss.
    int changes = 0;
    fader.slider.onValueChange = [&] { ++changes; };
    Pointer mouse(rig.host);

    const auto press = pointFor(-80.0); // far from the thumb
    mouse.down(press);
    // The square root of 36 + 36 is 8.49, just under the 9 px that count as a drag further down.
    mouse.drag(press.translated(6.0f, 6.0f)); // a finger that wobbles, 8.49 px: still a hold
    ASSERT_TRUE(test::MidiLearnRig::waitForMenu());
    EXPECT_FLOAT_EQ(realValue(pan), 50.0f);
    // The same press goes on after the menu has opened. These 60 px would be worth 44 units of pan
    // or more if the slider still followed.
    mouse.drag(press.translated(0.0f, 60.0f)); // what follows the menu is not a drag
    mouse.up(press.translated(0.0f, 60.0f));
    EXPECT_FLOAT_EQ(realValue(pan), 50.0f);
    EXPECT_EQ(changes, 0);
    // The first menu has to be gone, or the check at the end of the test would find it and fail.
    juce::PopupMenu::dismissAllActiveMenus();
    test::pumpMessagesFor(20);

    // A press that travels 9 px is a drag: it moves the value and never opens the menu.
    mouse.down(press);
    mouse.drag(press.translated(0.0f, -9.0f));
    EXPECT_NE(realValue(pan), 50.0f);
    // The button stays down all this time, so a hold that the drag had not cancelled would get its
    // chance to open the menu.
    test::pumpMessagesFor(700);
    EXPECT_EQ(test::MidiLearnRig::openMenuWindow(), nullptr);
    mouse.up(press.translated(0.0f, -9.0f));
}

TEST_F(FaderFixture, NoMenuOutsideAHostOrForATargetMidiLearnCannotTake)
{
    fader.attach(*params.masterReverb); // not learnable
    Pointer mouse(rig.host);
    mouse.rightClick(pointFor(50.0));
    // Menus appear through the message queue; checking without this pause could pass merely
    // because the menu had not opened yet.
    test::pumpMessagesFor(50);
    EXPECT_EQ(test::MidiLearnRig::openMenuWindow(), nullptr);

    Fader unattached;
    rig.host.addAndMakeVisible(unattached);
    unattached.setBounds(100, 10, 60, 300);
    // pointFor measures the fixture's own fader, so the point is given directly: x is 100 + 30,
    // the middle of this fader, and y lies between its edges at 10 and 310.
    mouse.rightClick({ 130.0f, 100.0f });
    test::pumpMessagesFor(50);
    EXPECT_EQ(test::MidiLearnRig::openMenuWindow(), nullptr);
}

TEST_F(FaderFixture, AttachTakesRangeDefaultAndTextFromTheParameter)
{
    juce::RangedAudioParameter& tune = *params.layers[0].tune;
    fader.attach(tune);
    EXPECT_DOUBLE_EQ(fader.slider.getMinimum(), -24.0);
    EXPECT_DOUBLE_EQ(fader.slider.getMaximum(), 24.0);
    EXPECT_DOUBLE_EQ(fader.slider.getInterval(), 1.0);
    EXPECT_DOUBLE_EQ(fader.slider.getDoubleClickReturnValue(), 0.0);
    setReal(tune, 7.0f);
    // The label has to carry the parameter's own text for the value, so that its formatting stays
    // defined in one place.
    EXPECT_EQ(fader.valueLabel.getText(), tune.getText(tune.getValue(), 0));

    juce::RangedAudioParameter& rate = *params.layers[0].tremoloRate;
    fader.attach(rate); // replaces the attachment
    EXPECT_EQ(fader.getParameter(), &rate);
    EXPECT_NEAR(fader.slider.getDoubleClickReturnValue(), 5.0, 1e-4);
    // The synchronous notification delivers the change before setValue returns, so the parameter
    // and label can be read at once.
    fader.slider.setValue(2.345, juce::sendNotificationSync);
    EXPECT_NEAR(realValue(rate), 2.35f, 0.006f); // snapped to the parameter's 0.01 steps
    EXPECT_EQ(fader.valueLabel.getText(), rate.getText(rate.convertTo0to1(2.35f), 0));
    EXPECT_FLOAT_EQ(realValue(tune), 7.0f); // the old parameter is no longer driven
}

TEST_F(FaderFixture, DetentCanBeSwitchedOffAndBackWithTheTicks)
{
    auto& volume = *params.layers[0].volume;
    fader.attach(volume);
    fader.setDetent(0.0, 2.0);
    // Nothing else is drawn in the outer 7 pixels of a 60-pixel fader.
    auto tickPixels = [&] {
        // The fader is painted afresh on each call, so the count follows the present detent state.
        // The alpha threshold ignores faint edge pixels.
        const auto image = test::paintComponent(fader);
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (const int x : { 1, 3, 5, 55, 57, 59 })
                if (image.getPixelAt(x, y).getAlpha() > 0x20)
                    ++n;
        return n;
    };
    const int tickY = fader.slider.getY() + juce::roundToInt(fader.slider.getPositionOfValue(0.0));
    const auto ticked = test::paintComponent(fader);
    // The tick's position is rounded to a whole row, so its ink may fall on that row or the one
    // above; the two alphas are added to accept either.
    EXPECT_GT(ticked.getPixelAt(3, tickY).getAlpha() + ticked.getPixelAt(3, tickY - 1).getAlpha(), 0x80);
    EXPECT_GE(tickPixels(), 10);

    fader.setDetentEnabled(false);
    EXPECT_FALSE(fader.slider.hasDetent);
    EXPECT_EQ(tickPixels(), 0);
    EXPECT_DOUBLE_EQ(fader.slider.snapValue(-0.5, Slider::absoluteDrag), -0.5);

    // No setDetent call comes in between: the fader has to remember 0.0 and 2.0 while the detent
    // is off.
    fader.setDetentEnabled(true);
    EXPECT_TRUE(fader.slider.hasDetent);
    EXPECT_DOUBLE_EQ(fader.slider.detentValue, 0.0);
    EXPECT_DOUBLE_EQ(fader.slider.detentWindow, 2.0);
    EXPECT_DOUBLE_EQ(fader.slider.snapValue(-0.5, Slider::absoluteDrag), 0.0);
    EXPECT_GE(tickPixels(), 10);

    // A detent set while it is switched off waits for it to come back.
    fader.setDetentEnabled(false);
    fader.setDetent(-6.0, 1.0);
    EXPECT_FALSE(fader.slider.hasDetent);
    fader.setDetentEnabled(true);
    EXPECT_DOUBLE_EQ(fader.slider.detentValue, -6.0);
}

TEST_F(FaderFixture, MarkerShowsWhenTheParameterIsMapped)
{
    fader.attach(*params.layers[0].volume);
    const juce::Point<int> dot { fader.slider.getBounds().getCentreX(), fader.slider.getY() + 5 };
    EXPECT_NE(test::pixelAt(test::paintComponent(fader), dot.x, dot.y), midiLearnColours::mapped);
    rig.learn.addMapping("layer1_volume", 7, 1, MidiLearn::Mode::toggle);
    EXPECT_EQ(test::pixelAt(test::paintComponent(fader), dot.x, dot.y), midiLearnColours::mapped);
    // Learning starts on a parameter that has just been mapped, so the learning colour has to win
    // over the mapped one.
    rig.learn.startLearning("layer1_volume");
    EXPECT_EQ(test::pixelAt(test::paintComponent(fader), dot.x, dot.y), midiLearnColours::learning);
}

TEST_F(FaderFixture, LayoutOfLabelAndSliderPerVariant)
{
    struct Case { bool narrow, inBank; int w, h; juce::Rectangle<int> label, slider; };
    // The label sits at the bottom, 18 px high, 14 when narrow and 17 in a bank, and the slider
    // keeps 4 px free above and below: 300 - 18 - 8 = 274. A narrow slider is 22 px wide and
    // centred, (40 - 22) / 2 = 9, or takes the full width if there is less. A bank slider loses 2
    // px at each side. Sizes that would turn negative become 0, and the label is cut to a fader
    // lower than itself.
    const Case table[] = {
        { false, false, 60, 300, { 0, 282, 60, 18 }, { 0, 4, 60, 274 } },
        { true, false, 40, 200, { 0, 186, 40, 14 }, { 9, 4, 22, 178 } },
        { true, false, 15, 200, { 0, 186, 15, 14 }, { 0, 4, 15, 178 } },
        { false, true, 58, 200, { 0, 183, 58, 17 }, { 2, 4, 54, 175 } },
        { false, true, 3, 20, { 0, 3, 3, 17 }, { 2, 4, 0, 0 } },
        { false, false, 60, 10, { 0, 0, 60, 10 }, { 0, 4, 60, 0 } },
    };
    for (const auto& c : table)
    {
        Fader f;
        f.narrow = c.narrow;
        f.inBank = c.inBank;
        // The flags are set first because the size change is what triggers the layout.
        f.setSize(c.w, c.h);
        EXPECT_EQ(f.valueLabel.getBounds(), c.label) << c.w << "x" << c.h;
        EXPECT_EQ(f.slider.getBounds(), c.slider) << c.w << "x" << c.h;
    }
}

TEST_F(FaderFixture, LooksFinished)
{
    // Four faders as a strip would show them, with their accents, one mapped.
    juce::Component strip;
    strip.setSize(300, 320);
    Fader volume, pan, send, narrowOne;
    volume.attach(*params.layers[0].volume);
    volume.setDetent(0.0, 2.0);
    volume.slider.setColour(sliderAccentColourId, layerColour(0));
    pan.attach(*params.layers[0].pan);
    pan.slider.setColour(sliderAccentColourId, layerColour(1));
    send.attach(*params.masterReverb);
    send.setDetent(50.0, 2.0);
    narrowOne.narrow = true;
    narrowOne.attach(*params.padsVolume);
    narrowOne.setDetentToDefault(2.0);
    setReal(*params.layers[0].volume, -8.5f);
    setReal(*params.layers[0].pan, -35.0f);
    setReal(*params.masterReverb, 62.0f);
    rig.learn.addMapping("layer1_volume", 7, 1, MidiLearn::Mode::toggle);

    rig.host.setSize(320, 340);
    rig.host.addAndMakeVisible(strip);
    strip.setBounds(10, 10, 300, 320);
    // Each step is a 60 px fader plus a 12 px gap, giving 10, 82, 154 and 226; the last fader is
    // 40 wide and ends at 266, inside the 300 px strip.
    int x = 10;
    for (auto* f : { &volume, &pan, &send, &narrowOne })
    {
        strip.addAndMakeVisible(*f);
        f->setBounds(x, 10, f == &narrowOne ? 40 : 60, 300);
        x += 72;
    }
    auto image = test::paintInto(300, 320, theme::window, [&](juce::Graphics& g) {
        drawPanelBackground(g, strip.getLocalBounds().toFloat().reduced(2.0f), theme::panel, 10.0f);
        g.setOpacity(1.0f); // images are drawn at the opacity of the last colour
        g.drawImageAt(test::paintComponent(strip), 0, 0);
    });
    test::writePng(image, "faders");
    // Only checks that something other than the window colour was painted; the look itself is to
    // be judged from the written image.
    EXPECT_FALSE(test::inkBounds(image, theme::window).isEmpty());
}
} // namespace
} // namespace mvs

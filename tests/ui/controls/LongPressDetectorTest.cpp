#include "ui/controls/LongPressDetector.h"

#include "support/ComponentRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace mvs
{
namespace
{
using test::mouseEventAt;

// A watched control at (30, 40) inside a top-level component at (100, 200): its screen
// position is found by walking up the parents (no window is needed for that).
struct LongPressRig
{
    LongPressRig()
    {
        window.setBounds(100, 200, 300, 200);
        window.addAndMakeVisible(control);
        control.setBounds(30, 40, 120, 60);
        control.addMouseListener(&detector, false);
    }
    ~LongPressRig() { control.removeMouseListener(&detector); }

    void press(float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        downAt = { x, y };
        detector.mouseDown(mouseEventAt(control, downAt, mods, downAt));
    }
    void drag(float x, float y) { detector.mouseDrag(mouseEventAt(control, { x, y }, juce::ModifierKeys::leftButtonModifier, downAt, true)); }
    void release(float x, float y) { detector.mouseUp(mouseEventAt(control, { x, y }, {}, downAt)); }

    juce::Component window, control;
    std::vector<juce::Point<int>> fired;
    juce::Point<float> downAt;
    LongPressDetector detector { [this](juce::Point<int> p) { fired.push_back(p); } };
};

TEST(LongPressDetector, HoldingStillFiresOnceWithThePressPositionOnScreen)
{
    LongPressRig rig;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    rig.press(5.0f, 6.0f);
    EXPECT_EQ(rig.detector.pressPosition, juce::Point<int>(135, 246));
    EXPECT_TRUE(rig.detector.isArmed());
    // A small wobble (5 px) keeps it armed, and the press position is what is delivered.
    rig.drag(10.0f, 6.0f);

    ASSERT_TRUE(test::pumpMessagesUntil([&] { return !rig.fired.empty(); }, 5000));
    // JUCE's timer thread may dispatch a callback up to about a tick of its clock early, never
    // by more; a load on the machine only makes the hold look longer.
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - start, LongPressDetector::holdMilliseconds - 40.0);
    EXPECT_EQ(rig.fired.front(), juce::Point<int>(135, 246));
    EXPECT_FALSE(rig.detector.isArmed());

    test::pumpMessagesFor(1400); // held on: nothing more
    EXPECT_EQ(rig.fired.size(), 1u);
    rig.release(10.0f, 6.0f);
}

TEST(LongPressDetector, ReleasingEarlyFiresNothing)
{
    LongPressRig rig;
    rig.press(5.0f, 6.0f);
    test::pumpMessagesFor(100);
    ASSERT_TRUE(rig.fired.empty());
    rig.release(5.0f, 6.0f);
    EXPECT_FALSE(rig.detector.isArmed());
    test::pumpMessagesFor(900);
    EXPECT_TRUE(rig.fired.empty());
}

TEST(LongPressDetector, DragBeyondEightPixelsCancelsForGood)
{
    struct Case
    {
        float dx, dy;
        bool staysArmed;
    };
    // Distances are truncated: 6 and 6 make 8.49, which counts as 8.
    const Case table[] = { { 8, 0, true }, { 6, 6, true }, { 0, -8, true }, { 9, 0, false }, { 0, 9, false },
                           { 7, 7, false }, { -9, 0, false } };
    for (const auto& c : table)
    {
        LongPressRig rig;
        rig.press(50.0f, 30.0f);
        rig.drag(50.0f + c.dx, 30.0f + c.dy);
        EXPECT_EQ(rig.detector.isArmed(), c.staysArmed) << c.dx << "," << c.dy;
        // Coming back never re-arms a cancelled press.
        rig.drag(50.0f, 30.0f);
        EXPECT_EQ(rig.detector.isArmed(), c.staysArmed);
    }

    LongPressRig rig;
    rig.press(50.0f, 30.0f);
    rig.drag(60.0f, 30.0f);
    test::pumpMessagesFor(900);
    EXPECT_TRUE(rig.fired.empty());
}

TEST(LongPressDetector, RightClickFiresAtOnceBeforeRelease)
{
    LongPressRig rig;
    rig.press(12.0f, 20.0f, juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ(rig.fired.size(), 1u);
    EXPECT_EQ(rig.fired.front(), juce::Point<int>(142, 260));
    EXPECT_FALSE(rig.detector.isArmed());
    test::pumpMessagesFor(800);
    EXPECT_EQ(rig.fired.size(), 1u);
}

TEST(LongPressDetector, EmptyCallbackIsNotCalled)
{
    juce::Component control;
    control.setBounds(0, 0, 50, 50);
    LongPressDetector detector({});
    detector.mouseDown(mouseEventAt(control, { 3.0f, 4.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(detector.pressPosition, juce::Point<int>(3, 4));
    detector.mouseDown(mouseEventAt(control, { 3.0f, 4.0f }));
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return !detector.isArmed(); }, 5000));
}

TEST(LongPressDetector, TheWatchedControlStillGetsEveryEvent)
{
    // A slider being dragged still moves while the detector listens.
    juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange(0.0, 1.0);
    slider.setBounds(0, 0, 200, 30);
    LongPressDetector detector({});
    slider.addMouseListener(&detector, false);
    slider.mouseDown(mouseEventAt(slider, { 20.0f, 15.0f }, juce::ModifierKeys::leftButtonModifier, { 20.0f, 15.0f }));
    slider.mouseDrag(mouseEventAt(slider, { 150.0f, 15.0f }, juce::ModifierKeys::leftButtonModifier, { 20.0f, 15.0f }, true));
    slider.mouseUp(mouseEventAt(slider, { 150.0f, 15.0f }, {}, { 20.0f, 15.0f }));
    EXPECT_GT(slider.getValue(), 0.5);
    slider.removeMouseListener(&detector);
}
} // namespace
} // namespace mvs

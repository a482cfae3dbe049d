/*
 * Drives the pitch and modulation wheels with a synthetic mouse and follows their values to the
 * engine's event queue. A drag changes the wheel's value, onValueChange passes it on as a MIDI
 * number, and the fixture records it and posts it to the engine. Releasing the pitch wheel starts
 * a timer that glides it back to the centre, while the modulation wheel stays put. The tests call
 * timerCallback themselves, so the glide runs tick by tick without waiting for real time. The last
 * part checks the painted bands.
 */
#include "ui/controls/WheelComponent.h"

#include "session/PlayerProcessor.h"
#include "support/ComponentRig.h"
#include "support/SyntheticPointer.h"
#include "ui/controls/EngineEventLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace mvs
{
namespace
{
using Pointer = test::SyntheticPointer;

// A wheel wired to the engine as the main screen wires it, with every value it sent.
struct WheelFixture : ::testing::Test
{
    // Declared before the wheels, so it outlives them: their callbacks post to its engine.
    PlayerProcessor processor;
    WheelComponent pitch { WheelComponent::pitchWheel, "PITCH" };
    WheelComponent mod { WheelComponent::modWheel, "MOD" };
    std::vector<int> pitchSent, modSent;
    test::EngineEventLog log;

    WheelFixture()
    {
        // The pixel distances in the tests depend on this height, since a full sweep takes 138 -
        // 24 = 114 px.
        pitch.setSize(50, 138);
        mod.setSize(50, 138);
        pitch.onValueChange = [this](int v) {
            pitchSent.push_back(v);
            processor.engine.postPitchWheel(v);
        };
        mod.onValueChange = [this](int v) {
            modSent.push_back(v);
            processor.engine.postModWheel(v);
        };
    }

    static juce::Point<float> centre(const WheelComponent& w) { return w.getLocalBounds().getCentre().toFloat(); }
};

// Movement is measured from the press and not from the previous drag. After the wheel has been
// pulled to 0, a drag to 57 px above the press still gives 0.5 + 57 / 114 = 1.
TEST_F(WheelFixture, DragOverTheHeightLess24SweepsTheRange)
{
    Pointer mouse(pitch);
    const auto start = centre(pitch);
    mouse.down(start);
    mouse.drag(start.translated(0.0f, -1000.0f));
    EXPECT_FLOAT_EQ(pitch.value, 1.0f);
    mouse.drag(start.translated(0.0f, 1000.0f));
    EXPECT_FLOAT_EQ(pitch.value, 0.0f);
    mouse.drag(start.translated(0.0f, -57.0f)); // (138 - 24) / 2 above the press: from the centre to the top
    EXPECT_NEAR(pitch.value, 1.0f, 1e-6);
    ASSERT_GE(pitchSent.size(), 3u);
    // The pitch wheel sends 14-bit values, so its ends are 0 and 16383.
    EXPECT_EQ(pitchSent[0], 16383);
    EXPECT_EQ(pitchSent[1], 0);
    EXPECT_EQ(pitchSent[2], 16383);
    mouse.up(start);

    // A short wheel maps 20 pixels to the whole range.
    WheelComponent small { WheelComponent::modWheel, "MOD" };
    // 44 - 24 leaves 20 px of travel, so the first drag of 10 px moves the wheel by half.
    small.setSize(40, 44);
    std::vector<int> sent;
    small.onValueChange = [&](int v) { sent.push_back(v); };
    Pointer smallMouse(small);
    smallMouse.down({ 20.0f, 30.0f });
    smallMouse.drag({ 20.0f, 20.0f });
    EXPECT_FLOAT_EQ(small.value, 0.5f);
    smallMouse.drag({ 20.0f, 10.0f });
    EXPECT_FLOAT_EQ(small.value, 1.0f);
    smallMouse.up({ 20.0f, 10.0f });
    // Half of 127 is 63.5, which is sent as 64. The list holds only the two drags, so neither the
    // press nor the release sends a value.
    EXPECT_EQ(sent, (std::vector<int> { 64, 127 }));
}

TEST_F(WheelFixture, ValuesReachTheEngineQueueOnChannelOneForEveryLayer)
{
    Pointer pitchMouse(pitch);
    pitchMouse.down(centre(pitch));
    pitchMouse.drag(centre(pitch).translated(0.0f, -1000.0f));
    pitchMouse.up(centre(pitch).translated(0.0f, -1000.0f));
    Pointer modMouse(mod);
    modMouse.down(centre(mod));
    modMouse.drag(centre(mod).translated(0.0f, -57.0f));
    modMouse.up(centre(mod).translated(0.0f, -57.0f));

    // The modulation drag comes before these ticks, so its event lands between the pitch drag and
    // the glide.
    for (int i = 0; i < 13; ++i)
        pitch.timerCallback(); // the glide home
    const auto events = log.drain(processor.engine);
    // One pitch drag, one modulation drag and 13 glide steps make 15. The assertion also protects
    // the fixed indexes below.
    ASSERT_EQ(events.size(), 15u);
    EXPECT_EQ(events[0].kind, AudioEngine::EventKind::PitchWheel);
    EXPECT_EQ(events[0].pitchWheel, 16383);
    EXPECT_EQ(events[1].kind, AudioEngine::EventKind::Controller);
    EXPECT_EQ(events[1].number, 1);
    EXPECT_EQ(events[1].value, 64);
    EXPECT_EQ(events[14].kind, AudioEngine::EventKind::PitchWheel);
    // The centre is 0.5 x 16383 = 8191.5, sent as 8192, the value MIDI uses for no pitch bend.
    EXPECT_EQ(events[14].pitchWheel, 8192);
    for (const auto& e : events)
    {
        EXPECT_EQ(e.channel, 1);
        EXPECT_TRUE(e.anyChannel);
        EXPECT_FALSE(e.auditionOnly);
        EXPECT_EQ(e.marker, 0xFF);
    }
}

TEST_F(WheelFixture, PitchWheelGlidesHomeOnTheThirteenthTick)
{
    Pointer mouse(pitch);
    mouse.down(centre(pitch));
    mouse.drag(centre(pitch).translated(0.0f, -1000.0f));
    mouse.up(centre(pitch).translated(0.0f, -1000.0f));
    ASSERT_TRUE(pitch.isTimerRunning());
    EXPECT_EQ(pitch.getTimerInterval(), 16);
    // Drops the value sent by the drag, so that what follows counts the glide alone.
    pitchSent.clear();

    int ticks = 0;
    // The limit of 100 ends the loop if the glide fails to stop its timer; the tick count then
    // fails the test, which would otherwise hang.
    while (pitch.isTimerRunning() && ticks < 100)
    {
        pitch.timerCallback();
        ++ticks;
    }
    EXPECT_EQ(ticks, 13); // about 210 ms at 16 ms a tick
    ASSERT_EQ(pitchSent.size(), 13u);
    EXPECT_EQ(pitchSent.back(), 8192);
    // The glide starts at the top, so moving closer to the centre means strictly falling values.
    // Two equal ones would be a tick that sent nothing new.
    for (size_t i = 1; i < pitchSent.size(); ++i)
        EXPECT_LT(pitchSent[i], pitchSent[i - 1]); // every tick moves closer
    EXPECT_FLOAT_EQ(pitch.value, 0.5f);
    EXPECT_FALSE(pitch.isBeingMoved());
}

TEST_F(WheelFixture, PressDuringTheGlideTakesOverFromWhereTheWheelIs)
{
    Pointer mouse(pitch);
    mouse.down(centre(pitch));
    mouse.drag(centre(pitch).translated(0.0f, 1000.0f));
    mouse.up(centre(pitch).translated(0.0f, 1000.0f));
    pitch.timerCallback();
    pitch.timerCallback();
    // After two of the 13 ticks the wheel is somewhere between 0 and the centre. The exact value
    // is read from the wheel, so the test does not depend on the shape of the glide.
    const float gliding = pitch.value;
    mouse.down(centre(pitch));
    EXPECT_FALSE(pitch.isTimerRunning());
    EXPECT_TRUE(pitch.isBeingMoved());
    // The drag starts from the wheel's present value and not from the pointer's position, so
    // taking hold of it causes no jump.
    EXPECT_FLOAT_EQ(pitch.dragStartValue, gliding);
    mouse.drag(centre(pitch).translated(0.0f, -11.0f));
    // 11 px of the 114 px travel add about 0.096 to the value at the press.
    EXPECT_NEAR(pitch.value, gliding + 11.0f / 114.0f, 1e-5);
}

TEST_F(WheelFixture, ModulationWheelStaysWhereItIsLeft)
{
    Pointer mouse(mod);
    mouse.down(centre(mod));
    mouse.drag(centre(mod).translated(0.0f, -30.0f));
    // The count is taken just before the release, so the check below shows that letting go sends
    // nothing.
    const auto sentBefore = modSent.size();
    mouse.up(centre(mod).translated(0.0f, -30.0f));
    EXPECT_FALSE(mod.isTimerRunning());
    EXPECT_EQ(modSent.size(), sentBefore);
    EXPECT_NEAR(mod.value, 30.0f / 114.0f, 1e-6);
}

TEST_F(WheelFixture, SetValueIgnoresTinyChangesAndMirrorsWithoutSending)
{
    // A change of 0.00005 is too small to count: the value is not stored and nothing is sent, even
    // though sending was asked for.
    pitch.setValue(0.50005f, true);
    EXPECT_FLOAT_EQ(pitch.value, 0.5f);
    EXPECT_TRUE(pitchSent.empty());

    pitch.setValue(0.75f, false); // the owner mirroring the engine
    EXPECT_FLOAT_EQ(pitch.value, 0.75f);
    EXPECT_TRUE(pitchSent.empty());

    // Values outside 0 to 1 are clamped before the comparison. 7 becomes 1 and is sent, while -3
    // becomes 0, which the modulation wheel already holds, and is dropped.
    pitch.setValue(7.0f, true);
    EXPECT_FLOAT_EQ(pitch.value, 1.0f);
    mod.setValue(-3.0f, true); // already 0: nothing
    EXPECT_TRUE(modSent.empty());
    mod.setValue(0.5f, true);
    // A single entry proves that neither the tiny change nor the mirrored 0.75 was sent.
    EXPECT_EQ(pitchSent, (std::vector<int> { 16383 }));
    EXPECT_EQ(modSent, (std::vector<int> { 64 }));

    pitch.onValueChange = nullptr;
    pitch.setValue(0.25f, true); // no callback: stores and repaints only
    EXPECT_FLOAT_EQ(pitch.value, 0.25f);
}
} // namespace
} // namespace mvs

namespace mvs
{
namespace
{
// Painting needs no engine, so this test works without the fixture and sets the values silently.
TEST(WheelLooks, BandsGrowFromTheCentreOrTheBottom)
{
    WheelComponent pitch { WheelComponent::pitchWheel, "PITCH" };
    WheelComponent mod { WheelComponent::modWheel, "MOD" };
    pitch.setSize(50, 138);
    mod.setSize(50, 138);
    pitch.setValue(0.8f, false);
    mod.setValue(0.6f, false);
    const juce::Colour band = juce::Colour(0xFF10151B).overlaidWith(juce::Colour(0xBF3DDC84));

    // lh 16, track from 20 to 130 (110 high): the pitch band runs from 75 up to 42, the
    // modulation band from 130 up to 64; samples between the ridges.
    const auto pitchImage = test::paintComponent(pitch);
    // The band colour is translucent green over the dark track, so samples are compared with the
    // blended result, with 2 allowed for rounding.
    auto isBand = [&](const juce::Image& image, int x, int y) { return test::colourDistance(image.getPixelAt(x, y), band) <= 2; };
    EXPECT_TRUE(isBand(pitchImage, 12, 50));
    EXPECT_FALSE(isBand(pitchImage, 12, 90));
    const auto modImage = test::paintComponent(mod);
    EXPECT_TRUE(isBand(modImage, 12, 100));
    EXPECT_FALSE(isBand(modImage, 12, 55));

    // No ridges on a wheel 16 pixels wide or less.
    WheelComponent thin { WheelComponent::modWheel, "MOD" };
    thin.setSize(16, 138);
    // A full value puts the whole track inside the band. The two rows compared below would then
    // differ only if a ridge crossed one of them.
    thin.setValue(1.0f, false);
    const auto thinImage = test::paintComponent(thin);
    EXPECT_EQ(thinImage.getPixelAt(7, 34), thinImage.getPixelAt(7, 37));

    // Puts both wheels side by side in one picture for viewing; nothing is checked after this
    // point.
    auto strip = test::paintInto(124, 150, juce::Colour(0xFF0B0F14), [&](juce::Graphics& g) {
        g.setOpacity(1.0f);
        g.drawImageAt(pitchImage, 10, 6);
        g.drawImageAt(modImage, 64, 6);
    });
    test::writePng(strip, "wheels");
}
} // namespace
} // namespace mvs

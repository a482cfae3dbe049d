/*
 * Steps a linear ramp by hand and checks its length, its end value and what a new target does to
 * it. A ramp takes 20 ms from wherever the value stands, counted in whole steps after prepare has
 * set the sample rate. A target within float tolerance of the present one changes nothing, so
 * repeated settings do not stretch a running ramp.
 */
#include "engine/LinearRamp.h"

#include <gtest/gtest.h>

#include <limits>

namespace mvs
{
TEST(LinearRamp, LengthIsTwentyMillisecondsInWholeSteps)
{
    // Fractions of a step are cut off: 44099 Hz gives 881.98, which becomes 881.
    const struct
    {
        double rate;
        int steps;
    } cases[] = { { 44100.0, 882 }, { 48000.0, 960 }, { 96000.0, 1920 }, { 22050.0, 441 }, { 44099.0, 881 } };
    for (const auto& c : cases)
    {
        LinearRamp ramp(0.0f);
        ramp.prepare(c.rate);
        EXPECT_EQ(ramp.getRampLength(), c.steps) << c.rate;
        ramp.setTarget(1.0f);
        int steps = 0;
        while (ramp.isRamping())
        {
            ramp.getNextValue();
            ++steps;
        }
        EXPECT_EQ(steps, c.steps) << c.rate;
        // Exact equality, because the last step must land on the target without leftover rounding
        // error from the additions.
        EXPECT_EQ(ramp.getCurrentValue(), 1.0f);
    }
}

TEST(LinearRamp, NearlyEqualTargetLeavesARunningRampAloneAndANewOneRestartsFromHere)
{
    LinearRamp ramp(0.0f);
    ramp.prepare(48000.0);
    ramp.setTarget(1.0f);
    for (int i = 0; i < 480; ++i)
        ramp.getNextValue();
    const float halfway = ramp.getCurrentValue();
    EXPECT_NEAR(halfway, 0.5f, 1.0e-4f);

    // One float step away counts as the same target: the ramp keeps its pace.
    ramp.setTarget(std::nextafter(1.0f, 2.0f));
    // The first 480 steps plus these make the original 960. Had the target restarted the ramp, it
    // would still be running.
    for (int i = 0; i < 480; ++i)
        ramp.getNextValue();
    EXPECT_FALSE(ramp.isRamping());
    EXPECT_EQ(ramp.getCurrentValue(), 1.0f);

    // A real change restarts the full 20 ms from the present value.
    ramp.setTarget(0.0f);
    for (int i = 0; i < 480; ++i)
        ramp.getNextValue();
    ramp.setTarget(1.0f);
    EXPECT_TRUE(ramp.isRamping());
    int steps = 0;
    float previous = ramp.getCurrentValue();
    EXPECT_NEAR(previous, 0.5f, 1.0e-4f);
    // Half the distance now takes the full 960 steps, so each step is half as large as in the
    // first ramp.
    while (ramp.isRamping())
    {
        const float v = ramp.getNextValue();
        EXPECT_GT(v, previous);
        previous = v;
        ++steps;
    }
    EXPECT_EQ(steps, 960);
}

TEST(LinearRamp, SkipLandsOnTheTargetOrMovesThatManySteps)
{
    LinearRamp ramp(0.0f);
    ramp.prepare(48000.0);
    // A target of 960 over 960 steps moves by one per step, so skipping 100 steps gives about 100.
    ramp.setTarget(960.0f);
    ramp.skip(100);
    EXPECT_NEAR(ramp.getCurrentValue(), 100.0f, 1.0e-3f);
    // Just 860 steps remain, so a longer skip must stop at the target and not run past it.
    ramp.skip(2048);
    EXPECT_FALSE(ramp.isRamping());
    EXPECT_EQ(ramp.getCurrentValue(), 960.0f);

    ramp.setTarget(0.0f);
    ramp.snapToTarget();
    EXPECT_FALSE(ramp.isRamping());
    EXPECT_EQ(ramp.getCurrentValue(), 0.0f);
}

TEST(LinearRamp, ApproximateEqualityUsesRelativeAndAbsoluteTolerance)
{
    const float tiny = std::numeric_limits<float>::min();
    EXPECT_TRUE(LinearRamp::approximatelyEqual(1.0f, std::nextafter(1.0f, 2.0f)));
    EXPECT_TRUE(LinearRamp::approximatelyEqual(-1000.0f, std::nextafter(-1000.0f, 0.0f)));
    // A tolerance scaled by the values shrinks to almost nothing near zero, so tiny differences
    // there need the absolute one.
    EXPECT_TRUE(LinearRamp::approximatelyEqual(0.0f, tiny * 0.5f));
    EXPECT_FALSE(LinearRamp::approximatelyEqual(1.0f, 1.0001f));
    EXPECT_FALSE(LinearRamp::approximatelyEqual(0.0f, 1.0e-6f));
}
} // namespace mvs

/*
 * Feeds a two-channel PeakMeter blocks of known peak and compares its levels with an exponential
 * decay worked out in double precision. blockWithPeak builds the input and decayOver gives the
 * expected fall, with a time constant of 0.3 s, or 14400 samples at 48 kHz. The decay depends on
 * the rate, so prepare comes before the first block.
 */
#include "engine/PeakMeter.h"

#include <gtest/gtest.h>

#include <cmath>

using mvs::PeakMeter;

namespace
{
constexpr double rate = 48000.0;

// The left peak is negative and sits mid-block, the right one is the very last sample, so a meter
// that ignores the sign or stops early fails.
juce::AudioBuffer<float> blockWithPeak(int numSamples, float left, float right)
{
    juce::AudioBuffer<float> b(2, numSamples);
    b.clear();
    b.setSample(0, numSamples / 2, -left);
    b.setSample(1, numSamples - 1, right);
    return b;
}

double decayOver(int n) { return std::exp(-std::max(n, 1) / (0.3 * rate)); }
} // namespace

TEST(PeakMeter, LevelIsNewPeakOrDecayedOldLevel)
{
    struct Case
    {
        int numSamples;
        float peak;
    };
    // After a level of 1.0 a block with peak 0.5: the decayed level wins until it falls
    // below 0.5 (about 200 ms at 48 kHz).
    const Case cases[] = { { 1, 0.5f }, { 512, 0.5f }, { 4800, 0.5f }, { 9600, 0.5f }, { 24000, 0.5f },
                           { 512, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.numSamples);
        PeakMeter meter;
        meter.prepare(rate);
        meter.process(blockWithPeak(16, 1.0f, 1.0f), 16);
        ASSERT_EQ(meter.getLevel(0), 1.0f);
        meter.process(blockWithPeak(c.numSamples, c.peak, c.peak), c.numSamples);
        // 9600 samples decay 1.0 to exp(-2/3) = 0.513, just above the peak of 0.5; 24000 decay it
        // to 0.189, so there the peak wins.
        const double expected = std::max<double>(c.peak, decayOver(c.numSamples));
        EXPECT_NEAR(meter.getLevel(0), expected, 1e-3 * expected); // float decay raised to n
        EXPECT_NEAR(meter.getLevel(1), expected, 1e-3 * expected);
    }
}

TEST(PeakMeter, FallsAboutNineDecibelsIn300Milliseconds)
{
    PeakMeter meter;
    EXPECT_FLOAT_EQ(meter.getDecay(), 0.99993f);
    meter.prepare(rate);
    EXPECT_EQ(meter.getLevel(0), 0.0f);
    meter.process(blockWithPeak(8, 1.0f, 0.25f), 8);
    EXPECT_FLOAT_EQ(meter.getLevel(0), 1.0f);
    EXPECT_FLOAT_EQ(meter.getLevel(1), 0.25f);
    // 30 calls of 480 make 14400 samples, exactly one time constant, so the level falls to 1/e,
    // which is -8.686 dB.
    for (int i = 0; i < 30; ++i)
        meter.decayOnly(480);
    EXPECT_NEAR(20.0 * std::log10(meter.getLevel(0)), -8.686, 0.01);
    EXPECT_NEAR(meter.getLevel(1) / 0.25f, meter.getLevel(0), 1e-6);

    // A cleared block brings no peak, and an empty call still decays one sample's worth.
    const float level = meter.getLevel(0);
    juce::AudioBuffer<float> silent(2, 480);
    silent.clear();
    meter.process(silent, 480);
    EXPECT_NEAR(meter.getLevel(0), level * decayOver(480), 1e-6);
    const float afterSilent = meter.getLevel(0);
    meter.decayOnly(0);
    EXPECT_NEAR(meter.getLevel(0), afterSilent * decayOver(1), 1e-7);
}

TEST(PeakMeter, DecayFloorsTheRateAtOneKilohertz)
{
    PeakMeter meter;
    // A rate of 0 counts as 1000 Hz, which gives 0.3 * 1000 = 300 samples as the time constant.
    meter.prepare(0.0);
    EXPECT_NEAR(meter.getDecay(), std::exp(-1.0 / 300.0), 1e-7);
}

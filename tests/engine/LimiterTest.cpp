/*
 * Feeds known signals through the stereo limiter block by block and compares the output sample by
 * sample. The limiter delays its input by a look-ahead span, so its gain can fall before a peak
 * comes out. The tests therefore compare each output with the input that many samples earlier.
 * They also cover the recovery after a peak, the gain shared by both channels and the state after
 * a reset.
 */
#include "engine/Limiter.h"
#include "support/SignalProbe.h"

#include <gtest/gtest.h>

using mvs::Limiter;

namespace
{
juce::AudioBuffer<float> constant(int numSamples, float value)
{
    juce::AudioBuffer<float> b(2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(b.getWritePointer(ch), value, numSamples);
    return b;
}
} // namespace

TEST(Limiter, LookAheadIsOneMillisecondAndDelaysQuietSignalUnchanged)
{
    struct Case
    {
        double rate;
        int lookAhead;
    };
    // The span is rounded and kept within 1 to 4800 samples: 44.1 becomes 44, 0.5 becomes 1, and
    // 10000 is cut to 4800.
    const Case cases[] = { { 44100.0, 44 }, { 48000.0, 48 }, { 96000.0, 96 }, { 500.0, 1 },
                           { 10.0e6, 4800 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        Limiter limiter;
        limiter.prepare(c.rate);
        EXPECT_EQ(limiter.getLookAheadSamples(), c.lookAhead);
        // The peak of 0.9 is below the threshold, so the gain stays at exactly 1 and the delayed
        // samples can be compared for equality. The sine's own rate does not matter for that.
        const auto input = mvs::test::sine(100.0, 48000.0, 6000, 0.9f);
        auto buffer = mvs::test::stereoOf(input);
        mvs::test::inBlocks(buffer, 100, [&](auto& block, int n) { limiter.process(block, n); });
        for (int i = 0; i < 6000; ++i)
        {
            const float expected = i < c.lookAhead ? 0.0f : input[static_cast<size_t>(i - c.lookAhead)];
            ASSERT_EQ(buffer.getSample(0, i), expected) << i;
            ASSERT_EQ(buffer.getSample(1, i), expected) << i;
        }
    }
}

TEST(Limiter, SinglePeakLeavesAtTheCeilingWithGainFallingAheadOfIt)
{
    Limiter limiter;
    limiter.prepare(48000.0);
    EXPECT_NEAR(limiter.getThresholdGain(), 0.944061f, 1e-6f);
    auto buffer = constant(8000, 0.5f);
    buffer.setSample(0, 1000, 2.0f);
    mvs::test::inBlocks(buffer, 256, [&](auto& block, int n) { limiter.process(block, n); });

    // About 0.472, the gain that brings the peak of 2.0 down to the ceiling. The steady 0.5 comes
    // out near 0.236 meanwhile.
    const float required = limiter.getThresholdGain() / 2.0f;
    EXPECT_EQ(buffer.getSample(0, 999), 0.5f);
    // The gain drops when the peak enters, 48 samples before it leaves, and holds.
    for (int i = 1000; i < 1048; ++i)
        ASSERT_NEAR(buffer.getSample(0, i), 0.5f * required, 1e-6f) << i;
    EXPECT_NEAR(buffer.getSample(0, 1048), 0.944f, 1e-3f);
    // The peak was in the left channel only, yet the right one is turned down with it.
    EXPECT_NEAR(buffer.getSample(1, 1048), 0.5f * required, 1e-3f);
    // Then it recovers with the 80 ms release (3840 samples) towards 1.
    const double afterRelease = 1.0 - (1.0 - required) / std::exp(1.0);
    EXPECT_NEAR(buffer.getSample(0, 1048 + 3840), 0.5 * afterRelease, 2e-3);
}

TEST(Limiter, SustainedLoudSignalNeverExceedsTheCeiling)
{
    Limiter limiter;
    limiter.prepare(44100.0);
    const auto input = mvs::test::sine(220.0, 44100.0, 44100, 4.0f);
    auto buffer = mvs::test::stereoOf(input);
    // The right channel peaks at 0.4, which needs no limiting by itself, so its reduction can come
    // only from the shared gain.
    buffer.applyGain(1, 0, 44100, 0.1f);
    mvs::test::inBlocks(buffer, 64, [&](auto& block, int n) { limiter.process(block, n); });
    EXPECT_LE(mvs::test::peak(buffer.getReadPointer(0), 44100), limiter.getThresholdGain() * 1.0005f);
    // A lower bound as well, so that a limiter turning the signal down too far would fail.
    EXPECT_GT(mvs::test::peak(buffer.getReadPointer(0), 44100), limiter.getThresholdGain() * 0.99f);
    // One gain for both channels keeps the stereo image.
    for (int i = 1000; i < 44100; i += 37)
        ASSERT_NEAR(buffer.getSample(1, i), 0.1f * buffer.getSample(0, i), 1e-6f);
}

TEST(Limiter, ResetMutesTheLookAheadSpan)
{
    Limiter limiter;
    limiter.prepare(48000.0);
    auto first = constant(512, 2.0f);
    limiter.process(first, 512);
    EXPECT_LT(limiter.getGain(), 1.0f);
    limiter.reset();
    EXPECT_EQ(limiter.getGain(), 1.0f);
    auto buffer = constant(512, 0.5f);
    limiter.process(buffer, 512);
    // Without cleared delay lines, the last 48 samples of the loud block would come out here.
    for (int i = 0; i < 48; ++i)
        ASSERT_EQ(buffer.getSample(0, i), 0.0f) << i;
    EXPECT_EQ(buffer.getSample(0, 48), 0.5f);
}

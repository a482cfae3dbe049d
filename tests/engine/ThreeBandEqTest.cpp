#include "engine/ThreeBandEq.h"
#include "support/SignalProbe.h"

#include <gtest/gtest.h>

using mvs::ThreeBandEq;

namespace
{
constexpr double rate = 48000.0;

// Steady-state gain in dB of a sine through the equaliser, measured over the second of two
// seconds (whole cycles for every integer frequency).
double measuredGainDb(float low, float mid, float high, double frequency)
{
    ThreeBandEq eq;
    eq.prepare(rate);
    eq.setGains(low, mid, high);
    const auto input = mvs::test::sine(frequency, rate, 2 * static_cast<int>(rate));
    auto buffer = mvs::test::stereoOf(input);
    mvs::test::inBlocks(buffer, 512, [&](auto& block, int n) { eq.process(block, n); });
    const int half = static_cast<int>(rate);
    const double in = mvs::test::rms(input.data() + half, half);
    EXPECT_NEAR(mvs::test::rms(buffer.getReadPointer(0) + half, half),
                mvs::test::rms(buffer.getReadPointer(1) + half, half), 1e-6);
    return mvs::test::toDb(mvs::test::rms(buffer.getReadPointer(0) + half, half) / in);
}
} // namespace

TEST(ThreeBandEq, SineResponsesMatchShelfAndPeakDesigns)
{
    struct Case
    {
        float low, mid, high;
        double frequency, expectedDb, toleranceDb;
    };
    const Case cases[] = {
        // Low shelf at 120 Hz: full gain far below, half the gain at the corner, flat above.
        { 12.0f, 0.0f, 0.0f, 10.0, 12.0, 0.15 },
        { 12.0f, 0.0f, 0.0f, 120.0, 6.0, 0.05 },
        { -12.0f, 0.0f, 0.0f, 120.0, -6.0, 0.05 },
        { 12.0f, 0.0f, 0.0f, 5000.0, 0.0, 0.05 },
        // Peak at 1 kHz, Q 0.8.
        { 0.0f, 12.0f, 0.0f, 1000.0, 12.0, 0.05 },
        { 0.0f, -12.0f, 0.0f, 1000.0, -12.0, 0.05 },
        { 0.0f, 12.0f, 0.0f, 20.0, 0.0, 0.1 },
        // High shelf at 6 kHz.
        { 0.0f, 0.0f, 12.0f, 6000.0, 6.0, 0.05 },
        { 0.0f, 0.0f, -12.0f, 6000.0, -6.0, 0.05 },
        { 0.0f, 0.0f, 12.0f, 20000.0, 12.0, 0.3 },
        { 0.0f, 0.0f, 12.0f, 100.0, 0.0, 0.05 },
        // Bands in series add where they do not overlap.
        { 6.0f, 6.0f, 6.0f, 10.0, 6.0, 0.15 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "gains " << c.low << "/" << c.mid << "/" << c.high
                                        << " at " << c.frequency << " Hz");
        EXPECT_NEAR(measuredGainDb(c.low, c.mid, c.high, c.frequency), c.expectedDb, c.toleranceDb);
    }
}

TEST(ThreeBandEq, LowShelfSlopeRisesWithoutOvershoot)
{
    // Shelf slope 0.9 (below 1) gives a monotonic transition: never above the shelf gain.
    double previous = 100.0;
    for (double f : { 10.0, 30.0, 60.0, 120.0, 240.0, 480.0, 960.0 })
    {
        const double g = measuredGainDb(12.0f, 0.0f, 0.0f, f);
        EXPECT_LE(g, 12.05) << f;
        EXPECT_LT(g, previous) << f;
        previous = g;
    }
}

TEST(ThreeBandEq, FlatGainsLeaveBufferUntouched)
{
    ThreeBandEq eq;
    EXPECT_TRUE(eq.isBypassed());
    eq.prepare(rate);
    for (float g : { 0.0f, 0.009f, -0.009f })
    {
        eq.setGains(g, -g, g);
        EXPECT_TRUE(eq.isBypassed()) << g;
        const auto input = mvs::test::sine(440.0, rate, 256);
        auto buffer = mvs::test::stereoOf(input);
        eq.process(buffer, 256);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(buffer.getSample(ch, i), input[static_cast<size_t>(i)]);
    }

    juce::AudioBuffer<float> silent(2, 64);
    silent.clear();
    eq.setGains(0.0f, 0.0f, 0.0f);
    eq.process(silent, 64);
    EXPECT_TRUE(silent.hasBeenCleared());
}

TEST(ThreeBandEq, RecomputesOnlyBandsThatMovedMoreThanAHundredthOfADecibel)
{
    ThreeBandEq eq;
    eq.prepare(rate);
    for (auto band : { ThreeBandEq::low, ThreeBandEq::mid, ThreeBandEq::high })
        EXPECT_EQ(eq.lastGainDb(band), 0.0f);
    const auto flatMid = eq.coefficients(ThreeBandEq::mid);

    eq.setGains(0.0f, 0.0f, 0.005f);
    EXPECT_EQ(eq.lastGainDb(ThreeBandEq::high), 0.0f);
    EXPECT_TRUE(eq.isBypassed());

    eq.setGains(0.02f, 0.0f, 0.005f);
    EXPECT_EQ(eq.lastGainDb(ThreeBandEq::low), 0.02f);
    EXPECT_EQ(eq.lastGainDb(ThreeBandEq::mid), 0.0f);
    EXPECT_EQ(eq.lastGainDb(ThreeBandEq::high), 0.0f);
    EXPECT_FALSE(eq.isBypassed());
    EXPECT_EQ(eq.coefficients(ThreeBandEq::mid).b0, flatMid.b0);
    EXPECT_EQ(eq.coefficients(ThreeBandEq::mid).a1, flatMid.a1);
    EXPECT_NE(eq.coefficients(ThreeBandEq::low).b0, eq.coefficients(ThreeBandEq::high).b0);

    // prepare forgets the remembered gains so the next call computes every band.
    eq.prepare(44100.0);
    EXPECT_EQ(eq.lastGainDb(ThreeBandEq::low), 0.0f);
    EXPECT_TRUE(eq.isBypassed());
}

TEST(ThreeBandEq, KeepsFilterMemoriesWhileBypassed)
{
    // A gain that goes flat and comes back resumes from the old memories instead of
    // starting from silence: its first samples differ from a freshly prepared equaliser's.
    const auto input = mvs::test::sine(90.0, rate, 1024);
    ThreeBandEq resumed, fresh;
    resumed.prepare(rate);
    fresh.prepare(rate);
    resumed.setGains(12.0f, 0.0f, 0.0f);
    auto first = mvs::test::stereoOf(input);
    resumed.process(first, 1024);
    resumed.setGains(0.0f, 0.0f, 0.0f);
    auto whileFlat = mvs::test::stereoOf(input);
    resumed.process(whileFlat, 1024);
    EXPECT_EQ(whileFlat.getSample(0, 100), input[100]);
    resumed.setGains(12.0f, 0.0f, 0.0f);
    fresh.setGains(12.0f, 0.0f, 0.0f);
    auto a = mvs::test::stereoOf(input);
    auto b = mvs::test::stereoOf(input);
    resumed.process(a, 8);
    fresh.process(b, 8);
    EXPECT_NE(a.getSample(0, 0), b.getSample(0, 0));
}

#include "engine/Vibe.h"
#include "support/SignalProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using mvs::Vibe;

namespace
{
constexpr double rate = 48000.0;
constexpr double probeHz = 300.0;
constexpr int windowSize = 480; // 10 ms: three cycles of the probe

// RMS per 10 ms (relative to the probe's RMS) of a 300 Hz sine through the vibe at
// 1 Hz, over the second of two seconds.
struct Sweep
{
    std::vector<double> left, right;
};

Sweep sweepOf(float depth)
{
    Vibe vibe;
    vibe.prepare(rate);
    vibe.depthTarget = depth;
    vibe.rate = 1.0f;
    const auto input = mvs::test::sine(probeHz, rate, 2 * static_cast<int>(rate));
    auto buffer = mvs::test::stereoOf(input);
    mvs::test::inBlocks(buffer, 256, [&](auto& block, int n) { vibe.process(block, n); });
    Sweep s;
    const double ref = 1.0 / std::sqrt(2.0);
    for (int start = static_cast<int>(rate); start + windowSize <= buffer.getNumSamples(); start += windowSize)
    {
        s.left.push_back(mvs::test::rms(buffer.getReadPointer(0) + start, windowSize) / ref);
        s.right.push_back(mvs::test::rms(buffer.getReadPointer(1) + start, windowSize) / ref);
    }
    return s;
}
} // namespace

TEST(Vibe, FullDepthHasNoDryPathAndHalfDepthSweepsNotches)
{
    // Without dry signal the swept allpasses only colour the level through their feedback;
    // mixed half and half with the dry signal they cancel it where the shift passes 180°.
    const auto full = sweepOf(1.0f);
    const auto half = sweepOf(0.5f);
    const auto [fullMin, fullMax] = std::minmax_element(full.left.begin(), full.left.end());
    const auto [halfMin, halfMax] = std::minmax_element(half.left.begin(), half.left.end());
    EXPECT_GT(*fullMin, 0.7);
    EXPECT_LT(*fullMax, 1.3);
    EXPECT_LT(*halfMin, 0.15);
    EXPECT_GT(*halfMax, 0.85);
}

TEST(Vibe, RightOscillatorRunsAQuarterPeriodAhead)
{
    // At 1 Hz the right channel at time t sounds like the left one at t + 250 ms.
    const auto s = sweepOf(0.5f);
    const size_t shift = 25; // windows
    double maxDifference = 0.0, maxUnshifted = 0.0;
    for (size_t k = 0; k + shift < s.left.size(); ++k)
    {
        maxDifference = std::max(maxDifference, std::abs(s.right[k] - s.left[k + shift]));
        maxUnshifted = std::max(maxUnshifted, std::abs(s.right[k] - s.left[k]));
    }
    EXPECT_LT(maxDifference, 0.05);
    EXPECT_GT(maxUnshifted, 0.3);
}

TEST(Vibe, IdleVibeLeavesBufferAndPhaseUntouched)
{
    Vibe vibe;
    vibe.prepare(rate);
    vibe.depthTarget = 0.0f;
    const auto input = mvs::test::sine(300.0, rate, 512);
    auto buffer = mvs::test::stereoOf(input);
    vibe.process(buffer, 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(buffer.getSample(1, i), input[static_cast<size_t>(i)]);
    EXPECT_EQ(vibe.getPhase(), 0.0f);

    juce::AudioBuffer<float> silent(2, 64);
    silent.clear();
    vibe.process(silent, 64);
    EXPECT_TRUE(silent.hasBeenCleared());
}

TEST(Vibe, DepthGlidesOutOverTwentyMillisecondsThenStops)
{
    Vibe vibe;
    vibe.prepare(rate);
    vibe.depthTarget = 1.0f;
    juce::AudioBuffer<float> buffer(2, 48000);
    buffer.clear();
    mvs::test::inBlocks(buffer, 480, [&](auto& block, int n) { vibe.process(block, n); });
    EXPECT_NEAR(vibe.getDepth(), 1.0f, 1e-4f);

    vibe.depthTarget = 0.0f;
    juce::AudioBuffer<float> glide(2, 960);
    glide.clear();
    mvs::test::inBlocks(glide, 960, [&](auto& block, int n) { vibe.process(block, n); });
    EXPECT_NEAR(vibe.getDepth(), std::exp(-1.0f), 1e-3f); // one 20 ms time constant

    juce::AudioBuffer<float> rest(2, 48000);
    rest.clear();
    mvs::test::inBlocks(rest, 480, [&](auto& block, int n) { vibe.process(block, n); });
    EXPECT_EQ(vibe.getDepth(), 0.0f);
    const float frozenPhase = vibe.getPhase();
    const auto input = mvs::test::sine(300.0, rate, 256);
    auto untouched = mvs::test::stereoOf(input);
    vibe.process(untouched, 256);
    EXPECT_EQ(untouched.getSample(0, 200), input[200]);
    EXPECT_EQ(vibe.getPhase(), frozenPhase);
}

TEST(Vibe, OneChannelBufferRunsLeftOnly)
{
    Vibe stereo, mono;
    for (auto* v : { &stereo, &mono })
    {
        v->prepare(rate);
        v->depthTarget = 0.7f;
        v->rate = 2.0f;
    }
    const auto input = mvs::test::sine(700.0, rate, 4096);
    auto two = mvs::test::stereoOf(input);
    juce::AudioBuffer<float> one(1, 4096);
    one.copyFrom(0, 0, input.data(), 4096);
    mvs::test::inBlocks(two, 256, [&](auto& block, int n) { stereo.process(block, n); });
    mvs::test::inBlocks(one, 256, [&](auto& block, int n) { mono.process(block, n); });
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(one.getSample(0, i), two.getSample(0, i)) << i;
}

namespace mvs
{
namespace
{
// The vibe's algorithm with its oscillator and depth glide in float exactly as the unit runs
// them, and everything after (shape, sweep, coefficients, allpasses, feedback) in double:
// the yardstick for how far float rounding takes either float form.
struct DoubleVibeModel
{
    explicit DoubleVibeModel(double rate)
        : sampleRate(rate), depthCoeff(static_cast<float>(1.0 - std::exp(-1.0 / (0.02 * rate))))
    {
    }

    void process(float* const* data, int channels, int n, float depthTarget, float rateHz)
    {
        const double base[4] = { 120.0, 260.0, 600.0, 1400.0 };
        const double ratio[4] = { 7.5, 6.923077, 6.0, 5.142857 };
        constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
        const float inc = rateHz * twoPi / static_cast<float>(sampleRate);
        for (int i = 0; i < n; ++i)
        {
            depth += (depthTarget - depth) * depthCoeff;
            phase += inc;
            if (phase > twoPi)
                phase -= twoPi;
            for (int c = 0; c < channels; ++c)
            {
                const double p = c == 0 ? phase : static_cast<double>(phase) + std::numbers::pi / 2.0;
                const double u = 0.5 + 0.5 * std::sin(p);
                const double e = u * u * (3.0 - 2.0 * u) * depth;
                double x = data[c][i] + depth * 0.2 * feedback[c];
                for (int st = 0; st < 4; ++st)
                {
                    const double fc = std::min(0.45 * sampleRate, base[st] * std::pow(ratio[st], e));
                    const double t = std::tan(std::numbers::pi * fc / sampleRate);
                    const double a = (t - 1.0) / (t + 1.0);
                    const double y = a * x + x1[c][st] - a * y1[c][st];
                    x1[c][st] = x;
                    y1[c][st] = y;
                    x = y;
                }
                feedback[c] = std::clamp(x, -2.0, 2.0);
                data[c][i] = static_cast<float>((1.0 - depth) * data[c][i] + depth * x);
            }
        }
    }

    double sampleRate;
    float depthCoeff;
    float depth = 0.0f, phase = 0.0f;
    double feedback[2] = {};
    double x1[2][4] = {}, y1[2][4] = {};
};
} // namespace

TEST(Vibe, ChunkedProcessMatchesThePlainFormWithinFloatRounding)
{
    // Depth and rate changes, block sizes across the chunk edges, stereo and mono; both float
    // forms and the double model run side by side on the same input for 20 seconds. The
    // chunked form may differ from the plain one only as much as float rounding moves the
    // plain one itself away from the double model.
    const juce::ScopedNoDenormals noDenormals;
    for (const int channels : { 2, 1 })
    {
        Vibe fast, plain;
        fast.prepare(48000.0);
        plain.prepare(48000.0);
        DoubleVibeModel model(48000.0);
        juce::Random random(42);
        const int blockSizes[] = { 1, 7, 63, 64, 65, 128, 256, 500, 2048 };
        double fastMax = 0.0, plainMax = 0.0, fastSquares = 0.0, plainSquares = 0.0, betweenMax = 0.0;
        std::int64_t samples = 0;
        for (int block = 0; samples < 48000 * 20; ++block)
        {
            if (block % 10 == 0)
            {
                fast.depthTarget = plain.depthTarget = block % 70 == 0 ? 0.0f : random.nextFloat();
                fast.rate = plain.rate = 0.05f + 7.95f * random.nextFloat();
            }
            const int n = blockSizes[block % 9];
            juce::AudioBuffer<float> a(channels, n), b(channels, n), m(channels, n);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const float v = 0.5f * std::sin(0.01f * static_cast<float>(samples + i) * static_cast<float>(ch + 1))
                                    + 0.3f * (random.nextFloat() - 0.5f);
                    a.setSample(ch, i, v);
                    b.setSample(ch, i, v);
                    m.setSample(ch, i, v);
                }
            const bool idle = plain.depthTarget <= 0.0f && plain.getDepth() <= 1.0e-5f;
            fast.process(a, n);
            plain.processReference(b, n);
            if (!idle)
                model.process(m.getArrayOfWritePointers(), channels, n, plain.depthTarget, plain.rate);
            else
                model.depth = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const double exact = m.getSample(ch, i);
                    const double df = std::abs(a.getSample(ch, i) - exact);
                    const double dp = std::abs(b.getSample(ch, i) - exact);
                    fastMax = std::max(fastMax, df);
                    plainMax = std::max(plainMax, dp);
                    fastSquares += df * df;
                    plainSquares += dp * dp;
                    betweenMax = std::max(betweenMax, static_cast<double>(std::abs(a.getSample(ch, i) - b.getSample(ch, i))));
                }
            samples += n;
            ASSERT_EQ(fast.getPhase(), plain.getPhase());
            ASSERT_EQ(fast.getDepth(), plain.getDepth());
            ASSERT_EQ(model.phase, plain.getPhase());
        }
        EXPECT_GT(plainMax, 0.0) << "the model really is more precise than float";
        EXPECT_LE(fastMax, 2.0 * plainMax) << channels;
        EXPECT_LE(fastSquares, 4.0 * plainSquares) << channels; // rms within a factor of two
        EXPECT_LT(betweenMax, 1.0e-5) << channels;
    }
}
} // namespace mvs

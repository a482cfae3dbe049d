#include "engine/Vibe.h"
#include "support/SignalProbe.h"

#include <gtest/gtest.h>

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

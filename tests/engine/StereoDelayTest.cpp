/*
 * Tests the stereo delay by its output samples: echo times and sides, feedback, changes of the
 * delay time, and clearing. The helpers build a delay that is ready to use and stream signals
 * through it in blocks. Since the delay keeps its lines between calls, several tests first fill it
 * with one run, then change something and judge the next run.
 */
#include "engine/StereoDelay.h"
#include "support/SignalProbe.h"

#include <gtest/gtest.h>

using mvs::StereoDelay;

namespace
{
constexpr double rate = 48000.0;

struct Output
{
    std::vector<float> left, right;
};

// Can be called repeatedly on one delay, with each run carrying on from the last. The right input
// must be at least as long as the left, whose length sets that of the output.
Output run(StereoDelay& delay, const std::vector<float>& inLeft, const std::vector<float>& inRight,
           int blockSize = 256)
{
    juce::ScopedNoDenormals noDenormals;
    Output out { std::vector<float>(inLeft.size()), std::vector<float>(inLeft.size()) };
    for (size_t start = 0; start < inLeft.size(); start += static_cast<size_t>(blockSize))
    {
        // The last block takes what is left: 3000 samples in blocks of 64 end with one of 56.
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(blockSize), inLeft.size() - start));
        delay.process(inLeft.data() + start, inRight.data() + start, out.left.data() + start,
                      out.right.data() + start, n);
    }
    return out;
}

StereoDelay prepared(float timeMs, float feedback)
{
    StereoDelay delay;
    delay.prepare(rate);
    StereoDelay::Parameters p;
    p.timeMs = timeMs;
    p.feedback = feedback;
    delay.setParameters(p);
    return delay;
}

// Returns the size of the vector if all samples are zero, so a silent output fails the comparison
// with an expected position.
size_t firstNonZero(const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return i;
    return x.size();
}

// Adds the samples from from up to but not including to, so adjoining windows count no sample
// twice.
double sum(const std::vector<float>& x, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = from; i < to; ++i)
        s += x[i];
    return s;
}
} // namespace

TEST(StereoDelay, LeftImpulsePingPongsAtTheDelayTime)
{
    auto delay = prepared(380.0f, 0.5f);
    // 380 ms at 48 samples per millisecond.
    EXPECT_EQ(delay.getTargetDelaySamples(), 18240.0f);
    EXPECT_EQ(delay.getLineSize(), 96006);
    std::vector<float> left(60000, 0.0f), right(left.size(), 0.0f);
    left[0] = 1.0f;
    const auto out = run(delay, left, right);

    // First echo on the left, unfiltered; the second on the right after twice the time.
    EXPECT_EQ(firstNonZero(out.left), 18240u);
    EXPECT_EQ(out.left[18240], 1.0f);
    EXPECT_EQ(firstNonZero(out.right), 36480u);
    EXPECT_LT(out.right[36480], 0.5f); // passed the 5 kHz low-pass once
    EXPECT_EQ(sum(out.left, 18241, 54720), 0.0);
    // The third echo is back on the left at 3 * 18240 = 54720. Having passed the filter twice it
    // is no longer a clean impulse, so it is tested just for being there.
    EXPECT_GT(std::abs(out.left[54720]) + std::abs(out.left[54721]), 0.0f);
}

TEST(StereoDelay, FeedbackIsClampedAndEachRepeatPassesTheToneFilter)
{
    // The tone filter has unity gain at DC, so each echo's sample sum is the previous one
    // times the feedback actually used.
    struct Case
    {
        float requested, used;
    };
    const Case cases[] = { { 0.5f, 0.5f }, { 1.0f, 0.95f }, { -0.3f, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requested);
        auto delay = prepared(100.0f, c.requested); // 4800 samples
        std::vector<float> left(4 * 4800 + 2000, 0.0f), right(left.size(), 0.0f);
        left[0] = 1.0f;
        const auto out = run(delay, left, right);
        // Each window starts at an echo and is one delay long. The first echo is not scaled by the
        // feedback, the second is scaled once and the third twice: a request of 1.0 is used as
        // 0.95 and gives 1, 0.95 and 0.9025.
        EXPECT_NEAR(sum(out.left, 4800, 9600), 1.0, 1e-6);
        EXPECT_NEAR(sum(out.right, 9600, 14400), c.used, 1e-4);
        EXPECT_NEAR(sum(out.left, 14400, 19200), c.used * c.used, 1e-4);
    }
}

TEST(StereoDelay, TimeChangeFadesOutJumpsAndFadesIn)
{
    auto delay = prepared(380.0f, 0.0f);
    const size_t fadeLength = 720; // 15 ms
    // One second of ones fills the line past both the old delay of 18240 samples and the new one
    // of 24000. Either tap then reads 1, so the output shows the fade gain itself.
    std::vector<float> ones(48000, 1.0f), zeros(48000, 0.0f);
    run(delay, ones, zeros);

    StereoDelay::Parameters p = delay.getParameters();
    p.timeMs = 500.0f;
    delay.setParameters(p);
    EXPECT_EQ(delay.getTargetDelaySamples(), 24000.0f);
    const auto out = run(delay, std::vector<float>(3000, 1.0f), std::vector<float>(3000, 0.0f), 64);

    // The gain falls by 1/720 per sample, starting with the first. The last two samples are left
    // out because the exact turning point is found separately below.
    for (size_t k = 0; k + 2 < fadeLength; ++k)
        ASSERT_NEAR(out.left[k], 1.0 - static_cast<double>(k + 1) / fadeLength, 1e-4) << k;
    // Finds the first lowest sample, where the delay time jumps; the rising ramp is then measured
    // from there, so a shift of one sample does no harm.
    const auto quiet = std::min_element(out.left.begin(), out.left.begin() + 2 * fadeLength);
    EXPECT_EQ(*quiet, 0.0f);
    EXPECT_NEAR(static_cast<double>(quiet - out.left.begin()), fadeLength - 1, 1.0);
    const size_t jump = static_cast<size_t>(quiet - out.left.begin());
    for (size_t k = 1; k + 2 < fadeLength; ++k)
        ASSERT_NEAR(out.left[jump + k], static_cast<double>(k) / fadeLength, 1e-4) << k;
    EXPECT_EQ(out.left[jump + fadeLength + 5], 1.0f);
    EXPECT_EQ(delay.getCurrentDelaySamples(), 24000.0f);
    EXPECT_EQ(delay.getFade(), 1.0f);
}

TEST(StereoDelay, ChangeOfHalfASampleOrLessIsTakenAtOnce)
{
    auto delay = prepared(380.0f, 0.0f);
    std::vector<float> ones(48000, 1.0f);
    run(delay, ones, ones);
    StereoDelay::Parameters p = delay.getParameters();
    // At 48 samples per millisecond, 0.4 / 48 ms is 0.4 samples, just under the half-sample limit.
    p.timeMs = 380.0f + 0.4f / 48.0f; // 0.4 samples longer
    delay.setParameters(p);
    const auto out = run(delay, std::vector<float>(256, 1.0f), std::vector<float>(256, 1.0f));
    EXPECT_NEAR(delay.getCurrentDelaySamples(), 18240.4f, 1e-2f);
    EXPECT_EQ(delay.getFade(), 1.0f);
    // The line holds nothing but ones, so interpolating between them still gives 1, and a fade
    // would show up as a dip.
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_NEAR(out.left[i], 1.0f, 1e-6f) << i;
}

TEST(StereoDelay, ClearSilencesTheLinesAndKeepsTheTime)
{
    auto delay = prepared(100.0f, 0.9f);
    std::vector<float> noise(20000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = (i % 7 == 0) ? 0.8f : -0.1f;
    run(delay, noise, noise);
    delay.clear();
    // 20000 samples span more than four delays of 4800, so anything left in either line would have
    // time to come out.
    std::vector<float> zeros(20000, 0.0f);
    const auto out = run(delay, zeros, zeros);
    EXPECT_EQ(mvs::test::peak(out.left.data(), 20000), 0.0f);
    EXPECT_EQ(mvs::test::peak(out.right.data(), 20000), 0.0f);
    EXPECT_EQ(delay.getCurrentDelaySamples(), 4800.0f);
}

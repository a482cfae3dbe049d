#include "engine/Chorus.h"
#include "support/SignalProbe.h"

#include <gtest/gtest.h>

using mvs::Chorus;

namespace
{
constexpr double rate = 48000.0;

struct Output
{
    std::vector<float> left, right;
};

Output run(Chorus& chorus, const std::vector<float>& inLeft, const std::vector<float>& inRight,
           int blockSize = 256)
{
    juce::ScopedNoDenormals noDenormals;
    Output out { std::vector<float>(inLeft.size()), std::vector<float>(inLeft.size()) };
    for (size_t start = 0; start < inLeft.size(); start += static_cast<size_t>(blockSize))
    {
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(blockSize), inLeft.size() - start));
        chorus.process(inLeft.data() + start, inRight.data() + start, out.left.data() + start,
                       out.right.data() + start, n);
    }
    return out;
}

// Sample indices where a signal is non-zero, as [first, last] of each run of non-zero samples.
std::vector<std::pair<size_t, size_t>> clusters(const std::vector<float>& x)
{
    std::vector<std::pair<size_t, size_t>> result;
    for (size_t i = 0; i < x.size(); ++i)
    {
        if (x[i] == 0.0f)
            continue;
        if (!result.empty() && result.back().second + 1 == i)
            result.back().second = i;
        else
            result.emplace_back(i, i);
    }
    return result;
}
} // namespace

TEST(Chorus, SilenceStaysSilentAndConstantGivesOnePointTwoTimesIt)
{
    Chorus chorus;
    chorus.prepare(rate);
    EXPECT_EQ(chorus.getLineSize(), 1248 + 6);
    const auto silent = run(chorus, std::vector<float>(4800, 0.0f), std::vector<float>(4800, 0.0f));
    EXPECT_EQ(mvs::test::peak(silent.left.data(), 4800), 0.0f);
    EXPECT_EQ(mvs::test::peak(silent.right.data(), 4800), 0.0f);

    const auto constant = run(chorus, std::vector<float>(48000, 0.25f), std::vector<float>(48000, -0.5f));
    for (size_t i = 1300; i < 48000; ++i) // the longest tap is under 1300 samples
    {
        ASSERT_NEAR(constant.left[i], 0.3f, 1e-6f) << i;
        ASSERT_NEAR(constant.right[i], -0.6f, 1e-6f) << i;
    }
}

TEST(Chorus, TapsStartAtCentreAndQuadratureOnOppositeSides)
{
    // At phase 0 the left taps sit at 14 ms and 9.8 + 3.5 ms, the right ones at 14 ms and
    // 9.8 - 3.5 ms; during the 14 ms an impulse takes to pass, the sweep moves them by under
    // 12 samples.
    Chorus chorus;
    chorus.prepare(rate);
    std::vector<float> impulse(2000, 0.0f);
    impulse[0] = 1.0f;
    const auto out = run(chorus, impulse, impulse);
    const auto near = [](const std::pair<size_t, size_t>& c, double ms) {
        const double centre = 0.5 * static_cast<double>(c.first + c.second);
        return std::abs(centre - ms * 48.0) < 14.0;
    };
    const auto left = clusters(out.left);
    const auto right = clusters(out.right);
    ASSERT_EQ(left.size(), 2u);
    ASSERT_EQ(right.size(), 2u);
    EXPECT_TRUE(near(left[0], 13.3)) << left[0].first;
    EXPECT_TRUE(near(left[1], 14.0)) << left[1].first;
    EXPECT_TRUE(near(right[0], 6.3)) << right[0].first;
    EXPECT_TRUE(near(right[1], 14.0)) << right[1].first;
    // The first left tap lengthens while the first right tap shortens.
    EXPECT_GT(left[1].first, right[1].first);
}

TEST(Chorus, ClearResetsLinesAndPhase)
{
    Chorus chorus;
    chorus.prepare(rate);
    run(chorus, std::vector<float>(10000, 0.7f), std::vector<float>(10000, 0.7f));
    EXPECT_GT(chorus.getPhase(), 0.0f);
    chorus.clear();
    EXPECT_EQ(chorus.getPhase(), 0.0f);
    const auto out = run(chorus, std::vector<float>(512, 0.0f), std::vector<float>(512, 0.0f));
    EXPECT_EQ(mvs::test::peak(out.left.data(), 512), 0.0f);
}

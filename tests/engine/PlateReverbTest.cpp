/*
 * Tests PlateReverb from two sides: the delay lengths and buffer sizes that prepare derives from
 * the sample rate, and the sound that comes out. The audio tests send impulses or seeded noise
 * through run, which calls process block by block, and then judge the output by its peak or by its
 * energy over a time window. The reverb keeps its state between calls, so a test prepares it once
 * and a later run continues the earlier tail until clear is called.
 */
#include "engine/PlateReverb.h"
#include "support/SignalProbe.h"

#include <gtest/gtest.h>

#include <random>

using mvs::PlateReverb;

namespace
{
struct Output
{
    std::vector<float> left, right;
};

// Runs the reverb over the inputs in sub-blocks, denormals flushed.
Output run(PlateReverb& reverb, const std::vector<float>& inLeft, const std::vector<float>& inRight,
           int blockSize = 512)
{
    juce::ScopedNoDenormals noDenormals;
    // Both inputs must be equally long, because the right one is read with offsets and counts
    // taken from the left. The caller has to prepare the reverb first.
    Output out { std::vector<float>(inLeft.size()), std::vector<float>(inLeft.size()) };
    for (size_t start = 0; start < inLeft.size(); start += static_cast<size_t>(blockSize))
    {
        // The last block shrinks to what is left: 20000 samples in blocks of 17 end with one of 8.
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(blockSize), inLeft.size() - start));
        reverb.process(inLeft.data() + start, inRight.data() + start, out.left.data() + start,
                       out.right.data() + start, n);
    }
    return out;
}

// Sums squares over the half-open range from..to, cut at the end of the vector, so a window
// reaching past the end adds nothing instead of reading out of bounds.
double energy(const std::vector<float>& x, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to && i < x.size(); ++i)
        e += static_cast<double>(x[i]) * x[i];
    return e;
}
} // namespace

TEST(PlateReverb, DelayLengthsScaleWithSampleRate)
{
    struct Case
    {
        PlateReverb::Line line;
        int reference, at44100;
    };
    // Lengths scale by one common ratio, about 1.4818 here, and round to the nearest sample: 107
    // gives 158.6, so 159, and 908 gives 1345.5 less a little, so 1345.
    const Case cases[] = {
        { PlateReverb::lineA, 142, 210 },   { PlateReverb::lineB, 107, 159 },
        { PlateReverb::lineC, 379, 562 },   { PlateReverb::lineD, 277, 410 },
        { PlateReverb::lineE, 672, 996 },   { PlateReverb::lineG, 908, 1345 },
        { PlateReverb::lineI, 4453, 6598 }, { PlateReverb::lineJ, 3720, 5512 },
        { PlateReverb::lineK, 4217, 6249 }, { PlateReverb::lineL, 3163, 4687 },
        { PlateReverb::lineF, 1800, 2667 }, { PlateReverb::lineH, 2656, 3936 },
    };
    PlateReverb atReference, at44;
    atReference.prepare(PlateReverb::referenceRate);
    at44.prepare(44100.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(atReference.getDelayLength(c.line), c.reference);
        EXPECT_EQ(at44.getDelayLength(c.line), c.at44100);
        // Room for the read and, on the modulated lines, for the whole swing.
        const bool modulated = c.line == PlateReverb::lineE || c.line == PlateReverb::lineG;
        EXPECT_GE(at44.getLineSize(c.line), c.at44100 + (modulated ? 23 + 10 : 4));
    }
    // The swing is in samples at 44.1 kHz; its whole part is the 23 that the size check above adds
    // for the modulated lines. The predelay of 882 samples is 20 ms.
    EXPECT_NEAR(at44.getExcursion(), 23.7f, 0.01f);
    EXPECT_EQ(at44.getPredelaySamples(), 882);
    EXPECT_EQ(at44.getLineSize(PlateReverb::predelayLine), 2 + 4851);
}

TEST(PlateReverb, VeryLowRateKeepsDelaysOfAtLeastTwoSamples)
{
    PlateReverb reverb;
    // At 100 Hz plain scaling would leave lines A to D with less than two samples, so the lower
    // limit decides their length. The 20 ms predelay comes to exactly two samples.
    reverb.prepare(100.0);
    for (auto line : { PlateReverb::lineA, PlateReverb::lineB, PlateReverb::lineC, PlateReverb::lineD,
                       PlateReverb::lineE })
    {
        EXPECT_EQ(reverb.getDelayLength(line), 2);
        EXPECT_GE(reverb.getLineSize(line), 4);
    }
    EXPECT_EQ(reverb.getPredelaySamples(), 2);
    // Runs every read and tap on the shortest lines (the sanitizers watch the bounds).
    std::vector<float> impulse(2000, 0.0f);
    impulse[0] = 1.0f;
    // Blocks of 7 are longer than the two-sample delays, so one call must read back samples that
    // it wrote itself.
    const auto out = run(reverb, impulse, impulse, 7);
    EXPECT_GT(energy(out.left, 0, out.left.size()), 0.0);
}

TEST(PlateReverb, LeftImpulseReachesBothChannelsAfterThePredelay)
{
    constexpr double rate = 44100.0;
    PlateReverb reverb;
    reverb.prepare(rate);
    std::vector<float> left(static_cast<size_t>(rate), 0.0f), right(left.size(), 0.0f);
    // The right input stays silent, so energy in the right output can only come from the left
    // channel crossing over inside the reverb.
    left[0] = 1.0f;
    const auto out = run(reverb, left, right);
    const size_t predelay = 882; // 20 ms
    // Samples 0 to 881 must be exactly zero; sound may start at index 882 at the earliest. The
    // energy checks then look at the following 100 ms.
    EXPECT_EQ(mvs::test::peak(out.left.data(), static_cast<int>(predelay)), 0.0f);
    EXPECT_EQ(mvs::test::peak(out.right.data(), static_cast<int>(predelay)), 0.0f);
    EXPECT_GT(energy(out.left, predelay, predelay + 4410), 0.0);
    EXPECT_GT(energy(out.right, predelay, predelay + 4410), 0.0);
}

TEST(PlateReverb, TailCirculatesDecaysAndClears)
{
    constexpr double rate = 44100.0;
    PlateReverb reverb;
    reverb.prepare(rate);
    const size_t second = static_cast<size_t>(rate);
    // Twenty seconds of input with noise in the first 0.1 s only, so nearly everything after that
    // is pure tail. The fixed seed makes each run repeat the same noise.
    std::vector<float> in(20 * second, 0.0f);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (size_t i = 0; i < second / 10; ++i)
        in[i] = noise(random);
    const auto out = run(reverb, in, in);

    // Energy per second falls steadily; the tail is still there after two seconds.
    double previous = energy(out.left, 0, second);
    for (size_t s = 1; s < 6; ++s)
    {
        const double e = energy(out.left, s * second, (s + 1) * second);
        EXPECT_LT(e, previous) << s;
        EXPECT_GT(e, 0.0) << s;
        previous = e;
    }
    // A factor of 1e-4 in energy is 40 dB: the third second may be at most that far below the
    // first, which catches a tail that dies too early.
    EXPECT_GT(energy(out.left, 2 * second, 3 * second), 1e-4 * energy(out.left, 0, second));
    EXPECT_LT(mvs::test::peak(out.left.data() + 19 * second, static_cast<int>(second)), 1e-5f);

    // Feed a loud tail again and clear it: the next output is silent at once.
    const auto loud = run(reverb, std::vector<float>(in.begin(), in.begin() + static_cast<long>(second)),
                          std::vector<float>(in.begin(), in.begin() + static_cast<long>(second)));
    ASSERT_GT(mvs::test::peak(loud.left.data(), static_cast<int>(second)), 0.0f);
    // There is no new prepare here, so clear alone has to empty whatever still feeds the output. A
    // single leftover sample would break the exact zero below.
    reverb.clear();
    std::vector<float> silence(second, 0.0f);
    const auto afterClear = run(reverb, silence, silence);
    EXPECT_EQ(mvs::test::peak(afterClear.left.data(), static_cast<int>(second)), 0.0f);
    EXPECT_EQ(mvs::test::peak(afterClear.right.data(), static_cast<int>(second)), 0.0f);
}

TEST(PlateReverb, BlockSizeDoesNotChangeTheOutput)
{
    std::vector<float> in(20000, 0.0f);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (auto& x : in)
        x = noise(random);
    // Each block size gets its own freshly prepared reverb, since a tail left over from another
    // run would make the outputs differ.
    PlateReverb whole, pieces;
    whole.prepare(48000.0);
    pieces.prepare(48000.0);
    const auto a = run(whole, in, in, 20000);
    const auto b = run(pieces, in, in, 17);
    // Compares for exact equality, with no tolerance, so even a rounding difference between one
    // call of 20000 samples and blocks of 17 fails.
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);

    // One sample per call runs the stages in the plain per-sample order; the stage-by-stage
    // blocks of a long call compute the same (the modulation's phasor restarts each call,
    // which moves the swing by rounding only).
    PlateReverb single;
    single.prepare(48000.0);
    const auto c = run(single, in, in, 1);
    for (size_t i = 0; i < in.size(); ++i)
    {
        // Stops at the first differing sample, whose index is printed, instead of reporting up to
        // 20000 failures.
        ASSERT_NEAR(c.left[i], a.left[i], 1e-7f) << i;
        ASSERT_NEAR(c.right[i], a.right[i], 1e-7f) << i;
    }
}

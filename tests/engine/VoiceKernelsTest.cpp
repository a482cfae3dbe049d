/*
 * Runs each available kernel set over the same inputs and compares the results with a
 * double-precision reference worked out in the test. Interpolation is checked against a cubic
 * evaluated one position at a time, accumulation against a closed formula, and the low-pass lanes
 * against a scalar filter loop that starts from the same coefficients and state. Input comes from
 * fixed seeds or formulas, so a failure repeats. Counts are chosen around register widths, because
 * leftover samples take a different path from whole registers in vector code.
 */
#include "engine/VoiceKernels.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <string>
#include <vector>

namespace mvs
{
namespace
{
// Every kernel set this processor runs; AVX2 only where it exists.
std::vector<const VoiceKernels*> kernelSets()
{
    // The portable set is in the list unconditionally, so the loops over this result run at least
    // once; avx2() reports a missing set as null.
    std::vector<const VoiceKernels*> sets { &VoiceKernels::portable() };
    if (VoiceKernels::avx2() != nullptr)
        sets.push_back(VoiceKernels::avx2());
    return sets;
}

// Reference interpolation between data[i] and data[i + 1], using one neighbour on either side. At
// f = 0 the polynomial gives s0 and at f = 1 its terms add up to s1, so the curve passes through
// the stored frames. It reads i - 1 to i + 2 without a bounds check: p must be at least 1 and its
// whole part at most data.size() - 3.
template <typename T>
double cubicAt(const std::vector<T>& data, double p)
{
    const auto i = static_cast<size_t>(p);
    const double f = p - static_cast<double>(i);
    const double sm1 = data[i - 1], s0 = data[i], s1 = data[i + 1], s2 = data[i + 2];
    const double c1 = (s1 - sm1) / 2, c2 = sm1 - 2.5 * s0 + 2 * s1 - s2 / 2, c3 = 1.5 * (s0 - s1) + (s2 - sm1) / 2;
    return ((c3 * f + c2) * f + c1) * f + s0;
}
} // namespace

TEST(VoiceKernels, BestIsAvx2WhereTheProcessorHasIt)
{
    EXPECT_EQ(VoiceKernels::portable().filterLanes, 8);
    if (VoiceKernels::avx2() != nullptr)
    {
        // Addresses are compared, so best() has to return the very same object as avx2(), not an
        // equal copy.
        EXPECT_EQ(&VoiceKernels::best(), VoiceKernels::avx2());
        EXPECT_EQ(VoiceKernels::avx2()->filterLanes, VoiceKernels::maxFilterLanes);
    }
    else
    {
        EXPECT_EQ(&VoiceKernels::best(), &VoiceKernels::portable());
    }
}

TEST(VoiceKernels, InterpolationFollowsTheCubicAtEveryPosition)
{
    juce::Random random(5);
    std::vector<std::int16_t> ints(3000);
    std::vector<float> floats(3000);
    for (size_t i = 0; i < ints.size(); ++i)
    {
        ints[i] = static_cast<std::int16_t>(random.nextInt(65536) - 32768);
        floats[i] = random.nextFloat() * 2.0f - 1.0f;
    }
    struct Case
    {
        double position, increment;
        int count;
    };
    // Counts below, at and past a register's width; increments that fit eight windows in
    // sixteen frames and larger ones; the last window ends on the last frame.
    const Case cases[] = { { 1.0, 1.0, 3 }, { 1.25, 0.5, 8 }, { 7.9, 0.731, 37 }, { 100.5, 2.37, 500 },
                           { 2.0, 0.01, 129 }, { 1.0, 5.99, 499 }, { 2996.0 - 8 * 0.125, 0.125, 9 } };
    for (const VoiceKernels* k : kernelSets())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(k->name) + " at " + std::to_string(c.position) + " by " + std::to_string(c.increment));
            // The right channel is the data reversed: each channel reads its own windows.
            const std::vector<std::int16_t> intsRight(ints.rbegin(), ints.rend());
            const std::vector<float> floatsRight(floats.rbegin(), floats.rend());
            const auto frames = static_cast<std::int64_t>(ints.size());
            // Sized to exactly count elements, since the kernels may write no more than that.
            std::vector<float> y(static_cast<size_t>(c.count)), yRight(y);
            for (bool stereo : { false, true })
            {
                // A null right input goes together with a null right output and means mono. The
                // result stays in integer units, not scaled to ±1, which is why the tolerance is
                // 32768 * 1e-6, about 0.033.
                k->interpolateInt16(ints.data(), stereo ? intsRight.data() : nullptr, frames, c.position, c.increment,
                                    y.data(), stereo ? yRight.data() : nullptr, c.count);
                for (int n = 0; n < c.count; ++n)
                {
                    const double p = c.position + n * c.increment;
                    ASSERT_NEAR(y[static_cast<size_t>(n)], cubicAt(ints, p), 32768 * 1e-6) << n;
                    if (stereo)
                    {
                        ASSERT_NEAR(yRight[static_cast<size_t>(n)], cubicAt(intsRight, p), 32768 * 1e-6) << n;
                    }
                }
                // The output still holds the integer results, which can be in the thousands, so
                // this passes only if the kernel overwrites its output instead of adding to it.
                k->interpolateFloat(floats.data(), stereo ? floatsRight.data() : nullptr, frames, c.position,
                                    c.increment, y.data(), stereo ? yRight.data() : nullptr, c.count);
                for (int n = 0; n < c.count; ++n)
                {
                    const double p = c.position + n * c.increment;
                    ASSERT_NEAR(y[static_cast<size_t>(n)], cubicAt(floats, p), 1e-6) << n;
                    if (stereo)
                    {
                        ASSERT_NEAR(yRight[static_cast<size_t>(n)], cubicAt(floatsRight, p), 1e-6) << n;
                    }
                }
            }
        }
}

// The outputs start at 1 and 2 rather than 0, so a kernel that overwrites them fails. For n = 1
// the right channel expects 2 - 0.25 * 0.5 * 3 = 1.625. The counts 7, 8 and 19 give a remainder
// alone, one group of eight, and two groups plus three.
TEST(VoiceKernels, AccumulationAddsScaledProducts)
{
    for (const VoiceKernels* k : kernelSets())
        for (int count : { 1, 7, 8, 19, 128 })
        {
            std::vector<float> yl(static_cast<size_t>(count)), yr(yl), amp(yl), outL(yl), outR(yl);
            for (int n = 0; n < count; ++n)
            {
                yl[static_cast<size_t>(n)] = 0.5f + n;
                yr[static_cast<size_t>(n)] = -0.25f * n;
                amp[static_cast<size_t>(n)] = 1.0f / (1 + n);
                outL[static_cast<size_t>(n)] = 1.0f;
                outR[static_cast<size_t>(n)] = 2.0f;
            }
            k->accumulate(yl.data(), yr.data(), amp.data(), 0.5f, 3.0f, outL.data(), outR.data(), count);
            for (int n = 0; n < count; ++n)
            {
                ASSERT_NEAR(outL[static_cast<size_t>(n)], 1.0 + (0.5 + n) / (1 + n) * 0.5, 1e-6) << k->name << n;
                ASSERT_NEAR(outR[static_cast<size_t>(n)], 2.0 - 0.25 * n / (1 + n) * 3.0, 1e-6) << k->name << n;
            }
        }
}

// Each lane gets its own signal, coefficients and starting state, so a mix-up between lanes shows
// as a wrong value. Lanes from used upwards are set up but not checked.
TEST(VoiceKernels, LowPassLanesAreIndependentFilters)
{
    constexpr int count = 203; // whole registers and a remainder
    for (const VoiceKernels* k : kernelSets())
        for (int used : { k->filterLanes, 3 }) // a full call, and one that fills one group
        {
            const int lanes = k->filterLanes;
            std::vector<std::vector<float>> x(static_cast<size_t>(lanes), std::vector<float>(count));
            std::vector<float*> pointers;
            std::vector<float> a1(static_cast<size_t>(lanes)), a2(a1), a3(a1), band(a1), low(a1);
            juce::Random random(9);
            for (int l = 0; l < lanes; ++l)
            {
                for (auto& v : x[static_cast<size_t>(l)])
                    v = random.nextFloat() - 0.5f;
                pointers.push_back(x[static_cast<size_t>(l)].data());
                // A different cutoff and resonance per lane, as the coefficients are computed.
                const double g = std::tan(juce::MathConstants<double>::pi * (200.0 + 900.0 * l) / 48000.0);
                // Lane l has a resonance l dB above 0.7071, and kk is its reciprocal; lane 0 gives
                // about 1.414.
                const double kk = 1.0 / (std::pow(10.0, l / 20.0) * 0.7071);
                a1[static_cast<size_t>(l)] = static_cast<float>(1.0 / (1.0 + g * (g + kk)));
                a2[static_cast<size_t>(l)] = static_cast<float>(g / (1.0 + g * (g + kk)));
                a3[static_cast<size_t>(l)] = static_cast<float>(g * g / (1.0 + g * (g + kk)));
                band[static_cast<size_t>(l)] = 0.01f * l;
                low[static_cast<size_t>(l)] = -0.02f * l;
            }
            // The kernel filters in place and updates band and low, so the reference needs copies
            // taken before the call.
            const auto input = x;
            const auto bandBefore = band, lowBefore = low;
            k->lowPass(pointers.data(), a1.data(), a2.data(), a3.data(), band.data(), low.data(), used, count);
            for (int l = 0; l < used; ++l)
            {
                const auto li = static_cast<size_t>(l);
                // State is carried in double, but the coefficients are the same rounded floats the
                // kernel gets, so coefficient rounding does not count as an error.
                double b = bandBefore[li], lo = lowBefore[li];
                for (int n = 0; n < count; ++n)
                {
                    const double d = input[li][static_cast<size_t>(n)] - lo;
                    const double nb = a1[li] * b + static_cast<double>(a2[li]) * d;
                    const double nl = lo + a2[li] * b + static_cast<double>(a3[li]) * d;
                    // The stored state is the new value mirrored about the old one, while the
                    // output is nl itself. Comparing band and low after the loop proves that a
                    // later call can continue the filter without a jump.
                    b = 2 * nb - b;
                    lo = 2 * nl - lo;
                    ASSERT_NEAR(x[li][static_cast<size_t>(n)], nl, 1e-6)
                        << k->name << " " << used << " lane " << l << " sample " << n;
                }
                EXPECT_NEAR(band[li], b, 1e-6) << k->name << " lane " << l;
                EXPECT_NEAR(low[li], lo, 1e-6) << k->name << " lane " << l;
            }
        }
}
} // namespace mvs

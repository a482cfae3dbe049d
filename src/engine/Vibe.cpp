#include "engine/Vibe.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mvs
{
namespace
{
constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;

// Base frequency and sweep ratio of each stage: 120-900, 260-1800, 600-3600, 1400-7200 Hz.
constexpr float stageBase[4] = { 120.0f, 260.0f, 600.0f, 1400.0f };
constexpr float stageRatio[4] = { 7.5f, 6.923077f, 6.0f, 5.142857f };

inline float shape(float u) noexcept { return u * u * (3.0f - 2.0f * u); }

// Natural logarithms of the sweep ratios, ratio^e = exp(e ln ratio), each split into its
// float and the remainder: without the remainder every coefficient leans the same way.
struct SplitLog
{
    float hi, lo;
};
SplitLog splitLog(float ratio) noexcept
{
    const double l = std::log(static_cast<double>(ratio));
    const float hi = static_cast<float>(l);
    return { hi, static_cast<float>(l - hi) };
}
const SplitLog stageLogRatio[4] = { splitLog(stageRatio[0]), splitLog(stageRatio[1]), splitLog(stageRatio[2]),
                                    splitLog(stageRatio[3]) };

// ratio^e = exp(e ln ratio) for the sweep's 0 <= e ln ratio <= 2.1 (wider ranges lose
// accuracy, never definedness): Cody-Waite reduction by ln 2, the remainder of ln ratio
// added to the reduced argument, and the Cephes single-precision polynomial; about one unit
// in the last place and unbiased. Branch-free, so that the coefficient loop vectorises.
inline float powSweep(float e, SplitLog logRatio) noexcept
{
    const float y = e * logRatio.hi;
    // Nearest k by truncation (y >= 0 here; below 0 the reduction is merely less tight).
    // Truncation and the bounds are plain SSE2 operations, unlike floor.
    float nearest = y * 1.44269504f + 0.5f;
    nearest = nearest > 127.0f ? 127.0f : nearest;
    nearest = nearest < -126.0f ? -126.0f : nearest;
    const int ki = static_cast<int>(nearest);
    const float k = static_cast<float>(ki);
    const float r = ((y - k * 0.693359375f) + k * 2.12194440e-4f) + e * logRatio.lo;
    const float z = r * r;
    const float p = ((((((1.9875691500e-4f * r + 1.3981999507e-3f) * r + 8.3334519073e-3f) * r + 4.1665795894e-2f) * r
                        + 1.6666665459e-1f)
                           * r
                       + 5.0000001201e-1f)
                          * z
                      + r)
                    + 1.0f;
    // 2^k built from its exponent bits (k is 0..3 for the layer's depths; bounded for any).
    return p * std::bit_cast<float>(static_cast<std::uint32_t>(ki + 127) << 23);
}

// tan(y) for |y| <= pi/4: the Cephes single-precision polynomial, no range reduction needed.
inline float tanQuarter(float y) noexcept
{
    const float z = y * y;
    return ((((((9.38540185543e-3f * z + 3.11992232697e-3f) * z + 2.44301354525e-2f) * z + 5.34112807005e-2f) * z
              + 1.33387994085e-1f)
                 * z
             + 3.33331568548e-1f)
                * z * y)
           + y;
}

// One stage's coefficients for n sweep values: tan(pi fc / fs - pi/4) with
// fc = min(maxFc, base ratio^e). Four at a time with SSE2 where the CPU has it (every x86-64
// does), with the same operations in the same order as the scalar form.
void stageCoefficients(const float* e, float* a, int n, float base, SplitLog logRatio, float maxFc,
                       float fs, float quarterPiHi, float quarterPiLo) noexcept
{
    constexpr float pi = std::numbers::pi_v<float>;
    int i = 0;
#if defined(__SSE2__)
    const __m128 vHi = _mm_set1_ps(logRatio.hi), vLo = _mm_set1_ps(logRatio.lo);
    const __m128 vBase = _mm_set1_ps(base), vMaxFc = _mm_set1_ps(maxFc), vFs = _mm_set1_ps(fs);
    const __m128 vPi = _mm_set1_ps(pi), vQHi = _mm_set1_ps(quarterPiHi), vQLo = _mm_set1_ps(quarterPiLo);
    const auto mul = [](__m128 x, __m128 y) { return _mm_mul_ps(x, y); };
    const auto add = [](__m128 x, __m128 y) { return _mm_add_ps(x, y); };
    const auto c = [](float v) { return _mm_set1_ps(v); };
    for (; i + 4 <= n; i += 4)
    {
        const __m128 ev = _mm_loadu_ps(e + i);
        // powSweep
        const __m128 y = mul(ev, vHi);
        __m128 nearest = add(mul(y, c(1.44269504f)), c(0.5f));
        nearest = _mm_min_ps(nearest, c(127.0f));
        nearest = _mm_max_ps(nearest, c(-126.0f));
        const __m128i ki = _mm_cvttps_epi32(nearest);
        const __m128 k = _mm_cvtepi32_ps(ki);
        const __m128 r = add(add(_mm_sub_ps(y, mul(k, c(0.693359375f))), mul(k, c(2.12194440e-4f))), mul(ev, vLo));
        const __m128 z = mul(r, r);
        __m128 p = add(mul(c(1.9875691500e-4f), r), c(1.3981999507e-3f));
        p = add(mul(p, r), c(8.3334519073e-3f));
        p = add(mul(p, r), c(4.1665795894e-2f));
        p = add(mul(p, r), c(1.6666665459e-1f));
        p = add(mul(p, r), c(5.0000001201e-1f));
        p = add(add(mul(p, z), r), c(1.0f));
        const __m128 twoToK = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(ki, _mm_set1_epi32(127)), 23));
        const __m128 swept = mul(vBase, mul(p, twoToK));
        // fc = swept < maxFc ? swept : maxFc
        const __m128 fc = _mm_min_ps(swept, vMaxFc);
        // tanQuarter
        const __m128 t = _mm_sub_ps(_mm_sub_ps(_mm_div_ps(mul(vPi, fc), vFs), vQLo), vQHi);
        const __m128 tz = mul(t, t);
        __m128 q = add(mul(c(9.38540185543e-3f), tz), c(3.11992232697e-3f));
        q = add(mul(q, tz), c(2.44301354525e-2f));
        q = add(mul(q, tz), c(5.34112807005e-2f));
        q = add(mul(q, tz), c(1.33387994085e-1f));
        q = add(mul(q, tz), c(3.33331568548e-1f));
        _mm_storeu_ps(a + i, add(mul(mul(q, tz), t), t));
    }
#endif
    for (; i < n; ++i)
    {
        const float swept = base * powSweep(e[i], logRatio);
        const float fc = swept < maxFc ? swept : maxFc;
        a[i] = tanQuarter((pi * fc / fs - quarterPiLo) - quarterPiHi);
    }
}
} // namespace

void Vibe::prepare(double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    depthCoeff = static_cast<float>(1.0 - std::exp(-1.0 / (0.02 * sampleRate)));
    for (auto& c : channels)
        c = {};
    phase = 0.0f;
    depth = 0.0f;
}

float Vibe::allpassChain(int channel, float input, float sweep, float chainDepth) noexcept
{
    auto& s = channels[channel];
    const float e = sweep * chainDepth;
    const float fs = static_cast<float>(sampleRate);
    const float maxFc = 0.45f * fs;
    float x = input;
    for (int i = 0; i < numStages; ++i)
    {
        const float fc = juce::jmin(maxFc, stageBase[i] * std::pow(stageRatio[i], e));
        const float t = std::tan(std::numbers::pi_v<float> * fc / fs);
        const float a = (t - 1.0f) / (t + 1.0f);
        const float y = a * x + s.x1[i] - a * s.y1[i];
        s.x1[i] = x;
        s.y1[i] = y;
        x = y;
    }
    return x;
}

float Vibe::processSample(int channel, float x, float oscillator) noexcept
{
    auto& s = channels[channel];
    const float w = allpassChain(channel, x + depth * 0.2f * s.feedback, shape(oscillator), depth);
    s.feedback = juce::jlimit(-2.0f, 2.0f, w);
    return (1.0f - depth) * x + depth * w;
}

void Vibe::process(juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    numSamples = juce::jmin(numSamples, buffer.getNumSamples());
    if (numSamples < 1 || buffer.getNumChannels() < 1)
        return;
    if (depthTarget <= 0.0f && depth <= 1.0e-5f)
    {
        depth = 0.0f;
        return;
    }
    buffer.setNotClear();
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer(1) : nullptr;
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = juce::jmin(chunkSize, numSamples - start);
        processChunk(left + start, right != nullptr ? right + start : nullptr, n);
    }
}

void Vibe::processChunk(float* left, float* right, int n) noexcept
{
    constexpr float quarterTurn = 0.5f * std::numbers::pi_v<float>;
    // pi/4 as float plus its remainder, added before the one rounding of the subtraction.
    constexpr float quarterPiHi = 0.785398185253143310546875f;
    constexpr float quarterPiLo = -2.1855695e-8f;
    const float inc = rate * twoPi / static_cast<float>(sampleRate);
    const float fs = static_cast<float>(sampleRate);
    const float maxFc = 0.45f * fs;

    // Same order of updates as the plain form: depth, then phase, then the oscillators.
    float depths[chunkSize];
    float sweep[2][chunkSize];
    for (int i = 0; i < n; ++i)
    {
        depth += (depthTarget - depth) * depthCoeff;
        phase += inc;
        if (phase > twoPi)
            phase -= twoPi;
        depths[i] = depth;
        sweep[0][i] = shape(0.5f + 0.5f * std::sin(phase)) * depth;
        sweep[1][i] = shape(0.5f + 0.5f * std::sin(phase + quarterTurn)) * depth;
    }

    // a = (t - 1) / (t + 1) with t = tan(x) is tan(x - pi/4); x <= 0.45 pi keeps the
    // argument inside +-pi/4.
    const int channelCount = right != nullptr ? 2 : 1;
    float coefficient[2][numStages][chunkSize];
    for (int c = 0; c < channelCount; ++c)
        for (int st = 0; st < numStages; ++st)
        {
            stageCoefficients(sweep[c], coefficient[c][st], n, stageBase[st], stageLogRatio[st], maxFc, fs,
                              quarterPiHi, quarterPiLo);
        }

    for (int c = 0; c < channelCount; ++c)
    {
        float* data = c == 0 ? left : right;
        auto& s = channels[c];
        for (int i = 0; i < n; ++i)
        {
            const float d = depths[i];
            const float dry = data[i];
            float x = dry + d * 0.2f * s.feedback;
            for (int st = 0; st < numStages; ++st)
            {
                const float a = coefficient[c][st][i];
                const float y = a * x + s.x1[st] - a * s.y1[st];
                s.x1[st] = x;
                s.y1[st] = y;
                x = y;
            }
            s.feedback = juce::jlimit(-2.0f, 2.0f, x);
            data[i] = (1.0f - d) * dry + d * x;
        }
    }
}

void Vibe::processReference(juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    numSamples = juce::jmin(numSamples, buffer.getNumSamples());
    if (numSamples < 1 || buffer.getNumChannels() < 1)
        return;
    if (depthTarget <= 0.0f && depth <= 1.0e-5f)
    {
        depth = 0.0f;
        return;
    }
    buffer.setNotClear();
    const float inc = rate * twoPi / static_cast<float>(sampleRate);
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer(1) : nullptr;
    constexpr float quarterTurn = 0.5f * std::numbers::pi_v<float>;

    for (int i = 0; i < numSamples; ++i)
    {
        depth += (depthTarget - depth) * depthCoeff;
        phase += inc;
        if (phase > twoPi)
            phase -= twoPi;
        left[i] = processSample(0, left[i], 0.5f + 0.5f * std::sin(phase));
        if (right != nullptr)
            right[i] = processSample(1, right[i], 0.5f + 0.5f * std::sin(phase + quarterTurn));
    }
}
} // namespace mvs

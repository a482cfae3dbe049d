#pragma once

#include <cstdint>

namespace mvs
{
// The 4-point Catmull-Rom cubic through frames -1, 0, 1, 2 at fraction f of the way from 0
// to 1: the plain scalar form, shared by every path that renders one sample at a time.
inline float catmullRom(float sm1, float s0, float s1, float s2, float f) noexcept
{
    const float c1 = (s1 - sm1) * 0.5f;
    const float c2 = sm1 - 2.5f * s0 + 2.0f * s1 - 0.5f * s2;
    const float c3 = 1.5f * (s0 - s1) + 0.5f * (s2 - sm1);
    return ((c3 * f + c2) * f + c1) * f + s0;
}

// One sample of the trapezoidal state-variable low-pass; returns the low-pass output.
inline float lowPassTick(float x, float& band, float& low, float a1, float a2, float a3) noexcept
{
    const float d = x - low;
    const float nb = a1 * band + a2 * d;
    const float nl = low + a2 * band + a3 * d;
    band = 2.0f * nb - band;
    low = 2.0f * nl - low;
    return nl;
}

// The inner loops of voice rendering: one portable set, and one built for AVX2 with FMA that
// is chosen at run time when the processor has both. Audio thread; nothing allocates. Every
// loop trusts its caller for bounds: Voice proves the windows before it hands them over.
struct VoiceKernels
{
    static constexpr int maxFilterLanes = 16;

    const char* name;
    // Filter chains one lowPass call runs side by side (a stereo voice takes two), and the
    // group of them it runs at least: a call filters whole groups.
    int filterLanes;
    int filterGroup;

    // yLeft[n] = 4-point Catmull-Rom of left at p = position + n x increment, n < count, and
    // yRight[n] the same of right unless right is null; every window data[trunc(p) - 1 ..
    // trunc(p) + 2] must lie inside data[0 .. frames). 16-bit values are read unscaled.
    void (*interpolateInt16)(const std::int16_t* left, const std::int16_t* right, std::int64_t frames,
                             double position, double increment, float* yLeft, float* yRight, int count);
    void (*interpolateFloat)(const float* left, const float* right, std::int64_t frames, double position,
                             double increment, float* yLeft, float* yRight, int count);

    // outLeft[n] += yLeft[n] x amp[n] x gainLeft; outRight[n] += yRight[n] x amp[n] x gainRight.
    void (*accumulate)(const float* yLeft, const float* yRight, const float* amp, float gainLeft, float gainRight,
                       float* outLeft, float* outRight, int count);

    // Trapezoidal state-variable low-passes side by side: lane k filters lanes[k][0..count)
    // in place with coefficients a1[k], a2[k], a3[k] from state band[k], low[k]. Lanes
    // 0..usedLanes - 1 are filtered, and the rest of their last group of filterGroup lanes:
    // those must be valid too.
    void (*lowPass)(float* const* lanes, const float* a1, const float* a2, const float* a3, float* band, float* low,
                    int usedLanes, int count);

    static const VoiceKernels& portable() noexcept;
    // Null when this build or this processor has no AVX2 and FMA.
    static const VoiceKernels* avx2() noexcept;
    // The fastest set this processor runs, chosen once.
    static const VoiceKernels& best() noexcept;
};
} // namespace mvs

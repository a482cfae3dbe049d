#pragma once

#include <cstdint>

namespace mvs
{
// The inner loops of voice rendering: one portable set, and one built for AVX2 with FMA that
// is chosen at run time when the processor has both. Audio thread; nothing allocates. Every
// loop trusts its caller for bounds: Voice proves the windows before it hands them over.
struct VoiceKernels
{
    static constexpr int maxFilterLanes = 16;

    const char* name;
    // Filter chains one lowPass call runs side by side (a stereo voice takes two).
    int filterLanes;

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

    // filterLanes trapezoidal state-variable low-passes: lane k filters lanes[k][0..count)
    // in place with coefficients a1[k], a2[k], a3[k] from state band[k], low[k].
    void (*lowPass)(float* const* lanes, const float* a1, const float* a2, const float* a3, float* band, float* low,
                    int count);

    static const VoiceKernels& portable() noexcept;
    // Null when this build or this processor has no AVX2 and FMA.
    static const VoiceKernels* avx2() noexcept;
    // The fastest set this processor runs, chosen once.
    static const VoiceKernels& best() noexcept;
};
} // namespace mvs

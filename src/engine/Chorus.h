#pragma once

#include "engine/DelayLine.h"

namespace mvs
{
// Fully wet stereo chorus: two taps per channel sweeping in quadrature around 14 ms and
// 9.8 ms, the right channel's taps moving against the left's. No dry signal.
class Chorus
{
public:
    static constexpr float rate = 0.8f;     // Hz
    static constexpr float depthMs = 3.5f;
    static constexpr float centreMs = 14.0f;

    void prepare(double sampleRate);
    void clear() noexcept;
    // Overwrites the outputs.
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 int numSamples) noexcept;

    int getLineSize() const noexcept { return left.size(); }
    float getPhase() const noexcept { return phase; }

private:
    static float readTap(const DelayLine& line, float t) noexcept;

    double sampleRate = 44100.0;
    DelayLine left, right;
    float phase = 0.0f; // radians 0..2π
};
} // namespace mvs

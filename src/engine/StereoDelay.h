#pragma once

#include "engine/Biquad.h"
#include "engine/DelayLine.h"

namespace mvs
{
// Ping-pong delay with a low-pass tone filter in the feedback path. A change of the delay
// time fades the echoes out over 15 ms at the old time, jumps, and fades them in again at
// the new one, so the time can follow a knob without zipper noise or pitch glides. Audio
// thread only after prepare; the caller's render path flushes denormals.
class StereoDelay
{
public:
    struct Parameters
    {
        float timeMs = 380.0f;
        float feedback = 0.35f;   // used clamped to 0..0.95
        float toneHz = 5000.0f;
        float crossFeed = 1.0f;   // 0..1; 1 feeds each line only from the other one
    };

    void prepare(double sampleRate);
    // Audio thread, once per sub-block.
    void setParameters(const Parameters& newParameters) noexcept;
    void clear() noexcept;
    // Overwrites the outputs.
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 int numSamples) noexcept;

    const Parameters& getParameters() const noexcept { return parameters; }
    float getCurrentDelaySamples() const noexcept { return currentDelay; }
    float getTargetDelaySamples() const noexcept { return targetDelay; }
    float getFade() const noexcept { return fade; }
    int getLineSize() const noexcept { return left.size(); }

private:
    float delaySamplesFor(float timeMs) const noexcept;
    static float readInterpolated(const DelayLine& line, int n, float f) noexcept;

    double sampleRate = 44100.0;
    Parameters parameters;
    DelayLine left, right;
    Biquad tone;
    Biquad::State toneLeft, toneRight;
    float lastToneHz = -1.0f;
    float currentDelay = 1.0f;
    float targetDelay = 1.0f;
    float fade = 1.0f;
    float fadeStep = 1.0f;
};
} // namespace mvs

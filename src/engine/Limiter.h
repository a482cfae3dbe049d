#pragma once

#include "engine/DelayLine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace mvs
{
// Look-ahead peak limiter on the master output. The audio leaves lookAheadSamples late
// (the latency reported to the host) while the gain already follows the smallest gain
// required over the window, so it falls before a peak arrives and recovers with an 80 ms
// release once the peak has left the window.
class Limiter
{
public:
    static constexpr float thresholdDb = -0.5f; // used clamped to -20..0
    static constexpr float releaseMs = 80.0f;   // floor 1
    static constexpr float lookAheadMs = 1.0f;
    static constexpr int maxLookAheadSamples = 4800;

    void prepare(double sampleRate);
    void reset() noexcept;
    // Limits the first two channels in place.
    void process(juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    int getLookAheadSamples() const noexcept { return lookAheadSamples; }
    float getThresholdGain() const noexcept { return thresholdGain; }
    float getGain() const noexcept { return gain; }

private:
    double sampleRate = 44100.0;
    int lookAheadSamples = 44;
    float thresholdGain = 1.0f;
    float releaseCoeff = 0.0f;
    float gain = 1.0f;
    DelayLine left, right;
    std::vector<float> window = std::vector<float>(1, 1.0f); // required gains, newest at windowIndex - 1
    int windowIndex = 0;
};
} // namespace mvs

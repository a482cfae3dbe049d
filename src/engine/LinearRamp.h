#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace mvs
{
// One parameter smoothed linearly over 20 ms. A new target close enough to the current one
// to be the same float (relative or absolute tolerance, as newer JUCE versions test) leaves
// a running ramp alone; any other target restarts a full 20 ms ramp from the present value.
// Audio thread only.
class LinearRamp
{
public:
    static constexpr double rampSeconds = 0.02;

    explicit LinearRamp(float initial = 0.0f) noexcept;

    // floor(0.02 x sampleRate) steps; keeps the current value.
    void prepare(double sampleRate) noexcept;
    void setTarget(float newTarget) noexcept;
    // Lands on the target with no ramp in progress.
    void snapToTarget() noexcept;

    float getNextValue() noexcept { return smoothed.getNextValue(); }
    // Advances numSamples steps at once, landing on the target when fewer remain.
    void skip(int numSamples) noexcept { smoothed.skip(numSamples); }
    bool isRamping() const noexcept { return smoothed.isSmoothing(); }
    float getCurrentValue() const noexcept { return smoothed.getCurrentValue(); }
    float getTarget() const noexcept { return target; }
    int getRampLength() const noexcept { return rampLength; }

    static bool approximatelyEqual(float a, float b) noexcept;

    float target = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothed;

private:
    int rampLength = 0;
};
} // namespace mvs

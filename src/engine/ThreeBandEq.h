#pragma once

#include "engine/Biquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace mvs
{
// Low shelf (120 Hz), peak (1 kHz) and high shelf (6 kHz) in series on the first two
// channels. Audio thread only; setGains recomputes a band only when it moved by more than
// 0.01 dB, and a flat equaliser skips filtering but keeps its memories.
class ThreeBandEq
{
public:
    enum Band
    {
        low = 0,
        mid = 1,
        high = 2
    };

    static constexpr float lowFrequency = 120.0f;
    static constexpr float midFrequency = 1000.0f;
    static constexpr float highFrequency = 6000.0f;
    static constexpr float shelfSlope = 0.9f;
    static constexpr float midQ = 0.8f;

    void prepare(double sampleRate);
    void setGains(float lowDb, float midDb, float highDb) noexcept;
    void process(juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    bool isBypassed() const noexcept { return bypass; }
    // The gain in dB that a band's coefficients were last computed for.
    float lastGainDb(Band band) const noexcept { return lastGain[band]; }
    const Biquad& coefficients(Band band) const noexcept { return filters[band]; }

private:
    static constexpr float unsetGain = 1.0e9f;
    static constexpr float gainEpsilonDb = 0.01f;

    double sampleRate = 44100.0;
    Biquad filters[3];
    Biquad::State state[3][2];
    float lastGain[3] = { unsetGain, unsetGain, unsetGain };
    bool bypass = true;
};
} // namespace mvs

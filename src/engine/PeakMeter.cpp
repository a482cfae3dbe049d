/*
 * Turns blocks of audio into two peak levels that rise at once and fall gradually. prepare derives
 * a per-sample factor, and process and decayOnly raise it to the block length, so levels fall at
 * the same speed in short and long blocks.
 */
#include "engine/PeakMeter.h"

#include <cmath>

namespace mvs
{
void PeakMeter::prepare(double sampleRate)
{
    // At 44100 Hz this is exp(-1 / 13230), so a level drops to about 37% in 13230 samples.
    decay = static_cast<float>(std::exp(-1.0 / (0.3 * juce::jmax(sampleRate, 1000.0))));
    for (auto& level : levels)
        level.store(0.0f, std::memory_order_relaxed);
}

float PeakMeter::decayOver(int numSamples) const noexcept
{
    return std::pow(decay, static_cast<float>(juce::jmax(numSamples, 1)));
}

void PeakMeter::process(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const float f = decayOver(numSamples);
    numSamples = juce::jlimit(0, buffer.getNumSamples(), numSamples);
    const int channels = juce::jmin(buffer.getNumChannels(), 2);
    for (int ch = 0; ch < channels; ++ch)
    {
        float peak = 0.0f;
        if (!buffer.hasBeenCleared() && numSamples > 0)
            peak = buffer.getMagnitude(ch, 0, numSamples);
        const float decayed = levels[ch].load(std::memory_order_relaxed) * f;
        levels[ch].store(juce::jmax(decayed, peak), std::memory_order_relaxed);
    }
}

void PeakMeter::decayOnly(int numSamples) noexcept
{
    const float f = decayOver(numSamples);
    for (auto& level : levels)
        level.store(level.load(std::memory_order_relaxed) * f, std::memory_order_relaxed);
}
} // namespace mvs

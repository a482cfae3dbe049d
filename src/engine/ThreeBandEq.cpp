/*
 * Filters up to two channels through three biquads in series. prepare has to run first, since it
 * clears the filter memories and fits the coefficients to the sample rate. After that setGains
 * refreshes the bands that moved and sets the bypass flag that process obeys.
 */
#include "engine/ThreeBandEq.h"

#include <cmath>

namespace mvs
{
void ThreeBandEq::prepare(double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    for (auto& band : state)
        for (auto& channel : band)
            channel = {};
    for (auto& g : lastGain)
        g = unsetGain;
    // With lastGain at 1e9, each difference exceeds 0.01 dB, so this call computes all three bands
    // at the new rate and leaves the equaliser bypassed.
    setGains(0.0f, 0.0f, 0.0f);
}

void ThreeBandEq::setGains(float lowDb, float midDb, float highDb) noexcept
{
    if (std::abs(lowDb - lastGain[low]) > gainEpsilonDb)
    {
        lastGain[low] = lowDb;
        filters[low] = Biquad::lowShelf(sampleRate, lowFrequency, lowDb, shelfSlope);
    }
    if (std::abs(midDb - lastGain[mid]) > gainEpsilonDb)
    {
        lastGain[mid] = midDb;
        filters[mid] = Biquad::peaking(sampleRate, midFrequency, midDb, midQ);
    }
    if (std::abs(highDb - lastGain[high]) > gainEpsilonDb)
    {
        lastGain[high] = highDb;
        filters[high] = Biquad::highShelf(sampleRate, highFrequency, highDb, shelfSlope);
    }
    bypass = std::abs(lowDb) < gainEpsilonDb && std::abs(midDb) < gainEpsilonDb
             && std::abs(highDb) < gainEpsilonDb;
}

void ThreeBandEq::process(juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (bypass || numSamples <= 0)
        return;
    buffer.setNotClear();
    const int channels = juce::jmin(buffer.getNumChannels(), 2);
    numSamples = juce::jmin(numSamples, buffer.getNumSamples());
    for (int ch = 0; ch < channels; ++ch)
    {
        float* data = buffer.getWritePointer(ch);
        Biquad::State s0 = state[low][ch], s1 = state[mid][ch], s2 = state[high][ch];
        const Biquad f0 = filters[low], f1 = filters[mid], f2 = filters[high];
        for (int i = 0; i < numSamples; ++i)
            data[i] = f2.process(f1.process(f0.process(data[i], s0), s1), s2);
        // The loop works on copies, so the memories must be written back here; otherwise the next
        // block would resume from stale state and click.
        state[low][ch] = s0;
        state[mid][ch] = s1;
        state[high][ch] = s2;
    }
}
} // namespace mvs

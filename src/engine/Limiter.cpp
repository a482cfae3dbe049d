/*
 * Limits peaks by multiplying delayed audio with one gain shared by both channels, which keeps the
 * stereo balance. prepare derives the coefficients and buffer sizes from the sample rate and ends
 * in reset, so it must run again when the rate changes. For each sample, process stores the
 * required gain in a circular window, takes the window's minimum, smooths its recovery and applies
 * it to the delayed input.
 */
#include "engine/Limiter.h"

#include <algorithm>
#include <cmath>

namespace mvs
{
void Limiter::prepare(double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    thresholdGain = std::pow(10.0f, juce::jlimit(-20.0f, 0.0f, thresholdDb) / 20.0f);
    releaseCoeff = static_cast<float>(
        std::exp(-1.0 / (juce::jmax(static_cast<double>(releaseMs), 1.0) * 0.001 * sampleRate)));
    lookAheadSamples = juce::jlimit(1, maxLookAheadSamples,
                                    static_cast<int>(lookAheadMs * 0.001 * sampleRate));
    left.resize(juce::jmax(lookAheadSamples + 4, 4));
    right.resize(juce::jmax(lookAheadSamples + 4, 4));
    window.assign(static_cast<size_t>(lookAheadSamples), 1.0f);
    reset();
}

void Limiter::reset() noexcept
{
    left.clear();
    right.clear();
    std::fill(window.begin(), window.end(), 1.0f);
    gain = 1.0f;
    windowIndex = 0;
}

void Limiter::process(juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    numSamples = juce::jmin(numSamples, buffer.getNumSamples());
    if (numSamples <= 0 || buffer.getNumChannels() < 1)
        return;
    buffer.setNotClear();
    float* l = buffer.getWritePointer(0);
    float* r = buffer.getNumChannels() > 1 ? buffer.getWritePointer(1) : nullptr;
    const int windowSize = static_cast<int>(window.size());

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = l[i];
        const float inR = r != nullptr ? r[i] : 0.0f;
        const float peak = juce::jmax(std::abs(inL), std::abs(inR));
        // With a threshold gain of about 0.944, a peak of 1.888 requires a gain of 0.5.
        window[static_cast<size_t>(windowIndex)] = peak > thresholdGain ? thresholdGain / peak : 1.0f;
        if (++windowIndex >= windowSize)
            windowIndex = 0;

        const float m = juce::jmin(juce::FloatVectorOperations::findMinimum(window.data(), windowSize), 1.0f);
        // A lower minimum applies at once; otherwise the distance to m shrinks by releaseCoeff per
        // sample, so gain never rises above m.
        gain = m < gain ? m : m + (gain - m) * releaseCoeff;

        const float outL = left.read(lookAheadSamples);
        left.push(inL);
        l[i] = outL * gain;
        if (r != nullptr)
        {
            const float outR = right.read(lookAheadSamples);
            right.push(inR);
            r[i] = outR * gain;
        }
    }
}
} // namespace mvs

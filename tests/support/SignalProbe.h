#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <numbers>
#include <vector>

// Small helpers for measuring signal units offline: sine sources and level measurements.
namespace mvs::test
{
inline std::vector<float> sine(double frequency, double sampleRate, int numSamples, float amplitude = 1.0f)
{
    std::vector<float> out(static_cast<size_t>(numSamples));
    for (int i = 0; i < numSamples; ++i)
        out[static_cast<size_t>(i)] = amplitude * static_cast<float>(
            std::sin(2.0 * std::numbers::pi * frequency * i / sampleRate));
    return out;
}

inline double rms(const float* data, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += static_cast<double>(data[i]) * data[i];
    return numSamples > 0 ? std::sqrt(sum / numSamples) : 0.0;
}

inline float peak(const float* data, int numSamples)
{
    float p = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        p = std::max(p, std::abs(data[i]));
    return p;
}

inline double toDb(double ratio) { return 20.0 * std::log10(ratio); }

// A stereo buffer holding the same signal on both channels.
inline juce::AudioBuffer<float> stereoOf(const std::vector<float>& signal)
{
    juce::AudioBuffer<float> buffer(2, static_cast<int>(signal.size()));
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom(ch, 0, signal.data(), static_cast<int>(signal.size()));
    return buffer;
}

// Runs process(subBuffer, n) over the buffer in sub-blocks, as an owner on the audio thread
// would, with denormals flushed.
template <typename Process>
void inBlocks(juce::AudioBuffer<float>& buffer, int blockSize, Process&& process)
{
    juce::ScopedNoDenormals noDenormals;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min(blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        process(view, n);
    }
}
} // namespace mvs::test

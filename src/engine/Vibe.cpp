#include "engine/Vibe.h"

#include <cmath>
#include <numbers>

namespace mvs
{
namespace
{
constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;

// Base frequency and sweep ratio of each stage: 120-900, 260-1800, 600-3600, 1400-7200 Hz.
constexpr float stageBase[4] = { 120.0f, 260.0f, 600.0f, 1400.0f };
constexpr float stageRatio[4] = { 7.5f, 6.923077f, 6.0f, 5.142857f };

inline float shape(float u) noexcept { return u * u * (3.0f - 2.0f * u); }
} // namespace

void Vibe::prepare(double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    depthCoeff = static_cast<float>(1.0 - std::exp(-1.0 / (0.02 * sampleRate)));
    for (auto& c : channels)
        c = {};
    phase = 0.0f;
    depth = 0.0f;
}

float Vibe::allpassChain(int channel, float input, float sweep, float chainDepth) noexcept
{
    auto& s = channels[channel];
    const float e = sweep * chainDepth;
    const float fs = static_cast<float>(sampleRate);
    const float maxFc = 0.45f * fs;
    float x = input;
    for (int i = 0; i < numStages; ++i)
    {
        const float fc = juce::jmin(maxFc, stageBase[i] * std::pow(stageRatio[i], e));
        const float t = std::tan(std::numbers::pi_v<float> * fc / fs);
        const float a = (t - 1.0f) / (t + 1.0f);
        const float y = a * x + s.x1[i] - a * s.y1[i];
        s.x1[i] = x;
        s.y1[i] = y;
        x = y;
    }
    return x;
}

float Vibe::processSample(int channel, float x, float oscillator) noexcept
{
    auto& s = channels[channel];
    const float w = allpassChain(channel, x + depth * 0.2f * s.feedback, shape(oscillator), depth);
    s.feedback = juce::jlimit(-2.0f, 2.0f, w);
    return (1.0f - depth) * x + depth * w;
}

void Vibe::process(juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    numSamples = juce::jmin(numSamples, buffer.getNumSamples());
    if (numSamples < 1 || buffer.getNumChannels() < 1)
        return;
    if (depthTarget <= 0.0f && depth <= 1.0e-5f)
    {
        depth = 0.0f;
        return;
    }
    buffer.setNotClear();
    const float inc = rate * twoPi / static_cast<float>(sampleRate);
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer(1) : nullptr;
    constexpr float quarterTurn = 0.5f * std::numbers::pi_v<float>;

    for (int i = 0; i < numSamples; ++i)
    {
        depth += (depthTarget - depth) * depthCoeff;
        phase += inc;
        if (phase > twoPi)
            phase -= twoPi;
        left[i] = processSample(0, left[i], 0.5f + 0.5f * std::sin(phase));
        if (right != nullptr)
            right[i] = processSample(1, right[i], 0.5f + 0.5f * std::sin(phase + quarterTurn));
    }
}
} // namespace mvs

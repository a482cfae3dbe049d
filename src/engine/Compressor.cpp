/*
 * Measures the louder channel in decibels, smooths that level into an envelope, and turns the
 * envelope into one gain per sample for both channels, so the stereo image does not shift. prepare
 * sets the smoothing speeds and must precede process.
 */
#include "engine/Compressor.h"

#include <cmath>

namespace mvs
{
void Compressor::prepare(double sampleRate)
{
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    // The coefficient is the share of the old envelope kept per sample: after 5 ms of attack, or
    // 120 ms of release, about 37% of a step remains.
    attackCoeff = static_cast<float>(std::exp(-1.0 / (0.005 * rate)));
    releaseCoeff = static_cast<float>(std::exp(-1.0 / (0.12 * rate)));
    envelopeDb = -120.0f;
}

float Compressor::reductionDb(float envelopeLevelDb) const noexcept
{
    const float over = envelopeLevelDb - thresholdDb;
    const float halfKnee = kneeDb * 0.5f;
    const float slope = 1.0f - 1.0f / ratio;
    if (over <= -halfKnee)
        return 0.0f;
    if (over >= halfKnee)
        return slope * over;
    const float inKnee = over + halfKnee;
    // The parabola meets both straight parts: at over = halfKnee it gives slope * kneeDb / 2, the
    // same as slope * over. A zero knee never gets here, so nothing divides by zero.
    return slope * inKnee * inKnee / (2.0f * kneeDb);
}

void Compressor::process(juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (bypass || numSamples <= 0 || buffer.getNumChannels() < 1)
        return;
    buffer.setNotClear();
    numSamples = juce::jmin(numSamples, buffer.getNumSamples());
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer(1) : nullptr;
    constexpr float dbToNeper = 0.11512925465f; // ln(10) / 20

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = right != nullptr ? juce::jmax(std::abs(left[i]), std::abs(right[i]))
                                         : std::abs(left[i]);
        const float level = x > 1.0e-6f ? 20.0f * std::log10(x) : -120.0f;
        const float c = level > envelopeDb ? attackCoeff : releaseCoeff;
        envelopeDb = (1.0f - c) * level + c * envelopeDb;
        const float gain = std::exp(-reductionDb(envelopeDb) * dbToNeper) * makeupGain;
        left[i] *= gain;
        if (right != nullptr)
            right[i] *= gain;
    }
}
} // namespace mvs

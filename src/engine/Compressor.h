#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace mvs
{
// Stereo-linked soft-knee compressor working in decibels. The owner writes the public
// parameters on the audio thread before each process call; the envelope is kept untouched
// while bypassed.
class Compressor
{
public:
    float thresholdDb = 0.0f;
    float ratio = 1.0f;
    float kneeDb = 6.0f;
    float makeupDb = 0.0f;
    float makeupGain = 1.0f; // linear; the owner derives it from makeupDb
    bool bypass = true;

    void prepare(double sampleRate);
    void process(juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    // Gain reduction in dB that an envelope at this level receives from the static curve.
    float reductionDb(float envelopeLevelDb) const noexcept;
    float getEnvelopeDb() const noexcept { return envelopeDb; }

private:
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    float envelopeDb = -120.0f;
};
} // namespace mvs

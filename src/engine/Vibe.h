#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace mvs
{
// Four swept first-order allpass stages with feedback, mixed with the dry signal by depth.
// The right channel's oscillator runs a quarter period ahead of the left one. The owner
// writes depthTarget and rate on the audio thread before each process call, and reads the
// phase and smoothed depth to derive its pitch vibrato.
class Vibe
{
public:
    float depthTarget = 0.0f; // 0..1
    float rate = 1.0f;        // Hz

    void prepare(double sampleRate);
    // Computes each chunk's stage coefficients in one vectorisable pass; the output equals
    // processReference's within float rounding.
    void process(juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    // The plain form, every coefficient from tan and pow one sample at a time. Kept to prove
    // that process never changes the sound.
    void processReference(juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    // One sample through channel's chain; sweep and depth are 0..1.
    float allpassChain(int channel, float input, float sweep, float depth) noexcept;

    float getPhase() const noexcept { return phase; }  // radians 0..2π
    float getDepth() const noexcept { return depth; }  // smoothed depth
    double getSampleRate() const noexcept { return sampleRate; }

private:
    static constexpr int numStages = 4;

    struct ChannelState
    {
        float x1[numStages] = {};
        float y1[numStages] = {};
        float feedback = 0.0f;
    };

    static constexpr int chunkSize = 64;

    float processSample(int channel, float x, float oscillator) noexcept;
    // One chunk: oscillator and depth per sample, then every stage coefficient, then the
    // chains with their feedback.
    void processChunk(float* left, float* right, int n) noexcept;

    double sampleRate = 44100.0;
    float phase = 0.0f;
    float depth = 0.0f;
    float depthCoeff = 0.0f;
    ChannelState channels[2];
};
} // namespace mvs

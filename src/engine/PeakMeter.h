#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace mvs
{
// Two-channel peak meter with a 300 ms decay. Written on the audio thread only; the user
// interface polls the levels from the message thread, hence relaxed atomics (a stale value
// costs one frame of display, never a data race).
class PeakMeter
{
public:
    void prepare(double sampleRate);
    void process(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    // Lets the levels fall over numSamples without a buffer (a layer that is not rendered).
    void decayOnly(int numSamples) noexcept;
    // Audio stopped: nothing sounds, so nothing shows (no block will come to let it fall).
    void clear() noexcept
    {
        for (auto& level : levels)
            level.store(0.0f, std::memory_order_relaxed);
    }

    float getLevel(int channel) const noexcept { return levels[channel].load(std::memory_order_relaxed); }
    // The two levels, left then right, for displays that poll them (read relaxed).
    const std::atomic<float>* levelData() const noexcept { return levels; }
    float getDecay() const noexcept { return decay; }

private:
    float decayOver(int numSamples) const noexcept;

    std::atomic<float> levels[2] { 0.0f, 0.0f }; // linear peaks, left and right
    float decay = 0.99993f;                      // per sample
};
} // namespace mvs

#pragma once

#include "engine/Chorus.h"
#include "engine/EngineSettings.h"
#include "engine/Limiter.h"
#include "engine/LinearRamp.h"
#include "engine/PeakMeter.h"
#include "engine/PlateReverb.h"
#include "engine/RelaxedAtomic.h"
#include "engine/StereoDelay.h"
#include "engine/ThreeBandEq.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace mvs
{
// The master section, named mvs::AudioEngine::MasterBus by the engine: reverb, delay and
// chorus returns fed only by the layers' sends (each effect idles while its send and tail
// are silent), then equaliser, volume, the look-ahead limiter when on, a per-channel clip at
// 0.999 that raises the clip flag, and the meter. Audio thread only after prepare; nothing
// allocates or locks in process.
class EngineMasterBus
{
public:
    static constexpr float clipLevel = 0.999f;
    static constexpr float reverbSendThreshold = 1.0e-7f;
    static constexpr float reverbTailThreshold = 1.0e-6f;
    static constexpr float delaySendThreshold = 1.0e-7f;
    static constexpr float chorusSendThreshold = 1.0e-6f;

    explicit EngineMasterBus(const EngineMasterSettings* masterSettings) noexcept;

    void prepare(double newSampleRate, int subBlockSize);
    void reset() noexcept;
    void updateTargets() noexcept;
    // mix: the engine's stereo mix, processed in place; the buses: the layers' sends.
    void process(juce::AudioBuffer<float>& mix, const juce::AudioBuffer<float>& reverbBus,
                 const juce::AudioBuffer<float>& delayBus, const juce::AudioBuffer<float>& chorusBus,
                 int numSamples) noexcept;
    void clipOutput(juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    bool isLimiterOn() const noexcept { return limiterOn; }
    // The latency the processor reports after prepare.
    int getLatencySamples() const noexcept { return limiterOn ? limiterUnit.getLookAheadSamples() : 0; }
    int getReverbHoldBlocks() const noexcept { return reverbHoldBlocks; }
    int getReverbSilentBlocks() const noexcept { return reverbSilentBlocks; }
    int getDelaySilentBlocks() const noexcept { return delaySilentBlocks; }
    bool wasChorusActive() const noexcept { return chorusWasActive; }
    const StereoDelay::Parameters& getDelayParameters() const noexcept { return delayParameters; }
    // Sub-blocks in which each effect ran since prepare (for tests and benchmarks).
    std::int64_t reverbRuns = 0, delayRuns = 0, chorusRuns = 0;

    LinearRamp volumeRamp, reverbReturnRamp, delayReturnRamp, chorusReturnRamp;
    LinearRamp lowRamp, midRamp, highRamp;

    PlateReverb reverbUnit;
    StereoDelay delayUnit;
    Chorus chorusUnit;
    Limiter limiterUnit;
    ThreeBandEq eq;
    PeakMeter meter;

    // Set to 1 by the audio thread on a clip; a single reader may take it with
    // clipped.exchange(0).
    std::atomic<std::uint8_t> clipped { 0 };
    // Clipped blocks since construction, wrapping. Written only by the audio thread. Every
    // clip view keeps the count it saw last and lights when it moved, so several views (one
    // shown, others hidden, or two plug-in editors) all see the same clip instead of the first
    // reader taking the flag from the rest.
    RelaxedAtomic<std::uint32_t> clipCount { 0 };

private:
    static float busPeak(const juce::AudioBuffer<float>& bus, int numSamples) noexcept;
    void addReturn(juce::AudioBuffer<float>& mix, LinearRamp& ramp, int numSamples) noexcept;

    const EngineMasterSettings* settings = nullptr;
    double sampleRate = 44100.0;
    StereoDelay::Parameters delayParameters;
    bool limiterOn = true;
    bool chorusWasActive = false;
    int reverbHoldBlocks = 8;
    int reverbSilentBlocks = 0;
    int delaySilentBlocks = 0;
    juce::AudioBuffer<float> wet;
};
} // namespace mvs

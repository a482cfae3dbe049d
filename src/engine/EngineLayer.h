#pragma once

#include "engine/Compressor.h"
#include "engine/EngineEvents.h"
#include "engine/EngineSettings.h"
#include "engine/Instrument.h"
#include "engine/LinearRamp.h"
#include "engine/PeakMeter.h"
#include "engine/RelaxedAtomic.h"
#include "engine/ThreeBandEq.h"
#include "engine/Vibe.h"
#include "engine/VoicePool.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace mvs
{
// One instrument layer (or the audition layer): its voices with sample-accurate events,
// then vibe, equaliser, compressor, gain and pan, the three sends and the meter. Named
// mvs::AudioEngine::Layer by the engine, which owns and renders it on the audio thread.
//
// Threads: everything but the hand-over members runs on the audio thread and neither
// allocates nor locks. The message thread publishes an instrument through
// publishInstrument and reads the voice counts and the adopted hand-over number.
class EngineLayer
{
public:
    static constexpr int auditionIndex = 10;

    EngineLayer(int layerIndex, const EngineLayerSettings* layerSettings) noexcept;

    void prepare(double newSampleRate) noexcept;

    // Renders one sub-block into out (two channels, at least numSamples long), adding the
    // sends into the buses when sendsOn. Event offsets are relative to the sub-block.
    void render(juce::AudioBuffer<float>& out, juce::AudioBuffer<float>& reverbBus,
                juce::AudioBuffer<float>& delayBus, juce::AudioBuffer<float>& chorusBus, bool sendsOn,
                const EngineBlockEvent* events, int numEvents, int numSamples) noexcept;

    // A disabled layer's events: everything but notes reaches the voice pool.
    void handleControlEvents(const EngineBlockEvent* events, int count) noexcept;

    void syncInstrument() noexcept;
    // For a sub-block in which the layer is not rendered (it has no active voices): adopts
    // a pending instrument and publishes the counts, so that a replaced instrument of a
    // silent layer is not kept waiting for its next render.
    void syncWithoutRendering() noexcept;

    void releaseAllVoices() noexcept { voices.releaseAll(); }
    void killAllVoices() noexcept;

    void updateTargets() noexcept;
    void advanceTremolo(int numSamples) noexcept;
    void advanceAutopan(int numSamples) noexcept;
    void applyGainAndPan(juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    static void addToSend(juce::AudioBuffer<float>& bus, juce::AudioBuffer<float>& buffer, LinearRamp& ramp,
                          int numSamples) noexcept;

    // Message thread: names the instrument the layer plays from its next render on
    // (none: no new notes) and returns the hand-over's number.
    std::uint32_t publishInstrument(const Instrument* instrument) noexcept;

    // Message thread: the latest hand-over number the audio thread has adopted (acquire),
    // then the counts of a render at or after that adoption.
    std::uint32_t adoptedHandOver() const noexcept { return adoptedHandOvers.load(std::memory_order_acquire); }

    int getIndex() const noexcept { return index; }
    double getSampleRate() const noexcept { return sampleRate; }
    const VoicePool& getVoices() const noexcept { return voices; }
    VoicePool& getVoices() noexcept { return voices; }
    float getAutopanOffset() const noexcept { return autopanOffset; }
    float getTremoloGain() const noexcept { return tremoloGain; }

    // Hand-over, shared with the message thread.
    std::atomic<const Instrument*> pendingInstrument { nullptr };
    std::atomic<bool> forceReleaseOld { false };

    // Written by the audio thread after each render, read by the fade collector and the
    // engine; a stale value only delays a hand-over.
    RelaxedAtomic<std::int32_t> activeVoices { 0 };
    RelaxedAtomic<std::int32_t> oldVoices { 0 };
    RelaxedAtomic<std::int32_t> oldVoicesNotReleasing { 0 };

    LinearRamp gainRamp { 1.0f };
    LinearRamp leftRamp { 1.0f };
    LinearRamp rightRamp { 1.0f };
    LinearRamp cutoffRamp { 20000.0f };
    LinearRamp reverbSendRamp, delaySendRamp, chorusSendRamp;
    LinearRamp lowRamp, midRamp, highRamp;

    Vibe vibeUnit;
    ThreeBandEq eq;
    Compressor compressor;
    PeakMeter meter;

private:
    void publishCounts() noexcept;
    void updateCompressor() noexcept;

    int index = 0;
    const EngineLayerSettings* settings = nullptr;
    double sampleRate = 44100.0;
    VoicePool voices;

    double autopanPhase = 0.0; // radians
    float autopanOffset = 0.0f;
    double tremoloPhase = 0.0; // radians
    float tremoloGain = 1.0f;

    // Hand-over numbers: the message thread counts publications; the audio thread reads
    // that count before the pointer, so the pointer it adopts is at least that new.
    std::atomic<std::uint32_t> publishedHandOvers { 0 };
    std::atomic<std::uint32_t> adoptedHandOvers { 0 };
    std::uint32_t handOverInUse = 0; // audio thread
};
} // namespace mvs

#pragma once

#include "engine/EngineEvents.h"
#include "engine/Instrument.h"
#include "engine/Voice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace mvs
{
// One layer's 160 voices and the per-channel MIDI state that shapes them (pitch bend,
// mod-wheel vibrato, sustain pedal for each of 16 channels). Turns events into voice
// starts and releases and renders the active voices. Audio thread only; fixed arrays,
// nothing allocates.
class VoicePool
{
public:
    static constexpr int numVoices = 160;
    static constexpr int maxMatches = 16;
    static constexpr int numChannels = 16;
    static constexpr int stealThreshold = 158; // active voices at which a new note steals one
    static constexpr std::uint32_t minStartsBeforeSteal = 4;

    VoicePool() noexcept;

    void prepare(double newSampleRate) noexcept;

    // Marks every active voice old when the instrument changes; an instrument without any
    // region or sample is not played. The instrument must outlive every voice that plays it.
    void setInstrument(const Instrument* newInstrument) noexcept;

    void handleEvent(const EngineEvent& event) noexcept;
    void noteOn(int note, int velocity, int channel) noexcept;
    void noteOff(int note, int channel) noexcept;
    void setSustain(int channel, bool down) noexcept;
    void setPitchWheel(int channel, int value) noexcept;

    // Adds all active voices into channels 0 and 1 of buffer, [startSample, startSample + numSamples).
    void render(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    // The same through each voice's plain per-sample renderer (a baseline for benchmarks).
    void renderReference(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    // A render's pitch update and vibrato step around the caller's own rendering of each
    // active voice, renderVoice(voice, numSamples): lets a model of the voice formulas run
    // with exactly the pool's control flow.
    template <typename RenderVoice>
    void renderEachVoice(int numSamples, RenderVoice&& renderVoice) noexcept
    {
        if (numSamples < 1)
            return;
        juce::ScopedNoDenormals noDenormals;
        updatePitch();
        for (auto& v : voices)
            if (v.active)
                renderVoice(v, numSamples);
        advanceVibrato(numSamples);
    }

    // The inner loops render uses: VoiceKernels::best() unless a test chooses.
    void useKernels(const VoiceKernels& chosen) noexcept { kernels = &chosen; }
    const VoiceKernels& getKernels() const noexcept { return *kernels; }

    void releaseAll() noexcept;
    void killAll() noexcept;
    void releaseOldInstrumentVoices() noexcept;

    int countActive() const noexcept;
    int countOld() const noexcept;         // active and old
    int countOldSounding() const noexcept; // active, old, amplitude envelope not yet releasing

    // The voice a new region takes: the first inactive one, else the quietest releasing
    // one, else the oldest.
    Voice& findFreeVoice() noexcept;

    const Instrument* getInstrument() const noexcept { return instrument; }
    const Voice& voice(int index) const noexcept { return voices[static_cast<size_t>(index)]; }
    double getSampleRate() const noexcept { return sampleRate; }

    const Instrument* instrument = nullptr;
    double sampleRate = 44100.0;
    // Written by the layer before each render: pitchFactor, cutoff and release. bend is
    // replaced per voice by its channel's bend.
    VoiceControls controls;

private:
    static int channelIndex(int channel) noexcept;
    void updatePitch() noexcept;
    void advanceVibrato(int numSamples) noexcept;
    void stealIfCrowded() noexcept;
    template <bool Reference>
    void renderVoices(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    const VoiceKernels* kernels;
    std::array<Voice, numVoices> voices {};
    std::array<bool, numChannels> sustainDown {};
    std::array<double, numChannels> channelBend {};
    std::array<double, numChannels> modDepth {};
    double lfoPhase = 0.0;
    double lfoIncrement = 0.0; // radians per sample of the 5 Hz vibrato
    std::uint32_t noteCounter = 0;
    std::array<const Region*, maxMatches> matches {};
};
} // namespace mvs

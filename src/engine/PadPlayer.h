#pragma once

#include "engine/PadFile.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace mvs
{
// Plays the pad recording of the current key in an endless seamless loop and crossfades to
// the next one over two seconds; up to three recordings sound at once.
//
// Threads: setPad and the retired sink belong to the message thread; prepare runs with the
// audio stopped; process and `volume` belong to the audio thread; `currentKey` and `playing`
// may be read anywhere. The audio thread adopts a new recording through a spin lock that it
// tries once per sub-block and never waits for. It drops slot references, but never the last
// one: every recording it holds is also held by `current` or by whoever took it from the
// retired sink (the engine's release pool), so recordings are freed on the message thread.
class PadPlayer
{
public:
    static constexpr int numSlots = 3;
    static constexpr int minimumFrames = 1000; // a playable recording has more
    static constexpr double fadeSeconds = 2.0;
    static constexpr double crossfadeSeconds = 1.5;
    static constexpr float silenceDb = -40.0f; // this level and below is silence

    // Takes the recording that setPad displaced; it may still sound in a slot, so whoever
    // takes it keeps it until nothing else holds it (use_count() == 1) and frees it then.
    using RetiredSink = std::function<void(std::shared_ptr<const PadFile>)>;

    PadPlayer() = default;
    ~PadPlayer() = default;
    PadPlayer(const PadPlayer&) = delete;
    PadPlayer& operator=(const PadPlayer&) = delete;

    // Message thread. Without a sink the player keeps displaced recordings itself and lets
    // go of each on a later setPad once nothing else holds it.
    void setRetiredSink(RetiredSink sink);

    // Message thread: hands over the recording of `key` (none fades the pads out).
    void setPad(std::shared_ptr<const PadFile> pad, int key);
    std::shared_ptr<const PadFile> getCurrent() const { return current; }

    // Audio stopped: keeps the recording of the current key (faded in again from where it
    // was), drops the ones fading out and starts the next volume from the current value.
    void prepare(double outputSampleRate);

    // Audio thread: adopts a pending hand-over, then adds the sounding recordings to the
    // two buses over numSamples, ramping the pads volume linearly across the call.
    void process(float* left, float* right, int numSamples) noexcept;

    // Pads volume in dB; the processor writes it every block on the audio thread.
    std::atomic<float> volume { -6.0f };
    // The key (0..11) the audio thread last adopted, -1 for none; the pads panel reads it.
    std::atomic<int> currentKey { -1 };
    // True while any slot still sounds; the pads panel reads it.
    std::atomic<bool> playing { false };

    static float gainForVolume(float db) noexcept;

private:
    struct Slot
    {
        std::shared_ptr<const PadFile> pad;
        double position = 0.0;  // frames of the recording
        float gain = 0.0f;      // fade level 0..1
        float fadeStep = 0.0f;  // per output sample, 0 when not fading
        float targetGain = 0.0f;
    };

    void collectPending() noexcept;
    bool renderSlot(Slot& slot, float* left, float* right, int n, float startGain, float gainStep) noexcept;
    void retire(std::shared_ptr<const PadFile> pad);

    // Audio thread.
    std::array<Slot, numSlots> slots;
    double sampleRate = 44100.0;
    float currentGain = 0.0f;

    // Shared under `lock`.
    juce::SpinLock lock;
    std::shared_ptr<const PadFile> pending;
    int pendingKey = -1;
    bool hasPending = false;

    // Message thread.
    std::shared_ptr<const PadFile> current;
    RetiredSink retiredSink;
    std::vector<std::shared_ptr<const PadFile>> retained;
};
} // namespace mvs

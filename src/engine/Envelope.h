#pragma once

#include "engine/Instrument.h"

#include <cstdint>

namespace mvs
{
// Delay-attack-hold-decay-sustain-release envelope, stepped once per output sample on the
// audio thread. Attack is a linear ramp; decay and release are exponential (a constant
// factor per sample), so times are "time to fall N dB".
class Envelope
{
public:
    enum class Stage : std::uint8_t
    {
        Idle = 0,
        Delay = 1,
        Attack = 2,
        Hold = 3,
        Decay = 4,
        Sustain = 5,
        Release = 6,
        Done = 7
    };

    // Below this level a releasing or sustaining envelope counts as finished.
    static constexpr float silenceLevel = 0.00001f;

    // Copies params (hold and decay scaled by key, key 60 neutral) and enters Delay.
    // releaseOverride > 0 replaces the params' release time.
    void start(const EnvelopeParams& newParams, double newSampleRate, float releaseOverride, int note) noexcept;

    // Enters stage s and passes at once through every stage that takes no time.
    void enterStage(Stage s) noexcept;

    // Per-sample factor that lowers the level by decibels over time seconds.
    float dbFactorPerSample(double time, double decibels) const noexcept;

    // One sample: advances and returns the output level.
    float step() noexcept;

    // Exactly as many steps as fill out[0..n), stopping before the first step that leaves
    // the envelope Done. Returns the number of levels written.
    int render(float* out, int n) noexcept;

    // Exactly n steps, nothing written.
    void advance(int n) noexcept;

    // Stages 1..5 enter Release; idle, releasing and finished envelopes are left alone.
    void release() noexcept;

    bool isReleasingOrOver() const noexcept { return stage == Stage::Release || stage == Stage::Done || stage == Stage::Idle; }
    bool inRelease() const noexcept { return stage == Stage::Release; }

    EnvelopeParams params;
    double sampleRate = 44100.0;
    Stage stage = Stage::Idle;
    float level = 0.0f;
    float sustainLevel = 1.0f;
    float releaseTime = 0.05f; // seconds
    float attackStep = 0.0f;   // level increase per sample in Attack
    float factor = 1.0f;       // per-sample multiplier in Decay and Release
    std::int32_t samplesLeft = 0; // countdown in Delay, Attack and Hold
};
} // namespace mvs

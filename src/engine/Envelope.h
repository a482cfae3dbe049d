#pragma once

#include "engine/Instrument.h"

#include <cstdint>

namespace mvs
{
// Delay-attack-hold-decay-sustain-release envelope on the audio thread. Attack is a linear
// ramp; decay and release are exponential (a constant factor per sample), so times are "time
// to fall N dB". The level is kept in double: render and advance compute it in closed form
// (start + n x step, start x factor^n), which a float level stepped sample by sample would
// drift away from by a random walk of roundings (about -100 dB over a second).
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
    // Below this a decaying level is 0, as a float level flushed to zero would be: a decay
    // towards sustain 0 ends when the float level of the plain form would have underflowed.
    static constexpr double underflowLevel = 1.17549435e-38; // smallest normal float

    // Copies params (hold and decay scaled by key, key 60 neutral) and enters Delay.
    // releaseOverride > 0 replaces the params' release time.
    void start(const EnvelopeParams& newParams, double newSampleRate, float releaseOverride, int note) noexcept;

    // Enters stage s and passes at once through every stage that takes no time.
    void enterStage(Stage s) noexcept;

    // Per-sample factor that lowers the level by decibels over time seconds.
    float dbFactorPerSample(double time, double decibels) const noexcept;

    // One sample: advances and returns the output level (the plain per-sample form).
    float step() noexcept;

    // As many steps as fill out[0..n), stopping before the first step that leaves the
    // envelope Done. Returns the number of levels written.
    int render(float* out, int n) noexcept;

    // n steps, nothing written, in closed form: the cost does not grow with n.
    void advance(int n) noexcept;

    // Stages 1..5 enter Release; idle, releasing and finished envelopes are left alone.
    void release() noexcept;

    bool isReleasingOrOver() const noexcept { return stage == Stage::Release || stage == Stage::Done || stage == Stage::Idle; }
    bool inRelease() const noexcept { return stage == Stage::Release; }

    EnvelopeParams params;
    double sampleRate = 44100.0;
    Stage stage = Stage::Idle;
    double level = 0.0;
    float sustainLevel = 1.0f;
    float releaseTime = 0.05f; // seconds
    float attackStep = 0.0f;   // level increase per sample in Attack
    float factor = 1.0f;       // per-sample multiplier in Decay and Release
    std::int32_t samplesLeft = 0; // countdown in Delay, Attack and Hold

private:
    // factor^1 .. factor^8 (in double, and rounded to float), set with factor on entering
    // Decay or Release: eight levels at a time from one anchor, with no chain of float
    // roundings.
    void setFactor(float f) noexcept;
    // A falling stage's levels while they stay above floor; returns how many were written.
    int renderFalling(float* out, int n, double floor) noexcept;
    // Attack steps among the next n that neither reach level 1 nor end the countdown.
    int attackSamplesBeforeItsEnd(int n) const noexcept;
    static constexpr int fallingGroup = 8;
    double powers[fallingGroup] = { 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0 };
    float powersFloat[fallingGroup] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
};
} // namespace mvs

#pragma once

#include "engine/DelayLine.h"

namespace mvs
{
// Fully wet plate reverb after Dattorro's 1997 figure-of-eight tank: mono input through a
// predelay, a bandwidth low-pass and four input diffusers, two cross-fed tank halves
// (modulated allpass, delay, damping, decay, allpass, delay) and output taps inside the tank.
// Every length is given at 29761 Hz and scaled to the running rate. prepare sizes every line
// (message thread or audio set-up); process neither allocates nor locks. The caller's render
// path flushes denormals (the tank's tail decays through that range).
class PlateReverb
{
public:
    enum Line
    {
        predelayLine = 0,
        lineA, lineB, lineC, lineD, // input diffusers
        lineE, lineI, lineF, lineJ, // left half
        lineG, lineK, lineH, lineL, // right half
        numLines
    };

    static constexpr double referenceRate = 29761.0;

    // Fixed voicing; the master bus never changes it.
    float decay = 0.75f;      // used clamped to 0..0.98
    float damping = 0.3f;     // 0..1
    float bandwidth = 0.9f;   // 0..1
    float predelayMs = 20.0f;
    float modulation = 1.0f;  // 0..1

    PlateReverb();

    void prepare(double sampleRate);
    void clear() noexcept;
    // Overwrites the outputs with the reverb of the inputs.
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 int numSamples) noexcept;

    int getDelayLength(Line line) const noexcept { return delayLength[line]; }
    int getLineSize(Line line) const noexcept { return lines[line].size(); }
    float getExcursion() const noexcept { return excursion; }
    int getPredelaySamples() const noexcept;
    double getSampleRate() const noexcept { return sampleRate; }

private:
    enum Tap
    {
        tapK266, tapK2974, tapH1913, tapL1996, tapI1990, tapF187, tapJ1066,
        tapI353, tapI3627, tapF1228, tapJ2673, tapK2111, tapH335, tapL121,
        numTaps
    };

    // The longest block in which every line read and every tap of the block's samples
    // refers to data written before the block or earlier in it: the stages may then run
    // one after another over the whole block and compute exactly what sample-by-sample
    // processing computes.
    static constexpr int maxBlock = 64;

    int scaled(int referenceLength) const noexcept;
    void processBlock(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n,
                      int predelay, double& sinL, double& cosL, double& sinR, double& cosR, double leftCos,
                      double leftSin, double rightCos, double rightSin) noexcept;
    // One half of the tank: modulated allpass, delay, damping, allpass, delay.
    struct HalfLines
    {
        Line modulated, firstDelay, allpass, secondDelay;
    };
    // Over a block: input u + g x feed; fromFirstDelay holds what the first delay returns.
    void tankHalf(const HalfLines& half, const float* u, const float* feed, const float* modulationSamples,
                  const float* fromFirstDelay, float& dampState, float g, float dampingAmount, int n) noexcept;
    void allpass(Line line, float* io, float k, int n) noexcept;
    void modulatedAllpass(Line line, float* io, const float* modulationSamples, int n) noexcept;
    void readDelayed(Line line, float* out, int n) const noexcept;
    // The output taps of the last n samples, term by term in the order of the sum (so the
    // result is the plain expression's): out[i] = value, or out[i] += sign x value.
    void tap(Line line, Tap t, float* out, int n, float sign, bool first) const noexcept;

    double sampleRate = 44100.0;
    float scale = 1.0f;
    float excursion = 16.0f;
    DelayLine lines[numLines];
    int delayLength[numLines] = {};
    int tapLength[numTaps] = {};
    int blockLimit = 1; // at most maxBlock; the predelay may lower it further

    float bandwidthState = 0.0f;
    float leftDampState = 0.0f, rightDampState = 0.0f;
    float leftOut = 0.0f, rightOut = 0.0f;
    double phaseLeft = 0.0;  // cycles, 0.93 Hz, drives line E
    double phaseRight = 0.25; // cycles, 1.07 Hz, drives line G
};
} // namespace mvs

#include "engine/PlateReverb.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <numbers>

namespace mvs
{
namespace
{
// Reference lengths at 29761 Hz, in the order of PlateReverb::Line (predelay excluded).
constexpr int referenceLength[PlateReverb::numLines] = {
    0, 142, 107, 379, 277, 672, 4453, 1800, 3720, 908, 4217, 2656, 3163
};
constexpr int referenceTap[] = { 266, 2974, 1913, 1996, 1990, 187, 1066,
                                 353, 3627, 1228, 2673, 2111, 335, 121 };
constexpr int minimumLineSize = 4;
constexpr double leftRateHz = 0.93;
constexpr double rightRateHz = 1.07;
} // namespace

PlateReverb::PlateReverb() = default;

int PlateReverb::scaled(int length) const noexcept
{
    return juce::jmax(static_cast<int>(std::lround(scale * static_cast<float>(length))), 2);
}

void PlateReverb::prepare(double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    scale = static_cast<float>(sampleRate / referenceRate);
    excursion = 16.0f * scale;

    const int modulatedExtra = static_cast<int>(excursion) + 10;
    for (int i = lineA; i < numLines; ++i)
    {
        const int d = scaled(referenceLength[i]);
        delayLength[i] = d;
        int size = 0;
        switch (i)
        {
            case lineE: case lineG: size = modulatedExtra + d; break;
            case lineI: case lineJ: case lineK: case lineL: size = d + 4; break;
            default: size = d + 6; break; // the allpasses A to D, F and H
        }
        lines[i].resize(juce::jmax(size, minimumLineSize));
    }
    delayLength[predelayLine] = 0;
    lines[predelayLine].resize(juce::jmax(2 + static_cast<int>(0.11 * sampleRate), minimumLineSize));

    for (int t = 0; t < numTaps; ++t)
        tapLength[t] = scaled(referenceTap[t]);
    clear();
}

void PlateReverb::clear() noexcept
{
    for (auto& line : lines)
        line.clear();
    bandwidthState = 0.0f;
    leftDampState = rightDampState = 0.0f;
    leftOut = rightOut = 0.0f;
}

int PlateReverb::getPredelaySamples() const noexcept
{
    const int p = static_cast<int>(predelayMs * 0.001 * sampleRate);
    return p >= 1 ? juce::jmin(p, lines[predelayLine].size() - 2) : 1;
}

inline float PlateReverb::delay(Line line, float x) noexcept
{
    const float v = lines[line].read(delayLength[line]);
    lines[line].push(x);
    return v;
}

inline float PlateReverb::allpass(Line line, float x, float k) noexcept
{
    const float v = lines[line].read(delayLength[line]);
    const float w = x + k * v;
    lines[line].push(w);
    return v - k * w;
}

inline float PlateReverb::modulatedAllpass(Line line, float x, float modulationSamples) noexcept
{
    constexpr float k = 0.7f;
    const float d = static_cast<float>(delayLength[line]) + modulationSamples;
    const int n = static_cast<int>(d);
    const float f = d - static_cast<float>(n);
    const float e0 = lines[line].read(n);
    const float e1 = lines[line].read(n + 1);
    const float v = e0 + (e1 - e0) * f;
    const float w = x + k * v;
    lines[line].push(w);
    return v - k * w;
}

void PlateReverb::process(const float* inLeft, const float* inRight, float* outLeft,
                          float* outRight, int numSamples) noexcept
{
    const float g = juce::jlimit(0.0f, 0.98f, decay);
    const float dampingAmount = juce::jlimit(0.0f, 1.0f, damping);
    const float beta = juce::jlimit(0.0f, 1.0f, bandwidth);
    const float swing = juce::jlimit(0.0f, 1.0f, modulation) * excursion;
    const int p = getPredelaySamples();
    const double leftInc = leftRateHz / sampleRate;
    const double rightInc = rightRateHz / sampleRate;
    constexpr double twoPi = 2.0 * std::numbers::pi;

    // The oscillators as rotating phasors: sample k of this call is at phase + k x increment,
    // one complex multiply on from the previous sample instead of a sin each. They start
    // exactly from the stored phases on every call, so rounding cannot build up.
    const double leftStep = twoPi * leftInc, rightStep = twoPi * rightInc;
    const double leftCos = std::cos(leftStep), leftSin = std::sin(leftStep);
    const double rightCos = std::cos(rightStep), rightSin = std::sin(rightStep);
    double sinL = std::sin(twoPi * phaseLeft), cosL = std::cos(twoPi * phaseLeft);
    double sinR = std::sin(twoPi * phaseRight), cosR = std::cos(twoPi * phaseRight);

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = (inLeft[i] + inRight[i]) * 0.5f;

        const float pre = lines[predelayLine].read(p);
        lines[predelayLine].push(x);

        const float b = beta * pre + (1.0f - beta) * bandwidthState;
        bandwidthState = b;

        float u = allpass(lineA, b, 0.75f);
        u = allpass(lineB, u, 0.75f);
        u = allpass(lineC, u, 0.625f);
        u = allpass(lineD, u, 0.625f);

        const double nextSinL = sinL * leftCos + cosL * leftSin;
        cosL = cosL * leftCos - sinL * leftSin;
        sinL = nextSinL;
        const double nextSinR = sinR * rightCos + cosR * rightSin;
        cosR = cosR * rightCos - sinR * rightSin;
        sinR = nextSinR;
        const float mL = static_cast<float>(sinL) * swing;
        const float mR = static_cast<float>(sinR) * swing;

        // Left half, fed by the right half's output of the previous sample.
        const float iLeft = delay(lineI, modulatedAllpass(lineE, u + g * rightOut, mL));
        leftDampState = dampingAmount * leftDampState + (1.0f - dampingAmount) * iLeft;
        leftOut = delay(lineJ, allpass(lineF, g * leftDampState, 0.5f));

        // Right half, fed by the left half's output of this sample.
        const float kRight = delay(lineK, modulatedAllpass(lineG, u + g * leftOut, mR));
        rightDampState = dampingAmount * rightDampState + (1.0f - dampingAmount) * kRight;
        rightOut = delay(lineL, allpass(lineH, g * rightDampState, 0.5f));

        outLeft[i] = 0.6f * (tap(lineK, tapK266) + tap(lineK, tapK2974) - tap(lineH, tapH1913)
                             + tap(lineL, tapL1996) - tap(lineI, tapI1990) - tap(lineF, tapF187)
                             - tap(lineJ, tapJ1066));
        outRight[i] = 0.6f * (tap(lineI, tapI353) + tap(lineI, tapI3627) - tap(lineF, tapF1228)
                              + tap(lineJ, tapJ2673) - tap(lineK, tapK2111) - tap(lineH, tapH335)
                              - tap(lineL, tapL121));
    }

    if (numSamples > 0)
    {
        phaseLeft += numSamples * leftInc;
        phaseLeft -= std::floor(phaseLeft);
        phaseRight += numSamples * rightInc;
        phaseRight -= std::floor(phaseRight);
    }
}
} // namespace mvs

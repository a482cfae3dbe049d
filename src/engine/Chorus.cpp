/*
 * Produces the wet signal by pushing the input into one delay line per channel and summing two
 * fractional taps that a slow sine moves back and forth. prepare must run before process, because
 * it sizes the lines for the sample rate. The phase survives between calls, so the sweep continues
 * across blocks until clear or prepare restarts it.
 */
#include "engine/Chorus.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <numbers>

namespace mvs
{
void Chorus::prepare(double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // The 12 ms on top of the centre leave room for the sweep: at 48 kHz the line holds about 1254
    // samples, while the longest tap, 17.5 ms, reaches 840.
    const int size = juce::jmax(
        static_cast<int>(std::ceil((centreMs + 12.0) * 0.001 * sampleRate)) + 6, 4);
    left.resize(size);
    right.resize(size);
    phase = 0.0f;
}

void Chorus::clear() noexcept
{
    left.clear();
    right.clear();
    phase = 0.0f;
}

inline float Chorus::readTap(const DelayLine& line, float t) noexcept
{
    // Linear interpolation: t = 100.25 takes 75% of the sample at 100 and 25% of the one at 101.
    const int n = static_cast<int>(t);
    const float f = t - static_cast<float>(n);
    const float e0 = line.read(n);
    const float e1 = line.read(n + 1);
    return e0 + (e1 - e0) * f;
}

void Chorus::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                     int numSamples) noexcept
{
    constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
    constexpr float quarterTurn = 0.5f * std::numbers::pi_v<float>;
    const float centre = static_cast<float>(centreMs * 0.001 * sampleRate);
    const float d = juce::jlimit(0.0f, juce::jmax(0.0f, centre - 2.0f),
                                 static_cast<float>(depthMs * 0.001 * sampleRate));
    // readTap also reads n + 1, so the limit stays short of the line's end.
    const float maxTap = static_cast<float>(left.size() - 3);
    const float inc = rate * twoPi / static_cast<float>(sampleRate);
    auto clampTap = [maxTap](float t) noexcept { return juce::jlimit(1.0f, maxTap, t); };

    for (int i = 0; i < numSamples; ++i)
    {
        const float s = std::sin(phase);
        const float q = std::sin(phase + quarterTurn);
        // Pushing first makes read(1) the newest sample, which is why taps are clamped to at least
        // 1; read(0) would return the oldest.
        left.push(inLeft[i]);
        right.push(inRight[i]);

        const float tL1 = clampTap(centre + d * s);
        const float tL2 = clampTap(0.7f * centre + d * q);
        const float tR1 = clampTap(centre - d * s);
        const float tR2 = clampTap(0.7f * centre - d * q);
        outLeft[i] = 0.6f * (readTap(left, tL1) + readTap(left, tL2));
        outRight[i] = 0.6f * (readTap(right, tR1) + readTap(right, tR2));

        phase += inc;
        if (phase >= twoPi)
            phase -= twoPi;
    }
}
} // namespace mvs

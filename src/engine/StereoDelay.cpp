/*
 * Runs two delay lines whose faded output is both the result and, through the tone filter, the
 * feedback. prepare must come first because the delay limits depend on the line size;
 * setParameters then only sets targets, and process moves to them sample by sample.
 */
#include "engine/StereoDelay.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace mvs
{
void StereoDelay::prepare(double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    const int size = juce::jmax(6 + static_cast<int>(2.0 * sampleRate), 4);
    left.resize(size);
    right.resize(size);
    // Forces setParameters to design the filter again for the new rate.
    lastToneHz = -1.0f;
    fadeStep = static_cast<float>(1.0 / juce::jmax(0.015 * sampleRate, 1.0));
    targetDelay = currentDelay = delaySamplesFor(parameters.timeMs);
    fade = 1.0f;
    setParameters(parameters);
    currentDelay = targetDelay;
    fade = 1.0f;
    clear();
}

float StereoDelay::delaySamplesFor(float timeMs) const noexcept
{
    const double samples = static_cast<double>(timeMs) * 0.001 * sampleRate;
    return static_cast<float>(juce::jlimit(1.0, static_cast<double>(left.size() - 4), samples));
}

void StereoDelay::setParameters(const Parameters& newParameters) noexcept
{
    parameters = newParameters;
    targetDelay = delaySamplesFor(parameters.timeMs);
    // lastToneHz changes only on a redesign, so slow drift adds up: from 5000, 5000.6 is ignored
    // but 5001.2 is taken.
    if (std::abs(parameters.toneHz - lastToneHz) > 1.0f)
    {
        lastToneHz = parameters.toneHz;
        const double fc = juce::jmax(200.0, juce::jmin(static_cast<double>(parameters.toneHz),
                                                       0.45 * sampleRate));
        tone = Biquad::lowPass(sampleRate, fc, 0.7071);
    }
}

void StereoDelay::clear() noexcept
{
    left.clear();
    right.clear();
    toneLeft = {};
    toneRight = {};
}

inline float StereoDelay::readInterpolated(const DelayLine& line, int n, float f) noexcept
{
    const float e0 = line.read(n);
    const float e1 = line.read(n + 1);
    return e0 + (e1 - e0) * f;
}

void StereoDelay::process(const float* inLeft, const float* inRight, float* outLeft,
                          float* outRight, int numSamples) noexcept
{
    const float fb = juce::jlimit(0.0f, 0.95f, parameters.feedback);
    const float c = juce::jlimit(0.0f, 1.0f, parameters.crossFeed);
    const float straight = (1.0f - c) * fb;
    const float crossed = c * fb;

    for (int i = 0; i < numSamples; ++i)
    {
        float d;
        // A new target during the fade-out is simply the one jumped to; one during the fade-in
        // turns the fade back from its present level. Changes of half a sample or less are taken
        // without a fade.
        if (std::abs(targetDelay - currentDelay) > 0.5f)
        {
            fade -= fadeStep;
            if (fade > 0.0f)
            {
                d = currentDelay;
            }
            else
            {
                fade = 0.0f;
                currentDelay = targetDelay;
                d = targetDelay;
            }
        }
        else
        {
            fade = juce::jmin(fade + fadeStep, 1.0f);
            currentDelay = targetDelay;
            d = targetDelay;
        }

        const int n = static_cast<int>(d);
        const float f = d - static_cast<float>(n);
        const float yL = readInterpolated(left, n, f) * fade;
        const float yR = readInterpolated(right, n, f) * fade;

        const float tL = tone.process(yL, toneLeft);
        const float tR = tone.process(yR, toneRight);

        // The two gains add up to the feedback, at most 0.95. With crossFeed 1 and feedback 0.35,
        // a left input echoes left unfiltered, then right at about 0.35, then left at 0.12.
        left.push(straight * tL + inLeft[i] + crossed * tR);
        right.push(straight * tR + inRight[i] + crossed * tL);

        outLeft[i] = yL;
        outRight[i] = yR;
    }
}
} // namespace mvs

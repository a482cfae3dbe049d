#include "engine/Envelope.h"

#include <algorithm>
#include <cmath>

namespace mvs
{
namespace
{
std::int32_t stageSamples(double seconds, double sampleRate)
{
    const double frames = std::min(std::max(seconds, 0.0) * sampleRate, 2.0e9);
    return static_cast<std::int32_t>(std::max(1L, std::lround(frames)));
}
} // namespace

void Envelope::start(const EnvelopeParams& newParams, double newSampleRate, float releaseOverride, int note) noexcept
{
    params = newParams;
    sampleRate = newSampleRate;
    if (params.keynumToHold != 0.0f)
        params.hold = static_cast<float>(params.hold * std::exp2(params.keynumToHold * (60 - note) / 1200.0));
    if (params.keynumToDecay != 0.0f)
        params.decay = static_cast<float>(params.decay * std::exp2(params.keynumToDecay * (60 - note) / 1200.0));

    releaseTime = releaseOverride > 0.0f ? releaseOverride : params.release;
    level = 0.0f;
    sustainLevel = std::clamp(params.sustain, 0.0f, 1.0f);
    enterStage(Stage::Delay);
}

float Envelope::dbFactorPerSample(double time, double decibels) const noexcept
{
    const double frames = std::min(std::max(time, 0.0) * sampleRate, 2.0e9);
    const double n = static_cast<double>(std::max(1L, std::lround(frames)));
    return static_cast<float>(std::pow(10.0, -decibels / 20.0 / n));
}

void Envelope::enterStage(Stage s) noexcept
{
    stage = s;
    for (;;)
    {
        switch (stage)
        {
            case Stage::Delay:
                if (params.delay > 0.0f)
                {
                    samplesLeft = stageSamples(params.delay, sampleRate);
                    return;
                }
                stage = Stage::Attack;
                continue;

            case Stage::Attack:
                samplesLeft = stageSamples(params.attack, sampleRate);
                attackStep = (1.0f - level) / static_cast<float>(samplesLeft);
                if (params.attack > 0.0f)
                    return;
                level = 1.0f;
                stage = Stage::Hold;
                continue;

            case Stage::Hold:
                if (params.hold > 0.0f)
                {
                    samplesLeft = stageSamples(params.hold, sampleRate);
                    return;
                }
                stage = Stage::Decay;
                continue;

            case Stage::Decay:
                if (sustainLevel >= level)
                {
                    level = sustainLevel;
                    stage = Stage::Sustain;
                    return;
                }
                if (params.decayMode == 1)
                {
                    double db = sustainLevel > silenceLevel ? -20.0 * std::log10(static_cast<double>(sustainLevel) / level)
                                                            : 96.0;
                    db = std::max(db, 0.01);
                    factor = dbFactorPerSample(params.decay, db);
                }
                else
                {
                    factor = dbFactorPerSample(params.decay, 96.0);
                }
                return;

            case Stage::Release:
                factor = dbFactorPerSample(releaseTime, 96.0);
                if (level <= silenceLevel)
                    stage = Stage::Done;
                return;

            case Stage::Idle:
            case Stage::Sustain:
            case Stage::Done:
                return;
        }
    }
}

float Envelope::step() noexcept
{
    switch (stage)
    {
        case Stage::Delay:
            if (--samplesLeft < 1)
                enterStage(Stage::Attack);
            return 0.0f;

        case Stage::Attack:
            level += attackStep;
            if (level >= 1.0f)
            {
                level = 1.0f;
                enterStage(Stage::Hold);
            }
            else if (--samplesLeft < 1)
            {
                level = 1.0f;
                enterStage(Stage::Hold);
            }
            return level;

        case Stage::Hold:
            if (--samplesLeft < 1)
                enterStage(Stage::Decay);
            return level;

        case Stage::Decay:
            level *= factor;
            if (sustainLevel >= level)
            {
                level = sustainLevel;
                enterStage(Stage::Sustain);
            }
            return level;

        case Stage::Sustain:
            if (level <= silenceLevel)
            {
                stage = Stage::Done;
                return 0.0f;
            }
            return level;

        case Stage::Release:
            level *= factor;
            if (level <= silenceLevel)
            {
                level = 0.0f;
                stage = Stage::Done;
            }
            return level;

        case Stage::Idle:
        case Stage::Done:
            break;
    }
    return 0.0f;
}

int Envelope::render(float* out, int n) noexcept
{
    // The stages with the most samples get loops of their own; every other sample goes
    // through step(). The arithmetic is step()'s, operation for operation.
    int i = 0;
    while (i < n)
    {
        switch (stage)
        {
            case Stage::Sustain:
            {
                if (level <= silenceLevel)
                {
                    stage = Stage::Done;
                    return i;
                }
                const float held = level;
                for (; i < n; ++i)
                    out[i] = held;
                return n;
            }

            case Stage::Decay:
            {
                float l = level;
                const float f = factor, s = sustainLevel;
                for (; i < n; ++i)
                {
                    l *= f;
                    if (s >= l)
                        break;
                    out[i] = l;
                }
                level = l;
                if (i < n)
                {
                    level = s;
                    enterStage(Stage::Sustain);
                    out[i++] = level;
                }
                break;
            }

            case Stage::Release:
            {
                float l = level;
                const float f = factor;
                for (; i < n; ++i)
                {
                    l *= f;
                    if (l <= silenceLevel)
                    {
                        level = 0.0f;
                        stage = Stage::Done;
                        return i;
                    }
                    out[i] = l;
                }
                level = l;
                return n;
            }

            case Stage::Done:
                return i;

            default:
            {
                const float v = step();
                if (stage == Stage::Done)
                    return i;
                out[i++] = v;
                break;
            }
        }
    }
    return n;
}

void Envelope::advance(int n) noexcept
{
    int i = 0;
    while (i < n)
    {
        switch (stage)
        {
            case Stage::Sustain:
                if (level <= silenceLevel)
                    stage = Stage::Done;
                return;
            case Stage::Idle:
            case Stage::Done:
                return;
            case Stage::Release:
            {
                float l = level;
                const float f = factor;
                for (; i < n; ++i)
                {
                    l *= f;
                    if (l <= silenceLevel)
                    {
                        level = 0.0f;
                        stage = Stage::Done;
                        return;
                    }
                }
                level = l;
                return;
            }
            default:
                step();
                ++i;
                break;
        }
    }
}

void Envelope::release() noexcept
{
    if (stage >= Stage::Delay && stage <= Stage::Sustain)
        enterStage(Stage::Release);
}
} // namespace mvs

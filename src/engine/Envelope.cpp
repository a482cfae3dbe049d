/*
 * Produces a volume envelope one sample at a time or in blocks, running through delay, attack,
 * hold, decay, sustain and release. start loads the parameters and enters the first stage;
 * enterStage sets up a stage's countdown or factor and passes over stages of zero length. render
 * and advance cover the bulk of a stage in closed form and leave its last sample to step, so
 * countdown stages and the attack change in one place. The level is kept in double across calls,
 * and decay and release multiply it by a constant factor, which is a straight line in decibels.
 */
#include "engine/Envelope.h"

#include <algorithm>
#include <cmath>

namespace mvs
{
namespace
{
// Rounds to whole samples, at least 1 so that the attack slope can divide by it, and at most 2e9
// so that it fits 32 bits. 0.01 s at 48000 Hz gives 480.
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
    // The scaling is in cents of time per key, centred on note 60: with 100, note 72 gives 2^(-1),
    // half the hold, and note 48 doubles it. Decay below scales the same way.
    if (params.keynumToHold != 0.0f)
        params.hold = static_cast<float>(params.hold * std::exp2(params.keynumToHold * (60 - note) / 1200.0));
    if (params.keynumToDecay != 0.0f)
        params.decay = static_cast<float>(params.decay * std::exp2(params.keynumToDecay * (60 - note) / 1200.0));

    // An override of 0 or less keeps the region's own release.
    releaseTime = releaseOverride > 0.0f ? releaseOverride : params.release;
    level = 0.0;
    sustainLevel = std::clamp(params.sustain, 0.0f, 1.0f);
    // Comes last, because a zero delay runs straight into the attack set-up, which reads the level
    // and the scaled times.
    enterStage(Stage::Delay);
}

// Returns the factor that, applied once per sample, lowers the level by the given decibels over
// the given time: 96 dB in 1 s at 48000 Hz is 0.002 dB per sample. A time of 0 does the whole fall
// in one sample.
float Envelope::dbFactorPerSample(double time, double decibels) const noexcept
{
    const double frames = std::min(std::max(time, 0.0) * sampleRate, 2.0e9);
    const double n = static_cast<double>(std::max(1L, std::lround(frames)));
    return static_cast<float>(std::pow(10.0, -decibels / 20.0 / n));
}

void Envelope::enterStage(Stage s) noexcept
{
    stage = s;
    // Loops until a stage takes time. With delay, attack and hold all 0, one call goes from Delay
    // to Decay with the level at 1, so the first sample is not lost to empty stages.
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
                attackStep = static_cast<float>((1.0 - level) / samplesLeft);
                // A zero attack jumps to full level without using a sample; the slope just
                // computed then goes unused.
                if (params.attack > 0.0f)
                    return;
                level = 1.0;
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
                // Nothing to fall through, as with a sustain of 1, so decay is skipped whatever
                // its time.
                if (sustainLevel >= level)
                {
                    level = sustainLevel;
                    stage = Stage::Sustain;
                    return;
                }
                // In mode 1 the decay time is the time to reach sustain; otherwise it is the time
                // for a full 96 dB fall, so sustain arrives earlier. For sustain 0.5, about 6 dB
                // down, mode 1 takes the whole decay time and the other about 6% of it. A silent
                // sustain uses 96 dB in both, which also avoids the logarithm of 0.
                if (params.decayMode == 1)
                {
                    double db = sustainLevel > silenceLevel ? -20.0 * std::log10(static_cast<double>(sustainLevel) / level)
                                                            : 96.0;
                    db = std::max(db, 0.01);
                    setFactor(dbFactorPerSample(params.decay, db));
                }
                else
                {
                    setFactor(dbFactorPerSample(params.decay, 96.0));
                }
                return;

            case Stage::Release:
                // The rate is fixed at 96 dB per release time, so a release from a lower level
                // ends sooner. One that starts during Delay, at level 0, is over at once.
                setFactor(dbFactorPerSample(releaseTime, 96.0));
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

// Advances by one sample and returns its level. A countdown of 3 yields three samples, the change
// of stage happening on the third, which still returns the old stage's level.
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
            // The step is a rounded float, so the sum may reach 1 slightly before or after the
            // countdown ends. Whichever comes first ends the attack, and the level is set to
            // exactly 1.
            if (level >= 1.0)
            {
                level = 1.0;
                enterStage(Stage::Hold);
            }
            else if (--samplesLeft < 1)
            {
                level = 1.0;
                enterStage(Stage::Hold);
            }
            return static_cast<float>(level);

        case Stage::Hold:
            if (--samplesLeft < 1)
                enterStage(Stage::Decay);
            return static_cast<float>(level);

        case Stage::Decay:
            level *= factor;
            // With a sustain of 0, multiplying alone would creep towards 0 for a very long time.
            // Forcing 0 makes the comparison below succeed, and Sustain then becomes Done.
            if (level < underflowLevel)
                level = 0.0; // where a float level flushes to zero
            if (sustainLevel >= level)
            {
                level = sustainLevel;
                enterStage(Stage::Sustain);
            }
            return static_cast<float>(level);

        case Stage::Sustain:
            // A silent sustain ends the envelope without waiting for a release.
            if (level <= silenceLevel)
            {
                stage = Stage::Done;
                return 0.0f;
            }
            return static_cast<float>(level);

        case Stage::Release:
            level *= factor;
            if (level <= silenceLevel)
            {
                level = 0.0;
                stage = Stage::Done;
            }
            return static_cast<float>(level);

        case Stage::Idle:
        case Stage::Done:
            break;
    }
    return 0.0f;
}

// Sets the factor together with its powers: entry k holds the factor to the power k + 1. Change
// the factor only through here, because step and advance use it directly while renderFalling uses
// the tables.
void Envelope::setFactor(float f) noexcept
{
    factor = f;
    const double d = f;
    powers[0] = d;
    for (int k = 1; k < fallingGroup; ++k)
        powers[k] = powers[k - 1] * d;
    for (int k = 0; k < fallingGroup; ++k)
        powersFloat[k] = static_cast<float>(powers[k]);
}

// Writes whole groups only and returns how many samples that was, possibly 0. For a group of 4,
// level 0.8 and factor 0.5, the output is 0.4, 0.2, 0.1, 0.05, and 0.05 becomes the next anchor.
int Envelope::renderFalling(float* out, int n, double floor) noexcept
{
    // One double anchor per group; the group's levels are the anchor times the factor's
    // powers in float (two roundings from the exact curve, never more). The group holding
    // the stage's end is left to step().
    double l = level;
    const double last = powers[fallingGroup - 1];
    int i = 0;
    for (; i + fallingGroup <= n; i += fallingGroup)
    {
        // The last level of a falling group is its lowest, so testing it alone proves that the
        // whole group stays above the floor.
        const double next = l * last;
        if (!(next > floor))
            break;
        const auto anchor = static_cast<float>(l);
        for (int k = 0; k < fallingGroup; ++k)
            out[i + k] = anchor * powersFloat[k];
        l = next;
    }
    level = l;
    return i;
}

// Counts the attack samples that can be written without ending the stage. Level 0, step 0.25 and 4
// samples left give 3; the fourth reaches 1 and belongs to step.
int Envelope::attackSamplesBeforeItsEnd(int n) const noexcept
{
    // Steps k = 1..m that leave the level below 1 and the countdown at 1 or more.
    std::int64_t m = std::min<std::int64_t>(n, samplesLeft - 1);
    if (m <= 0 || attackStep <= 0.0f)
        return static_cast<int>(std::max<std::int64_t>(m, 0));
    const double step = attackStep;
    const double room = std::ceil((1.0 - level) / step) - 1.0;
    // Compared as double before the cast, since a tiny step can make room too large for an
    // integer.
    if (room < static_cast<double>(m))
        m = std::max<std::int64_t>(static_cast<std::int64_t>(room), 0);
    // The division above may round up by a step; this checks the result against the real sum.
    while (m > 0 && level + static_cast<double>(m) * step >= 1.0)
        --m;
    return static_cast<int>(m);
}

// Returns the number of samples written. Fewer than n means the envelope has finished, and the
// rest of out is untouched, so the caller must not read it. Idle instead fills everything with
// zeros and returns n.
int Envelope::render(float* out, int n) noexcept
{
    // Each stage's samples up to its last one in closed form; the sample that ends a stage
    // (and any few left over) through step().
    int i = 0;
    while (i < n)
    {
        switch (stage)
        {
            case Stage::Idle:
                std::fill(out + i, out + n, 0.0f);
                return n;

            case Stage::Done:
                return i;

            case Stage::Sustain:
            {
                if (level <= silenceLevel)
                {
                    stage = Stage::Done;
                    return i;
                }
                std::fill(out + i, out + n, static_cast<float>(level));
                return n;
            }

            case Stage::Delay:
            case Stage::Hold:
            {
                // Holds back the stage's last sample: with 5 left and room for 3, all 3 are
                // written and 2 remain; with room for 10, only 4 are.
                const int m = std::max(0, std::min(n - i, samplesLeft - 1));
                std::fill(out + i, out + i + m, stage == Stage::Delay ? 0.0f : static_cast<float>(level));
                samplesLeft -= m;
                i += m;
                break;
            }

            case Stage::Attack:
            {
                // The ramp in float from this call's anchor (the rounding of one product
                // and one sum); the anchor itself moves on in double.
                const int m = attackSamplesBeforeItsEnd(n - i);
                const auto base = static_cast<float>(level);
                const float step = attackStep;
                for (int k = 0; k < m; ++k)
                    out[i + k] = base + step * static_cast<float>(k + 1);
                if (m > 0)
                    level += static_cast<double>(m) * attackStep;
                samplesLeft -= m;
                i += m;
                break;
            }

            case Stage::Decay:
                // The underflow level serves as the floor when sustain is lower, so groups stop
                // before the point where step forces the level to 0.
                i += renderFalling(out + i, n - i, std::max(static_cast<double>(sustainLevel), underflowLevel));
                break;

            case Stage::Release:
                i += renderFalling(out + i, n - i, silenceLevel);
                break;
        }
        // Without this check step would consume a sample that has no place in out.
        if (i >= n)
            break;
        const float v = step();
        // The sample on which the envelope finishes is not written or counted.
        if (stage == Stage::Done)
            return i;
        out[i++] = v;
    }
    return n;
}

// Moves the state on by n samples without output, stage by stage as render does, so a caller can
// skip ahead and continue from there.
void Envelope::advance(int n) noexcept
{
    while (n > 0)
    {
        switch (stage)
        {
            case Stage::Idle:
            case Stage::Done:
                return;

            case Stage::Sustain:
                if (level <= silenceLevel)
                    stage = Stage::Done;
                return;

            case Stage::Delay:
            case Stage::Hold:
            {
                const int m = std::max(0, std::min(n, samplesLeft - 1));
                samplesLeft -= m;
                n -= m;
                break;
            }

            case Stage::Attack:
            {
                const int m = attackSamplesBeforeItsEnd(n);
                if (m > 0)
                    level += static_cast<double>(m) * attackStep;
                samplesLeft -= m;
                n -= m;
                break;
            }

            case Stage::Decay:
            case Stage::Release:
            {
                const bool decaying = stage == Stage::Decay;
                const double floor = decaying ? std::max(static_cast<double>(sustainLevel), underflowLevel)
                                              : static_cast<double>(silenceLevel);
                // The whole fall in one power instead of n multiplications, valid only if it stays
                // above the floor.
                const double l = level * std::pow(static_cast<double>(factor), n);
                if (l > floor)
                {
                    level = l;
                    return;
                }
                // The stage ends inside these samples; what follows holds (Sustain) or is over.
                if (!decaying)
                {
                    level = 0.0;
                    stage = Stage::Done;
                    return;
                }
                level = sustainLevel;
                enterStage(Stage::Sustain);
                // The exact sample of the crossing is not needed: Sustain holds one level, so the
                // remaining count makes no difference.
                --n;
                continue;
            }
        }
        if (n > 0)
        {
            step();
            --n;
        }
    }
}

void Envelope::release() noexcept
{
    // The range test depends on the order in which Stage declares its values. The level is kept,
    // so a note let go halfway through its attack falls from 0.5, not from 1.
    if (stage >= Stage::Delay && stage <= Stage::Sustain)
        enterStage(Stage::Release);
}
} // namespace mvs

#include "engine/Envelope.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace mvs
{
namespace
{
using Stage = Envelope::Stage;
constexpr double rate = 48000.0;

EnvelopeParams params(float delay, float attack, float hold, float decay, float sustain, float release,
                      std::uint8_t mode = 0)
{
    EnvelopeParams p;
    p.delay = delay;
    p.attack = attack;
    p.hold = hold;
    p.decay = decay;
    p.sustain = sustain;
    p.release = release;
    p.decayMode = mode;
    return p;
}

// Steps until the level first reaches target (from above when falling); returns the step count.
int stepsUntil(Envelope& e, float target, bool falling, int limit = 10000000)
{
    for (int n = 1; n <= limit; ++n)
    {
        const float v = e.step();
        if (falling ? v <= target : v >= target)
            return n;
    }
    return -1;
}
} // namespace

TEST(Envelope, StartsFromTheDefaults)
{
    const Envelope e;
    EXPECT_EQ(e.stage, Stage::Idle);
    EXPECT_EQ(e.level, 0.0f);
    EXPECT_EQ(e.sustainLevel, 1.0f);
    EXPECT_EQ(e.releaseTime, 0.05f);
    EXPECT_EQ(e.factor, 1.0f);
    EXPECT_EQ(e.sampleRate, 44100.0);
    EXPECT_EQ(e.params.attack, 0.001f);
    EXPECT_EQ(e.params.decay, 0.001f);
}

TEST(Envelope, ZeroTimesAreSkippedAtOnce)
{
    Envelope e;
    e.start(params(0, 0, 0, 1.0f, 1.0f, 0.1f), rate, -1, 60);
    EXPECT_EQ(e.stage, Stage::Sustain);
    EXPECT_EQ(e.step(), 1.0f) << "attack 0 starts at full level on the first sample";

    e.start(params(0, 0, 0, 1.0f, 0.5f, 0.1f), rate, -1, 60);
    EXPECT_EQ(e.stage, Stage::Decay);
    EXPECT_EQ(e.level, 1.0f);
}

TEST(Envelope, DelayAttackAndHoldLastTheirTimes)
{
    Envelope e;
    e.start(params(0.01f, 0.02f, 0.005f, 1.0f, 1.0f, 0.1f), rate, -1, 60);
    for (int n = 0; n < 480; ++n)
        ASSERT_EQ(e.step(), 0.0f) << n; // 10 ms of delay
    EXPECT_EQ(e.stage, Stage::Attack);
    // A linear ramp over 960 samples.
    EXPECT_NEAR(e.step(), 1.0f / 960.0f, 1e-6f);
    for (int n = 2; n < 480; ++n)
        e.step();
    EXPECT_NEAR(e.step(), 0.5f, 1e-4f);
    const int rest = stepsUntil(e, 1.0f, false);
    EXPECT_NEAR(rest, 480, 1);
    EXPECT_EQ(e.stage, Stage::Hold);
    for (int n = 0; n < 239; ++n)
        e.step();
    EXPECT_EQ(e.stage, Stage::Hold);
    e.step();
    EXPECT_EQ(e.stage, Stage::Sustain) << "sustain 1: decay is skipped";
}

TEST(Envelope, DecayModes)
{
    // Mode 1: the decay time is the time to reach the sustain level.
    Envelope one;
    one.start(params(0, 0, 0, 0.5f, 0.5f, 0.1f, 1), rate, -1, 60);
    const int exact = stepsUntil(one, 0.5f, true);
    EXPECT_NEAR(exact, 24000, 240); // float factor: within 1 %
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ(one.step(), 0.5f);
    EXPECT_EQ(one.stage, Stage::Sustain);
    EXPECT_NEAR(20 * std::log10(one.level), -6.02, 0.01);

    // Mode 0: the decay time is a fall through 96 dB; -6.02 dB takes about 1/16 of it.
    Envelope zero;
    zero.start(params(0, 0, 0, 0.5f, 0.5f, 0.1f, 0), rate, -1, 60);
    const int early = stepsUntil(zero, 0.5f, true);
    EXPECT_NEAR(early, 24000 * 6.0206 / 96.0, 15);
    EXPECT_EQ(zero.stage, Stage::Sustain);
    EXPECT_EQ(zero.level, 0.5f);
}

TEST(Envelope, ReleaseFalls96DecibelsInItsTime)
{
    Envelope e;
    e.start(params(0, 0, 0, 1.0f, 1.0f, 0.25f), rate, -1, 60);
    e.release();
    EXPECT_EQ(e.stage, Stage::Release);
    // From level 1 the silence threshold (-100 dB) lies just beyond the 96 dB of the time.
    const int n = stepsUntil(e, 0.0f, true);
    EXPECT_NEAR(n, 12000 * 100.0 / 96.0, 125);
    EXPECT_EQ(e.stage, Stage::Done);

    // An override replaces the params' release.
    Envelope o;
    o.start(params(0, 0, 0, 1.0f, 1.0f, 0.25f), rate, 0.5f, 60);
    EXPECT_EQ(o.releaseTime, 0.5f);
    o.release();
    EXPECT_FLOAT_EQ(o.factor, static_cast<float>(std::pow(10.0, -96.0 / 20.0 / 24000.0)));

    // Only stages 1..5 enter release.
    Envelope idle;
    idle.release();
    EXPECT_EQ(idle.stage, Stage::Idle);
}

TEST(Envelope, SustainZeroDecaysUntilTheLevelUnderflows)
{
    juce::ScopedNoDenormals noDenormals;
    Envelope e;
    e.start(params(0, 0, 0, 0.001f, 0.0f, 0.1f), rate, -1, 60);
    int n = 0;
    while (e.stage == Stage::Decay && n < 10000000)
    {
        e.step();
        ++n;
    }
    EXPECT_EQ(e.stage, Stage::Sustain);
    EXPECT_EQ(e.level, 0.0f);
    // About 48 samples per 96 dB down to the smallest normal float (-759 dB).
    EXPECT_NEAR(n, 48 * 759.0 / 96.0, 10);
    EXPECT_EQ(e.step(), 0.0f);
    EXPECT_EQ(e.stage, Stage::Done);
}

TEST(Envelope, KeyScalingOfHoldAndDecay)
{
    struct Case
    {
        float keynumToHold, keynumToDecay;
        int note;
        float hold, decay;
    };
    const Case cases[] = {
        { 100, 0, 72, 0.5f, 1.0f },   // an octave up with 100 cents per key halves the hold
        { 100, 0, 48, 2.0f, 1.0f },
        { 0, 50, 84, 1.0f, 0.5f },    // two octaves up at 50 cents per key halve the decay
        { 0, -100, 72, 1.0f, 2.0f },
        { 100, 100, 60, 1.0f, 1.0f }, // key 60 is neutral
    };
    for (const auto& c : cases)
    {
        EnvelopeParams p = params(0, 0, 1.0f, 1.0f, 0.5f, 0.1f);
        p.keynumToHold = c.keynumToHold;
        p.keynumToDecay = c.keynumToDecay;
        Envelope e;
        e.start(p, rate, -1, c.note);
        EXPECT_FLOAT_EQ(e.params.hold, c.hold) << c.note;
        EXPECT_FLOAT_EQ(e.params.decay, c.decay) << c.note;
        EXPECT_EQ(e.samplesLeft, std::lround(c.hold * rate));
    }
}

TEST(Envelope, DbFactorPerSample)
{
    Envelope e;
    e.sampleRate = 1000.0;
    EXPECT_FLOAT_EQ(e.dbFactorPerSample(0.1, 20.0), static_cast<float>(std::pow(10.0, -1.0 / 100.0)));
    EXPECT_FLOAT_EQ(e.dbFactorPerSample(0.0, 20.0), 0.1f);  // at least one sample
    EXPECT_FLOAT_EQ(e.dbFactorPerSample(-5.0, 40.0), 0.01f);
}

// Render and advance work in closed form (start + n x step, start x factor^n); stepping
// accumulates one sample at a time. Both are the same curve to double precision, and they
// end on the same sample.
TEST(Envelope, BulkRenderingAndAdvancingFollowStepping)
{
    juce::ScopedNoDenormals noDenormals;
    const EnvelopeParams cases[] = {
        params(0, 0, 0, 0.01f, 0.3f, 0.01f, 0),
        params(0.001f, 0.002f, 0.001f, 0.003f, 0.6f, 0.002f, 1),
        params(0, 0.0005f, 0, 0.001f, 0.0f, 0.001f, 0),
        params(0.0002f, 0, 0.0004f, 0.002f, 1.0f, 0.003f, 1),
    };
    for (const auto& p : cases)
        for (int releaseAt : { 7, 100, 400 })
        {
            Envelope stepped, rendered, advanced;
            stepped.start(p, rate, -1, 64);
            rendered = stepped;
            advanced = stepped;
            std::vector<float> expected;
            bool done = false;
            for (int n = 0; n < 4000 && !done; ++n)
            {
                if (n == releaseAt)
                    stepped.release();
                const float v = stepped.step();
                done = stepped.stage == Stage::Done;
                if (!done)
                    expected.push_back(v);
            }

            std::vector<float> got;
            float chunk[37];
            int total = 0;
            for (bool finished = false; !finished && total < 4000;)
            {
                const int want = std::min(37, releaseAt > total ? releaseAt - total : 37);
                if (total == releaseAt)
                {
                    rendered.release();
                    advanced.release();
                }
                const int produced = rendered.render(chunk, want);
                advanced.advance(produced);
                got.insert(got.end(), chunk, chunk + produced);
                total += produced;
                finished = produced < want;
            }
            ASSERT_EQ(got.size(), expected.size());
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_NEAR(got[i], expected[i], std::abs(static_cast<double>(expected[i])) * 1e-6) << i;
            EXPECT_EQ(rendered.stage, Stage::Done);
            advanced.advance(1); // the step that found the envelope finished
            EXPECT_EQ(advanced.stage, Stage::Done);
            EXPECT_NEAR(advanced.level, rendered.level, rendered.level * 1e-12);
        }
}
} // namespace mvs

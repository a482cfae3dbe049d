/*
 * Drives the master bus with a dry mix and three effect sends, one block at a time, and reads the
 * result back from the mix buffer. Run counters show when the reverb, delay and chorus are
 * processed and when they are left idle to save work. The other tests follow the signal through
 * volume, limiter and the final clamp, whose flag and counter report clipping. Settings are read
 * through a pointer, and a change takes effect with prepare, updateTargets or the next process
 * call.
 */
#include "engine/EngineMasterBus.h"

#include "support/SignalProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace mvs
{
namespace
{
// The bus keeps a pointer to the settings member, so a rig must not be copied or moved, and
// settings is declared before bus so that it exists first.
struct BusRig
{
    explicit BusRig(double sampleRate = 48000.0, int block = 512) : n(block)
    {
        for (auto* b : { &mix, &reverb, &delay, &chorus })
            b->setSize(2, block);
        bus.prepare(sampleRate, block);
    }

    // Needed before each block, because process leaves its output in mix and that would otherwise
    // be fed in again as input.
    void silentSends()
    {
        for (auto* b : { &mix, &reverb, &delay, &chorus })
            b->clear();
    }

    // The generator starts from a fixed seed and runs on between calls, so buffers get different
    // noise but a test sees the same values on each run.
    void noiseInto(juce::AudioBuffer<float>& b, float amplitude)
    {
        std::uniform_real_distribution<float> d(-amplitude, amplitude);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                b.setSample(ch, i, d(random));
    }

    void process()
    {
        const juce::ScopedNoDenormals noDenormals;
        bus.process(mix, reverb, delay, chorus, n);
    }

    int n;
    EngineMasterSettings settings;
    EngineMasterBus bus { &settings };
    juce::AudioBuffer<float> mix, reverb, delay, chorus;
    std::mt19937 random { 7 };
};
} // namespace

TEST(MasterBus, SilentSendsKeepReverbAndChorusIdleAndTheDelayStopsAtItsLimit)
{
    BusRig rig;
    // Defaults: 380 ms + 2500 ms at 48 kHz in 512-sample sub-blocks: L = 2 + 270. After
    // prepare the delay's count starts at the reverb's hold (93), so it runs L - 93 times.
    EXPECT_EQ(rig.bus.getReverbHoldBlocks(), 93);
    for (int b = 0; b < 400; ++b)
    {
        rig.silentSends();
        rig.process();
        ASSERT_EQ(rig.mix.getMagnitude(0, 0, rig.n), 0.0f);
    }
    EXPECT_EQ(rig.bus.reverbRuns, 0);
    EXPECT_EQ(rig.bus.chorusRuns, 0);
    EXPECT_EQ(rig.bus.delayRuns, 272 - 93);
}

TEST(MasterBus, DelayRunsItsTimeAndTailAfterTheSendFallsSilent)
{
    BusRig rig;
    rig.settings.delayTime = 1200.0f;
    rig.settings.delayTail = 8000.0f;
    for (int b = 0; b < 2000; ++b) // let the post-prepare run-on end
    {
        rig.silentSends();
        rig.process();
    }
    // The run-on has already moved the counter, so the test measures the difference from here.
    const auto before = rig.bus.delayRuns;
    rig.silentSends();
    rig.noiseInto(rig.delay, 0.5f);
    rig.process();
    for (int b = 0; b < 1000; ++b)
    {
        rig.silentSends();
        rig.process();
    }
    // 9200 ms are 441600 samples or 862.5 sub-blocks. The whole part plus 2 gives 864, and the
    // block that carried the send adds one.
    EXPECT_EQ(rig.bus.delayRuns - before, 1 + 864);
}

TEST(MasterBus, ReverbRingsOutUntilItsTailStaysBelowTheThresholdForAboutASecond)
{
    BusRig rig;
    rig.settings.limiter = false; // its look-ahead would carry the return one block further
    rig.silentSends();
    rig.noiseInto(rig.reverb, 0.5f);
    rig.process();

    std::int64_t lastAudibleReturn = 0;
    for (int b = 1; b < 3000; ++b)
    {
        rig.silentSends();
        rig.process();
        if (rig.mix.getMagnitude(0, 0, rig.n) > 0.0f || rig.mix.getMagnitude(1, 0, rig.n) > 0.0f)
            lastAudibleReturn = b;
    }
    const auto runs = rig.bus.reverbRuns;
    // The hold counts quiet blocks after the tail, so a reverb that really rang must have run
    // longer than the send's block plus the 93 held ones.
    EXPECT_GT(runs, 1 + rig.bus.getReverbHoldBlocks());
    EXPECT_LT(runs, 3000) << "the reverb stops once its tail has been quiet long enough";
    EXPECT_EQ(rig.bus.getReverbSilentBlocks(), rig.bus.getReverbHoldBlocks());
    // The reverb runs without a gap from block 0 to block runs - 1, so a sound heard at block runs
    // or later would come from an idle unit.
    EXPECT_LT(lastAudibleReturn, runs) << "an idle reverb adds nothing";

    // A new send wakes it from its kept state.
    rig.silentSends();
    rig.noiseInto(rig.reverb, 0.5f);
    rig.process();
    EXPECT_EQ(rig.bus.reverbRuns, runs + 1);
}

TEST(MasterBus, ChorusRunsWhileItsSendSoundsAndOneSubBlockAfter)
{
    BusRig rig;
    rig.silentSends();
    rig.noiseInto(rig.chorus, 1.0e-6f * 0.9f); // below the chorus threshold
    rig.process();
    EXPECT_EQ(rig.bus.chorusRuns, 0);
    rig.silentSends();
    rig.noiseInto(rig.chorus, 0.5f);
    rig.process();
    EXPECT_TRUE(rig.bus.wasChorusActive());
    for (int b = 0; b < 5; ++b)
    {
        rig.silentSends();
        rig.process();
    }
    // One run for the block with the send and one for the silent block after it. The quiet noise
    // at the start added none.
    EXPECT_EQ(rig.bus.chorusRuns, 2);
}

// The feedback is 10 to the power of -3 * time / tail, with the time kept within 40 to 1200 ms and
// the tail within 500 to 8000 ms. For 380 and 2500 ms the exponent is -0.456, which gives 0.35.
// The last unclamped result is so small that it counts as zero.
TEST(MasterBus, DelayFeedbackFallsSixtyDecibelsOverTheTail)
{
    const struct
    {
        float time, tail, feedback, usedTime;
    } cases[] = {
        { 380.0f, 2500.0f, 0.35f, 380.0f },
        { 40.0f, 500.0f, 0.57544f, 40.0f },
        { 10.0f, 100.0f, 0.57544f, 40.0f },      // both clamp up
        { 5000.0f, 20000.0f, 0.35481f, 1200.0f }, // both clamp down
        { 1200.0f, 500.0f, 0.0f, 1200.0f },       // exp(-16.6) = 6.3e-8
    };
    for (const auto& c : cases)
    {
        BusRig rig;
        rig.settings.delayTime = c.time;
        rig.settings.delayTail = c.tail;
        rig.bus.updateTargets();
        const auto& p = rig.bus.getDelayParameters();
        EXPECT_NEAR(p.feedback, c.feedback, 1.0e-3f) << c.time << " " << c.tail;
        EXPECT_FLOAT_EQ(p.timeMs, c.usedTime);
        EXPECT_FLOAT_EQ(p.toneHz, 5000.0f);
        EXPECT_FLOAT_EQ(p.crossFeed, 1.0f);
        // The computed parameters must also have reached the delay unit, not just the bus's own
        // copy.
        EXPECT_FLOAT_EQ(rig.bus.delayUnit.getParameters().feedback, p.feedback);
    }
}

TEST(MasterBus, VolumeAtOrBelowMinus60SilencesTheOutput)
{
    for (const float volume : { -60.0f, -90.0f })
    {
        BusRig rig;
        rig.settings.volume = volume;
        rig.settings.limiter = false;
        // Preparing again after the change makes the first block start at the new volume, which
        // the checks below rely on.
        rig.bus.prepare(48000.0, 512);
        rig.silentSends();
        rig.noiseInto(rig.mix, 0.5f);
        // The reverb send is filled too, so its return has to be silenced along with the dry mix.
        rig.noiseInto(rig.reverb, 0.5f);
        rig.process();
        EXPECT_EQ(rig.mix.getMagnitude(0, 0, rig.n), 0.0f);
        EXPECT_EQ(rig.mix.getMagnitude(1, 0, rig.n), 0.0f);
    }
    BusRig rig;
    rig.settings.volume = -6.0f;
    rig.settings.limiter = false;
    rig.bus.prepare(48000.0, 512);
    rig.silentSends();
    rig.mix.setSample(0, 100, 0.5f);
    rig.process();
    // -6 dB is a factor of 10 to the power of -0.3, or 0.501187.
    EXPECT_NEAR(rig.mix.getSample(0, 100), 0.5f * 0.501187f, 1.0e-5f);
}

// A value of exactly 0.999 does not exceed the limit and leaves the flag down. When both channels
// clip in one call, the count still rises by just one.
TEST(MasterBus, ClipClampsEachChannelThatExceedsAndRaisesTheFlag)
{
    const struct
    {
        float left, right;
        bool leftClamped, rightClamped;
    } cases[] = {
        { 1.2f, 0.5f, true, false },   { 0.999f, -0.999f, false, false }, { 0.5f, -1.5f, false, true },
        { -2.0f, 3.0f, true, true },   { 0.0f, 0.0f, false, false },
    };
    for (const auto& c : cases)
    {
        BusRig rig;
        juce::AudioBuffer<float> b(2, 64);
        for (int i = 0; i < 64; ++i)
        {
            // The loud sample at 10, quieter ones elsewhere that a clamp leaves alone.
            b.setSample(0, i, i == 10 ? c.left : 0.25f * c.left);
            b.setSample(1, i, i == 10 ? c.right : -0.25f * c.right);
        }
        rig.bus.clipOutput(b, 64);
        const auto expect = [](float v, bool clamped) { return clamped ? juce::jlimit(-0.999f, 0.999f, v) : v; };
        EXPECT_FLOAT_EQ(b.getSample(0, 10), expect(c.left, c.leftClamped));
        EXPECT_FLOAT_EQ(b.getSample(1, 10), expect(c.right, c.rightClamped));
        EXPECT_FLOAT_EQ(b.getSample(0, 3), expect(0.25f * c.left, c.leftClamped));
        // Taking the flag with exchange also clears it, which the next check confirms.
        EXPECT_EQ(rig.bus.clipped.exchange(0), (c.leftClamped || c.rightClamped) ? 1 : 0) << c.left << " " << c.right;
        EXPECT_EQ(rig.bus.clipped.load(), 0);
        EXPECT_EQ(rig.bus.clipCount.load(), (c.leftClamped || c.rightClamped) ? 1u : 0u);
    }
}

TEST(MasterBus, ClipFlagStaysUntilItsReaderTakesIt)
{
    BusRig rig;
    // With the limiter on, the peak would be turned down below 0.999 and the clamp would have
    // nothing to do.
    rig.settings.limiter = false;
    rig.bus.updateTargets();
    rig.silentSends();
    rig.mix.setSample(0, 3, 1.2f);
    rig.process();
    EXPECT_FLOAT_EQ(rig.mix.getSample(0, 3), 0.999f);
    // Three blocks without clipping must not clear the flag, or a slow reader would miss the
    // event.
    for (int b = 0; b < 3; ++b)
    {
        rig.silentSends();
        rig.process();
    }
    EXPECT_EQ(rig.bus.clipped.exchange(0), 1);
    EXPECT_EQ(rig.bus.clipped.exchange(0), 0);
}

TEST(MasterBus, ClipCountMovesOncePerClippedBlockWhoeverTakesTheFlag)
{
    BusRig rig;
    rig.settings.limiter = false;
    rig.bus.updateTargets();
    // Three of the five blocks clip. The quiet ones in between check that the count does not move
    // without a new clip.
    const bool clippedBlocks[] = { true, false, true, true, false };
    std::uint32_t expected = 0;
    for (const bool loud : clippedBlocks)
    {
        rig.silentSends();
        rig.mix.setSample(1, 7, loud ? -1.5f : 0.5f);
        rig.process();
        expected += loud ? 1u : 0u;
        rig.bus.clipped.exchange(0); // one reader taking the flag leaves the count alone
        EXPECT_EQ(rig.bus.clipCount.load(), expected);
    }
}

TEST(MasterBus, SwitchingTheLimiterResetsItAndSetsTheLatency)
{
    BusRig rig;
    EXPECT_TRUE(rig.bus.isLimiterOn());
    EXPECT_EQ(rig.bus.getLatencySamples(), 48);
    rig.silentSends();
    for (int i = 0; i < rig.n; ++i)
        rig.mix.setSample(0, i, 2.0f);
    rig.process();
    EXPECT_LT(rig.bus.limiterUnit.getGain(), 1.0f);

    rig.settings.limiter = false;
    rig.silentSends();
    rig.process();
    EXPECT_FALSE(rig.bus.isLimiterOn());
    EXPECT_EQ(rig.bus.getLatencySamples(), 0);
    // The loud block had pulled the gain below 1. It is back at 1 at once, so switching off resets
    // the limiter rather than letting its release run out.
    EXPECT_EQ(rig.bus.limiterUnit.getGain(), 1.0f);

    // Switched on again: empty look-ahead lines, so the first 48 samples are silent.
    rig.settings.limiter = true;
    rig.silentSends();
    for (int i = 0; i < rig.n; ++i)
        rig.mix.setSample(0, i, 0.5f);
    rig.process();
    EXPECT_TRUE(rig.bus.isLimiterOn());
    for (int i = 0; i < 48; ++i)
        ASSERT_EQ(rig.mix.getSample(0, i), 0.0f) << i;
    EXPECT_NEAR(rig.mix.getSample(0, 48), 0.5f, 1.0e-6f);
}
} // namespace mvs

/*
 * Renders one layer of the engine on the calling thread and compares output samples, send buses,
 * ramps and control values with numbers worked out by hand. A test writes its settings, calls
 * prepare, then renders sub-blocks of a constant-level instrument, so a change in the output comes
 * from the gain path rather than the waveform. Settings written before prepare apply at once;
 * those changed later travel along a ramp of 960 samples. The buffers hold just the latest
 * sub-block, so checks after several renders look at the last one.
 */
#include "engine/EngineLayer.h"

#include "support/EngineFixtures.h"
#include "support/SignalProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace mvs
{
namespace
{
// At this rate the 20 ms ramp is 960 samples and one period at 1 Hz is 48000, which the expected
// values below depend on.
constexpr double rate = 48000.0;

// One layer with its own settings, buffers and a steady instrument; renders on the calling
// thread with denormals flushed, as the engine does.
struct LayerRig
{
    explicit LayerRig(float level = 0.5f) : instrument(test::makeDcInstrument(level))
    {
        // The size limits a single render call to 2048 samples.
        for (auto* b : { &out, &reverb, &delay, &chorus })
            b->setSize(2, 2048);
    }

    void prepare()
    {
        // The layer gets a plain pointer, so the rig's shared_ptr has to keep the instrument alive
        // through the renders.
        layer.publishInstrument(instrument.get());
        layer.prepare(rate);
    }

    void clearBuses()
    {
        for (auto* b : { &reverb, &delay, &chorus })
            b->clear();
    }

    void render(int n, std::vector<EngineBlockEvent> events = {}, bool sendsOn = true)
    {
        const juce::ScopedNoDenormals noDenormals;
        // Clearing first means that whatever a bus holds afterwards came from this call. The
        // output is not cleared, so tests expecting zeros there rely on the layer writing those
        // samples.
        clearBuses();
        layer.render(out, reverb, delay, chorus, sendsOn, events.data(), static_cast<int>(events.size()), n);
    }

    // Holds a note and renders until the attack and every ramp have settled.
    void holdAndSettle(int note = 60)
    {
        // Eleven sub-blocks of 256 make 2816 samples, almost three ramp lengths. Afterwards
        // indices 0 to 255 of the buffers hold the settled signal.
        render(256, { test::noteOnAt(0, note) });
        for (int i = 0; i < 10; ++i)
            render(256);
    }

    EngineLayerSettings settings;
    // The layer keeps the address of settings, so settings is declared first: it is built before
    // the layer and destroyed after it.
    EngineLayer layer { 0, &settings };
    std::shared_ptr<Instrument> instrument;
    juce::AudioBuffer<float> out, reverb, delay, chorus;
};

float at(const juce::AudioBuffer<float>& b, int ch, int i) { return b.getSample(ch, i); }
} // namespace

TEST(EngineLayer, EventsActAtTheirSampleOffsetsInsideTheSubBlock)
{
    // Offsets are clamped into 0..numSamples: beyond the end acts after every sample,
    // a negative one before the first.
    const struct
    {
        int offset;
        int firstSoundingAtOrAfter; // -1: silent in this sub-block
    } cases[] = { { 0, 0 }, { 100, 100 }, { 255, 255 }, { 256, -1 }, { 5000, -1 }, { -7, 0 } };
    for (const auto& c : cases)
    {
        LayerRig rig;
        rig.prepare();
        rig.render(256, { test::noteOnAt(c.offset, 60) });
        // With -1 the silent stretch becomes the whole sub-block, so the loop below checks all 256
        // samples.
        const int expectedStart = c.firstSoundingAtOrAfter < 0 ? 256 : c.firstSoundingAtOrAfter;
        for (int i = 0; i < expectedStart; ++i)
            ASSERT_EQ(at(rig.out, 0, i), 0.0f) << "offset " << c.offset << " sample " << i;
        if (c.firstSoundingAtOrAfter >= 0)
        {
            // Up to two samples of grace let the attack rise from zero. For offset 255 the index
            // is capped at 255, so there the very first sample has to sound.
            EXPECT_GT(at(rig.out, 0, std::min(expectedStart + 2, 255)), 0.0f) << c.offset;
        }
        EXPECT_EQ(rig.layer.activeVoices.load(), 1) << "the note started either way, offset " << c.offset;
    }
}

TEST(EngineLayer, EventsAtEqualOffsetsApplyInListOrderWithNothingBetween)
{
    // A note-on then an all-sound-off at the same offset renders nothing of the note; a few
    // samples later, at most those samples of it.
    for (const int gap : { 0, 3 })
    {
        LayerRig rig;
        rig.prepare();
        // Controller 120 is all-sound-off. With a gap of 3 the note can sound at samples 64, 65
        // and 66 and is cut at 67.
        rig.render(256, { test::noteOnAt(64, 60), test::controllerAt(64 + gap, 120, 0) });
        int sounding = 0;
        for (int i = 0; i < 256; ++i)
            sounding += at(rig.out, 0, i) != 0.0f ? 1 : 0;
        // An upper bound, not an equality, because the first sample of the attack may itself be
        // zero.
        EXPECT_LE(sounding, gap) << gap;
        if (gap > 0)
        {
            EXPECT_GE(sounding, 1);
        }
        EXPECT_EQ(rig.layer.activeVoices.load(), 0);
    }
}

TEST(EngineLayer, PanIsABalanceAndVolumeBelowMinus60IsSilence)
{
    LayerRig reference;
    reference.prepare();
    reference.holdAndSettle();
    // The level at default settings. Dividing by it cancels the instrument's own level and leaves
    // the gain of each channel.
    const float centre = at(reference.out, 0, 100);
    ASSERT_GT(centre, 0.0f);
    EXPECT_FLOAT_EQ(at(reference.out, 1, 100), centre);

    const struct
    {
        // Pan lowers one side linearly and leaves the other at full level: 50 gives left 0.5 and
        // right 1. Volume is in decibels, so -6 gives 10^(-6/20) = 0.501187. The cut lies at -60
        // itself: -59.9 still passes 0.0010116, while -60 gives exactly 0.
        float pan, volume, left, right;
    } cases[] = {
        { 0.0f, 0.0f, 1.0f, 1.0f },    { 100.0f, 0.0f, 0.0f, 1.0f },   { -100.0f, 0.0f, 1.0f, 0.0f },
        { 50.0f, 0.0f, 0.5f, 1.0f },   { -25.0f, 0.0f, 1.0f, 0.75f },  { 0.0f, -6.0f, 0.501187f, 0.501187f },
        { 0.0f, -59.9f, 0.0010116f, 0.0010116f }, { 0.0f, -60.0f, 0.0f, 0.0f }, { 30.0f, -80.0f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        LayerRig rig;
        rig.settings.pan = c.pan;
        rig.settings.volume = c.volume;
        rig.prepare();
        rig.holdAndSettle();
        EXPECT_NEAR(at(rig.out, 0, 100) / centre, c.left, 1.0e-4f) << c.pan << " " << c.volume;
        EXPECT_NEAR(at(rig.out, 1, 100) / centre, c.right, 1.0e-4f) << c.pan << " " << c.volume;
        EXPECT_EQ(rig.layer.activeVoices.load(), 1) << "voices keep running at any volume";
    }
}

TEST(EngineLayer, TremoloSwingsTheGainAndReachesZeroThroughTheRamp)
{
    // Depth 100 at 1 Hz: after three quarters of a period (18 sub-blocks of 2000 samples)
    // the block-rate gain is 0, reached 960 samples into the next sub-block's ramp.
    LayerRig rig;
    rig.settings.tremolo = 100.0f;
    rig.settings.tremoloRate = 1.0f;
    rig.prepare();
    // The note starts in the first of the 18 sub-blocks. Together they cover 36000 samples, or
    // 0.75 s, where the sine is -1 and the gain is 1 - 2 / 2 = 0.
    rig.render(2000, { test::noteOnAt(0, 60) });
    for (int b = 1; b < 18; ++b)
        rig.render(2000);
    EXPECT_NEAR(rig.layer.getTremoloGain(), 0.0f, 1.0e-6f);
    // The buffer holds the eighteenth sub-block, whose ramp starts from the gain of the
    // seventeenth: 1 - (1 + 0.966) / 2, about 0.017. A jump straight to the new gain would make
    // this sample zero.
    EXPECT_GT(std::abs(at(rig.out, 0, 0)), 1.0e-3f);
    for (int i = 959; i < 2000; ++i)
        ASSERT_NEAR(at(rig.out, 0, i), 0.0f, 1.0e-6f) << i;

    // The gain follows 1 - (1 - sin(phase)) * depth / 2, moved once per sub-block.
    const struct
    {
        // Worked rows: depth 50 at three quarters of a period gives 1 - 2 * 0.5 / 2 = 0.5. In the
        // last row 1000 samples at 12 Hz are a quarter period, so the gain is 1; an unclamped 50
        // Hz would give about 0.63.
        float depth, rateHz;
        int samples;
        float gain;
    } cases[] = { { 0.0f, 5.0f, 12000, 1.0f }, { 100.0f, 1.0f, 12000, 1.0f }, { 100.0f, 1.0f, 24000, 0.5f },
                  { 50.0f, 1.0f, 36000, 0.5f }, { 100.0f, 50.0f, 1000, 1.0f } /* rate clamps to 12 Hz */ };
    for (const auto& c : cases)
    {
        LayerRig r;
        r.settings.tremolo = c.depth;
        r.settings.tremoloRate = c.rateHz;
        r.prepare();
        // A direct call moves the oscillator by the full count in one step, so no audio has to be
        // rendered.
        r.layer.advanceTremolo(c.samples);
        EXPECT_NEAR(r.layer.getTremoloGain(), c.gain, 1.0e-5f) << c.depth << " " << c.rateHz << " " << c.samples;
    }
}

TEST(EngineLayer, AutopanAroundFullRightMovesOnlyTheLeftChannel)
{
    LayerRig rig;
    rig.settings.pan = 100.0f;
    rig.settings.autopan = 100.0f;
    rig.settings.autopanRate = 1.0f;
    rig.prepare();
    for (int step = 1; step <= 16; ++step)
    {
        rig.layer.advanceAutopan(3000); // 1/16 of a period
        // The advance moves just the oscillator; this call turns the new offset into ramp targets,
        // so it has to come before they are read.
        rig.layer.updateTargets();
        const double phase = juce::MathConstants<double>::twoPi * step / 16.0;
        const float offset = static_cast<float>(std::sin(phase));
        EXPECT_NEAR(rig.layer.getAutopanOffset(), offset, 1.0e-5f) << step;
        EXPECT_FLOAT_EQ(rig.layer.rightRamp.getTarget(), 1.0f) << step;
        // A positive offset would push beyond full right and is held there, leaving left at 0. At
        // step 12 the offset is -1, which cancels the pan of 100 and brings left up to 1, the
        // centre position.
        EXPECT_NEAR(rig.layer.leftRamp.getTarget(), std::max(0.0f, -offset), 1.0e-5f) << step;
    }
    // Depth 0 returns the oscillator to phase 0.
    rig.settings.autopan = 0.0f;
    rig.layer.advanceAutopan(3000);
    EXPECT_EQ(rig.layer.getAutopanOffset(), 0.0f);
}

TEST(EngineLayer, CompressorSettingsFollowTheAmount)
{
    const struct
    {
        float comp;
        bool bypass;
        // The rows fit ratio 1 + comp / 20, threshold -2 - 0.3 * comp and, at 50 and 100, makeup
        // 0.7 * -threshold * (1 - 1 / ratio). For 50 that is 3.5, -17 and 0.7 * 17 * (1 - 1 / 3.5)
        // = 8.5. An amount of 250 acts as 100, and 0.05 is still bypassed although its values are
        // worked out.
        float ratio, thresholdDb, makeupDb;
    } cases[] = {
        { 0.0f, true, 1.0f, -2.0f, 0.0f },          { 0.05f, true, 1.0025f, -2.015f, 0.0026f },
        { 0.2f, false, 1.01f, -2.06f, 0.01428f },   { 50.0f, false, 3.5f, -17.0f, 8.5f },
        { 100.0f, false, 6.0f, -32.0f, 18.6667f },  { 250.0f, false, 6.0f, -32.0f, 18.6667f },
    };
    for (const auto& c : cases)
    {
        LayerRig rig;
        rig.settings.comp = c.comp;
        rig.prepare();
        rig.render(64);
        const Compressor& k = rig.layer.compressor;
        EXPECT_EQ(k.bypass, c.bypass) << c.comp;
        EXPECT_NEAR(k.ratio, c.ratio, 1.0e-4f) << c.comp;
        EXPECT_NEAR(k.thresholdDb, c.thresholdDb, 1.0e-4f) << c.comp;
        EXPECT_NEAR(k.makeupDb, c.makeupDb, 1.0e-3f) << c.comp;
        // The linear gain has to match the decibel value, or the two fields describe different
        // makeup.
        EXPECT_NEAR(k.makeupGain, std::pow(10.0f, k.makeupDb / 20.0f), 1.0e-6f) << c.comp;
        EXPECT_EQ(k.kneeDb, 6.0f);
    }
}

TEST(EngineLayer, SendsTakeTheOutputAfterGainAndPanOnlyWhileAudible)
{
    LayerRig rig;
    rig.settings.pan = 50.0f;
    rig.settings.volume = -6.0f;
    rig.settings.reverb = 50.0f;
    rig.settings.delay = 25.0f;
    rig.settings.chorus = 100.0f;
    rig.prepare();
    rig.holdAndSettle();
    // Pan 50 makes the two dry channels differ, so a send taken before the pan would fail on the
    // left. The stride of 17 samples the block sparsely.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; i += 17)
        {
            const float dry = at(rig.out, ch, i);
            EXPECT_FLOAT_EQ(at(rig.reverb, ch, i), 0.5f * dry);
            EXPECT_FLOAT_EQ(at(rig.delay, ch, i), 0.25f * dry);
            EXPECT_FLOAT_EQ(at(rig.chorus, ch, i), dry);
        }

    // Inaudible: the buses get nothing, yet the send ramps reach their new targets, so the
    // layer does not ramp from old values when it becomes audible again.
    rig.settings.reverb = 80.0f;
    // 2048 samples outlast the 960-sample ramp, so the send can reach 0.8 while inaudible.
    rig.render(2048, {}, false);
    // JUCE drops this flag as soon as a write pointer is requested, so the check also catches a
    // layer that adds zeros to the bus.
    EXPECT_TRUE(rig.reverb.hasBeenCleared());
    EXPECT_EQ(rig.reverb.getMagnitude(0, 0, 2048), 0.0f);
    EXPECT_EQ(rig.chorus.getMagnitude(0, 0, 2048), 0.0f);
    EXPECT_FALSE(rig.layer.reverbSendRamp.isRamping());
    EXPECT_FLOAT_EQ(rig.layer.reverbSendRamp.getCurrentValue(), 0.8f);
    rig.render(256);
    // Sample 10 already has the full 0.8; a ramp starting only now would still be near the old
    // 0.5.
    EXPECT_FLOAT_EQ(at(rig.reverb, 1, 10), 0.8f * at(rig.out, 1, 10));
}

TEST(EngineLayer, SendRampRunsPerSampleAfterAChange)
{
    LayerRig rig;
    rig.prepare();
    rig.holdAndSettle();
    rig.settings.reverb = 100.0f;
    rig.render(480);
    // Half of the 20 ms ramp: the send rises linearly towards the full output.
    const float dry = at(rig.out, 0, 0);
    // The first sample is already one step along, 1 / 960, so sample 479 is step 480 and sits at
    // exactly half.
    EXPECT_NEAR(at(rig.reverb, 0, 0), dry / 960.0f, 1.0e-6f);
    EXPECT_NEAR(at(rig.reverb, 0, 479), dry * 480.0f / 960.0f, 1.0e-5f);
}

TEST(EngineLayer, MeterShowsTheProcessedOutputEvenWithoutSends)
{
    LayerRig rig;
    rig.settings.volume = -12.0f;
    rig.settings.pan = -100.0f;
    rig.prepare();
    rig.render(256, { test::noteOnAt(0, 60) });
    for (int i = 0; i < 10; ++i)
        rig.render(256, {}, false);
    // Ten more sub-blocks, 2560 samples, settle the gain, so the meter can be compared with the
    // peak of the last one.
    EXPECT_NEAR(rig.layer.meter.getLevel(0), rig.out.getMagnitude(0, 0, 256), 1.0e-6f);
    EXPECT_EQ(rig.layer.meter.getLevel(1), 0.0f);
    EXPECT_GT(rig.layer.meter.getLevel(0), 0.0f);
}

TEST(EngineLayer, ControlEventsOfADisabledLayerSkipNotes)
{
    LayerRig rig;
    rig.prepare();
    rig.holdAndSettle();
    const double before = rig.layer.getVoices().voice(0).increment;
    EngineBlockEvent wheel;
    wheel.event.kind = EngineEventKind::PitchWheel;
    // The highest 14-bit wheel value, 8191 steps above the centre of 8192. With a range of two
    // semitones the pitch ratio is 2^(2 * 8191 / 8192 / 12), about 1.1224.
    wheel.event.pitchWheel = 16383;
    const EngineBlockEvent events[] = { test::noteOnAt(0, 64), test::noteOffAt(0, 60), wheel,
                                        test::controllerAt(0, 64, 127) };
    rig.layer.handleControlEvents(events, 4);
    // Still one voice: the note-on for 64 was skipped, and so was the note-off for 60, as the next
    // check shows.
    EXPECT_EQ(rig.layer.getVoices().countActive(), 1);
    EXPECT_FALSE(rig.layer.getVoices().voice(0).ampEnvelope.inRelease());
    EXPECT_NEAR(rig.layer.getVoices().voice(0).increment / before, std::exp2(2.0 * 8191.0 / 8192.0 / 12.0), 1.0e-9);

    // The pedal went down: a note-off now only marks the voice sustained.
    rig.render(64, { test::noteOffAt(0, 60) });
    EXPECT_TRUE(rig.layer.getVoices().voice(0).sustained);
    // Controller 123 is all-notes-off. It releases the voice although the pedal is still down.
    const EngineBlockEvent allOff[] = { test::controllerAt(0, 123, 0) };
    rig.layer.handleControlEvents(allOff, 1);
    EXPECT_TRUE(rig.layer.getVoices().voice(0).ampEnvelope.inRelease());
}

TEST(EngineLayer, PrepareStartsEveryRampAtItsSettingWithoutRamping)
{
    LayerRig rig;
    rig.settings.volume = -20.0f;
    rig.settings.cutoff = 5.0f;
    rig.settings.low = 30.0f;
    rig.settings.chorus = 40.0f;
    rig.prepare();
    // Volume -20 dB is a gain of 0.1. Cutoff 5 and low 30 lie outside their ranges and start at
    // the limits 20 and 12, so the ramps hold clamped values.
    EXPECT_FLOAT_EQ(rig.layer.gainRamp.getCurrentValue(), 0.1f);
    EXPECT_FLOAT_EQ(rig.layer.cutoffRamp.getCurrentValue(), 20.0f);
    EXPECT_FLOAT_EQ(rig.layer.lowRamp.getCurrentValue(), 12.0f);
    EXPECT_FLOAT_EQ(rig.layer.chorusSendRamp.getCurrentValue(), 0.4f);
    for (const LinearRamp* r : { &rig.layer.gainRamp, &rig.layer.cutoffRamp, &rig.layer.lowRamp, &rig.layer.chorusSendRamp })
    {
        EXPECT_FALSE(r->isRamping());
        EXPECT_EQ(r->getRampLength(), 960);
    }
}
} // namespace mvs

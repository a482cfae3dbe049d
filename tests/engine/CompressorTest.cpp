/*
 * Checks a stereo-linked compressor against its own curve: first with constant levels, which let
 * the envelope settle and make the loss exact, then with a sine, a level step and bypass. Each
 * test builds a fresh compressor through fullAmount and feeds it in short blocks, so the envelope
 * has to carry over from one process call to the next.
 */
#include "engine/Compressor.h"
#include "support/SignalProbe.h"

#include <gtest/gtest.h>

using mvs::Compressor;

namespace
{
constexpr double rate = 48000.0;

// prepare comes first and the settings follow. The make-up gain exists both in decibels and as a
// linear factor, and a test that changes one sets the other to match.
Compressor fullAmount()
{
    Compressor c;
    c.prepare(rate);
    c.thresholdDb = -32.0f;
    c.ratio = 6.0f;
    c.kneeDb = 6.0f;
    c.makeupDb = 0.0f;
    c.makeupGain = 1.0f;
    c.bypass = false;
    return c;
}

// Amplitude decibels, so 20 per factor of ten: -6 dB gives about 0.501.
float dbToGain(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

// Runs a constant level through the compressor; returns the output buffer.
juce::AudioBuffer<float> constantLevel(Compressor& c, double levelDb, int numSamples)
{
    juce::AudioBuffer<float> buffer(2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), dbToGain(levelDb), numSamples);
    mvs::test::inBlocks(buffer, 256, [&](auto& block, int n) { c.process(block, n); });
    return buffer;
}
} // namespace

TEST(Compressor, StaticCurveWithSoftKnee)
{
    struct Case
    {
        double levelDb, reductionDb;
    };
    // Threshold -32 dB, ratio 6, knee 6 dB: nothing below -35, the quadratic knee between -35
    // and -29, then 5/6 of every decibel above the threshold.
    const Case cases[] = {
        { -60.0, 0.0 }, { -35.0, 0.0 }, { -32.0, 0.625 }, { -29.0, 2.5 },
        { -22.0, 10.0 * (1.0 - 1.0 / 6.0) }, { -6.0, 26.0 * (1.0 - 1.0 / 6.0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.levelDb);
        auto comp = fullAmount();
        EXPECT_NEAR(comp.reductionDb(static_cast<float>(c.levelDb)), c.reductionDb, 1e-4);
        // One second is 200 attack times, so the last sample shows the settled gain.
        const auto out = constantLevel(comp, c.levelDb, 48000);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR(mvs::test::toDb(out.getSample(ch, 47999)), c.levelDb - c.reductionDb, 0.01);
    }
}

TEST(Compressor, SineIsReducedByTheCurveJustBelowItsPeak)
{
    // The 5 ms attack and 120 ms release let the envelope ride within 2 dB under a 1 kHz
    // sine's peak level, so the sine loses what the curve gives for a level just below it.
    for (double peakDb : { -40.0, -22.0, -12.0 })
    {
        SCOPED_TRACE(peakDb);
        auto comp = fullAmount();
        const auto input = mvs::test::sine(1000.0, rate, 48000, dbToGain(peakDb));
        auto buffer = mvs::test::stereoOf(input);
        mvs::test::inBlocks(buffer, 512, [&](auto& block, int n) { comp.process(block, n); });
        // The first half second is skipped to let the envelope settle, a little over four release
        // times.
        const double lossDb = peakDb - mvs::test::toDb(mvs::test::peak(buffer.getReadPointer(0) + 24000, 24000));
        // At a -22 dB peak the loss must lie between the curve at -24, about 6.67 dB, and at -22,
        // about 8.33 dB. At -40 both limits are zero.
        EXPECT_LE(lossDb, comp.reductionDb(static_cast<float>(peakDb)) + 0.01);
        EXPECT_GE(lossDb, comp.reductionDb(static_cast<float>(peakDb - 2.0)) - 0.01);
    }
}

TEST(Compressor, MakeupGainScalesBothChannels)
{
    auto comp = fullAmount();
    comp.makeupDb = 6.0f;
    comp.makeupGain = dbToGain(6.0);
    const auto out = constantLevel(comp, -22.0, 48000);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR(mvs::test::toDb(out.getSample(ch, 47999)), -22.0 - 10.0 * 5.0 / 6.0 + 6.0, 0.01);
}

TEST(Compressor, StereoLinkedOnLouderChannel)
{
    auto comp = fullAmount();
    juce::AudioBuffer<float> buffer(2, 48000);
    juce::FloatVectorOperations::fill(buffer.getWritePointer(0), dbToGain(-22.0), 48000);
    // On its own, -60 dB lies below the knee and would lose nothing. It drops to about -68.33
    // because both channels share the gain set by the louder one, which keeps the stereo image in
    // place.
    juce::FloatVectorOperations::fill(buffer.getWritePointer(1), dbToGain(-60.0), 48000);
    mvs::test::inBlocks(buffer, 512, [&](auto& block, int n) { comp.process(block, n); });
    const double reduction = 10.0 * 5.0 / 6.0;
    EXPECT_NEAR(mvs::test::toDb(buffer.getSample(0, 47999)), -22.0 - reduction, 0.01);
    EXPECT_NEAR(mvs::test::toDb(buffer.getSample(1, 47999)), -60.0 - reduction, 0.01);
}

TEST(Compressor, AttackFiveAndReleaseHundredTwentyMilliseconds)
{
    // One time constant after a level step the envelope has covered 1 - 1/e of it; the gain
    // follows from the static curve at that envelope.
    struct Case
    {
        double fromDb, toDb, timeConstantMs;
    };
    const Case cases[] = { { -60.0, -10.0, 5.0 }, { -10.0, -30.0, 120.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.toDb);
        auto comp = fullAmount();
        // Only the envelope this leaves behind matters, so the output is ignored. Two seconds are
        // over 16 release times.
        constantLevel(comp, c.fromDb, 96000);
        EXPECT_NEAR(comp.getEnvelopeDb(), c.fromDb, 0.01);
        const int steps = static_cast<int>(c.timeConstantMs * 0.001 * rate);
        const auto out = constantLevel(comp, c.toDb, steps);
        // Attack: -10 - 50/e is about -28.39 dB after 240 samples. Release: -30 + 20/e is about
        // -22.64 dB after 5760 samples.
        const double envelope = c.toDb + (c.fromDb - c.toDb) / std::exp(1.0);
        EXPECT_NEAR(comp.getEnvelopeDb(), envelope, 0.02);
        EXPECT_NEAR(mvs::test::toDb(out.getSample(0, steps - 1)),
                    c.toDb - comp.reductionDb(static_cast<float>(envelope)), 0.02);
    }
}

TEST(Compressor, BypassLeavesBufferAndEnvelopeUntouched)
{
    auto comp = fullAmount();
    comp.bypass = true;
    const auto out = constantLevel(comp, -6.0, 4800);
    EXPECT_EQ(out.getSample(0, 4799), dbToGain(-6.0));
    // -120 dB is the envelope's resting value, so bypass did not feed the detector either.
    EXPECT_EQ(comp.getEnvelopeDb(), -120.0f);

    // JUCE drops a buffer's cleared flag as soon as a write pointer is requested, so the flag
    // still being set proves that bypass never asked for one.
    juce::AudioBuffer<float> silent(2, 64);
    silent.clear();
    comp.process(silent, 64);
    EXPECT_TRUE(silent.hasBeenCleared());
}

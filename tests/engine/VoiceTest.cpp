/*
 * Plays short synthetic samples through Voice and compares its output buffers and public state
 * with values worked out by hand. A test fills a Region, usually from leftRegion, passes it with a
 * sample to makeInstrument and starts a Voice on the first region of the result. It then checks
 * gains, increment or release time straight away, or renders frames and checks those. The
 * interpolation and the filter are judged against separate reference formulas, so the expected
 * numbers do not come from the code under test. The instrument is kept alive as long as the voice,
 * because start receives plain pointers into it.
 */
#include "engine/Voice.h"
#include "support/SyntheticInstrument.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace mvs
{
namespace
{
using test::makeInstrument;
using test::makeRegion;
using test::makeSample;

// Samples recorded at this same rate and played at their root key advance one frame per output
// sample, which keeps the frame counts in the tests easy to follow.
constexpr double outRate = 48000.0;

// Envelope that is at full level from the first sample and stays there.
EnvelopeParams flatEnvelope(float release = 0.5f)
{
    // With no attack and full sustain the envelope multiplies by 1 until the release, so rendered
    // values can be compared directly with sample values.
    EnvelopeParams p;
    p.attack = 0.0f;
    p.sustain = 1.0f;
    p.release = release;
    return p;
}

// A region heard on the left only, at unity gain, with a flat envelope.
Region leftRegion()
{
    // Hard left gives a left gain of exactly 1 and a right gain of 0, where centre pan would scale
    // both by 0.7071. Tests change further fields on the returned copy before they build the
    // instrument from it.
    Region r = makeRegion();
    r.pan = -1.0f;
    r.ampEnv = flatEnvelope();
    return r;
}

struct Rendered
{
    std::vector<float> left, right;
};

Rendered render(Voice& v, int n)
{
    juce::ScopedNoDenormals noDenormals;
    // Both buffers start as zeros, so frames after the end of a voice can be expected to read
    // exactly 0.
    Rendered out { std::vector<float>(static_cast<size_t>(n)), std::vector<float>(static_cast<size_t>(n)) };
    v.render(out.left.data(), out.right.data(), n);
    return out;
}

float expectedCubic(float sm1, float s0, float s1, float s2, float f)
{
    // Coefficients of the Catmull-Rom cubic through four neighbouring frames. At f = 0 the result
    // is s0 and at f = 1 the terms add up to s1, so the curve passes through the frames
    // themselves. Halfway it is (9 * (s0 + s1) - sm1 - s2) / 16.
    const float c0 = s0, c1 = (s1 - sm1) / 2, c2 = sm1 - 2.5f * s0 + 2 * s1 - s2 / 2;
    const float c3 = 1.5f * (s0 - s1) + (s2 - sm1) / 2;
    return ((c3 * f + c2) * f + c1) * f + c0;
}

double sineGain(Voice& v, int n)
{
    // Amplitude from the RMS of the second half (past the transient), which holds whole
    // periods of every frequency the tests use.
    const auto out = render(v, n);
    double sum = 0;
    for (int i = n / 2; i < n; ++i)
        sum += static_cast<double>(out.left[static_cast<size_t>(i)]) * out.left[static_cast<size_t>(i)];
    // The mean square of a sine with amplitude A is A^2 / 2, so twice the mean under the root
    // gives A back. The divisor n - n / 2 is the number of samples summed, for odd n too.
    return std::sqrt(2.0 * sum / (n - n / 2));
}
} // namespace

// The expected increment is 2^(cents / 1200) x sampleRate / outRate x pitchFactor x bend, where
// cents is (note - root) x keytrack + tune. Note 72 on root 60 at full tracking is 1200 cents, so
// a 44100 Hz sample gives 2 x 44100 / 48000 = 1.8375; with keytrack 50 it is 600 cents, a factor
// of sqrt(2).
TEST(Voice, IncrementFollowsNoteRootKeytrackTuneAndRates)
{
    struct Case
    {
        int note, root, keytrack;
        float tune;
        double sampleRate, pitchFactor, bend, expected;
    };
    const Case cases[] = {
        { 72, 60, 100, 0, 44100, 1, 1, 1.8375 },
        { 60, 60, 100, 0, 48000, 1, 1, 1.0 },
        { 48, 60, 100, 0, 48000, 1, 1, 0.5 },
        { 72, 60, 50, 0, 48000, 1, 1, std::sqrt(2.0) },
        { 72, 60, 0, 0, 96000, 1, 1, 2.0 },
        { 60, 60, 100, 1200, 48000, 1, 1, 2.0 },
        { 60, 60, 100, -100, 48000, 1, 1, std::pow(2.0, -1.0 / 12) },
        { 72, 60, 100, 0, 44100, 1.5, 2.0, 1.8375 * 3.0 },
    };
    for (const auto& c : cases)
    {
        Region r = leftRegion();
        r.rootKey = c.root;
        r.keytrack = c.keytrack;
        r.tune = c.tune;
        auto inst = makeInstrument({ test::makeSineSample(1000, 100, 1000, c.sampleRate) }, { r });
        Voice v;
        VoiceControls controls;
        controls.pitchFactor = c.pitchFactor;
        controls.bend = c.bend;
        ASSERT_TRUE(v.start(inst.get(), &inst->regions[0], c.note, 100, 1, outRate, controls, 1));
        EXPECT_NEAR(v.increment, c.expected, 1e-12) << c.note << " " << c.tune;
        // The base increment leaves out both live controls, so multiplying them back in must give
        // the same value.
        EXPECT_NEAR(v.baseIncrement * c.pitchFactor * c.bend, c.expected, 1e-12);
    }
}

// The velocity curve is (velocity / 127)^2, and tracking blends it in as 1 + track / 100 x (curve
// - 1), clamped to 1. Velocity 64 at 50 percent gives 1 - 0.746 x 0.5 = 0.627. Pan turns an angle
// of (pan + 1) x pi / 4 into a cosine for the left and a sine for the right, so the squares of
// both gains add up to 1 at any position; pan 0.5 is 0.375 pi.
TEST(Voice, VelocityGainAndConstantPowerPan)
{
    struct Case
    {
        float velTrack;
        int velocity;
        float volumeDb, pan;
        double left, right;
    };
    const double v64 = (64.0 / 127) * (64.0 / 127);
    const double c = std::sqrt(0.5);
    const Case cases[] = {
        { 100, 64, 0, -1, v64, 0 },          // (64/127)^2 = 0.254 on the left only
        { 100, 127, 0, 0, c, c },            // centre: 0.7071 on both sides
        { -100, 64, 0, 0, c, c },            // 2 - 0.254 clamped to 1
        { 50, 64, 0, 1, 0, (v64 - 1) * 0.5 + 1 },
        { 0, 1, 0, -1, 1, 0 },               // no tracking: velocity has no effect
        { 100, 0, 0, -1, 1.0 / (127.0 * 127.0), 0 }, // velocity clamps to 1
        { 100, 127, -6, -1, std::pow(10.0, -0.3), 0 },
        { 100, 127, -60, 0, 0, 0 },          // -60 dB and below: silent
        { 300, 64, 0, -5, v64, 0 },          // tracking and pan clamp
        { 100, 127, 0, 0.5f, std::cos(0.375 * juce::MathConstants<double>::pi), std::sin(0.375 * juce::MathConstants<double>::pi) },
    };
    for (const auto& k : cases)
    {
        Region r = leftRegion();
        r.ampVelTrack = k.velTrack;
        r.volumeDb = k.volumeDb;
        r.pan = k.pan;
        auto inst = makeInstrument({ test::makeSineSample(100, 10) }, { r });
        Voice v;
        ASSERT_TRUE(v.start(inst.get(), &inst->regions[0], 60, k.velocity, 1, outRate, {}, 1));
        EXPECT_NEAR(v.gainLeft, k.left, 1e-6) << k.velTrack << " " << k.velocity << " " << k.pan;
        EXPECT_NEAR(v.gainRight, k.right, 1e-6) << k.velTrack << " " << k.velocity << " " << k.pan;
    }
}

// A layer release only counts when it is above its minimum of 0.01 s, and 0.01001 still counts as
// the minimum. The replacement of very short releases by 0.3 s applies to the region's value
// alone: a layer release of 0.02 s is kept as it is, while the same 0.02 s from the region becomes
// 0.3 s.
TEST(Voice, ReleaseChoice)
{
    struct Case
    {
        float layerRelease, regionRelease, expected;
    };
    const Case cases[] = {
        { 0.01f, 0.5f, 0.5f },     // the layer's minimum keeps the region's release
        { 0.01001f, 0.5f, 0.5f },
        { 0.02f, 0.5f, 0.02f },    // above it the layer's replaces it
        { -1.0f, 0.02f, 0.3f },    // a region release below 0.05 s becomes 0.3 s
        { -1.0f, 0.05f, 0.05f },
        { 20.0f, 0.5f, 10.0f },    // clamped to 10 s
    };
    for (const auto& c : cases)
    {
        Region r = leftRegion();
        r.ampEnv.release = c.regionRelease;
        auto inst = makeInstrument({ test::makeSineSample(100, 10) }, { r });
        Voice v;
        VoiceControls controls;
        controls.release = c.layerRelease;
        ASSERT_TRUE(v.start(inst.get(), &inst->regions[0], 60, 100, 1, outRate, controls, 1));
        EXPECT_FLOAT_EQ(v.ampEnvelope.releaseTime, c.expected) << c.layerRelease << " " << c.regionRelease;
        EXPECT_FLOAT_EQ(v.filterEnvelope.releaseTime, r.filterEnv.release) << "the filter envelope keeps its own";
    }
}

TEST(Voice, SampleShorterThanTwoFramesStartsNothing)
{
    Instrument inst; // built by hand: finalising would drop the region
    inst.samples.push_back(makeSample(1, 1, false, outRate, [](int, int) { return 100.0; }));
    inst.regions.push_back(makeRegion());
    Voice v;
    // A marker value: a start that returns false has to leave the voice as it was, so the note
    // stays 33 rather than 60 and the order stays 0 rather than 7.
    v.note = 33;
    EXPECT_FALSE(v.start(&inst, &inst.regions[0], 60, 100, 2, outRate, {}, 7));
    EXPECT_FALSE(v.active);
    EXPECT_EQ(v.note, 33);
    EXPECT_EQ(v.order, 0u);
    EXPECT_EQ(v.sample, nullptr);
}

// At increment 0.5 output n reads position n / 2 of eight frames holding 0 to 700. Output 1 lies
// between frames 0 and 1 with neighbours 0, 0, 100, 200, which gives (9 x 100 - 200) / 16 = 43.75.
// Output 13 sees 500, 600, 700, 700 and gives 656.25 instead of 650. Output 14 would be at
// position 7, the last frame, where the voice has already ended.
TEST(Voice, OneShotReadsRepeatEdgeFramesAndStopAtTheLastFrame)
{
    // A line is reproduced exactly by the cubic, so every difference comes from the edges.
    Region r = leftRegion();
    auto inst = makeInstrument({ makeSample(8, 1, false, outRate, [](int i, int) { return 100.0 * i; }) }, { r });
    Voice v;
    ASSERT_TRUE(v.start(inst.get(), &inst->regions[0], 48, 127, 1, outRate, {}, 1)); // increment 0.5
    const auto out = render(v, 20);
    EXPECT_FALSE(v.active);
    // 16-bit sample values are divided by 32768 on their way out; dividing by the scale turns the
    // output back into sample units.
    const float scale = 1.0f / 32768.0f;
    EXPECT_FLOAT_EQ(out.left[0], 0.0f);
    EXPECT_FLOAT_EQ(out.left[1] / scale, 43.75f); // frame -1 reads frame 0
    for (int n = 2; n < 12; ++n)
        EXPECT_FLOAT_EQ(out.left[static_cast<size_t>(n)] / scale, 50.0f * n) << n;
    EXPECT_FLOAT_EQ(out.left[12] / scale, 600.0f);
    EXPECT_FLOAT_EQ(out.left[13] / scale, 656.25f); // frame 8 reads frame 7
    for (int n = 14; n < 20; ++n)
        EXPECT_EQ(out.left[static_cast<size_t>(n)], 0.0f) << "ended once the position reached end - 1";
    for (float x : out.right)
        EXPECT_EQ(x, 0.0f);
}

TEST(Voice, LoopReadsAcrossTheLoopPointAndWraps)
{
    // Neighbouring frames get clearly different values, and frames 12 to 15 differ from frames 4
    // to 7, so reading past the loop end instead of wrapping shows up at once.
    auto value = [](int i) { return 37.0 * ((i * 7) % 11) - 150.0; };
    Region r = leftRegion();
    r.loopMode = LoopMode::continuous;
    r.loopStart = 4;
    r.loopEnd = 12;
    auto inst = makeInstrument({ makeSample(16, 1, false, outRate, [&](int i, int) { return value(i); }) }, { r });
    Voice v;
    ASSERT_TRUE(v.start(inst.get(), &inst->regions[0], 48, 127, 1, outRate, {}, 1)); // increment 0.5
    ASSERT_TRUE(v.looping);

    // Expected: frame j >= 12 reads 4 + (j - 12) % 8; frame -1 reads frame 0.
    auto frame = [&](std::int64_t j) {
        if (j >= 12)
            j = 4 + (j - 12) % 8;
        if (j < 0)
            j = 0;
        return static_cast<float>(value(static_cast<int>(j)));
    };
    const auto out = render(v, 100);
    // A second position is stepped alongside the voice. Steps of 0.5 are exact in binary, so the
    // two cannot drift apart, and 11.5 + 0.5 = 12 wraps to fmod(8, 8) + 4 = 4. Just after a wrap
    // the neighbour to the left is frame 3, the one before the loop, and not frame 11 at the
    // loop's end.
    double pos = 0;
    for (int n = 0; n < 100; ++n)
    {
        const auto i = static_cast<std::int64_t>(pos);
        const auto f = static_cast<float>(pos - i);
        const float expected = expectedCubic(frame(i - 1), frame(i), frame(i + 1), frame(i + 2), f) / 32768.0f;
        ASSERT_FLOAT_EQ(out.left[static_cast<size_t>(n)], expected) << n << " at " << pos;
        pos += 0.5;
        if (pos >= 12)
            pos = std::fmod(pos - 4, 8) + 4;
    }
    EXPECT_TRUE(v.active);
    EXPECT_GE(v.position, 4.0);
    EXPECT_LT(v.position, 12.0);
}

// Both modes loop while the note is held and part ways at release: sustain leaves the loop and
// runs to the end of the sample, continuous stays in it until the envelope is done. The two
// possible endings are far apart in length, so the number of rendered samples tells which one
// stopped the voice.
TEST(Voice, SustainLoopPlaysOnAfterReleaseAndContinuousLoopKeepsLooping)
{
    juce::ScopedNoDenormals noDenormals;
    for (LoopMode mode : { LoopMode::sustain, LoopMode::continuous })
    {
        Region r = leftRegion();
        r.ampEnv = flatEnvelope(0.2f); // 9600 samples of release: longer than the tail
        r.loopMode = mode;
        r.loopStart = 100;
        r.loopEnd = 200;
        auto inst = makeInstrument({ test::makeSineSample(2000, 50) }, { r });
        Voice v;
        ASSERT_TRUE(v.start(inst.get(), &inst->regions[0], 60, 127, 1, outRate, {}, 1));
        render(v, 1000);
        ASSERT_TRUE(v.active);
        ASSERT_LT(v.position, 200.0);
        v.release();

        // One sample at a time, so the count is exact and the furthest position cannot slip past
        // between two looks. The limit of 20000 ends the loop even if the voice never stops.
        int rendered = 0;
        double furthest = 0;
        while (v.active && rendered < 20000)
        {
            render(v, 1);
            ++rendered;
            furthest = std::max(furthest, v.position);
        }
        if (mode == LoopMode::sustain)
        {
            EXPECT_FALSE(v.looping);
            EXPECT_GE(furthest, 1999.0) << "played on to end - 1";
            // The release falls somewhere from position 100 up to 200, so at one frame per sample
            // between 1799 and 1899 samples are left before position 1999. The tolerance of 101
            // covers that whole span.
            EXPECT_NEAR(rendered, 1999 - 200, 101) << "stopped by the sample's end, not the envelope";
        }
        else
        {
            EXPECT_TRUE(v.looping);
            EXPECT_LT(furthest, 200.0);
            // 9600 x 100 / 96 is 10000: the voice is expected to stay active a little longer than
            // the nominal release time.
            EXPECT_NEAR(rendered, 9600 * 100 / 96, 100) << "ended by its release";
        }
    }
}

// Each channel holds one constant, so a sample taken from the wrong channel gives a wrong value on
// every frame. Float data passes unscaled while 16384 becomes 16384 / 32768 = 0.5; mono data feeds
// both sides, and centre pan then scales each by 0.7071.
TEST(Voice, FloatAndStereoDataArePlanar)
{
    struct Case
    {
        bool isFloat;
        int channels;
        double left, right, expectedLeft, expectedRight;
    };
    const double c = std::sqrt(0.5);
    const Case cases[] = {
        { true, 2, 0.5, -0.25, 0.5 * c, -0.25 * c },
        { true, 1, 0.5, 0, 0.5 * c, 0.5 * c },
        { false, 2, 16384, -8192, 0.5 * c, -0.25 * c },
        { false, 1, -16384, 0, -0.5 * c, -0.5 * c },
    };
    for (const auto& k : cases)
    {
        Region r = leftRegion();
        r.pan = 0;
        auto inst = makeInstrument(
            { makeSample(64, k.channels, k.isFloat, outRate, [&](int, int ch) { return ch == 0 ? k.left : k.right; }) }, { r });
        Voice v;
        ASSERT_TRUE(v.start(inst.get(), &inst->regions[0], 60, 127, 1, outRate, {}, 1));
        const auto out = render(v, 10);
        for (int n = 0; n < 10; ++n)
        {
            EXPECT_NEAR(out.left[static_cast<size_t>(n)], k.expectedLeft, 1e-6) << k.isFloat << k.channels;
            EXPECT_NEAR(out.right[static_cast<size_t>(n)], k.expectedRight, 1e-6) << k.isFloat << k.channels;
        }
    }
}

// The lower of the region's and the layer's cutoff decides, and it has to be below both limits. At
// 48000 Hz the second limit is 21600 Hz, so 19000 Hz is the one that matters; at 22050 Hz it is
// 9922.5 Hz, so 10000 leaves the filter off and 9900 switches it on. With the filter off,
// lastCutoff stays at -1.
TEST(Voice, FilterSwitchesOnBelow19kHzAndBelowFortyFivePercentOfTheRate)
{
    struct Case
    {
        float regionCutoff, layerCutoff;
        double rate;
        bool on;
    };
    const Case cases[] = {
        { 20000, 20000, 48000, false },
        { 20000, 19000, 48000, false }, // 19000 Hz or above never switches it on
        { 20000, 18999, 48000, true },
        { 18000, 20000, 48000, true },
        { 20000, 10000, 22050, false }, // 0.45 x 22050 = 9922.5
        { 9900, 20000, 22050, true },
    };
    for (const auto& c : cases)
    {
        Region r = leftRegion();
        r.cutoff = c.regionCutoff;
        auto inst = makeInstrument({ test::makeSineSample(1000, 100) }, { r });
        Voice v;
        VoiceControls controls;
        controls.cutoff = c.layerCutoff;
        ASSERT_TRUE(v.start(inst.get(), &inst->regions[0], 60, 127, 1, c.rate, controls, 1));
        EXPECT_EQ(v.filterActive, c.on) << c.regionCutoff << " " << c.layerCutoff << " " << c.rate;
        EXPECT_EQ(v.filterReset, c.on);
        EXPECT_FLOAT_EQ(v.lastCutoff, c.on ? std::min(c.regionCutoff, c.layerCutoff) : -1.0f);
    }
}

// The envelope level times the depth shifts the cutoff in cents: at level 1 it is 20000 x 2^(-1200
// / 1200) = 10000 Hz, enough to switch on a filter that was off at the start. When the level falls
// back the cutoff returns to 20 kHz, which would not switch it on, yet it stays on for the rest of
// the note.
TEST(Voice, FilterOpenedByItsEnvelopeStaysOn)
{
    juce::ScopedNoDenormals noDenormals;
    Region r = leftRegion();
    r.cutoff = 20000;
    r.filterEnvDepth = -1200; // full envelope: one octave down, 10 kHz
    r.filterEnv.attack = 0.001f;
    r.filterEnv.decay = 0.01f;
    r.filterEnv.sustain = 0.0f;
    r.loopMode = LoopMode::continuous;
    r.loopStart = 0;
    r.loopEnd = 1000;
    auto inst = makeInstrument({ test::makeSineSample(1000, 100) }, { r });
    Voice v;
    const VoiceControls controls;
    ASSERT_TRUE(v.start(inst.get(), &inst->regions[0], 60, 127, 1, outRate, controls, 1));
    EXPECT_FALSE(v.filterActive);

    render(v, 48); // attack done: level 1
    v.updateFilter(controls);
    EXPECT_TRUE(v.filterActive);
    EXPECT_NEAR(v.lastCutoff, 10000.0f, 1.0f);

    // 4800 samples are 100 ms, ten times the decay. The loop keeps the 1000-frame sample sounding
    // that long.
    render(v, 4800); // decayed to nothing: the cutoff is back at 20 kHz
    v.updateFilter(controls);
    EXPECT_TRUE(v.filterActive);
    EXPECT_NEAR(v.lastCutoff, 20000.0f, 1.0f);
}

TEST(Voice, LowPassResponseMeasuredWithSines)
{
    juce::ScopedNoDenormals noDenormals;
    // The trapezoidal filter is the bilinear transform of the analogue two-pole low-pass:
    // |H| = 1 / sqrt((1 - r^2)^2 + (r / Q)^2), r = tan(pi f / fs) / tan(pi fc / fs),
    // Q = 10^(resonance / 20) x 0.7071.
    auto expectedGain = [](double f, double fc, double resonanceDb) {
        const double pi = juce::MathConstants<double>::pi;
        const double ratio = std::tan(pi * f / outRate) / std::tan(pi * fc / outRate);
        const double q = std::pow(10.0, std::clamp(resonanceDb, 0.0, 40.0) / 20.0) * 0.7071;
        return 1.0 / std::sqrt((1 - ratio * ratio) * (1 - ratio * ratio) + (ratio / q) * (ratio / q));
    };
    struct Case
    {
        double frequency;
        float cutoff, resonanceDb;
    };
    const Case cases[] = {
        { 100, 1000, 0 },   // pass band, about 1
        { 1000, 1000, 0 },  // -3 dB at the cutoff
        { 1000, 1000, 12 }, // resonance lifts the cutoff by Q
        { 8000, 1000, 0 },  // 12 dB per octave and more near Nyquist
        { 1000, 1000, 60 }, // resonance clamps to 40 dB
        { 3000, 6000, 6 },
    };
    EXPECT_NEAR(expectedGain(1000, 1000, 0), 0.7071, 1e-4);
    for (const auto& c : cases)
    {
        Region r = leftRegion();
        r.cutoff = c.cutoff;
        r.resonanceDb = c.resonanceDb;
        const double period = outRate / c.frequency;
        // Forty whole periods, each a whole number of frames for the frequencies used, so the loop
        // joins without a step that would add other frequencies to the measurement.
        const int frames = static_cast<int>(std::round(period * 40));
        r.loopMode = LoopMode::continuous;
        r.loopStart = 0;
        r.loopEnd = frames;
        auto inst = makeInstrument({ makeSample(frames, 1, true, outRate, [&](int i, int) {
                                        return std::sin(2 * juce::MathConstants<double>::pi * i / period);
                                    }) },
                                   { r });
        Voice v;
        ASSERT_TRUE(v.start(inst.get(), &inst->regions[0], 60, 127, 1, outRate, {}, 1));
        ASSERT_TRUE(v.filterActive);
        const double want = expectedGain(c.frequency, c.cutoff, c.resonanceDb);
        EXPECT_NEAR(sineGain(v, 48000), want, want * 0.02) << c.frequency << " " << c.resonanceDb;
    }
}

// A filter starting from zero would climb towards a constant input over many samples at a 200 Hz
// cutoff. Taking its state from the first input makes the constant come through at full level from
// frame 0, and the reset flag is cleared once that has happened.
TEST(Voice, FilterStartsFromItsFirstInputWithoutATransient)
{
    Region r = leftRegion();
    r.cutoff = 200;
    auto inst = makeInstrument({ makeSample(500, 1, false, outRate, [](int, int) { return 12000.0; }) }, { r });
    Voice v;
    ASSERT_TRUE(v.start(inst.get(), &inst->regions[0], 60, 127, 1, outRate, {}, 1));
    const auto out = render(v, 100);
    for (int n = 0; n < 100; ++n)
        ASSERT_NEAR(out.left[static_cast<size_t>(n)], 12000.0f / 32768.0f, 1e-6f) << n;
    EXPECT_FALSE(v.filterReset);
}

// The region asks for a release of 3 s, so only the forced 5 ms can end the voice within the
// frames rendered here. The second pass does it on a voice that is already in its long release,
// which has to be cut short as well.
TEST(Voice, ForcedReleaseEndsWithinFiveMilliseconds)
{
    juce::ScopedNoDenormals noDenormals;
    Region r = leftRegion();
    r.ampEnv = flatEnvelope(3.0f);
    r.loopMode = LoopMode::continuous;
    r.loopStart = 0;
    r.loopEnd = 1000;
    auto inst = makeInstrument({ test::makeSineSample(1000, 100) }, { r });
    for (bool alreadyReleasing : { false, true })
    {
        Voice v;
        ASSERT_TRUE(v.start(inst.get(), &inst->regions[0], 60, 127, 1, outRate, {}, 1));
        render(v, 10);
        if (alreadyReleasing)
            v.release();
        v.forceRelease();
        EXPECT_TRUE(v.releasing);
        EXPECT_EQ(v.ampEnvelope.releaseTime, 0.005f);
        EXPECT_EQ(v.ampEnvelope.stage, Envelope::Stage::Release);
        // 5 ms are 240 samples; with the same 100 / 96 allowance as for a normal release that is
        // 250, plus two to spare.
        render(v, 240 * 100 / 96 + 2);
        EXPECT_FALSE(v.active) << alreadyReleasing;
    }
}
} // namespace mvs

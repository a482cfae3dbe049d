/*
 * Checks the voice pool and the engine for accuracy and for staying off the heap. The first test
 * gives three pools the same pseudo-random performance and renders them with the fast kernels, the
 * plain reference form and a double-precision model, then measures both float outputs against the
 * model. The second collects host MIDI and posted notes through the engine, renders between the
 * events and counts heap calls meanwhile. Both run on the same two instruments, whose shared
 * pointers stay in the test for as long as the pools use the raw ones.
 */
#include "engine/AudioEngine.h"
#include "engine/VoicePool.h"
#include "support/AllocationCounter.h"
#include "support/SyntheticInstrument.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace mvs
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// Instruments that together reach every branch of the renderers: one-shot and both loop
// modes, mono and stereo, 16-bit and float, filter off, on and opened by its envelope,
// every envelope stage and decay mode, velocity tracking, pan, exclusive groups.
std::vector<std::shared_ptr<Instrument>> makeInstruments()
{
    using test::makeSample;
    const double pi = juce::MathConstants<double>::pi;
    std::vector<Sample> samples;
    samples.push_back(test::makeSineSample(4000, 37.3));
    samples.push_back(makeSample(3000, 2, true, 44100, [&](int i, int c) { return std::sin(i * (0.05 + 0.02 * c)) * 0.7; }));
    // The 16-bit sample peaks at no more than 9000 + 3000 = 12000, well inside the range of its
    // type.
    samples.push_back(makeSample(2500, 2, false, 32000, [&](int i, int c) {
        return 9000 * std::sin(2 * pi * i / (11.0 + c)) + 3000 * std::sin(i * 0.9);
    }));
    // Since 37 and 101 share no factor, the values step through all 101 levels from -0.5 to about
    // 0.49 before repeating; frame 1 gives 37 / 101 - 0.5, about -0.13. The jumps between
    // neighbours are large, which works the interpolation hard.
    samples.push_back(makeSample(300, 1, true, 48000, [&](int i, int) { return ((i * 37) % 101) / 101.0 - 0.5; }));

    std::vector<Region> regions;
    Region oneShot = test::makeRegion(0);
    oneShot.hiKey = 50;
    oneShot.ampEnv.attack = 0.003f;
    oneShot.ampEnv.decay = 0.05f;
    oneShot.ampEnv.sustain = 0.4f;
    oneShot.pan = -0.3f;
    regions.push_back(oneShot);

    Region looped = test::makeRegion(0);
    looped.loKey = 40;
    looped.hiKey = 90;
    looped.loopMode = LoopMode::continuous;
    looped.loopStart = 1000;
    // The loop is 373 frames long, ten times the 37.3 given to makeSineSample.
    looped.loopEnd = 1373;
    looped.ampEnv.hold = 0.002f;
    looped.ampEnv.decay = 0.2f;
    looped.ampEnv.sustain = 0.5f;
    looped.ampEnv.decayMode = 1;
    looped.ampEnv.keynumToDecay = 20;
    looped.ampVelTrack = 60;
    regions.push_back(looped);

    Region stereoFiltered = test::makeRegion(1);
    stereoFiltered.loKey = 55;
    stereoFiltered.loopMode = LoopMode::sustain;
    stereoFiltered.loopStart = 200;
    stereoFiltered.loopEnd = 1800;
    stereoFiltered.cutoff = 3000;
    stereoFiltered.resonanceDb = 9;
    stereoFiltered.filterEnvDepth = 2400;
    stereoFiltered.filterEnv.attack = 0.01f;
    stereoFiltered.filterEnv.decay = 0.3f;
    stereoFiltered.filterEnv.sustain = 0.2f;
    stereoFiltered.ampEnv.delay = 0.001f;
    stereoFiltered.ampEnv.attack = 0.02f;
    stereoFiltered.ampEnv.release = 0.08f;
    stereoFiltered.tune = 13;
    stereoFiltered.pan = 0.6f;
    regions.push_back(stereoFiltered);

    Region stereoInt = test::makeRegion(2);
    stereoInt.loKey = 30;
    stereoInt.hiKey = 80;
    stereoInt.loVel = 60;
    stereoInt.loopMode = LoopMode::continuous;
    stereoInt.loopStart = 10;
    stereoInt.loopEnd = 2490;
    stereoInt.cutoff = 17000;
    stereoInt.keytrack = 70;
    stereoInt.ampEnv.attack = 0.0f;
    stereoInt.ampEnv.decay = 1.0f;
    stereoInt.ampEnv.sustain = 0.0f;
    // The region belongs to the same group that it is switched off by, so its own notes compete
    // with one another.
    stereoInt.group = 3;
    stereoInt.offBy = 3;
    regions.push_back(stereoInt);

    Region shortOneShot = test::makeRegion(3);
    shortOneShot.loKey = 60;
    shortOneShot.hiKey = 72;
    shortOneShot.cutoff = 800;
    shortOneShot.ampEnv.attack = 0.0f;
    regions.push_back(shortOneShot);

    auto first = test::makeInstrument(samples, regions);
    // The regions are lowered by 3 dB between the two builds, so a swap to the second instrument
    // changes the level but not the key layout.
    for (auto& r : regions)
        r.volumeDb -= 3;
    auto second = test::makeInstrument(samples, regions);
    return { first, second };
}

// One step of a deterministic performance: events and layer control changes.
struct Performance
{
    // The draws depend on the generator alone and not on the state of the pool. Performances with
    // equal seeds therefore give equal events and spans, which lets several pools be driven side
    // by side.
    explicit Performance(int seed) : random(seed) {}

    // Applies the next few events to the pool and returns the length of the span to render.
    int next(VoicePool& pool, const std::vector<std::shared_ptr<Instrument>>& instruments)
    {
        // A draw from 0 to 99 works as a percentage: 35 in 100 steps start a note, 25 release one,
        // 8 move the pitch wheel, and so on down the chain. Draws from 95 to 99 match no branch
        // and just render on.
        const int what = random.nextInt(100);
        // The channel is drawn even for steps that don't use it. Moving this draw into the
        // branches would change the whole sequence of a seed.
        const int channel = 1 + random.nextInt(3);
        if (what < 35)
            pool.noteOn(30 + random.nextInt(60), 1 + random.nextInt(127), channel);
        else if (what < 60)
            pool.noteOff(30 + random.nextInt(60), channel);
        else if (what < 68)
            pool.setPitchWheel(channel, random.nextInt(16384));
        else if (what < 74)
        {
            EngineEvent mod;
            mod.kind = EngineEventKind::Controller;
            mod.channel = static_cast<std::uint8_t>(channel);
            mod.number = 1;
            mod.value = static_cast<std::uint8_t>(random.nextInt(128));
            pool.handleEvent(mod);
        }
        else if (what < 82)
            pool.setSustain(channel, random.nextBool());
        else if (what < 86)
            pool.controls.cutoff = random.nextBool() ? 20000.0f : 200.0f + random.nextFloat() * 15000.0f;
        else if (what < 89)
            pool.controls.pitchFactor = 1.0 + (random.nextDouble() - 0.5) * 0.02;
        else if (what < 91)
            pool.controls.release = random.nextBool() ? 0.01f : 0.05f + random.nextFloat();
        else if (what < 93)
            pool.releaseAll();
        else if (what < 94)
        {
            // The draw may pick the instrument that is already set, so this covers a repeated set
            // as well as a real swap.
            pool.setInstrument(instruments[static_cast<size_t>(random.nextInt(2))].get());
            pool.releaseOldInstrumentVoices();
        }
        else if (what < 95)
        {
            EngineEvent soundOff;
            soundOff.kind = EngineEventKind::Controller;
            // In MIDI, controller 120 is all sound off and 123 is all notes off.
            soundOff.number = random.nextBool() ? 120 : 123;
            pool.handleEvent(soundOff);
        }
        // The spans mix single samples, odd lengths and long runs. The longest, 500, must still
        // fit the caller's 512-sample buffers after their lead of 3 samples.
        const int spans[] = { 1, 3, 17, 64, 100, 256, 500 };
        return spans[random.nextInt(7)];
    }

    juce::Random random;
};

// The voice formulas in double precision, sample by sample and with nothing skipped: the
// fields the formulas store (factors, steps, gains, coefficients) at their stored precision,
// every computation between them in double. It renders the pool's voices through
// renderEachVoice, so events, steals and pitch updates take the pool's own paths.
class VoiceModel
{
public:
    // One per-sample envelope step; the level is a float field in the formulas, so a decay
    // that reaches the float range's bottom flushes to 0 as a float level would.
    static double step(Envelope& e)
    {
        using Stage = Envelope::Stage;
        switch (e.stage)
        {
            case Stage::Delay:
                // The count drops before the test, so a count of 3 gives three silent samples and
                // the attack starts on the fourth.
                if (--e.samplesLeft < 1)
                    e.enterStage(Stage::Attack);
                return 0.0;
            case Stage::Attack:
                // The step is added before the level is returned, so the first attack sample is
                // already one step above the starting level.
                e.level += static_cast<double>(e.attackStep);
                // The stage ends on whichever comes first, the full level or the end of the count.
                // Rounding in the repeated sum can thus neither overshoot 1 nor stretch the stage.
                if (e.level >= 1.0 || --e.samplesLeft < 1)
                {
                    e.level = 1.0;
                    e.enterStage(Stage::Hold);
                }
                return e.level;
            case Stage::Hold:
                if (--e.samplesLeft < 1)
                    e.enterStage(Stage::Decay);
                return e.level;
            case Stage::Decay:
                e.level *= static_cast<double>(e.factor);
                // Without this flush a decay towards a sustain level of 0 would go on through the
                // much wider range of double, and the model's voice would outlive the float one.
                // At 0 the comparison below holds and the stage ends.
                if (e.level < std::numeric_limits<float>::min())
                    e.level = 0.0;
                if (static_cast<double>(e.sustainLevel) >= e.level)
                {
                    // The last step usually lands below the target and is lifted to it. With a
                    // factor of 0.5 and a sustain level of 0.3, the level goes 1, 0.5, then 0.25,
                    // which becomes 0.3.
                    e.level = e.sustainLevel;
                    e.enterStage(Stage::Sustain);
                }
                return e.level;
            case Stage::Sustain:
                // A sustain level at or under the silence threshold ends the envelope here,
                // without waiting for a note-off.
                if (e.level <= static_cast<double>(Envelope::silenceLevel))
                {
                    e.stage = Stage::Done;
                    return 0.0;
                }
                return e.level;
            case Stage::Release:
                e.level *= static_cast<double>(e.factor);
                // Multiplying by a factor approaches zero without a natural end, so the threshold
                // decides when the release is over.
                if (e.level <= static_cast<double>(Envelope::silenceLevel))
                {
                    e.level = 0.0;
                    e.stage = Stage::Done;
                }
                return e.level;
            default:
                return 0.0;
        }
    }

    // Mixes up to n samples of one voice into the outputs, adding to what is there, and moves the
    // voice's envelopes, position and active flag on as it goes. The index picks the filter memory
    // and must be the voice's own slot, or its state would not carry over to the next call.
    void render(Voice& v, int index, double* left, double* right, int n)
    {
        const Sample& s = *v.sample;
        const bool stereo = s.channels >= 2;
        const double scale = s.isFloat ? 1.0 : 1.0 / 32768.0;
        // Maps a frame number to a readable one, because the interpolation also asks for one frame
        // before and two after the position. With a loop from 1000 to 1373, frame 1374 becomes
        // 1000 + 1 % 373 = 1001. The frame before the loop start is read as it stands, not taken
        // from the loop's end.
        auto frame = [&](int channel, std::int64_t j) {
            if (v.looping)
            {
                if (j >= v.loopEnd)
                    j = v.loopStart + (j - v.loopEnd) % (v.loopEnd - v.loopStart);
                else if (j < v.startFrame)
                    j = v.startFrame;
            }
            else
                j = std::clamp(j, v.startFrame, v.end - 1);
            // The channels lie one after the other, not interleaved: in a stereo sample of 3000
            // frames, frame 5 of the right channel is at 3005.
            const std::int64_t at = j + (stereo && channel == 1 ? s.frames : 0);
            return s.isFloat ? static_cast<double>(s.floatData[static_cast<size_t>(at)])
                             : static_cast<double>(s.int16()[at]);
        };
        // Catmull-Rom interpolation through four neighbouring frames. It returns s0 at f = 0 and
        // approaches s1 as f nears 1; for the frames 0, 0, 1, 1 and f = 0.5 the coefficients are
        // 0.5, 1.5 and -1, and the result is 0.5.
        auto cubic = [&](int channel, std::int64_t i, double f) {
            const double sm1 = frame(channel, i - 1), s0 = frame(channel, i), s1 = frame(channel, i + 1),
                         s2 = frame(channel, i + 2);
            const double c1 = (s1 - sm1) / 2, c2 = sm1 - 2.5 * s0 + 2 * s1 - s2 / 2, c3 = 1.5 * (s0 - s1) + (s2 - sm1) / 2;
            return ((c3 * f + c2) * f + c1) * f + s0;
        };
        auto& st = filters[static_cast<size_t>(index)];
        // The coefficients are fixed for the whole call, so any change to the cutoff takes effect
        // from one call to the next.
        const double a1 = v.a1, a2 = v.a2, a3 = v.a3;
        // One step of a state-variable low-pass. Both new values are worked out from the old
        // memories before either is written, and the memories hold 2 * new - old, not the output
        // itself. If low equals the input and band is 0, the output is the input and nothing
        // moves.
        auto tick = [&](double x, double& band, double& low) {
            const double d = x - low, nb = a1 * band + a2 * d, nl = low + a2 * band + a3 * d;
            band = 2 * nb - band;
            low = 2 * nl - low;
            return nl;
        };
        for (int k = 0; k < n; ++k)
        {
            const double amp = step(v.ampEnvelope);
            // The value is not needed here, but the call has to be made for each sample so that
            // the filter envelope keeps time with the amplitude envelope, even while the filter is
            // off.
            step(v.filterEnvelope);
            // Tested after the step and before any output, so the sample on which the envelope
            // finishes adds nothing.
            if (v.ampEnvelope.stage == Envelope::Stage::Done)
            {
                v.active = false;
                return;
            }
            // The position is split into a whole frame and a fraction; the cast cuts towards zero,
            // which is the floor for positions that are not negative.
            const auto i = static_cast<std::int64_t>(v.position);
            const double f = v.position - static_cast<double>(i);
            double yL = cubic(0, i, f);
            double yR = stereo ? cubic(1, i, f) : yL;
            if (v.filterActive)
            {
                // The memories start as if the first input had been present for ever, which is the
                // resting state of the filter. Starting from zero would add a transient to the
                // note and would also mix in what the slot's previous note left behind.
                if (v.filterReset)
                {
                    st.lowLeft = yL;
                    st.lowRight = yR;
                    st.bandLeft = st.bandRight = 0;
                    v.filterReset = false;
                }
                yL = tick(yL, st.bandLeft, st.lowLeft);
                yR = tick(yR, st.bandRight, st.lowRight);
            }
            // The 16-bit scale is applied after the filter, which gives the same result as before
            // it because the filter is linear.
            left[k] += amp * yL * scale * static_cast<double>(v.gainLeft);
            right[k] += amp * yR * scale * static_cast<double>(v.gainRight);

            v.position += v.increment;
            // The remainder also copes with an increment longer than the loop, which one
            // subtraction would not. With a loop from 1000 to 1373, position 1373.25 becomes
            // 1000.25, so the fraction is kept.
            if (v.looping && v.position >= static_cast<double>(v.loopEnd))
                v.position = std::fmod(v.position - static_cast<double>(v.loopStart),
                                       static_cast<double>(v.loopEnd - v.loopStart))
                             + static_cast<double>(v.loopStart);
            else if (!v.looping && v.position >= static_cast<double>(v.end - 1))
            {
                // The voice stops on reaching the last frame, end - 1, since no frame follows it
                // to interpolate towards.
                v.active = false;
                return;
            }
        }
    }

    void renderPool(VoicePool& pool, double* left, double* right, int n)
    {
        pool.renderEachVoice(n, [&](Voice& v, int count) {
            // The distance from voice 0 is the slot number, which relies on the pool keeping its
            // voices in one contiguous array. The callback is given no offset, so each call mixes
            // from the start of the buffers.
            render(v, static_cast<int>(&v - &pool.voice(0)), left, right, count);
        });
    }

private:
    struct FilterState
    {
        double bandLeft = 0, lowLeft = 0, bandRight = 0, lowRight = 0;
    };
    // One memory per voice slot, kept between calls. It is not cleared when a slot is reused;
    // filterReset does that in render.
    std::array<FilterState, VoicePool::numVoices> filters {};
};

// Every kernel set this processor runs: the portable one and, where it exists, AVX2.
std::vector<const VoiceKernels*> kernelSets()
{
    std::vector<const VoiceKernels*> sets { &VoiceKernels::portable() };
    if (VoiceKernels::avx2() != nullptr)
        sets.push_back(VoiceKernels::avx2());
    return sets;
}
} // namespace

TEST(RealTime, FastRenderStaysWithinTheDoublePrecisionModel)
{
    juce::ScopedNoDenormals noDenormals;
    const auto instruments = makeInstruments();
    if (VoiceKernels::avx2() == nullptr)
        std::cout << "[ note     ] this processor has no AVX2 and FMA: only the portable kernels are checked\n";
    for (const VoiceKernels* kernels : kernelSets())
        for (int seed : { 1, 2, 3 })
        {
            SCOPED_TRACE(std::string(kernels->name) + " seed " + std::to_string(seed));
            // The three pools must receive exactly the same calls. They differ in how they are
            // rendered, and fast alone has its kernels chosen here.
            VoicePool fast, model, plain;
            fast.useKernels(*kernels);
            for (VoicePool* pool : { &fast, &model, &plain })
            {
                pool->prepare(rate);
                pool->setInstrument(instruments[0].get());
            }
            auto voiceModel = std::make_unique<VoiceModel>();
            Performance a(seed), b(seed), c(seed);
            juce::AudioBuffer<float> fastOut(2, 512), plainOut(2, 512);
            std::vector<double> modelLeft(512), modelRight(512);

            double squares = 0, plainSquares = 0, peak = 0, plainPeak = 0;
            long compared = 0, nonZero = 0;
            for (int step = 0; step < 3000; ++step)
            {
                const int n = a.next(fast, instruments);
                // Equal lengths show that the performances are still in step; the test stops here
                // rather than compare spans that don't match.
                ASSERT_EQ(b.next(model, instruments), n);
                ASSERT_EQ(c.next(plain, instruments), n);
                fastOut.clear();
                plainOut.clear();
                // The model adds into its buffers, so the previous step has to be wiped first.
                std::fill(modelLeft.begin(), modelLeft.end(), 0.0);
                std::fill(modelRight.begin(), modelRight.end(), 0.0);
                // Rendering starts at sample 3, and the comparison below starts at 0, so a
                // renderer that ignores its start or writes ahead of it is caught.
                fast.render(fastOut, 3, n);
                plain.renderReference(plainOut, 3, n);
                voiceModel->renderPool(model, modelLeft.data() + 3, modelRight.data() + 3, n);
                for (int ch = 0; ch < 2; ++ch)
                {
                    const double* expected = ch == 0 ? modelLeft.data() : modelRight.data();
                    for (int i = 0; i < n + 3; ++i)
                    {
                        const double error = fastOut.getSample(ch, i) - expected[i];
                        const double plainError = plainOut.getSample(ch, i) - expected[i];
                        squares += error * error;
                        plainSquares += plainError * plainError;
                        peak = std::max(peak, std::abs(error));
                        plainPeak = std::max(plainPeak, std::abs(plainError));
                        nonZero += expected[i] != 0.0 ? 1 : 0;
                        ++compared;
                    }
                }
                // Both pools must also agree on how many voices are left, so a voice that ends in
                // a different span fails even when its tail is too quiet to show in the error.
                ASSERT_EQ(fast.countActive(), model.countActive()) << "step " << step;
                // The peak runs over all steps so far, so the step named is the first one to break
                // the limit.
                ASSERT_LT(peak, 1e-5) << "step " << step; // -100 dB of full scale
            }
            const double rms = std::sqrt(squares / static_cast<double>(compared));
            EXPECT_LT(rms, 1e-6) << "-120 dB of full scale, rms";
            EXPECT_LT(std::sqrt(plainSquares / static_cast<double>(compared)), 1e-6) << "the plain form";
            EXPECT_LT(plainPeak, 1e-5) << "the plain form";
            // Two silent outputs would agree perfectly, so the limits above mean something only if
            // the model produced sound.
            EXPECT_GT(nonZero, compared / 2) << "the performance must actually sound";
            std::cout << "[ note     ] " << kernels->name << " seed " << seed << ": rms "
                      << juce::Decibels::gainToDecibels(rms, -400.0) << " dB, peak "
                      << juce::Decibels::gainToDecibels(peak, -400.0) << " dB\n";
        }
}

TEST(RealTime, EventIntakeAndRenderingNeverTouchTheHeap)
{
    // Without the hooks the counter would stay at zero and the test would pass without checking
    // anything.
    ASSERT_TRUE(test::AllocationCounter::hooksInstalled());
    {
        // The counter itself must see an allocation (a direct call: never elided).
        test::AllocationCounter probe;
        void* p = ::operator new(16);
        ::operator delete(p);
        // The counts are read before the expectations, since the test macros may use the heap
        // themselves.
        const auto seen = probe.allocations(), freed = probe.deallocations();
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(freed, 1);
    }

    juce::ScopedNoDenormals noDenormals;
    const auto instruments = makeInstruments();
    AudioEngine engine;
    engine.transpose = 2;
    engine.velocityCurve = 1;
    VoicePool pool;
    pool.prepare(rate);
    pool.setInstrument(instruments[0].get());
    juce::AudioBuffer<float> out(2, blockSize);

    // Host MIDI for each block, built before counting.
    std::vector<juce::MidiBuffer> midi(400);
    juce::Random random(7);
    for (auto& block : midi)
    {
        for (int e = 0; e < 6; ++e)
        {
            // MidiBuffer keeps its events sorted by position, so they can be added in random
            // order.
            const int pos = random.nextInt(blockSize);
            const int ch = 1 + random.nextInt(2);
            switch (random.nextInt(6))
            {
                // The velocity starts at 1 because MIDI treats a note-on with velocity 0 as a
                // note-off.
                case 0: block.addEvent(juce::MidiMessage::noteOn(ch, 40 + random.nextInt(40), (std::uint8_t) (1 + random.nextInt(127))), pos); break;
                case 1: block.addEvent(juce::MidiMessage::noteOff(ch, 40 + random.nextInt(40)), pos); break;
                case 2: block.addEvent(juce::MidiMessage::pitchWheel(ch, random.nextInt(16384)), pos); break;
                case 3: block.addEvent(juce::MidiMessage::controllerEvent(ch, 1, random.nextInt(128)), pos); break;
                case 4: block.addEvent(juce::MidiMessage::controllerEvent(ch, 64, random.nextBool() ? 127 : 0), pos); break;
                default: block.addEvent(juce::MidiMessage::channelPressureChange(ch, 10), pos); break;
            }
        }
    }

    int sounding = 0;
    // Everything from here to the reading of the counts is measured, so the loop must not contain
    // test macros, strings or new buffers.
    test::AllocationCounter counter;
    for (size_t b = 0; b < midi.size(); ++b)
    {
        // Message-thread posting is allocation-free as well.
        engine.postNoteOn(50 + static_cast<int>(b % 20), 100);
        // Releases the key posted ten blocks earlier: block 12 releases 52, which block 2 started.
        // Other keys are left to sound on.
        if (b % 3 == 0)
            engine.postNoteOff(50 + static_cast<int>((b + 10) % 20));
        if (b % 17 == 0)
            engine.postModWheel(static_cast<int>(b % 128));
        if (b % 50 == 49)
            engine.postAllNotesOff();
        // Swaps the instrument halfway, inside the counted stretch. The old one is still owned by
        // the vector, so the swap does not destroy it.
        if (b == 200)
        {
            pool.setInstrument(instruments[1].get());
            pool.releaseOldInstrumentVoices();
        }

        const int count = engine.collectEvents(midi[b], blockSize);
        out.clear();
        int rendered = 0;
        for (int e = 0; e < count; ++e)
        {
            const auto& be = engine.blockEvents[static_cast<size_t>(e)];
            // Renders up to the event before applying it. Events at 10, 10 and 40 give the spans 0
            // to 9 and 10 to 39, with both events at 10 applied between them, and the rest of the
            // block follows after the loop.
            if (be.sampleOffset > rendered)
            {
                pool.render(out, rendered, be.sampleOffset - rendered);
                rendered = be.sampleOffset;
            }
            pool.handleEvent(be.event);
        }
        pool.render(out, rendered, blockSize - rendered);
        // Puts the reference renderer under the counter too. It moves the same voices on, so they
        // advance 272 samples per block; the sound is not compared here.
        pool.renderReference(out, 0, 16);
        sounding += out.getMagnitude(0, blockSize) > 0.0f ? 1 : 0;
    }
    const auto allocations = counter.allocations();
    const auto frees = counter.deallocations();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(frees, 0);
    // Guards against a pass by silence: more than 300 of the 400 blocks must have produced output.
    EXPECT_GT(sounding, 300);
}
} // namespace mvs

#include "engine/AudioEngine.h"
#include "engine/VoicePool.h"
#include "support/AllocationCounter.h"
#include "support/SyntheticInstrument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
    samples.push_back(makeSample(2500, 2, false, 32000, [&](int i, int c) {
        return 9000 * std::sin(2 * pi * i / (11.0 + c)) + 3000 * std::sin(i * 0.9);
    }));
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
    for (auto& r : regions)
        r.volumeDb -= 3;
    auto second = test::makeInstrument(samples, regions);
    return { first, second };
}

// One step of a deterministic performance: events and layer control changes.
struct Performance
{
    explicit Performance(int seed) : random(seed) {}

    // Applies the next few events to the pool and returns the length of the span to render.
    int next(VoicePool& pool, const std::vector<std::shared_ptr<Instrument>>& instruments)
    {
        const int what = random.nextInt(100);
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
            pool.setInstrument(instruments[static_cast<size_t>(random.nextInt(2))].get());
            pool.releaseOldInstrumentVoices();
        }
        else if (what < 95)
        {
            EngineEvent soundOff;
            soundOff.kind = EngineEventKind::Controller;
            soundOff.number = random.nextBool() ? 120 : 123;
            pool.handleEvent(soundOff);
        }
        const int spans[] = { 1, 3, 17, 64, 100, 256, 500 };
        return spans[random.nextInt(7)];
    }

    juce::Random random;
};
} // namespace

TEST(RealTime, FastRenderMatchesThePerSampleReference)
{
    juce::ScopedNoDenormals noDenormals;
    const auto instruments = makeInstruments();
    for (int seed : { 1, 2, 3 })
    {
        VoicePool fast, reference;
        fast.prepare(rate);
        reference.prepare(rate);
        fast.setInstrument(instruments[0].get());
        reference.setInstrument(instruments[0].get());
        Performance a(seed), b(seed);
        juce::AudioBuffer<float> fastOut(2, 512), referenceOut(2, 512);

        long compared = 0, nonZero = 0;
        for (int step = 0; step < 3000; ++step)
        {
            const int n = a.next(fast, instruments);
            ASSERT_EQ(b.next(reference, instruments), n);
            fastOut.clear();
            referenceOut.clear();
            fast.render(fastOut, 3, n);
            reference.renderReference(referenceOut, 3, n);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n + 3; ++i)
                {
                    const float x = fastOut.getSample(ch, i), y = referenceOut.getSample(ch, i);
                    ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0)
                        << "seed " << seed << " step " << step << " channel " << ch << " sample " << i << ": " << x
                        << " vs " << y;
                    nonZero += x != 0.0f ? 1 : 0;
                    ++compared;
                }
            ASSERT_EQ(fast.countActive(), reference.countActive()) << step;
            for (int v = 0; v < VoicePool::numVoices; ++v)
            {
                if (reference.voice(v).active)
                {
                    ASSERT_EQ(fast.voice(v).position, reference.voice(v).position) << step << " voice " << v;
                }
            }
        }
        EXPECT_GT(nonZero, compared / 2) << "the performance must actually sound";
    }
}

TEST(RealTime, EventIntakeAndRenderingNeverTouchTheHeap)
{
    ASSERT_TRUE(test::AllocationCounter::hooksInstalled());
    {
        // The counter itself must see an allocation (a direct call: never elided).
        test::AllocationCounter probe;
        void* p = ::operator new(16);
        ::operator delete(p);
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
            const int pos = random.nextInt(blockSize);
            const int ch = 1 + random.nextInt(2);
            switch (random.nextInt(6))
            {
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
    test::AllocationCounter counter;
    for (size_t b = 0; b < midi.size(); ++b)
    {
        // Message-thread posting is allocation-free as well.
        engine.postNoteOn(50 + static_cast<int>(b % 20), 100);
        if (b % 3 == 0)
            engine.postNoteOff(50 + static_cast<int>((b + 10) % 20));
        if (b % 17 == 0)
            engine.postModWheel(static_cast<int>(b % 128));
        if (b % 50 == 49)
            engine.postAllNotesOff();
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
            if (be.sampleOffset > rendered)
            {
                pool.render(out, rendered, be.sampleOffset - rendered);
                rendered = be.sampleOffset;
            }
            pool.handleEvent(be.event);
        }
        pool.render(out, rendered, blockSize - rendered);
        pool.renderReference(out, 0, 16);
        sounding += out.getMagnitude(0, blockSize) > 0.0f ? 1 : 0;
    }
    const auto allocations = counter.allocations();
    const auto frees = counter.deallocations();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(frees, 0);
    EXPECT_GT(sounding, 300);
}
} // namespace mvs

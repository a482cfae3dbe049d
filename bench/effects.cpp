// Cost of the master effects and layer units on one 256-sample stereo block at 48 kHz.
// Each figure is read against BM_CopyBaseline, a plain stereo block copy measured in the
// same run; the real-time budget of one block is 256 / 48000 s = 5.33 ms.
#include "engine/Chorus.h"
#include "engine/Compressor.h"
#include "engine/Limiter.h"
#include "engine/PeakMeter.h"
#include "engine/PlateReverb.h"
#include "engine/StereoDelay.h"
#include "engine/ThreeBandEq.h"
#include "engine/Vibe.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

// The fixed seed gives every call the same samples, so all units and the baseline are timed on
// identical input. Values stay within ±0.9, just under full scale.
juce::AudioBuffer<float> noiseBlock()
{
    juce::AudioBuffer<float> b(2, block);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-0.9f, 0.9f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block; ++i)
            b.setSample(ch, i, noise(random));
    return b;
}

// For units that read one buffer and write another. The input is never modified, so no copy is
// needed inside the loop and the figure holds the unit's work alone. The unit keeps its state from
// pass to pass, as in continuous playback.
template <typename Unit, typename Run>
void runStereoEffect(benchmark::State& state, Unit& unit, Run&& run)
{
    // Flushes denormals to zero on this thread while the loop runs; decaying feedback or filter
    // tails could otherwise slow the arithmetic and distort the timing.
    juce::ScopedNoDenormals noDenormals;
    const auto input = noiseBlock();
    juce::AudioBuffer<float> output(2, block);
    for (auto _ : state)
    {
        run(unit, input, output);
        benchmark::DoNotOptimize(output.getReadPointer(0));
    }
    // Items are stereo frames, not single samples: 1000 iterations count as 256000 items.
    state.SetItemsProcessed(state.iterations() * block);
}

template <typename Unit>
void runInPlace(benchmark::State& state, Unit& unit)
{
    juce::ScopedNoDenormals noDenormals;
    const auto input = noiseBlock();
    juce::AudioBuffer<float> buffer(2, block);
    for (auto _ : state)
    {
        // Restores the noise before each pass; without it the unit would process its own output,
        // and an equaliser boost of 3 dB would pile up pass after pass. The copy is timed too, so
        // subtract BM_CopyBaseline to get the unit's own cost. Passing true reuses the existing
        // storage, which keeps allocation out of the loop.
        buffer.makeCopyOf(input, true);
        unit.process(buffer, block);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * block);
}

// Unit cannot be deduced from an empty argument list, so callers name it explicitly.
template <typename Unit>
auto stereoProcess()
{
    return [](Unit& u, const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out) {
        u.process(in.getReadPointer(0), in.getReadPointer(1), out.getWritePointer(0),
                  out.getWritePointer(1), block);
    };
}
} // namespace

// Repeats the loop of runInPlace without the unit.
static void BM_CopyBaseline(benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto input = noiseBlock();
    juce::AudioBuffer<float> buffer(2, block);
    for (auto _ : state)
    {
        buffer.makeCopyOf(input, true);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_CopyBaseline);

static void BM_PlateReverb(benchmark::State& state)
{
    mvs::PlateReverb reverb;
    reverb.prepare(rate);
    runStereoEffect(state, reverb, stereoProcess<mvs::PlateReverb>());
}
BENCHMARK(BM_PlateReverb);

static void BM_StereoDelay(benchmark::State& state)
{
    mvs::StereoDelay delay;
    delay.prepare(rate);
    runStereoEffect(state, delay, stereoProcess<mvs::StereoDelay>());
}
BENCHMARK(BM_StereoDelay);

static void BM_Chorus(benchmark::State& state)
{
    mvs::Chorus chorus;
    chorus.prepare(rate);
    runStereoEffect(state, chorus, stereoProcess<mvs::Chorus>());
}
BENCHMARK(BM_Chorus);

static void BM_Limiter(benchmark::State& state)
{
    mvs::Limiter limiter;
    limiter.prepare(rate);
    runInPlace(state, limiter);
}
BENCHMARK(BM_Limiter);

static void BM_ThreeBandEq(benchmark::State& state)
{
    mvs::ThreeBandEq eq;
    eq.prepare(rate);
    eq.setGains(3.0f, -2.0f, 4.0f);
    runInPlace(state, eq);
}
BENCHMARK(BM_ThreeBandEq);

static void BM_Compressor(benchmark::State& state)
{
    mvs::Compressor comp;
    comp.prepare(rate);
    // The noise has an RMS level of 0.9 / √3, about -5.7 dB, some 11 dB above this threshold.
    comp.thresholdDb = -17.0f;
    comp.ratio = 3.5f;
    comp.bypass = false;
    runInPlace(state, comp);
}
BENCHMARK(BM_Compressor);

static void BM_Vibe(benchmark::State& state)
{
    mvs::Vibe vibe;
    vibe.prepare(rate);
    vibe.depthTarget = 0.6f;
    runInPlace(state, vibe);
}
BENCHMARK(BM_Vibe);

static void BM_PeakMeter(benchmark::State& state)
{
    mvs::PeakMeter meter;
    meter.prepare(rate);
    runInPlace(state, meter);
}
BENCHMARK(BM_PeakMeter);

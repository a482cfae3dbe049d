// Voice rendering throughput: a pool of looping voices playing mono 16-bit data into a
// stereo buffer at 48 kHz, filter off and on. Reported as voice-samples per second on one
// core, and as a ratio against the per-sample reference renderer measured in the same run.
#include "engine/Instrument.h"
#include "engine/VoicePool.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace
{
// The sample is 44100 Hz and the output 48000 Hz, so a note at the sample's own pitch already
// needs a fractional read step.
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int voiceCount = 128;

std::shared_ptr<mvs::Instrument> makeInstrument(bool filter)
{
    auto inst = std::make_shared<mvs::Instrument>();
    mvs::Sample s;
    // One channel of 48000 frames. The two sines peak at 12000 + 4000 = 16000 at most, which fits
    // 16 bits without clipping.
    s.allocate(false, 1, 48000);
    s.sampleRate = 44100.0;
    for (int i = 0; i < s.frames; ++i)
        s.int16Data[static_cast<size_t>(i)] = static_cast<std::int16_t>(
            12000 * std::sin(i * 0.0313) + 4000 * std::sin(i * 0.173));
    inst->samples.push_back(std::move(s));

    mvs::Region r;
    r.sampleIndex = 0;
    r.loopMode = mvs::LoopMode::continuous;
    // The loop lies inside the 48000 frames, and looping keeps the voices sounding however many
    // blocks a run takes.
    r.loopStart = 1000;
    r.loopEnd = 47000;
    r.ampEnv.attack = 0.0f;
    // Filter "off" is a matter of region values, a 20000 cutoff with no resonance; no separate
    // switch is set here.
    r.cutoff = filter ? 4000.0f : 20000.0f;
    r.resonanceDb = filter ? 6.0f : 0.0f;
    inst->regions.push_back(r);
    inst->finalizeRegions();
    return inst;
}

struct Setup
{
    // The pool gets a raw pointer, so this struct must keep the instrument alive. Declared before
    // the pool, it is built first and destroyed last.
    explicit Setup(bool filter) : instrument(makeInstrument(filter))
    {
        pool.prepare(rate);
        pool.setInstrument(instrument.get());
        // Keys run from 36 to 95 and then repeat with the next third argument: v = 59 gives (95,
        // 1), v = 60 gives (36, 2) and v = 127 gives (43, 3), so no pair occurs twice.
        for (int v = 0; v < voiceCount; ++v)
            pool.noteOn(36 + v % 60, 100, 1 + v / 60); // non-integer increments, no retrigger
    }

    std::shared_ptr<mvs::Instrument> instrument;
    mvs::VoicePool pool;
    juce::AudioBuffer<float> out { 2, blockSize };
};

// Average wall time for one block, with the renderer picked at compile time so the timed loop has
// no branch for it. The clear is timed too, as in renderVoices, which keeps the two figures
// comparable. blocks must be above zero.
template <bool Reference>
double secondsPerBlock(Setup& setup, int blocks)
{
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
    {
        setup.out.clear();
        if constexpr (Reference)
            setup.pool.renderReference(setup.out, 0, blockSize);
        else
            setup.pool.render(setup.out, 0, blockSize);
        benchmark::DoNotOptimize(setup.out.getReadPointer(0));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / blocks;
}

double referenceSecondsPerBlock(bool filter)
{
    // One slot per filter setting, where zero means not measured yet. The benchmark library may
    // call renderVoices several times while it settles on an iteration count, and the slow
    // reference is then measured once.
    static double cached[2] = { 0, 0 };
    double& slot = cached[filter ? 1 : 0];
    if (slot == 0)
    {
        juce::ScopedNoDenormals noDenormals;
        Setup setup(filter);
        // The result of these 20 blocks is dropped: they warm up caches and voices before the 400
        // that count.
        secondsPerBlock<true>(setup, 20);
        slot = secondsPerBlock<true>(setup, 400);
    }
    return slot;
}

void renderVoices(benchmark::State& state, bool filter)
{
    juce::ScopedNoDenormals noDenormals;
    const double baseline = referenceSecondsPerBlock(filter);
    Setup setup(filter);
    // The rate below multiplies by voiceCount, so silent voices would inflate it.
    if (setup.pool.countActive() != voiceCount)
        state.SkipWithError("voices did not start");
    const auto start = std::chrono::steady_clock::now();
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        setup.out.clear();
        setup.pool.render(setup.out, 0, blockSize);
        benchmark::DoNotOptimize(setup.out.getReadPointer(0));
        ++blocks;
    }
    const double perBlock = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                            / static_cast<double>(blocks);
    // A block counts as 128 * 256 = 32768 voice-samples; kIsRate makes the library divide the
    // total by the elapsed time.
    state.counters["voice_samples_per_s"] = benchmark::Counter(
        static_cast<double>(blocks) * voiceCount * blockSize, benchmark::Counter::kIsRate);
    // Above 1 means faster than the reference: 2 ms against 0.5 ms gives 4.
    state.counters["speedup_vs_reference"] = baseline / perBlock;
    state.counters["active"] = setup.pool.countActive();
}

void BM_VoicesFilterOff(benchmark::State& state) { renderVoices(state, false); }
void BM_VoicesFilterOn(benchmark::State& state) { renderVoices(state, true); }
} // namespace

BENCHMARK(BM_VoicesFilterOff)->MinTime(1.0);
BENCHMARK(BM_VoicesFilterOn)->MinTime(1.0);

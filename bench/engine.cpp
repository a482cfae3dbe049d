// The whole engine at 48 kHz in 256-sample blocks. "realtime" is the real-time factor
// (seconds of audio per second of one core); the share of one core is 100 / realtime %.
// BM_EngineIdle (an engine with no voice sounding, effects idle) is the baseline measured in
// the same run: each scenario's "vs_idle" is its time per block over the idle engine's.
#include "engine/AudioEngine.h"
#include "engine/Vibe.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
double idleSecondsPerBlock = 0.0;

// The engine's timers need a message manager, even if no message loop runs here: the
// benchmarks' main holds the framework (support/BenchRunner.h).
void ensureJuce()
{
    jassert(juce::MessageManager::getInstanceWithoutCreating() != nullptr);
}

// A one-second looping 16-bit sine on every key; `regions` regions per note, so that
// notes x regions voices sound.
std::shared_ptr<mvs::Instrument> makeLoopedInstrument(int regions)
{
    auto inst = std::make_shared<mvs::Instrument>();
    mvs::Sample s;
    s.name = "sine";
    s.sampleRate = rate;
    s.allocate(false, 1, 48000);
    for (int i = 0; i < 48000; ++i)
        s.int16Data[static_cast<size_t>(i)] =
            static_cast<std::int16_t>(8000.0 * std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate));
    inst->samples.push_back(std::move(s));
    for (int r = 0; r < regions; ++r)
    {
        mvs::Region region;
        region.sampleIndex = 0;
        region.loopMode = mvs::LoopMode::continuous;
        region.loopStart = 0;
        region.loopEnd = 48000;
        region.tune = 7.0f * r; // slightly detuned copies, as layered presets have
        region.ampEnv.release = 1.0f;
        inst->regions.push_back(region);
    }
    inst->finalizeRegions();
    return inst;
}

struct Scenario
{
    int layers;
    int notes;
    int regionsPerNote;
    bool layerEffects; // vibe, tremolo, autopan, equaliser, compressor, filter
};

void runEngine(benchmark::State& state, const Scenario& scenario)
{
    ensureJuce();
    auto engine = std::make_unique<mvs::AudioEngine>();
    engine->prepare(rate, block);
    const auto instrument = makeLoopedInstrument(scenario.regionsPerNote);
    for (int l = 0; l < mvs::AudioEngine::numLayers; ++l)
    {
        auto& s = engine->layerSettings[static_cast<size_t>(l)];
        s.enabled = l < scenario.layers;
        if (l >= scenario.layers)
            continue;
        engine->setLayerInstrument(l, instrument);
        s.reverb = 30.0f;
        s.delay = 20.0f;
        s.chorus = 25.0f;
        s.volume = -18.0f;
        if (scenario.layerEffects)
        {
            s.vibe = 50.0f;
            s.tremolo = 40.0f;
            s.autopan = 40.0f;
            s.comp = 50.0f;
            s.low = 3.0f;
            s.mid = -2.0f;
            s.high = 4.0f;
            s.cutoff = 8000.0f;
        }
    }
    engine->masterSettings.limiter = true;
    engine->masterSettings.low = 2.0f;
    engine->masterSettings.high = -1.0f;

    juce::AudioBuffer<float> out(2, block);
    juce::MidiBuffer midi;
    for (int n = 0; n < scenario.notes; ++n)
        engine->postNoteOn(24 + n, 100);
    const juce::ScopedNoDenormals noDenormals;
    for (int b = 0; b < 200; ++b) // attacks settled, effects running
        engine->render(out, midi);

    int sounding = 0;
    for (int l = 0; l < mvs::AudioEngine::numLayers; ++l)
        sounding += engine->getLayer(l).activeVoices.load();

    const auto start = std::chrono::steady_clock::now();
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        engine->render(out, midi);
        benchmark::DoNotOptimize(out.getReadPointer(0)[0]);
        ++blocks;
    }
    const double secondsPerBlock = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                                   / static_cast<double>(std::max<std::int64_t>(blocks, 1));
    state.counters["realtime"] = benchmark::Counter(block / rate, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["core_percent"] = 100.0 * secondsPerBlock / (block / rate);
    state.counters["voices"] = sounding;
    state.counters["voice_samples_per_s"] = sounding * block / secondsPerBlock;
    if (idleSecondsPerBlock > 0.0)
        state.counters["vs_idle"] = secondsPerBlock / idleSecondsPerBlock;
}

void BM_EngineIdle(benchmark::State& state)
{
    ensureJuce();
    auto engine = std::make_unique<mvs::AudioEngine>();
    engine->prepare(rate, block);
    juce::AudioBuffer<float> out(2, block);
    juce::MidiBuffer midi;
    const juce::ScopedNoDenormals noDenormals;
    for (int b = 0; b < 2000; ++b) // past the delay's run-on after prepare
        engine->render(out, midi);
    const auto start = std::chrono::steady_clock::now();
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        engine->render(out, midi);
        ++blocks;
    }
    idleSecondsPerBlock = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                          / static_cast<double>(std::max<std::int64_t>(blocks, 1));
    state.counters["realtime"] = benchmark::Counter(block / rate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EngineIdle)->UseRealTime();

// A typical gig: four layers of 40 voices, reverb, delay, chorus and limiter.
void BM_EngineGigLoad(benchmark::State& state)
{
    runEngine(state, { 4, 40, 1, false });
}
BENCHMARK(BM_EngineGigLoad)->UseRealTime();

// The worst case: ten layers at their 160-voice ceiling, every layer and master effect.
void BM_EngineWorstCase(benchmark::State& state)
{
    runEngine(state, { 10, 80, 2, true });
}
BENCHMARK(BM_EngineWorstCase)->UseRealTime();

// One layer's whole chain at its voice ceiling: voices, filter, modulation, EQ, compressor,
// sends, plus the master bus; read "voice_samples_per_s" against the voice benchmarks.
void BM_EngineOneLayerChain(benchmark::State& state)
{
    runEngine(state, { 1, 80, 2, true });
}
BENCHMARK(BM_EngineOneLayerChain)->UseRealTime();

// The same without the voices' low-pass filter, for scale.
void BM_EngineWorstCaseFilterOpen(benchmark::State& state)
{
    runEngine(state, { 10, 80, 2, false });
}
BENCHMARK(BM_EngineWorstCaseFilterOpen)->UseRealTime();
} // namespace

namespace
{
// The vibe's chunked form against its plain per-sample form, same run, same block.
template <bool Reference>
void runVibe(benchmark::State& state)
{
    mvs::Vibe vibe;
    vibe.prepare(rate);
    vibe.depthTarget = 0.7f;
    vibe.rate = 3.0f;
    juce::AudioBuffer<float> buffer(2, block);
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.25f, block);
        if constexpr (Reference)
            vibe.processReference(buffer, block);
        else
            vibe.process(buffer, block);
        benchmark::DoNotOptimize(buffer.getReadPointer(0)[0]);
    }
}
void BM_VibeReference(benchmark::State& state) { runVibe<true>(state); }
void BM_VibeChunked(benchmark::State& state) { runVibe<false>(state); }
BENCHMARK(BM_VibeReference);
BENCHMARK(BM_VibeChunked);
} // namespace

// What the processor adds around the engine on one 256-sample stereo block at 48 kHz: the
// parameter copy and the walk over the block's MIDI for the controller queue. Each figure is
// read against BM_EngineRenderBaseline, the engine's own render of the same block and MIDI
// measured in the same run; the real-time budget of one block is 256 / 48000 s = 5.33 ms.
#include "session/PlayerProcessor.h"
#include "support/SyntheticInstrument.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

void initialiseJuce()
{
    // The engine's timers need a message manager; nothing here pumps it. The benchmarks'
    // main holds the framework (support/BenchRunner.h).
    jassert(juce::MessageManager::getInstanceWithoutCreating() != nullptr);
}

// A looped sine, so held notes sound for as long as the benchmark runs.
std::shared_ptr<mvs::Instrument> sineInstrument()
{
    return mvs::test::makeLoopedSine(48000, 100.0, 12000.0, rate); // 480 whole periods: a seamless loop
}

// `controllers` control changes spread over the block (the notes are held by the setup).
juce::MidiBuffer blockMidi(int controllers)
{
    juce::MidiBuffer midi;
    for (int i = 0; i < controllers; ++i)
        midi.addEvent(juce::MidiMessage::controllerEvent(1 + i % 16, 20 + i % 8, i % 128), (i * 7) % block);
    return midi;
}

struct Setup
{
    mvs::PlayerProcessor processor;
    juce::AudioBuffer<float> buffer { 2, block };

    // Eight notes held on two layers for the whole run.
    Setup()
    {
        processor.engine.setLayerInstrument(0, sineInstrument());
        processor.engine.setLayerInstrument(1, sineInstrument());
        processor.prepareToPlay(rate, block);
        juce::MidiBuffer notes;
        for (int n = 0; n < 8; ++n)
            notes.addEvent(juce::MidiMessage::noteOn(1, 48 + n * 3, 0.7f), 0);
        processor.processBlock(buffer, notes);
    }
};

void drain(mvs::ControllerQueue& queue)
{
    mvs::ControllerMessage m;
    while (queue.pop(m)) {}
}

void BM_EngineRenderBaseline(benchmark::State& state)
{
    initialiseJuce();
    const juce::ScopedNoDenormals noDenormals;
    Setup s;
    const auto midi = blockMidi(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        s.processor.engine.render(s.buffer, midi);
        benchmark::DoNotOptimize(s.buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * block);
}

void BM_ProcessBlock(benchmark::State& state)
{
    initialiseJuce();
    const juce::ScopedNoDenormals noDenormals;
    Setup s;
    auto midi = blockMidi(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        s.processor.processBlock(s.buffer, midi);
        benchmark::DoNotOptimize(s.buffer.getReadPointer(0));
        state.PauseTiming();
        drain(s.processor.controllerQueue);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * block);
}

void BM_SyncParametersToEngine(benchmark::State& state)
{
    initialiseJuce();
    mvs::PlayerProcessor processor;
    for (auto _ : state)
    {
        processor.syncParametersToEngine();
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(BM_EngineRenderBaseline)->Arg(0)->Arg(64);
BENCHMARK(BM_ProcessBlock)->Arg(0)->Arg(64);
BENCHMARK(BM_SyncParametersToEngine);

// The plug-in's processor: building an instance up to its first block, the block processing at
// 64 samples with a gig load against the player's own processor, and host state save and restore
// of a full ten-layer session. Instruments come from a General MIDI SoundFont of the test
// packages; without it the benchmarks that need one are skipped.
#include "files/AppSettings.h"
#include "files/FileReference.h"
#include "plugin/PluginProcessor.h"
#include "session/SessionController.h"
#include "storage/LibraryManager.h"
#include "storage/PresetManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
// Before main: the processor keeps its files under HOME, which must be a folder of our own.
const juce::File benchHome = []
{
    auto home = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("mvs-bench-plugin-" + juce::Uuid().toString());
    home.createDirectory();
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    return home;
}();

const juce::File soundFont { "/usr/share/sounds/sf2/TimGM6mb.sf2" };

// The benchmarks' main holds the framework for the whole run (support/BenchRunner.h).
void framework()
{
    jassert(juce::MessageManager::getInstanceWithoutCreating() != nullptr);
}

// Loading runs the message loop by hand, which the development copy of JUCE allows only in a
// configuration with the tests (the default).
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 30000)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    }
    return true;
#else
    juce::ignoreUnused(timeoutMs);
    return condition();
#endif
}

// Ten layers of the font's first ten presets, every one loaded.
bool loadGig(mvs::SessionController& session)
{
    session.setLayerCount(10);
    for (int layer = 0; layer < 10; ++layer)
        session.loadInstrument(layer, mvs::FileReference(soundFont.getFullPathName()), layer, {});
    return pumpUntil(
        [&]
        {
            for (const auto& slot : session.layerSlots)
                if (slot.state != mvs::LayerSlot::State::loaded)
                    return false;
            return true;
        });
}

// A held six-note chord with the sustain pedal down, on every layer.
void holdChord(juce::AudioProcessor& processor, int blockSize)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
    for (const int note : { 48, 55, 60, 64, 67, 72 })
        midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0);
    processor.processBlock(buffer, midi);
}

void processBlocks(benchmark::State& state, juce::AudioProcessor& processor)
{
    constexpr int blockSize = 64;
    processor.prepareToPlay(48000.0, blockSize);
    holdChord(processor, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0)[blockSize - 1]);
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

void cleanAppData() { mvs::getAppDataFolder().deleteRecursively(); }
} // namespace

// Goal: well under 300 ms with an empty preset folder.
static void BM_PluginInstanceToFirstBlock(benchmark::State& state)
{
    framework();
    cleanAppData();
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        auto processor = std::make_unique<mvs::PluginProcessor>();
        processor->prepareToPlay(48000.0, 512);
        processor->processBlock(buffer, midi);
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PluginInstanceToFirstBlock)->Unit(benchmark::kMillisecond)->Iterations(20);

// The baseline: the player's processor alone, with the same gig, as the standalone program runs it.
static void BM_PlayerProcessorBlock64Gig(benchmark::State& state)
{
    framework();
    if (!soundFont.existsAsFile())
        return state.SkipWithError("no General MIDI SoundFont installed");
    cleanAppData();
    auto processor = std::make_unique<mvs::PlayerProcessor>();
    auto settings = std::make_unique<mvs::AppSettings>(benchHome.getChildFile("baseline/settings.json"));
    auto presets = std::make_unique<mvs::PresetManager>(benchHome.getChildFile("baseline/Presets"));
    auto session = std::make_unique<mvs::SessionController>(*processor, *presets, *settings);
    processor->prepareToPlay(48000.0, 64);
    if (!loadGig(*session))
        return state.SkipWithError("the gig did not load");
    processBlocks(state, *processor);
    session.reset();
}
BENCHMARK(BM_PlayerProcessorBlock64Gig);

static void BM_PluginProcessorBlock64Gig(benchmark::State& state)
{
    framework();
    if (!soundFont.existsAsFile())
        return state.SkipWithError("no General MIDI SoundFont installed");
    cleanAppData();
    mvs::PluginProcessor processor;
    processor.prepareToPlay(48000.0, 64);
    if (!loadGig(*processor.session))
        return state.SkipWithError("the gig did not load");
    processBlocks(state, processor);
}
BENCHMARK(BM_PluginProcessorBlock64Gig);

// A full session: ten layers with instruments, every parameter stored.
static void BM_PluginStateSaveTenLayers(benchmark::State& state)
{
    framework();
    if (!soundFont.existsAsFile())
        return state.SkipWithError("no General MIDI SoundFont installed");
    cleanAppData();
    mvs::PluginProcessor processor;
    if (!loadGig(*processor.session))
        return state.SkipWithError("the gig did not load");
    juce::MemoryBlock block;
    for (auto _ : state)
    {
        processor.getStateInformation(block);
        benchmark::DoNotOptimize(block.getData());
    }
    state.counters["bytes"] = static_cast<double>(block.getSize());
}
BENCHMARK(BM_PluginStateSaveTenLayers)->Unit(benchmark::kMicrosecond);

// The restore as the message thread runs it (the instruments then come from the loader's cache).
static void BM_PluginStateRestoreTenLayers(benchmark::State& state)
{
    framework();
    if (!soundFont.existsAsFile())
        return state.SkipWithError("no General MIDI SoundFont installed");
    cleanAppData();
    mvs::PluginProcessor processor;
    if (!loadGig(*processor.session))
        return state.SkipWithError("the gig did not load");
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    for (auto _ : state)
    {
        processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        state.PauseTiming();
        pumpUntil([&] { return processor.session->layerSlots[9].state == mvs::LayerSlot::State::loaded; });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PluginStateRestoreTenLayers)->Unit(benchmark::kMicrosecond);

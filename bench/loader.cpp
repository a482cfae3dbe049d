// Request-to-delivery time of the instrument loader: a cached instrument and a preset of a
// mapped SoundFont, each against a bare posted call measured in the same run.
#include "formats/InstrumentLoader.h"

#include "formats/LoadPipeline.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace
{
juce::MessageManager& messageThread()
{
    // The first benchmark to run makes the benchmark's thread the message thread.
    static juce::ScopedJuceInitialiser_GUI juce;
    static auto* manager = juce::MessageManager::getInstance();
    return *manager;
}

class SilentLogger : public juce::Logger
{
    void logMessage(const juce::String&) override {}
};

void pumpUntil(const bool& done)
{
    auto& manager = messageThread();
    while (!done)
        manager.runDispatchLoopUntil(0);
}

double postedCallMicroseconds()
{
    static const double measured = [] {
        constexpr int rounds = 2000;
        const double start = juce::Time::getMillisecondCounterHiRes();
        for (int i = 0; i < rounds; ++i)
        {
            bool done = false;
            juce::MessageManager::callAsync([&done] { done = true; });
            pumpUntil(done);
        }
        return (juce::Time::getMillisecondCounterHiRes() - start) * 1000.0 / rounds;
    }();
    return measured;
}

void reportAgainstBaseline(benchmark::State& state, double totalMs)
{
    const double perRequestUs = totalMs * 1000.0 / static_cast<double>(state.iterations());
    state.counters["us_per_request"] = perRequestUs;
    state.counters["x_posted_call"] = perRequestUs / postedCallMicroseconds();
}

void BM_PostedCall(benchmark::State& state)
{
    messageThread();
    for (auto _ : state)
    {
        bool done = false;
        juce::MessageManager::callAsync([&done] { done = true; });
        pumpUntil(done);
    }
}
BENCHMARK(BM_PostedCall);

void BM_CachedInstrumentDelivery(benchmark::State& state)
{
    messageThread();
    SilentLogger silent;
    juce::Logger::setCurrentLogger(&silent);

    const auto file = juce::File::createTempFile(".sf2");
    file.replaceWithText("stand-in");
    mvs::InstrumentLoader loader(std::int64_t{512} << 20, [](const mvs::LoadRequest& request) {
        mvs::LoadResult result(request);
        result.instrument = std::make_shared<mvs::Instrument>();
        result.instrument->samples.emplace_back();
        result.instrument->samples.back().frames = 1 << 20;
        result.instrument->samples.back().channels = 1;
        return result;
    });
    mvs::LoadRequest request;
    request.file = mvs::FileReference(file);

    bool first = false;
    loader.load(request, [&first](const mvs::LoadResult&) { first = true; });
    pumpUntil(first);

    const double start = juce::Time::getMillisecondCounterHiRes();
    for (auto _ : state)
    {
        bool done = false;
        loader.load(request, [&done](const mvs::LoadResult&) { done = true; });
        pumpUntil(done);
    }
    reportAgainstBaseline(state, juce::Time::getMillisecondCounterHiRes() - start);
    juce::Logger::setCurrentLogger(nullptr);
    file.deleteFile();
}
BENCHMARK(BM_CachedInstrumentDelivery);

void BM_MappedSoundFontPresetDelivery(benchmark::State& state)
{
    messageThread();
    SilentLogger silent;
    juce::Logger::setCurrentLogger(&silent);

    const juce::File soundFont("/usr/share/sounds/sf2/TimGM6mb.sf2");
    // A budget of 0 caches nothing, so every request reads the file.
    mvs::InstrumentLoader loader(0, [](const mvs::LoadRequest& request) { return mvs::loadInstrument(request); });
    mvs::LoadRequest request;
    request.file = mvs::FileReference(soundFont);

    std::int32_t preset = 0;
    bool failed = false;
    const double start = juce::Time::getMillisecondCounterHiRes();
    for (auto _ : state)
    {
        request.presetIndex = preset;
        preset = (preset + 1) % 128;
        bool done = false;
        loader.load(request, [&](const mvs::LoadResult& result) {
            failed = failed || result.code != mvs::LoadError::ok || result.instrument->mappedFile == nullptr;
            done = true;
        });
        pumpUntil(done);
    }
    reportAgainstBaseline(state, juce::Time::getMillisecondCounterHiRes() - start);
    if (failed)
        state.SkipWithError("TimGM6mb.sf2 did not load as a mapped instrument");
    juce::Logger::setCurrentLogger(nullptr);
}
BENCHMARK(BM_MappedSoundFontPresetDelivery)->Unit(benchmark::kMillisecond);
} // namespace

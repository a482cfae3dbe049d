// Request-to-delivery time of the instrument loader: a cached instrument and a preset of a
// mapped SoundFont, each against a bare posted call measured in the same run. Every figure is
// a round trip from the benchmark thread through the message thread and back.
#include "formats/InstrumentLoader.h"

#include "BenchRunner.h"
#include "formats/LoadPipeline.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace
{
class SilentLogger : public juce::Logger
{
    void logMessage(const juce::String&) override {}
};

// The benchmarks run on a thread of their own while the main thread dispatches messages
// (main below). Runs work on the message thread, handing it the function that ends the wait,
// and waits for that function to be called there.
void onMessageThread(const std::function<void(const std::function<void()>& finish)>& work)
{
    juce::WaitableEvent finished;
    const std::function<void()> finish = [&finished] { finished.signal(); };
    juce::MessageManager::callAsync([&work, &finish] { work(finish); });
    finished.wait();
}

void onMessageThread(const std::function<void()>& work)
{
    onMessageThread([&work](const std::function<void()>& finish) {
        work();
        finish();
    });
}

double postedCallMicroseconds()
{
    static const double measured = [] {
        constexpr int rounds = 2000;
        const double start = juce::Time::getMillisecondCounterHiRes();
        for (int i = 0; i < rounds; ++i)
            onMessageThread([] {});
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
    for (auto _ : state)
        onMessageThread([] {});
}
BENCHMARK(BM_PostedCall);

void BM_CachedInstrumentDelivery(benchmark::State& state)
{
    SilentLogger silent;
    juce::Logger::setCurrentLogger(&silent);

    const auto file = juce::File::createTempFile(".sf2");
    file.replaceWithText("stand-in");
    std::unique_ptr<mvs::InstrumentLoader> loader; // made, used and destroyed on the message thread
    onMessageThread([&loader] {
        loader = std::make_unique<mvs::InstrumentLoader>(std::int64_t{512} << 20, [](const mvs::LoadRequest& request) {
            mvs::LoadResult result(request);
            result.instrument = std::make_shared<mvs::Instrument>();
            result.instrument->samples.emplace_back();
            result.instrument->samples.back().frames = 1 << 20;
            result.instrument->samples.back().channels = 1;
            return result;
        });
    });
    mvs::LoadRequest request;
    request.file = mvs::FileReference(file);
    const auto loadOnce = [&] {
        onMessageThread([&](const std::function<void()>& finish) {
            loader->load(request, [finish](const mvs::LoadResult&) { finish(); });
        });
    };

    loadOnce(); // fills the cache
    const double start = juce::Time::getMillisecondCounterHiRes();
    for (auto _ : state)
        loadOnce();
    reportAgainstBaseline(state, juce::Time::getMillisecondCounterHiRes() - start);
    onMessageThread([&loader] { loader.reset(); });
    juce::Logger::setCurrentLogger(nullptr);
    file.deleteFile();
}
BENCHMARK(BM_CachedInstrumentDelivery);

void BM_MappedSoundFontPresetDelivery(benchmark::State& state)
{
    SilentLogger silent;
    juce::Logger::setCurrentLogger(&silent);

    const juce::File soundFont("/usr/share/sounds/sf2/TimGM6mb.sf2");
    // A budget of 0 caches nothing, so every request reads the file.
    std::unique_ptr<mvs::InstrumentLoader> loader; // made, used and destroyed on the message thread
    onMessageThread([&loader] {
        loader = std::make_unique<mvs::InstrumentLoader>(
            0, [](const mvs::LoadRequest& request) { return mvs::loadInstrument(request); });
    });
    mvs::LoadRequest request;
    request.file = mvs::FileReference(soundFont);

    std::int32_t preset = 0;
    bool failed = false;
    const double start = juce::Time::getMillisecondCounterHiRes();
    for (auto _ : state)
    {
        request.presetIndex = preset;
        preset = (preset + 1) % 128;
        onMessageThread([&](const std::function<void()>& finish) {
            loader->load(request, [&failed, finish](const mvs::LoadResult& result) {
                failed = failed || result.code != mvs::LoadError::ok || result.instrument->mappedFile == nullptr;
                finish();
            });
        });
    }
    reportAgainstBaseline(state, juce::Time::getMillisecondCounterHiRes() - start);
    onMessageThread([&loader] { loader.reset(); });
    if (failed)
        state.SkipWithError("TimGM6mb.sf2 did not load as a mapped instrument");
    juce::Logger::setCurrentLogger(nullptr);
}
BENCHMARK(BM_MappedSoundFontPresetDelivery)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return mvs::bench::runBenchmarks(argc, argv, true);
}

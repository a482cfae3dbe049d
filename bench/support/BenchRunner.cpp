/*
 * Runs the registered benchmarks inside a live JUCE framework, on the calling thread or on a
 * second one while the caller dispatches messages.
 */
#include "BenchRunner.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <dlfcn.h>
#include <thread>

namespace mvs::bench
{
int runBenchmarks(int argc, char** argv, bool messageLoop)
{
    // Declared first, so it is destroyed last on both return paths.
    const juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    if (!messageLoop)
    {
        benchmark::RunSpecifiedBenchmarks();
    }
    else
    {
        auto* messageManager = juce::MessageManager::getInstance();
        std::thread runner([messageManager] {
            benchmark::RunSpecifiedBenchmarks();
            // Ends the dispatch loop below, which would otherwise never return.
            messageManager->stopDispatchLoop();
        });
        messageManager->runDispatchLoop();
        // A std::thread destroyed while still joinable terminates the process.
        runner.join();
    }
    benchmark::Shutdown();
    return 0;
}

void tolerateXErrors()
{
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);
    if (void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
        if (auto set = reinterpret_cast<SetHandler>(::dlsym(x11, "XSetErrorHandler")))
            set([](void*, void*) { return 0; });
}

int fixedRunSeconds(int ownLength)
{
    const char* text = std::getenv("MVS_BENCH_SECONDS");
    // atoi gives 0 for text without a leading number, so "abc", "0" and "-5" all fall back to
    // ownLength.
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : ownLength;
}
} // namespace mvs::bench

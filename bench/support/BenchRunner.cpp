#include "BenchRunner.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <thread>

namespace mvs::bench
{
int runBenchmarks(int argc, char** argv, bool messageLoop)
{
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
            messageManager->stopDispatchLoop();
        });
        messageManager->runDispatchLoop();
        runner.join();
    }
    benchmark::Shutdown();
    return 0;
}

int fixedRunSeconds(int ownLength)
{
    const char* text = std::getenv("MVS_BENCH_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : ownLength;
}
} // namespace mvs::bench

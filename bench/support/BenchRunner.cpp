#include "BenchRunner.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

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
} // namespace mvs::bench

// Opening a large SoundFont and building its first preset, against a player that reads the
// whole sample chunk into memory. Needs Debian's fluid-soundfont-gm (FluidR3_GM.sf2, 148 MB):
// scripts/install-deps.sh --with-bench. Run with the file in the page cache.
#include "formats/Sf2File.h"

#include "BenchRunner.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <string>

namespace
{
const juce::File fontPath("/usr/share/sounds/sf2/FluidR3_GM.sf2");
std::map<std::string, double> meanSeconds;

std::int64_t heapBytesInUse()
{
    const auto info = ::mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

void recordMean(benchmark::State& state, const std::string& name, double totalSeconds)
{
    if (state.iterations() > 0)
        meanSeconds[name] = totalSeconds / static_cast<double>(state.iterations());
}

// The path this system takes: map, parse the headers, build preset 0 on mapped samples.
void OpenAndBuildFirstPresetMapped(benchmark::State& state)
{
    if (!fontPath.existsAsFile())
    {
        state.SkipWithError("FluidR3_GM.sf2 is not installed");
        return;
    }
    double total = 0.0;
    std::int64_t heap = 0;
    for (auto _ : state)
    {
        const auto before = heapBytesInUse();
        const auto start = juce::Time::getHighResolutionTicks();
        mvs::Sf2File file;
        std::shared_ptr<mvs::Instrument> instrument;
        const auto opened = file.open(mvs::FileReference(fontPath));
        const auto built = opened == mvs::LoadError::ok ? file.buildInstrument(0, instrument, mvs::instrumentMemoryCeiling()) : opened;
        total += juce::Time::highResolutionTicksToSeconds(juce::Time::getHighResolutionTicks() - start);
        heap = std::max(heap, heapBytesInUse() - before);
        if (built != mvs::LoadError::ok || file.mappedFile == nullptr)
        {
            state.SkipWithError("open or build failed, or the file was not mapped");
            return;
        }
        benchmark::DoNotOptimize(instrument);
    }
    state.counters["heapMiB"] = static_cast<double>(heap) / (1024.0 * 1024.0);
    recordMean(state, "mapped", total);
}

// Baseline: what a player that copies every sample pays before its first note, the read of
// the whole "smpl" chunk into memory.
void ReadEverySampleIntoMemory(benchmark::State& state)
{
    mvs::Sf2File probe;
    if (!fontPath.existsAsFile() || probe.open(mvs::FileReference(fontPath)) != mvs::LoadError::ok)
    {
        state.SkipWithError("FluidR3_GM.sf2 is not installed");
        return;
    }
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getHighResolutionTicks();
        juce::FileInputStream in(fontPath);
        std::vector<std::int16_t> samples(static_cast<size_t>(probe.sampleDataSize / 2));
        in.setPosition(probe.sampleDataOffset);
        in.read(samples.data(), static_cast<int>(samples.size() * 2));
        total += juce::Time::highResolutionTicksToSeconds(juce::Time::getHighResolutionTicks() - start);
        benchmark::DoNotOptimize(samples.data());
    }
    state.counters["heapMiB"] = static_cast<double>(probe.sampleDataSize) / (1024.0 * 1024.0);
    recordMean(state, "copyAll", total);
}

BENCHMARK(OpenAndBuildFirstPresetMapped)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(ReadEverySampleIntoMemory)->Unit(benchmark::kMillisecond)->MinTime(1.0);
} // namespace

int main(int argc, char** argv)
{
    if (const int rc = mvs::bench::runBenchmarks(argc, argv); rc != 0)
        return rc;
    if (meanSeconds.count("mapped") != 0 && meanSeconds.count("copyAll") != 0)
        std::printf("ratio mapped open+build / read of every sample: %.4f (%.3f ms vs %.3f ms)\n",
                    meanSeconds["mapped"] / meanSeconds["copyAll"], meanSeconds["mapped"] * 1e3, meanSeconds["copyAll"] * 1e3);
    return 0;
}

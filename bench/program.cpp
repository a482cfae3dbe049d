// The built program as a user runs it, each run on an X server of its own (and, with sound, a
// JACK dummy server of its own):
// - BM_StartToWindow: from starting the process to its window on the screen, with an empty
//   library and with 5000 entries.
// - BM_Idle: the idle program (every timer running, no note played) over 10 s (MVS_BENCH_SECONDS
//   changes the length): CPU in percent
//   of one core (goal under 3 %), resident memory and its peak. Without sound (no device: the
//   timers alone) and on JACK (the audio thread rendering silence as well). The baseline in the
//   same run is a process that only sleeps, started and measured the same way.
#include "ProgramRig.h"

#include "BenchRunner.h"

#include "files/FileReference.h"
#include "storage/LibraryManager.h"
#include "support/Sf2Writer.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace
{
using mvs::test::ProgramRig;

// CPU seconds the process used so far, from /proc (user and system).
double cpuSeconds(int pid)
{
    const auto stat = juce::File("/proc/" + juce::String(pid) + "/stat").loadFileAsString();
    const auto fields = juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false), " ", {});
    if (fields.size() < 14)
        return 0.0;
    // After the name: state(0) ... utime(11) stime(12), in clock ticks.
    return (fields[11].getLargeIntValue() + fields[12].getLargeIntValue()) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double statusMiB(int pid, const char* key)
{
    for (const auto& line : juce::StringArray::fromLines(juce::File("/proc/" + juce::String(pid) + "/status").loadFileAsString()))
        if (line.startsWith(key))
            return line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue() / 1024.0;
    return 0.0;
}

void writeLibrary(const ProgramRig& rig, int count)
{
    mvs::LibraryManager library(rig.appData("library.json"));
    const auto bytes = mvs::test::Sf2Writer::singleSample().build();
    for (int i = 0; i < count; ++i)
    {
        const auto file = rig.child("fonts/Set " + juce::String(i / 100) + "/Font " + juce::String(i) + ".sf2");
        file.getParentDirectory().createDirectory();
        file.replaceWithData(bytes.getData(), bytes.getSize());
        library.importFile(mvs::FileReference(file), "Set " + juce::String(i / 100));
    }
    library.save();
}

void BM_StartToWindow(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        ProgramRig rig;
        if (!rig.ready())
        {
            state.SkipWithError(rig.problems().c_str());
            return;
        }
        writeLibrary(rig, static_cast<int>(state.range(0)));
        state.ResumeTiming();
        const auto started = juce::Time::getMillisecondCounterHiRes();
        auto& program = rig.start();
        const bool shown = mvs::test::waitUntil([&] { return !rig.windowId().empty(); }, 60000);
        state.SetIterationTime((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
        state.PauseTiming();
        if (!shown)
            state.SkipWithError("no window");
        ProgramRig::interrupt(program);
        state.ResumeTiming();
    }
}

// Arg 0: 0 the baseline (a process that only sleeps), 1 the program without sound, 2 on JACK.
void BM_Idle(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        ProgramRig rig({ 1920, 1200, mode == 2 });
        if (!rig.ready())
        {
            state.SkipWithError(rig.problems().c_str());
            return;
        }
        std::unique_ptr<mvs::test::ChildProcess> sleeper;
        mvs::test::ChildProcess* measured = nullptr;
        if (mode == 0)
        {
            sleeper = mvs::test::ChildProcess::program(mvs::test::findTool("sleep"), { "60" });
            measured = sleeper.get();
        }
        else
        {
            measured = &rig.start();
            if (!rig.waitForWindow())
            {
                state.SkipWithError("no window");
                return;
            }
        }
        const int pid = measured->pid();
        const int seconds = mvs::bench::fixedRunSeconds(10);
        juce::Thread::sleep(juce::jmin(3, seconds) * 1000); // past the start-up's own work
        const double cpuBefore = cpuSeconds(pid);
        const double wallBefore = juce::Time::getMillisecondCounterHiRes();
        juce::Thread::sleep(seconds * 1000);
        const double cpu = cpuSeconds(pid) - cpuBefore;
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
        state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
        state.counters["rss_MiB"] = statusMiB(pid, "VmRSS");
        state.counters["peak_rss_MiB"] = statusMiB(pid, "VmHWM");
        state.SetIterationTime(wall);
        if (mode != 0)
            ProgramRig::interrupt(*measured);
    }
}
} // namespace

BENCHMARK(BM_StartToWindow)->ArgName("entries")->Arg(0)->Arg(5000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Idle)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

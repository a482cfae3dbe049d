#pragma once

#include <juce_events/juce_events.h>

#include <optional>
#include <type_traits>

namespace mvs::bench
{
// The body of every benchmark program's main. It holds the framework (a JUCE initialiser) for
// the whole run, so the framework outlives every benchmark and is shut down before static
// destructors run; one held in a function-local static was torn down after the framework's
// own statics and crashed at exit.
//
// With messageLoop, the benchmarks run on a thread of their own while the calling (message)
// thread dispatches messages, so a benchmark can wait for work delivered on the message thread
// without pumping the loop itself (the benchmarks are built without modal loops).
int runBenchmarks(int argc, char** argv, bool messageLoop = false);

// Outside an application object JUCE leaves Xlib's default error handler in place, which ends
// the process on the first harmless error of a display without a window manager. The program
// runs with JUCE's handler that ignores them; benchmarks that open windows call this first.
void tolerateXErrors();

// How long a benchmark that runs for a fixed time (a device run, a timer load) runs:
// MVS_BENCH_SECONDS when it is set to a positive number (the test command's brief run sets 1),
// else its own length.
int fixedRunSeconds(int ownLength);

// With the message loop running on the main thread (runBenchmarks with messageLoop), runs the
// function there and waits for it; returns what it returned.
template <typename Function>
auto onMessageThread(Function&& function)
{
    using Result = std::invoke_result_t<Function&>;
    juce::WaitableEvent done;
    if constexpr (std::is_void_v<Result>)
    {
        juce::MessageManager::callAsync([&] { function(); done.signal(); });
        done.wait();
    }
    else
    {
        std::optional<Result> result;
        juce::MessageManager::callAsync([&] { result.emplace(function()); done.signal(); });
        done.wait();
        return std::move(*result);
    }
}
} // namespace mvs::bench

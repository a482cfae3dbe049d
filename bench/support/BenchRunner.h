#pragma once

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

// How long a benchmark that runs for a fixed time (a device run, a timer load) runs:
// MVS_BENCH_SECONDS when it is set to a positive number (the test command's brief run sets 1),
// else its own length.
int fixedRunSeconds(int ownLength);
} // namespace mvs::bench

#pragma once

#include <functional>
#include <memory>

namespace mvs
{
// Runs libjack work on a thread of its own and waits for it only up to a time limit, so a
// wedged libjack (a stale lock in its shared memory makes every client open wait forever)
// cannot hold the caller. A libjack call cannot be cancelled: work that did not finish in time
// is left to finish on its thread; until it does, run() starts nothing and returns false at
// once.
//
// One caller thread (the message thread).
class JackWorker
{
public:
    JackWorker() = default;
    JackWorker(const JackWorker&) = delete;
    JackWorker& operator=(const JackWorker&) = delete;

    // True when `work` finished within timeoutMs. While it runs the caller waits and does
    // nothing else, so the work may use what the caller owns; after a time-out it must not.
    bool run(std::function<void()> work, int timeoutMs);

    // True while work that timed out is still running.
    bool isBusy();

private:
    struct Task;
    std::shared_ptr<Task> stuck;
};
} // namespace mvs

/*
 * Hands a callable to a detached thread and waits on a shared Task record for its done flag. After
 * a time-out the record is kept in `stuck`, and the next run() or isBusy() reads it to learn
 * whether that thread has finished.
 */
#include "devices/JackWorker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace mvs
{
struct JackWorker::Task
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

bool JackWorker::isBusy()
{
    if (stuck == nullptr)
        return false;
    const std::lock_guard<std::mutex> guard(stuck->mutex);
    if (!stuck->done)
        return true;
    stuck.reset();
    return false;
}

bool JackWorker::run(std::function<void()> work, int timeoutMs)
{
    if (isBusy())
        return false;
    // Owned by both the caller and the thread, so the record outlives a caller that gave up
    // waiting.
    auto task = std::make_shared<Task>();
    try
    {
        std::thread([task, work = std::move(work)] {
            work();
            {
                const std::lock_guard<std::mutex> guard(task->mutex);
                task->done = true;
            }
            task->finished.notify_all();
        }).detach();
    }
    catch (const std::system_error&)
    {
        return false;
    }

    std::unique_lock<std::mutex> lock(task->mutex);
    if (task->finished.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return task->done; }))
        return true;
    lock.unlock();
    stuck = std::move(task);
    return false;
}
} // namespace mvs

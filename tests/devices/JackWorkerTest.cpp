/*
 * Checks that run gives up waiting at its millisecond limit without stopping the work, and that a
 * worker still busy refuses new work until the old one returns.
 */
#include "devices/JackWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace
{
using mvs::JackWorker;

// A libjack call that hangs stands for itself here: work that waits until the test lets it go.
TEST(JackWorker, WaitsForWorkOnlyUpToItsLimitAndStartsNothingWhileWorkHangs)
{
    JackWorker worker;
    int result = 0;
    EXPECT_TRUE(worker.run([&] { result = 42; }, 10000));
    EXPECT_EQ(result, 42) << "what the work wrote is there once run returns";
    EXPECT_FALSE(worker.isBusy());

    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> hungFinished { false };
    // The call returns false after 50 ms while the lambda goes on waiting, so the lambda holds its
    // own copy of the shared future.
    EXPECT_FALSE(worker.run([released, &hungFinished] { released.wait(); hungFinished = true; }, 50));
    EXPECT_TRUE(worker.isBusy());

    std::atomic<bool> started { false };
    EXPECT_FALSE(worker.run([&] { started = true; }, 10000)) << "refused at once while the other hangs";
    EXPECT_FALSE(started.load());

    release.set_value();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline turns a worker that stays busy into a failed expectation rather than an endless
    // loop.
    while (worker.isBusy() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(worker.isBusy());
    EXPECT_TRUE(hungFinished.load());
    EXPECT_TRUE(worker.run([&] { started = true; }, 10000)) << "work runs again once the hung call is back";
    EXPECT_TRUE(started.load());
}
} // namespace

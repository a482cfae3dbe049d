/*
 * Counts allocations per thread between a counter's construction, which zeroes both totals and
 * arms the thread, and its destruction, which disarms it. The totals belong to the thread, not the
 * object.
 */
#include "support/AllocationCounter.h"

namespace mvs::test
{
namespace
{
// Plain thread-locals: touching them never allocates.
thread_local bool armed = false;
thread_local std::int64_t allocationCount = 0;
thread_local std::int64_t deallocationCount = 0;
// One flag for the whole process, unlike the per-thread values above.
bool installed = false;
} // namespace

AllocationCounter::AllocationCounter() noexcept
{
    allocationCount = 0;
    deallocationCount = 0;
    armed = true;
}

AllocationCounter::~AllocationCounter() noexcept { armed = false; }

std::int64_t AllocationCounter::allocations() const noexcept { return allocationCount; }
std::int64_t AllocationCounter::deallocations() const noexcept { return deallocationCount; }

bool AllocationCounter::hooksInstalled() noexcept { return installed; }

void AllocationCounter::noteAllocation() noexcept
{
    if (armed)
        ++allocationCount;
}

void AllocationCounter::noteDeallocation() noexcept
{
    if (armed)
        ++deallocationCount;
}

void AllocationCounter::markHooksInstalled() noexcept { installed = true; }
} // namespace mvs::test

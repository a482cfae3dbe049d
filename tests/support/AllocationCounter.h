#pragma once

#include <cstdint>

namespace mvs::test
{
// Counts calls of the global operator new and delete made on the constructing thread while it
// lives (the innermost live counter of a thread counts). The counting operators are replaced
// per test binary: a binary that uses this class links tests/<folder>/AllocationHooks.cpp
// (copy tests/engine/AllocationHooks.cpp); without it the link fails on
// allocationHooksInstalled rather than every count silently reading zero.
class AllocationCounter
{
public:
    AllocationCounter() noexcept : previous(active) { active = this; }
    ~AllocationCounter() { active = previous; }
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::int64_t allocations() const noexcept { return allocationHooksInstalled ? count : -1; }
    std::int64_t deallocations() const noexcept { return allocationHooksInstalled ? freed : -1; }
    static bool hooksInstalled() noexcept { return allocationHooksInstalled; }

    // Called by the replaced operators.
    static void noteAllocation() noexcept
    {
        if (active != nullptr)
            ++active->count;
    }
    static void noteDeallocation() noexcept
    {
        if (active != nullptr)
            ++active->freed;
    }

    static const bool allocationHooksInstalled;

private:
    static inline thread_local AllocationCounter* active = nullptr;
    std::int64_t count = 0;
    std::int64_t freed = 0;
    AllocationCounter* previous;
};
} // namespace mvs::test

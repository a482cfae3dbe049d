#pragma once

#include <cstdint>

namespace mvs::test
{
// Counts calls of the global operator new made on the constructing thread while it lives.
// The counting operators are replaced per test binary: a binary that uses this class links
// tests/<folder>/AllocationHooks.cpp (copy tests/engine/AllocationHooks.cpp); without it the
// link fails on allocationHooksInstalled rather than every count silently reading zero.
class AllocationCounter
{
public:
    AllocationCounter() noexcept : previous(active) { active = &count; }
    ~AllocationCounter() { active = previous; }
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::int64_t allocations() const noexcept { return allocationHooksInstalled ? count : -1; }

    // Called by the replaced operators.
    static void noteAllocation() noexcept
    {
        if (active != nullptr)
            ++*active;
    }

    static const bool allocationHooksInstalled;

private:
    static inline thread_local std::int64_t* active = nullptr;
    std::int64_t count = 0;
    std::int64_t* previous;
};
} // namespace mvs::test

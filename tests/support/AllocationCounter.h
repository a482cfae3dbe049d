#pragma once

#include <cstdint>

namespace mvs::test
{
// Counts heap allocations and frees made on the calling thread while an AllocationCounter
// is alive. The counting itself comes from replaced global operator new/delete that only
// some test binaries carry (see hooksInstalled); elsewhere every count stays 0.
class AllocationCounter
{
public:
    AllocationCounter() noexcept;  // arms counting for this thread, from zero
    ~AllocationCounter() noexcept; // disarms
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::int64_t allocations() const noexcept;
    std::int64_t deallocations() const noexcept;

    // True when this binary replaces operator new/delete with the counting versions.
    static bool hooksInstalled() noexcept;

    // Called by the replaced operators.
    static void noteAllocation() noexcept;
    static void noteDeallocation() noexcept;
    static void markHooksInstalled() noexcept;
};
} // namespace mvs::test

// Global allocation operators for the test binaries that count allocations (linked as the
// object library mvs_test_allocation_hooks), counting through AllocationCounter.
// Everything still goes to malloc/free, so the sanitizers keep seeing every block.
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// Defined beside the operators, so a binary that links this flag links the counting hooks with it.
const bool mvs::test::AllocationCounter::allocationHooksInstalled = true;

namespace
{
// malloc(0) may return null, which would look like a failure here, so an empty request asks for
// one byte. The call is counted before malloc runs, so a failed request counts too.
void* allocate(std::size_t size)
{
    mvs::test::AllocationCounter::noteAllocation();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    mvs::test::AllocationCounter::noteAllocation();
    // The alignment is raised to at least the size of a pointer, and the size is rounded up to a
    // multiple of it, as aligned_alloc traditionally requires: 40 bytes at alignment 32 become 64.
    const auto a = std::max<std::size_t>(static_cast<std::size_t>(alignment), sizeof(void*));
    const auto rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded))
        return p;
    throw std::bad_alloc();
}

// Deleting null is legal and is not counted, since no allocation stands against it. free takes
// blocks from both malloc and aligned_alloc, so every delete form can end here.
void release(void* p) noexcept
{
    if (p == nullptr)
        return;
    mvs::test::AllocationCounter::noteDeallocation();
    std::free(p);
}
} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The nothrow forms report failure as null. The exception has to be caught here, because one
// leaving a noexcept function ends the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned(size, a); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned(size, a); } catch (...) { return nullptr; }
}

// The size and alignment arguments below are ignored, as free needs neither.
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }

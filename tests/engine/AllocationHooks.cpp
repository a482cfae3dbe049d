// Replaces the global allocation functions of this test binary so that AllocationCounter
// can prove the render paths never touch the heap. Everything still goes to malloc/free,
// so the sanitizers keep seeing every block.
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// A size of 0 is raised to 1 because malloc(0) may return null, which would be taken for a lack of
// memory. The request is counted before malloc, so a failed one counts too.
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
    const auto a = static_cast<std::size_t>(alignment);
    // aligned_alloc is given a multiple of the alignment: with 16, a size of 20 becomes (20 + 15)
    // / 16 * 16 = 32, and 0 becomes 16.
    const std::size_t rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded))
        return p;
    throw std::bad_alloc();
}

// Deleting null is legal and frees nothing, so it is not counted. free takes blocks from malloc
// and aligned_alloc alike, so one function serves every form of delete.
void release(void* p) noexcept
{
    if (p == nullptr)
        return;
    mvs::test::AllocationCounter::noteDeallocation();
    std::free(p);
}

// Set during static initialisation from the same file as the operators, so the mark shows that
// they are linked in.
[[maybe_unused]] const bool hooksMarked = [] {
    mvs::test::AllocationCounter::markHooksInstalled();
    return true;
}();
} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The nothrow forms report failure as null; an exception leaving a noexcept function would end the
// program.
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

// Size and alignment are ignored below because free needs only the pointer.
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

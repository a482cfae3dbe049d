#pragma once

#include <atomic>

namespace mvs
{
// A value written by one thread and read by another for display only (the audio thread
// writes meters, held notes and wheel positions; the UI reads them). Relaxed ordering
// gives exactly the cost of a plain load or store on x86 while keeping the access free
// of data races. Copyable, so records holding it stay plain records.
template <typename T>
class RelaxedAtomic
{
public:
    static_assert(std::atomic<T>::is_always_lock_free, "the audio thread must never lock");

    constexpr RelaxedAtomic(T initial = T {}) noexcept : value(initial) {}
    RelaxedAtomic(const RelaxedAtomic& other) noexcept : value(other.load()) {}
    RelaxedAtomic& operator=(const RelaxedAtomic& other) noexcept
    {
        store(other.load());
        return *this;
    }
    RelaxedAtomic& operator=(T newValue) noexcept
    {
        store(newValue);
        return *this;
    }

    operator T() const noexcept { return load(); }
    T load() const noexcept { return value.load(std::memory_order_relaxed); }
    void store(T newValue) noexcept { value.store(newValue, std::memory_order_relaxed); }

private:
    std::atomic<T> value;
};
} // namespace mvs

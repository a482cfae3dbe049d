#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace mvs
{
// Frees replaced instruments and pad recordings on the message thread. An object waits here
// until it has been pooled for at least minimumAgeMs and the pool is its only owner; so
// whatever drops a reference elsewhere (the audio thread included) never frees it.
class ReleasePool : public juce::Timer
{
public:
    static constexpr int periodMs = 1000;
    static constexpr std::uint32_t minimumAgeMs = 2000;

    // Millisecond counter; wraps at 32 bits, ages are unsigned differences.
    using Clock = std::function<std::uint32_t()>;

    ReleasePool();
    ~ReleasePool() override;

    // Message thread (any thread that may take a mutex).
    void add(std::shared_ptr<const void> object);
    void setClock(Clock newClock);

    // Message thread: frees every entry old enough that nothing else holds.
    void timerCallback() override;

    int size() const;

private:
    struct Entry
    {
        std::shared_ptr<const void> object;
        std::uint32_t timeAdded = 0;
    };

    std::uint32_t now() const;

    mutable std::mutex mutex;
    std::vector<Entry> entries;
    Clock clock;
};
} // namespace mvs

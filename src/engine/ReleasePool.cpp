/*
 * Holds shared references with the time each was added, and a periodic timer sweep drops those
 * that are old enough and otherwise unowned. One mutex guards the entries and the clock.
 */
#include "engine/ReleasePool.h"

#include <algorithm>

namespace mvs
{
ReleasePool::ReleasePool()
{
    startTimer(periodMs);
}

ReleasePool::~ReleasePool()
{
    stopTimer();
}

void ReleasePool::setClock(Clock newClock)
{
    const std::lock_guard<std::mutex> lock(mutex);
    clock = std::move(newClock);
}

// Called with the mutex held, so a clock must not call back into the pool.
std::uint32_t ReleasePool::now() const
{
    return clock ? clock() : juce::Time::getMillisecondCounter();
}

void ReleasePool::add(std::shared_ptr<const void> object)
{
    if (object == nullptr)
        return;
    const std::lock_guard<std::mutex> lock(mutex);
    entries.push_back({ std::move(object), now() });
}

void ReleasePool::timerCallback()
{
    const std::lock_guard<std::mutex> lock(mutex);
    const std::uint32_t t = now();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [t](const Entry& e) {
                                     // A count of one is the pool's own reference. The unsigned
                                     // difference survives the wrap: added at 4294967000 and
                                     // checked at 1704 gives 2000.
                                     return e.object.use_count() <= 1
                                            && static_cast<std::uint32_t>(t - e.timeAdded) >= minimumAgeMs;
                                 }),
                  entries.end());
}

int ReleasePool::size() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(entries.size());
}
} // namespace mvs

#pragma once

#include "engine/EngineEvents.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace mvs
{
// The lock-free single-producer, single-consumer queue from the message thread to the
// audio thread. 1024 slots, of which one always stays empty: at most 1023 events wait.
class EventFifo
{
public:
    static constexpr int capacity = 1024;

    // Producer side (message thread). A full queue drops the event, counts it and returns
    // false; callers may ignore that.
    bool push(const EngineEvent& event) noexcept;

    // Consumer side (audio thread). False when nothing waits.
    bool pop(EngineEvent& out) noexcept;

    // Consumer side: drops every waiting event by popping, so a producer may keep pushing.
    void clear() noexcept;

    int waiting() const noexcept { return fifo.getNumReady(); }

    // Events refused because the queue was full, since construction.
    std::uint32_t droppedEvents() const noexcept { return dropped.load(std::memory_order_relaxed); }

private:
    juce::AbstractFifo fifo { capacity };
    std::array<EngineEvent, capacity> slots {};
    std::atomic<std::uint32_t> dropped { 0 };
};
} // namespace mvs

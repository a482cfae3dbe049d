/*
 * Passes events through preallocated slots: AbstractFifo hands out the indices, and each copy sits
 * between its prepare and finished calls.
 */
#include "engine/EventFifo.h"

namespace mvs
{
bool EventFifo::push(const EngineEvent& event) noexcept
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite(1, start1, size1, start2, size2);
    if (size1 + size2 < 1)
    {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // A request for one slot gives one range of size 1. The copy must come before finishedWrite,
    // which makes the slot visible to pop.
    slots[static_cast<size_t>(size1 > 0 ? start1 : start2)] = event;
    fifo.finishedWrite(1);
    return true;
}

bool EventFifo::pop(EngineEvent& out) noexcept
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead(1, start1, size1, start2, size2);
    if (size1 + size2 < 1)
        return false;
    out = slots[static_cast<size_t>(size1 > 0 ? start1 : start2)];
    fifo.finishedRead(1);
    return true;
}

void EventFifo::clear() noexcept
{
    EngineEvent discarded;
    while (pop(discarded))
    {
    }
}
} // namespace mvs

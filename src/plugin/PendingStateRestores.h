#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace mvs
{
// Host state restores made off the message thread wait there for their turn. While any waits:
// program changes are to be ignored (a restore would undo them), and a host asking for the
// state gets the bytes it handed over last, not the state they are about to replace (an undo
// snapshot or an immediate save must not store the old session). Of several waiting restores
// only the newest is applied: each replaces the whole state, so the earlier ones would only
// load instruments to drop them again.
//
// Threads: add, isWaiting and copyNewest from any thread; the rest on the message thread.
class PendingStateRestores
{
public:
    struct Ticket
    {
        std::uint64_t sequence = 0;
        std::shared_ptr<const juce::MemoryBlock> bytes;
    };

    // Keeps a copy of the bytes; the ticket travels with the posted restore.
    Ticket add(const void* data, size_t numBytes);
    // The post never left: as if it had been delivered without effect.
    void withdraw(const Ticket& ticket);
    // A restore carried out at once on the message thread: everything still waiting is older.
    void supersedeAll();

    // Delivery of a ticket: apply it only when it is the newest, then finish it either way.
    bool isNewest(const Ticket& ticket) const;
    void finish(const Ticket& ticket);

    bool isWaiting() const noexcept { return waiting.load(std::memory_order_acquire) > 0; }
    // The newest waiting bytes, when there are any not yet superseded.
    bool copyNewest(juce::MemoryBlock& destination) const;

private:
    mutable std::mutex lock;
    std::uint64_t newestSequence = 0;                // guarded by lock
    std::shared_ptr<const juce::MemoryBlock> newest; // guarded by lock; null once applied or superseded
    std::atomic<int> waiting { 0 };
};
} // namespace mvs

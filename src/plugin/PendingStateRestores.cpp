/*
 * Keeps the last state bytes handed over until their ticket is finished or a direct restore
 * supersedes them. Each add takes the next sequence number and replaces newest, so an older ticket
 * fails isNewest but must still reach finish or withdraw to balance waiting.
 */
#include "plugin/PendingStateRestores.h"

namespace mvs
{
PendingStateRestores::Ticket PendingStateRestores::add(const void* data, size_t numBytes)
{
    Ticket ticket;
    // The bytes are copied before the lock is taken, so a large state does not hold up other
    // threads.
    ticket.bytes = std::make_shared<const juce::MemoryBlock>(data, numBytes);
    const std::lock_guard<std::mutex> hold(lock);
    ticket.sequence = ++newestSequence;
    newest = ticket.bytes;
    waiting.fetch_add(1, std::memory_order_acq_rel);
    return ticket;
}

void PendingStateRestores::withdraw(const Ticket& ticket)
{
    finish(ticket);
}

void PendingStateRestores::supersedeAll()
{
    std::shared_ptr<const juce::MemoryBlock> released; // freed after the lock is let go
    const std::lock_guard<std::mutex> hold(lock);
    ++newestSequence;
    released = std::move(newest);
}

bool PendingStateRestores::isNewest(const Ticket& ticket) const
{
    const std::lock_guard<std::mutex> hold(lock);
    return ticket.sequence == newestSequence;
}

void PendingStateRestores::finish(const Ticket& ticket)
{
    std::shared_ptr<const juce::MemoryBlock> released; // freed after the lock is let go
    const std::lock_guard<std::mutex> hold(lock);
    if (ticket.sequence == newestSequence)
        released = std::move(newest);
    waiting.fetch_sub(1, std::memory_order_acq_rel);
}

bool PendingStateRestores::copyNewest(juce::MemoryBlock& destination) const
{
    std::shared_ptr<const juce::MemoryBlock> bytes;
    {
        const std::lock_guard<std::mutex> hold(lock);
        // Only the pointer is copied under the lock; the shared ownership keeps the bytes alive
        // for the copy below, even if finish drops newest meanwhile.
        bytes = newest;
    }
    if (bytes == nullptr)
        return false;
    destination = *bytes;
    return true;
}
} // namespace mvs

/*
 * Passes session changes to the message thread through one mutex-guarded slot. add numbers a
 * change and stores it as latest; its ticket is then checked with isNewest and closed by finish or
 * withdraw, exactly once, so that waiting returns to zero.
 */
#include "plugin/PendingSessionChanges.h"

namespace mvs
{
PendingSessionChanges::Ticket PendingSessionChanges::add(Change change)
{
    Ticket ticket;
    ticket.change = std::make_shared<const Change>(std::move(change));
    const std::lock_guard<std::mutex> hold(lock);
    ticket.sequence = ++newestSequence;
    latest = ticket.change;
    waiting.fetch_add(1, std::memory_order_acq_rel);
    return ticket;
}

void PendingSessionChanges::withdraw(const Ticket& ticket)
{
    finish(ticket);
}

void PendingSessionChanges::supersedeAll()
{
    std::shared_ptr<const Change> released; // freed after the lock is let go
    const std::lock_guard<std::mutex> hold(lock);
    // If ticket 5 is waiting, the count becomes 6 and isNewest(5) turns false; waiting stays up
    // until that ticket is finished.
    ++newestSequence;
    released = std::move(latest);
}

bool PendingSessionChanges::isNewest(const Ticket& ticket) const
{
    const std::lock_guard<std::mutex> hold(lock);
    return ticket.sequence == newestSequence;
}

void PendingSessionChanges::finish(const Ticket& ticket)
{
    std::shared_ptr<const Change> released; // freed after the lock is let go
    const std::lock_guard<std::mutex> hold(lock);
    // An older ticket must leave latest alone: it may already hold a later change.
    if (ticket.sequence == newestSequence)
        released = std::move(latest);
    waiting.fetch_sub(1, std::memory_order_acq_rel);
}

std::shared_ptr<const PendingSessionChanges::Change> PendingSessionChanges::newest() const
{
    const std::lock_guard<std::mutex> hold(lock);
    return latest;
}
} // namespace mvs

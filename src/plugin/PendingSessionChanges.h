#pragma once

#include "storage/Preset.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace mvs
{
// Host state restores and program changes made off the message thread put their parameter
// values in place at once; what needs the message thread (the layers' instruments, the layer
// count, the current preset's name and file) waits there for its turn. While any waits, the
// newest one answers for the session: its program is the current one, and a state asked for
// meanwhile names its instruments, not those it is about to replace. Of several waiting changes
// only the newest is carried out: each replaces the whole setup, so the earlier ones would only
// load instruments to drop them again.
//
// Threads: add, isWaiting and newest from any thread; the rest on the message thread.
class PendingSessionChanges
{
public:
    struct Change
    {
        Preset session;          // instruments and layer count to take; its parameters are in place already
        juce::File presetFile;   // the stored preset it is, or none
        int program = 0;         // what the host is told is current meanwhile
        int presetIndex = -1;    // the stored preset's index when the change was made, -1 for none
        // Each parameter's value as a host thread changed it silently (in the processor's order;
        // NaN where it did not change it), for the message thread to announce; empty when the
        // writes announced themselves. A value the host has set again since is its own.
        std::vector<float> silentlyWritten;
        std::uint64_t writeGeneration = 0; // the host writes it followed, for silentlyWritten
    };

    struct Ticket
    {
        std::uint64_t sequence = 0;
        std::shared_ptr<const Change> change;
    };

    Ticket add(Change change);
    // The post never left: as if it had been delivered without effect.
    void withdraw(const Ticket& ticket);
    // A change carried out at once on the message thread: everything still waiting is older.
    void supersedeAll();

    // Delivery of a ticket: carry it out only when it is the newest, then finish it either way.
    bool isNewest(const Ticket& ticket) const;
    void finish(const Ticket& ticket);

    bool isWaiting() const noexcept { return waiting.load(std::memory_order_acquire) > 0; }
    // The newest change not yet carried out or superseded; null when there is none.
    std::shared_ptr<const Change> newest() const;

private:
    mutable std::mutex lock;
    std::uint64_t newestSequence = 0;     // guarded by lock
    std::shared_ptr<const Change> latest; // guarded by lock; null once carried out or superseded
    std::atomic<int> waiting { 0 };
};
} // namespace mvs

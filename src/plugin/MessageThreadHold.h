#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace mvs
{
// Keeps the message thread paused while the calling thread holds it: a host may build or
// release a plug-in on a thread of its own while the plug-in's message thread runs timers and
// posted calls of the very objects being built or released. Does nothing on the message thread
// itself, on a thread that already holds it, or before a message manager exists.
class MessageThreadHold
{
public:
    explicit MessageThreadHold(bool holdAtOnce)
    {
        if (holdAtOnce)
            hold();
    }

    void hold()
    {
        auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        if (lock != nullptr || manager == nullptr || manager->currentThreadHasLockedMessageManager())
            return;
        lock = std::make_unique<juce::MessageManagerLock>();
    }

    void release() noexcept { lock.reset(); }

private:
    std::unique_ptr<juce::MessageManagerLock> lock;
};
} // namespace mvs

#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace mvs::test
{
// Runs the message loop until the condition holds or the time is up; true when it held.
inline bool pumpMessagesUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    }
    return true;
}

// Waits, without running the message loop, until the condition holds or the time is up; true
// when it held. Nothing posted to the message thread runs meanwhile, so a test can act between
// a worker starting a job and that job's answer being delivered.
inline bool waitWithoutDispatching(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep(1);
    }
    return true;
}

// Runs the message loop for a while, for checking that nothing more arrives.
inline void pumpMessagesFor(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}
} // namespace mvs::test

#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <mutex>

namespace mvs::test
{
// Installs itself as the JUCE logger for its lifetime and keeps every line. Lines may come
// from any thread (loader threads log too), so the list is guarded.
class LogCapture : public juce::Logger
{
public:
    LogCapture() : previous(juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger(this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger(previous); }

    juce::StringArray lines() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return captured;
    }

    juce::StringArray linesStartingWith(const juce::String& prefix) const
    {
        juce::StringArray matching;
        for (const auto& line : lines())
            if (line.startsWith(prefix))
                matching.add(line);
        return matching;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        captured.clear();
    }

protected:
    void logMessage(const juce::String& message) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        captured.add(message);
    }

private:
    juce::Logger* previous;
    mutable std::mutex mutex;
    juce::StringArray captured;
};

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

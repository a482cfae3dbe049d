#pragma once

#include "support/MessagePump.h"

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
} // namespace mvs::test

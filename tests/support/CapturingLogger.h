#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace mvs::test
{
// Installs itself as the JUCE logger for its lifetime and keeps every line, so tests can check
// exact log texts. Lines may arrive from any thread.
class CapturingLogger : public juce::Logger
{
public:
    CapturingLogger() : previous(juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger(this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger(previous); }
    CapturingLogger(const CapturingLogger&) = delete;
    CapturingLogger& operator=(const CapturingLogger&) = delete;

    juce::StringArray lines() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return captured;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        captured.clear();
    }

protected:
    void logMessage(const juce::String& message) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        captured.add(message);
    }

private:
    juce::Logger* previous;
    mutable std::mutex mutex;
    juce::StringArray captured;
};
} // namespace mvs::test

#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace mvs
{
// One running program per user: the first start owns a local socket in the user's
// application-data folder and listens on it; a later start hands its command line over
// through that socket and is told to quit. (The framework's own hand-over never reaches a
// running program on Linux.) Claims are serialised across processes by an inter-process lock
// named after the same folder, so two users, or tests with their own HOME, never meet, and a
// socket left behind by a program that crashed is found dead and replaced.
//
//     instance = std::make_unique<SingleInstance>(getAppDataFolder());
//     instance->onAnotherInstance = [this](const juce::String& text) { anotherInstanceStarted(text); };
//     if (instance->claim(commandLine) == SingleInstance::Claim::handedOver)
//         return quit();
//
// Threads: construction, claim, the callback and destruction belong to the message thread;
// a thread of its own accepts the hand-overs while the object lives.
class SingleInstance
{
public:
    enum class Claim
    {
        first,     // this process is the running program (also when no socket could be made)
        handedOver // another process runs: the command line went to it, this one should quit
    };

    static constexpr int handOverTimeoutMs = 5000;
    static constexpr int maxCommandLineBytes = 65536; // longer hand-overs are dropped unread

    explicit SingleInstance(const juce::File& appDataFolder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Once per object, at start.
    Claim claim(const juce::String& commandLine);

    // Called on the message thread with each later start's command line while this object is
    // the first. An empty member drops the text.
    std::function<void(const juce::String& commandLine)> onAnotherInstance;

    bool isListening() const;
    juce::File getSocketFile() const { return socketFile; }
    juce::String getLockName() const { return lockName; }

private:
    class Listener;

    void deliver(const juce::String& commandLine);

    juce::File folder;
    juce::File socketFile;
    juce::String lockName;
    std::unique_ptr<Listener> listener;
    std::shared_ptr<SingleInstance*> aliveToken;
};
} // namespace mvs

#pragma once

#include "plugin/MessageThreadHold.h"
#include "plugin/PendingSessionChanges.h"
#include "plugin/PluginProgramList.h"
#include "session/PlayerProcessor.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace mvs
{
class AppSettings;
class FileAccess;
class LibraryManager;
class PresetManager;
class SessionController;

// The processor of the VST3 plug-in: the player's processor that, inside a host, also builds and
// owns the session's long-lived objects (the application object's role in the program), shows the
// stored presets as 128 host programs, and carries out host program changes and state restores.
//
// Threads: the host calls setCurrentProgram, setStateInformation, getStateInformation,
// getCurrentProgram and getProgramName on any thread. A restore or program change puts every
// parameter value in place before it returns (parameter values are atomic), so the host reads
// back what it set and a parameter change it makes next lands last; the rest (instruments, layer
// count, the preset's name) is carried out on the message thread, which writes no parameter
// value, so the session, the presets and the settings are touched only there. Posted work holds
// a weak liveness token. Construction and destruction run with the message thread held (the
// plug-in's message thread on Linux is not the host's), so no timer or posted call of the engine
// or the session can run while they are half done: the hold is the first base, so it is taken
// before the player's processor is built and let go after it is gone.
class PluginProcessor : private MessageThreadHold,
                        public PlayerProcessor,
                        private juce::ChangeListener,
                        private juce::Timer
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // True while the instruments of a host's restore or program change wait for the message thread.
    bool isRestoringState() const noexcept { return pending.isWaiting(); }

    // Declaration order is construction order; destruction is arranged in the destructor.
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<PresetManager> presets;
    std::unique_ptr<SessionController> session;
    std::unique_ptr<FileAccess> fileAccess;
    std::unique_ptr<LibraryManager> library;

private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    // Message thread.
    void applyStoredSettings();
    void carryOut(const PendingSessionChanges::Change& change);
    void deliver(const PendingSessionChanges::Ticket& ticket);
    void refreshPrograms();

    // Host thread, parameter values in place: the rest follows on the message thread.
    void post(PendingSessionChanges::Change change);
    // Any thread: the stored preset the session is or is about to be, -1 for none.
    int currentPresetIndex() const;

    // Any thread: false when the message thread no longer takes calls.
    template <typename Work>
    bool postToMessageThread(Work work);

    PluginProgramList programs;
    PendingSessionChanges pending;
    // Counts the restores and program changes host threads have begun writing.
    std::atomic<std::uint64_t> hostWriteGeneration { 0 };
    // "midi.programChange" as the message thread last read it, for program changes from host threads.
    std::atomic<bool> programChangeEnabled { true };
    std::shared_ptr<bool> aliveToken;
    // Made once from aliveToken; host threads copy it (never write it) for every post.
    const std::weak_ptr<bool> aliveWeak;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginProcessor)
};
} // namespace mvs

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace mvs
{
class AppSettings;
class AudioDeviceHost;
class FileAccess;
class LibraryManager;
class MainComponent;
class MainWindow;
class PlayerProcessor;
class PresetManager;
class SessionController;
class SingleInstance;

// The standalone program: builds the long-lived objects in a fixed order at start-up, opens
// what its command line names, takes over the command line of a later start, silences the
// engine when the system suspends it and tears everything down in a fixed order at the end.
// One running program per user: a later start hands its command line over and quits.
//
// Message thread only (the framework calls every operation there).
class PlayerApplication : public juce::JUCEApplication
{
public:
    PlayerApplication();
    ~PlayerApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void suspended() override;

    // The one path a command line names: unquoted, trimmed, a relative path taken from the
    // working folder; an empty File for an empty text.
    static juce::File commandLineFile(const juce::String& commandLine, const juce::File& workingFolder);

    // What a later start sends to the running program: its command line with a relative path
    // made absolute against the folder that later start was run from.
    static juce::String handOverText(const juce::String& commandLine, const juce::File& workingFolder);

    // The objects the program runs on; null before initialise and after shutdown.
    PlayerProcessor* getProcessor() const noexcept { return processor.get(); }
    AppSettings* getSettings() const noexcept { return settings.get(); }
    PresetManager* getPresets() const noexcept { return presets.get(); }
    SessionController* getSession() const noexcept { return session.get(); }
    LibraryManager* getLibrary() const noexcept { return library.get(); }
    FileAccess* getFileAccess() const noexcept { return fileAccess.get(); }
    AudioDeviceHost* getDeviceHost() const noexcept { return deviceHost.get(); }
    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }
    MainComponent* getMainComponent() const noexcept { return mainComponent; }
    // False when this start handed its command line to the running program.
    bool isRunningInstance() const noexcept { return runningInstance; }

private:
    class TerminationSignal;

    void openCommandLine(const juce::String& commandLine);
    // Deletes every object still set, in reverse order of creation.
    void deleteObjects();

    // Lives from the claim at start-up to the very end, so a later start always finds us.
    std::unique_ptr<SingleInstance> singleInstance;
    std::unique_ptr<TerminationSignal> terminationSignal;

    std::unique_ptr<PlayerProcessor> processor;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<PresetManager> presets;
    std::unique_ptr<SessionController> session;
    std::unique_ptr<LibraryManager> library;
    std::unique_ptr<FileAccess> fileAccess;
    std::unique_ptr<AudioDeviceHost> deviceHost;
    std::unique_ptr<MainWindow> mainWindow;
    MainComponent* mainComponent = nullptr; // owned by mainWindow

    bool runningInstance = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PlayerApplication)
};
} // namespace mvs

#pragma once

#include "devices/HostDeviceManager.h"
#include "devices/MidiManager.h"
#include "files/SettingsKeys.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>
#include <optional>

namespace mvs
{
class AppSettings;
class PlayerProcessor;

// The standalone program's audio output: the framework's device manager, opened from the setup
// saved under "audioDeviceState" or on the default device (no inputs, two outputs), and a
// processor player that runs the PlayerProcessor from the device's audio callback. Owns the
// MIDI device manager. Saves the setup at every device change the manager reports. While no
// device plays, a poll tries the stored device (or, without a stored choice, the one that
// played last) every few seconds and opens it with that setup as soon as it is back (a JACK
// server started again, an interface plugged in).
// Each loss of sound and each return is one "MVS audio: " log line.
//
// Threads: everything here runs on the message thread; the device's own thread calls the
// player, and the player calls the processor there.
class AudioDeviceHost : private juce::ChangeListener, private juce::Timer
{
public:
    // A snapshot for the screens; every figure comes from the device manager.
    struct Status
    {
        juce::String deviceName;
        double sampleRate = 0.0; // Hz
        int bufferSize = 0;      // samples
        int activeOutputs = 0;
        double cpu = 0.0;        // the callback's share of the buffer period, 0..1
        juce::StringArray enabledMidiInputs;
        bool isPlaying = false;
        bool isUsb = false;
        int xruns = 0;
    };

    static constexpr const char* deviceStateKey = settingsKeys::audioDeviceState.name;
    static constexpr int retryIntervalMs = 2000;

    AudioDeviceHost(PlayerProcessor& processor, AppSettings& settings);
    ~AudioDeviceHost() override;

    // Opens the device and the MIDI inputs; returns the error text, empty on success (also
    // when there is no device at all). Called once. Writes the "MVS audio: " log line.
    juce::String open();

    Status getStatus() const;

    // Scans every device type again and re-applies the current setup as a chosen one: an open
    // device stays untouched, a device that had vanished and came back opens again.
    void rescanAndReopen();

    // The current type's output devices after a fresh scan; the open device is always among them.
    juce::StringArray getOutputDeviceNames();

    // True for names containing "usb" or "interface", in any letter case.
    static bool isUsbDeviceName(const juce::String& name);

    // The log line of open(): "MVS audio: ok device=... sr=48000 buffer=256 outs=2" with
    // " usb" and " erro=..." when they apply.
    static juce::String describeOpenResult(const Status& status, const juce::String& error);

    // Called after every device change the host handles (filled by the main screen).
    std::function<void()> onDeviceChanged;

private:
    PlayerProcessor& processor;
    AppSettings& settings;

public:
    HostDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    std::unique_ptr<MidiManager> midiManager; // null until open()

    // How the MIDI manager made by open() reaches the devices; empty uses the framework.
    MidiManager::DeviceAccess midiDeviceAccess;

private:
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void timerCallback() override;
    // Opens the stored device again when nothing plays and its type lists it.
    void retryStoredDevice();
    // Writes the loss or return line when sound started or stopped since the last call.
    void noteRunningState(juce::String reason);
    void serverLost();
    void saveDeviceState();
    bool openedTheStoredDevice(const juce::XmlElement* state) const;
    static juce::String outputNamedBy(const juce::XmlElement& state);

    // The setup that stands in when a stored choice did not open (its device is gone, or the
    // state is unreadable). While the audio setup is still this one, the framework's state is
    // saved only while it still names the stored device: a MIDI input switched meanwhile makes
    // the framework record the stand-in, and saving that would forget the user's device.
    struct StandIn
    {
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        juce::String typeName;
        juce::String storedType, storedOutput; // of the stored choice; empty when unreadable
    };
    std::optional<StandIn> standIn;

    bool listening = false;
    bool playerAdded = false;
    juce::String runningDevice; // the device that plays; empty while none does
    struct Played
    {
        juce::String typeName;
        juce::AudioDeviceManager::AudioDeviceSetup setup;
    };
    Played lastPlayed; // the device that played last, and how

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioDeviceHost)
};
} // namespace mvs

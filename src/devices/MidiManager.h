#pragma once

#include "files/SettingsKeys.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <functional>
#include <map>
#include <vector>

namespace mvs
{
class AppSettings;
class PlayerProcessor;

// The standalone program's MIDI inputs: which devices are switched on, the fixed channel a
// device is rewritten to, the global input-channel filter and the velocity curve, all kept in
// the settings. Messages go to the player's message collector, from which the processor takes
// them block by block; the engine's event queue gets only the all-notes-off that silences
// notes a device change could leave hanging. The device list is polled every 2000 ms.
//
// Threads: handleIncomingMidiMessage (and routeIncomingMessage) run on the MIDI input thread,
// touch only deviceChannels under `lock` and read inputChannel, and never allocate for
// messages of up to 8 bytes. Everything else belongs to the message thread.
class MidiManager : public juce::ChangeBroadcaster,
                    private juce::MidiInputCallback,
                    private juce::Timer
{
public:
    struct DeviceEntry
    {
        juce::String identifier; // the framework's device identifier; the key of every setting
        juce::String name;
        bool enabled = true;
        int channel = 0; // fixed channel 1..16, or 0 for none
    };

    // How the manager sees and switches the devices. Empty members use the framework (the
    // system's MIDI inputs, the device manager's enabling); tests put in their own, since no
    // MIDI port can exist without a MIDI system.
    struct DeviceAccess
    {
        std::function<juce::Array<juce::MidiDeviceInfo>()> listDevices;
        std::function<void(const juce::String& identifier, bool enabled)> setDeviceEnabled;
    };

    static constexpr const char* disabledDevicesKey = settingsKeys::midiDisabledDevices.name;
    static constexpr const char* velocityCurveKey = settingsKeys::velocityCurve.name;
    static constexpr const char* inputChannelKey = settingsKeys::midiInputChannel.name;
    static constexpr const char* deviceChannelsKey = settingsKeys::midiDeviceChannels.name;
    static constexpr int pollIntervalMs = 2000;

    MidiManager(juce::AudioDeviceManager& deviceManager, juce::AudioProcessorPlayer& player,
                PlayerProcessor& processor, AppSettings& settings, DeviceAccess access = {});
    ~MidiManager() override;

    // Re-reads the device list (also the poll's work). An unchanged list (same identifiers,
    // switches and channels in the same order) touches nothing and sends no change message.
    void refreshDevices();

    // Every setter saves the settings before it returns and ends with a change message.
    void setInputChannel(int channel);                               // 0 = all, clamped to 0..16
    void setVelocityCurve(int curve);                                // 0 normal, 1 soft, 2 hard, 3 fixed
    void setDeviceChannel(const juce::String& identifier, int channel); // 0 = none, clamped to 0..16
    void setDeviceEnabled(const juce::String& identifier, bool enabled);

    // Any thread.
    int getDeviceChannel(const juce::String& identifier) const;

    juce::StringArray getEnabledDeviceNames() const;

    // The MIDI thread's work for one message from the device with this identifier (null: no
    // source device): the fixed channel, then the input-channel filter, then the collector.
    void routeIncomingMessage(const juce::String* sourceIdentifier, const juce::MidiMessage& message);

    bool isPolling() const { return isTimerRunning(); }

private:
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;
    void timerCallback() override;

    void applyDeviceSwitches();
    void silenceAllNotes();
    static std::map<juce::String, int> parseDeviceChannels(const juce::String& text);

    juce::AudioDeviceManager& deviceManager;
    juce::AudioProcessorPlayer& player;
    PlayerProcessor& processor;
    AppSettings& settings;
    DeviceAccess access;

public:
    std::vector<DeviceEntry> devices; // in the framework's device order

private:
    juce::StringArray disabledIds;
    juce::CriticalSection lock; // guards deviceChannels only
    std::map<juce::String, int> deviceChannels; // identifier -> 1..16, ordered by code point

public:
    int velocityCurve = 0;
    std::atomic<int> inputChannel { 0 }; // written on the message thread, read on the MIDI thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiManager)
};
} // namespace mvs

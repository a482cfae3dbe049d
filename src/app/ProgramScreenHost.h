#pragma once

#include "ui/screen/ScreenHost.h"

#include <juce_events/juce_events.h>

namespace mvs
{
class AppSettings;
class AudioDeviceHost;
class PlayerProcessor;

// The standalone program's side of the screens: its own audio device and MIDI inputs, through
// the device host and the MIDI manager that host's open() made. The devices overlay exists
// here only. Relays the MIDI manager's changes and the host's device changes to the screens'
// listeners; takes the host's onDeviceChanged for as long as it lives.
// Message thread only; the host, the processor and the settings must outlive it.
class ProgramScreenHost : public ScreenHost, private juce::ChangeListener
{
public:
    // processor, settings: those the host runs on.
    ProgramScreenHost(AudioDeviceHost& host, PlayerProcessor& processor, AppSettings& settings);
    ~ProgramScreenHost() override;

    std::unique_ptr<juce::Component> createDevicesPanel(std::function<void()> onClose,
                                                        std::function<void()> onOpenSettings) override;

    OutputChoices getOutputChoices() override;
    OutputStatus getOutputStatus() override;
    void chooseOutput(const juce::String& name) override;

    int getVelocityCurve() const override;
    void setVelocityCurve(int curve) override;

    bool ownsDevices() const override { return true; }
    std::unique_ptr<juce::AudioDeviceSelectorComponent> createAudioSelector() override;
    AudioFigures getAudioFigures() override;
    juce::StringArray scanOutputNames() override;
    void rescanAndReopen() override;

    int getInputChannel() const override;
    void setInputChannel(int channel) override;
    std::vector<MidiInput> getMidiInputs() const override;
    void setMidiInputEnabled(const juce::String& identifier, bool enabled) override;
    void setMidiInputChannel(const juce::String& identifier, int channel) override;

private:
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    AudioDeviceHost& host;
    PlayerProcessor& processor;
    AppSettings& settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProgramScreenHost)
};
} // namespace mvs

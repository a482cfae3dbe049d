#pragma once

#include "ui/screen/ScreenHost.h"

namespace mvs
{
class SessionController;

// The plug-in's side of the screens: the host owns the audio and the MIDI, so the output
// chooser shows "DAW" and cannot be changed, there is no devices overlay, no audio block and
// no MIDI input to list. The velocity curve has no MIDI manager to go through: it is set on
// the engine and stored in the settings, which are saved at once.
// Message thread only; the session must outlive it.
class PluginScreenHost : public ScreenHost
{
public:
    static const juce::String outputName; // "DAW"

    explicit PluginScreenHost(SessionController& session);

    std::unique_ptr<juce::Component> createDevicesPanel(std::function<void()>, std::function<void()>) override
    {
        return nullptr;
    }

    OutputChoices getOutputChoices() override;
    OutputStatus getOutputStatus() override { return {}; }
    void chooseOutput(const juce::String&) override {}

    int getVelocityCurve() const override;
    void setVelocityCurve(int curve) override;

    bool ownsDevices() const override { return false; }
    std::unique_ptr<juce::AudioDeviceSelectorComponent> createAudioSelector() override { return nullptr; }
    AudioFigures getAudioFigures() override { return {}; }
    juce::StringArray scanOutputNames() override { return {}; }
    void rescanAndReopen() override {}

    int getInputChannel() const override { return 0; }
    void setInputChannel(int) override {}
    std::vector<MidiInput> getMidiInputs() const override { return {}; }
    void setMidiInputEnabled(const juce::String&, bool) override {}
    void setMidiInputChannel(const juce::String&, int) override {}

private:
    SessionController& session;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginScreenHost)
};
} // namespace mvs

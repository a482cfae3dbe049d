#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace mvs
{
// What the screens need from the deliverable they run in, and all that differs between them:
// the standalone program owns the audio device and the MIDI inputs, the plug-in leaves both to
// its host. The main screen and its settings panel ask this and never which deliverable they
// are in. The program implements it on its device host and MIDI manager, the plug-in on the
// session alone.
//
// Message thread only. Listeners hear of changes that did not start on the screen (a device
// plugged in, an output lost) and of those that did, once the owner of the state took them.
class ScreenHost
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The MIDI inputs, their switches and channels, the input channel or the velocity curve.
        virtual void midiSetupChanged() {}
        // The audio device opened, closed, failed or came back.
        virtual void audioDeviceChanged() {}
    };

    // The output chooser beside the keyboard: the names in their device order (an empty name
    // keeps its place, so positions keep matching the device list), the one in use, and
    // whether the user may choose.
    struct OutputChoices
    {
        juce::StringArray names;
        juce::String current;
        bool choosable = true;
    };

    // The action bar's devices light and whether the sound stopped.
    struct OutputStatus
    {
        bool playing = true;
        bool devicesLit = false;
    };

    // The settings panel's figures of the open device.
    struct AudioFigures
    {
        bool playing = false;
        juce::String deviceName;
        double sampleRate = 0.0;
        int bufferSize = 0;
        double cpu = 0.0; // 0..1
        int xruns = 0;
    };

    // One MIDI input as the settings panel lists it.
    struct MidiInput
    {
        juce::String identifier;
        juce::String name;
        bool enabled = false;
        int channel = 0; // 0 = as it comes, else 1..16
    };

    virtual ~ScreenHost() = default;

    // The "DISPOSITIVOS" overlay's content, or null where there is none. onClose: its "OK";
    // onOpenSettings: its "CONFIG".
    virtual std::unique_ptr<juce::Component> createDevicesPanel(std::function<void()> onClose,
                                                                std::function<void()> onOpenSettings) = 0;

    virtual OutputChoices getOutputChoices() = 0;
    virtual OutputStatus getOutputStatus() = 0;
    // The user picked this output in the chooser.
    virtual void chooseOutput(const juce::String& name) = 0;

    // 0 normal, 1 soft, 2 hard, 3 fixed. Every change of the curve on any screen goes here.
    virtual int getVelocityCurve() const = 0;
    virtual void setVelocityCurve(int curve) = 0;

    // Whether the audio device and the MIDI inputs are the screens' to set up: the settings
    // panel's audio block (selector, figures), input-channel chooser and list of inputs. False
    // where a plug-in's host owns them.
    virtual bool ownsDevices() const = 0;
    // The device selector of the audio block; null without one.
    virtual std::unique_ptr<juce::AudioDeviceSelectorComponent> createAudioSelector() = 0;
    virtual AudioFigures getAudioFigures() = 0;
    // A fresh scan of the current type's outputs, the open one always among them.
    virtual juce::StringArray scanOutputNames() = 0;
    // The outputs changed under the open device: scan again and reopen what is stored.
    virtual void rescanAndReopen() = 0;

    virtual int getInputChannel() const = 0; // 0 = all
    virtual void setInputChannel(int channel) = 0;
    virtual std::vector<MidiInput> getMidiInputs() const = 0;
    virtual void setMidiInputEnabled(const juce::String& identifier, bool enabled) = 0;
    virtual void setMidiInputChannel(const juce::String& identifier, int channel) = 0;

    void addListener(Listener* listener)
    {
        if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
            listeners.push_back(listener);
    }
    void removeListener(Listener* listener)
    {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
    }

protected:
    void notifyMidiSetupChanged() { notify(&Listener::midiSetupChanged); }
    void notifyAudioDeviceChanged() { notify(&Listener::audioDeviceChanged); }

private:
    // A listener may remove itself or another one while being told: each is told only while
    // it is still listening.
    void notify(void (Listener::*change)())
    {
        const auto toTell = listeners;
        for (auto* listener : toTell)
            if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
                (listener->*change)();
    }

    std::vector<Listener*> listeners;
};
} // namespace mvs

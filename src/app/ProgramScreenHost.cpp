/*
 * Answers the screens' questions about audio and MIDI by asking the device host afresh on each
 * call; no copy of a device's state is kept here. Choices travel the other way, into the host's
 * device manager or its MIDI manager, and the results come back as change notifications that tell
 * the screens to read again. The MIDI manager is null until the host's open() has run, so every
 * use of it is guarded, and the getters then return a fallback.
 */
#include "app/ProgramScreenHost.h"

#include "app/DevicesComponent.h"
#include "devices/AudioDeviceHost.h"
#include "devices/MidiManager.h"
#include "files/AppSettings.h"
#include "session/PlayerProcessor.h"

namespace mvs
{
ProgramScreenHost::ProgramScreenHost(AudioDeviceHost& deviceHost, PlayerProcessor& playerProcessor,
                                     AppSettings& appSettings)
    : host(deviceHost), processor(playerProcessor), settings(appSettings)
{
    // The listener is added only here, so open() has to run before this object is built for MIDI
    // changes to reach the screens.
    if (host.midiManager != nullptr)
        host.midiManager->addChangeListener(this);
    host.onDeviceChanged = [this] { notifyAudioDeviceChanged(); };
}

ProgramScreenHost::~ProgramScreenHost()
{
    // The handler captures this object, while the host lives on and can still report a change from
    // its timer.
    host.onDeviceChanged = nullptr;
    if (host.midiManager != nullptr)
        host.midiManager->removeChangeListener(this);
}

void ProgramScreenHost::changeListenerCallback(juce::ChangeBroadcaster*) { notifyMidiSetupChanged(); }

std::unique_ptr<juce::Component> ProgramScreenHost::createDevicesPanel(std::function<void()> onClose,
                                                                       std::function<void()> onOpenSettings)
{
    auto panel = std::make_unique<DevicesComponent>(host);
    panel->onClose = std::move(onClose);
    panel->onOpenSettings = std::move(onOpenSettings);
    return panel;
}

ScreenHost::OutputChoices ProgramScreenHost::getOutputChoices()
{
    OutputChoices choices;
    choices.names = host.getOutputDeviceNames();
    choices.current = host.deviceManager.getAudioDeviceSetup().outputDeviceName;
    return choices;
}

ScreenHost::OutputStatus ProgramScreenHost::getOutputStatus()
{
    const auto status = host.getStatus();
    OutputStatus result;
    result.playing = status.isPlaying;
    // Dark in one case only: playing on a device not recognised as USB, with no MIDI input
    // enabled. The same device stopped gives true through the last term.
    result.devicesLit = (status.isPlaying && status.isUsb) || !status.enabledMidiInputs.isEmpty() || !status.isPlaying;
    return result;
}

void ProgramScreenHost::chooseOutput(const juce::String& name)
{
    auto& manager = host.deviceManager;
    auto setup = manager.getAudioDeviceSetup();
    // The output that is already chosen opens again when it does not play (a server that
    // came back, a device that failed).
    if (name == setup.outputDeviceName && host.getStatus().isPlaying)
        return;
    // Only the name changes; sample rate, buffer size and the input side carry over from the
    // current setup.
    setup.outputDeviceName = name;
    // The error text is not shown: the host's change handling saves what opened and refills
    // the chooser with what the device manager then reports.
    manager.setAudioDeviceSetup(setup, true);
}

int ProgramScreenHost::getVelocityCurve() const
{
    if (host.midiManager != nullptr)
        return host.midiManager->velocityCurve;
    return processor.engine.velocityCurve.load();
}

void ProgramScreenHost::setVelocityCurve(int curve)
{
    if (host.midiManager != nullptr)
    {
        host.midiManager->setVelocityCurve(curve);
        return;
    }
    // Before open() made the MIDI manager: what it would store, without it.
    processor.engine.velocityCurve.store(curve);
    // Saved at once because the program's shutdown does not save the settings.
    settings.set(settingsKeys::velocityCurve, curve);
    settings.save();
}

std::unique_ptr<juce::AudioDeviceSelectorComponent> ProgramScreenHost::createAudioSelector()
{
    // No inputs, exactly two outputs shown as a stereo pair, no MIDI lists, and the advanced
    // options left visible. The channel counts match those the host opens with.
    return std::make_unique<juce::AudioDeviceSelectorComponent>(host.deviceManager, 0, 0, 2, 2, false, false, true,
                                                                false);
}

ScreenHost::AudioFigures ProgramScreenHost::getAudioFigures()
{
    // One status supplies all the figures; the host has already limited cpu to 0..1 and raised a
    // negative xrun count to 0.
    const auto status = host.getStatus();
    AudioFigures figures;
    figures.playing = status.isPlaying;
    figures.deviceName = status.deviceName;
    figures.sampleRate = status.sampleRate;
    figures.bufferSize = status.bufferSize;
    figures.cpu = status.cpu;
    figures.xruns = status.xruns;
    return figures;
}

juce::StringArray ProgramScreenHost::scanOutputNames() { return host.getOutputDeviceNames(); }

void ProgramScreenHost::rescanAndReopen() { host.rescanAndReopen(); }

int ProgramScreenHost::getInputChannel() const
{
    return host.midiManager != nullptr ? host.midiManager->inputChannel.load() : 0;
}

void ProgramScreenHost::setInputChannel(int channel)
{
    // Without a MIDI manager the choice is dropped, neither applied nor stored, unlike the
    // velocity curve. The two per-input setters below do the same.
    if (host.midiManager != nullptr)
        host.midiManager->setInputChannel(channel);
}

std::vector<ScreenHost::MidiInput> ProgramScreenHost::getMidiInputs() const
{
    // The entries are copies, so a later device refresh cannot invalidate them; the identifier is
    // what the per-input setters take back.
    std::vector<MidiInput> inputs;
    if (host.midiManager != nullptr)
        for (const auto& entry : host.midiManager->devices)
            inputs.push_back({ entry.identifier, entry.name, entry.enabled, entry.channel });
    return inputs;
}

void ProgramScreenHost::setMidiInputEnabled(const juce::String& identifier, bool enabled)
{
    if (host.midiManager != nullptr)
        host.midiManager->setDeviceEnabled(identifier, enabled);
}

void ProgramScreenHost::setMidiInputChannel(const juce::String& identifier, int channel)
{
    if (host.midiManager != nullptr)
        host.midiManager->setDeviceChannel(identifier, channel);
}
} // namespace mvs

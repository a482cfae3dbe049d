#include "standalone/AudioDeviceHost.h"

#include "files/AppSettings.h"
#include "session/PlayerProcessor.h"

#include <charconv>

namespace mvs
{
namespace
{
// Up to six significant digits without trailing zeros ("48000", "44100", "0"), whatever the
// process's locale says about decimal points.
juce::String generalNumber(double value)
{
    char text[32] {};
    const auto result = std::to_chars(text, text + sizeof(text) - 1, value, std::chars_format::general, 6);
    return juce::String(text, static_cast<size_t>(result.ptr - text));
}
} // namespace

AudioDeviceHost::AudioDeviceHost(PlayerProcessor& playerProcessor, AppSettings& appSettings)
    : processor(playerProcessor), settings(appSettings)
{
}

AudioDeviceHost::~AudioDeviceHost()
{
    if (listening)
        deviceManager.removeChangeListener(this);
    midiManager.reset();
    if (playerAdded)
        deviceManager.removeAudioCallback(&player);
    player.setProcessor(nullptr);
    deviceManager.closeAudioDevice();
}

juce::String AudioDeviceHost::open()
{
    const auto stateText = settings.getValue(deviceStateKey, juce::String()).toString();
    std::unique_ptr<juce::XmlElement> savedState;
    if (stateText.isNotEmpty())
        savedState = juce::XmlDocument::parse(stateText);

    auto error = deviceManager.initialise(0, 2, savedState.get(), true, {}, nullptr);
    if (deviceManager.getCurrentAudioDevice() == nullptr)
        error = deviceManager.initialiseWithDefaultDevices(0, 2);
    if (stateText.isNotEmpty() && !openedTheStoredDevice(savedState.get()))
        standIn = StandIn { deviceManager.getAudioDeviceSetup(), deviceManager.getCurrentAudioDeviceType(),
                            savedState != nullptr ? savedState->getStringAttribute("deviceType") : juce::String(),
                            savedState != nullptr ? outputNamedBy(*savedState) : juce::String() };

    juce::Logger::writeToLog(describeOpenResult(getStatus(), error));

    player.setProcessor(&processor);
    deviceManager.addAudioCallback(&player);
    playerAdded = true;
    deviceManager.addChangeListener(this);
    listening = true;

    midiManager = std::make_unique<MidiManager>(deviceManager, player, processor, settings, midiDeviceAccess);
    return error;
}

AudioDeviceHost::Status AudioDeviceHost::getStatus() const
{
    Status status;
    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        status.deviceName = device->getName();
        status.sampleRate = device->getCurrentSampleRate();
        status.bufferSize = device->getCurrentBufferSizeSamples();
        status.activeOutputs = device->getActiveOutputChannels().countNumberOfSetBits();
        status.isPlaying = device->isPlaying();
        status.isUsb = isUsbDeviceName(status.deviceName);
    }
    status.cpu = juce::jlimit(0.0, 1.0, deviceManager.getCpuUsage());
    status.xruns = juce::jmax(0, deviceManager.getXRunCount());
    if (midiManager != nullptr)
        status.enabledMidiInputs = midiManager->getEnabledDeviceNames();
    return status;
}

juce::String AudioDeviceHost::describeOpenResult(const Status& status, const juce::String& error)
{
    juce::String line("MVS audio: ");
    line << (status.isPlaying ? "ok" : "PARADO") << " device=" << status.deviceName
         << " sr=" << generalNumber(status.sampleRate) << " buffer=" << status.bufferSize
         << " outs=" << status.activeOutputs;
    if (status.isUsb)
        line << " usb";
    if (error.isNotEmpty())
        line << " erro=" << error;
    return line;
}

bool AudioDeviceHost::isUsbDeviceName(const juce::String& name)
{
    return name.containsIgnoreCase("usb") || name.containsIgnoreCase("interface");
}

juce::StringArray AudioDeviceHost::getOutputDeviceNames()
{
    auto* type = deviceManager.getCurrentDeviceTypeObject();
    if (type == nullptr)
        return {};
    type->scanForDevices();
    auto names = type->getDeviceNames(false);
    // The open device always counts as present: a scan that cannot test-open a device while
    // this program holds it (ALSA's "default") must not make it drop out of the list.
    if (auto* device = deviceManager.getCurrentAudioDevice())
        if (device->getTypeName() == type->getTypeName())
            names.addIfNotAlreadyThere(deviceManager.getAudioDeviceSetup().outputDeviceName);
    names.removeEmptyStrings();
    return names;
}

void AudioDeviceHost::rescanAndReopen()
{
    const auto setup = deviceManager.getAudioDeviceSetup();
    for (auto* type : deviceManager.getAvailableDeviceTypes()) // scans the types first when needed
        type->scanForDevices();
    // Unchanged setups leave the open device alone; a missing device stays closed until the
    // next call finds it again.
    deviceManager.setAudioDeviceSetup(setup, true);
    if (onDeviceChanged)
        onDeviceChanged();
}

void AudioDeviceHost::changeListenerCallback(juce::ChangeBroadcaster*)
{
    if (midiManager != nullptr)
        midiManager->refreshDevices();
    saveDeviceState();
    if (onDeviceChanged)
        onDeviceChanged();
}

bool AudioDeviceHost::openedTheStoredDevice(const juce::XmlElement* state) const
{
    if (state == nullptr || deviceManager.getCurrentAudioDevice() == nullptr)
        return false;
    return state->getStringAttribute("deviceType") == deviceManager.getCurrentAudioDeviceType()
           && outputNamedBy(*state) == deviceManager.getAudioDeviceSetup().outputDeviceName;
}

juce::String AudioDeviceHost::outputNamedBy(const juce::XmlElement& state)
{
    return state.getStringAttribute("audioOutputDeviceName", state.getStringAttribute("audioDeviceName"));
}

void AudioDeviceHost::saveDeviceState()
{
    const auto state = deviceManager.createStateXml();
    if (standIn.has_value())
    {
        if (deviceManager.getAudioDeviceSetup() == standIn->setup && deviceManager.getCurrentAudioDeviceType() == standIn->typeName)
        {
            if (state == nullptr || state->getStringAttribute("deviceType") != standIn->storedType
                || outputNamedBy(*state) != standIn->storedOutput || standIn->storedOutput.isEmpty())
                return;
        }
        else
        {
            standIn.reset(); // the user chose a device: from now on it is theirs to keep
        }
    }
    // Without a chosen setup (the defaults opened, or nothing could open) the stored choice is
    // kept: a start without the user's device must not forget it for the next start.
    if (state != nullptr)
        settings.setValue(deviceStateKey, state->toString(juce::XmlElement::TextFormat().singleLine()));
    settings.save();
}
} // namespace mvs

#include "devices/AudioDeviceHost.h"

#include "devices/JackDeviceType.h"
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

// The setup a stored state names, read the way the framework reads it at start-up.
juce::AudioDeviceManager::AudioDeviceSetup setupFromState(const juce::XmlElement& state,
                                                          juce::AudioDeviceManager::AudioDeviceSetup setup)
{
    if (state.getStringAttribute("audioDeviceName").isNotEmpty())
    {
        setup.inputDeviceName = setup.outputDeviceName = state.getStringAttribute("audioDeviceName");
    }
    else
    {
        setup.inputDeviceName = state.getStringAttribute("audioInputDeviceName");
        setup.outputDeviceName = state.getStringAttribute("audioOutputDeviceName");
    }
    setup.bufferSize = state.getIntAttribute("audioDeviceBufferSize", setup.bufferSize);
    setup.sampleRate = state.getDoubleAttribute("audioDeviceRate", setup.sampleRate);
    setup.inputChannels.parseString(state.getStringAttribute("audioDeviceInChans", "11"), 2);
    setup.outputChannels.parseString(state.getStringAttribute("audioDeviceOutChans", "11"), 2);
    setup.useDefaultInputChannels = !state.hasAttribute("audioDeviceInChans");
    setup.useDefaultOutputChannels = !state.hasAttribute("audioDeviceOutChans");
    return setup;
}

constexpr const char* serverGoneText = "servidor JACK parou";
} // namespace

AudioDeviceHost::AudioDeviceHost(PlayerProcessor& playerProcessor, AppSettings& appSettings)
    : processor(playerProcessor), settings(appSettings)
{
}

AudioDeviceHost::~AudioDeviceHost()
{
    stopTimer();
    deviceManager.onAudioServerLost = nullptr;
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
    const auto stateText = settings.get(settingsKeys::audioDeviceState);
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

    if (auto* jack = deviceManager.getJackType(); jack != nullptr && jack->isUnresponsive()
                                                   && deviceManager.getCurrentAudioDevice() == nullptr)
        error = "JACK sem resposta em " + juce::String(JackDeviceType::answerTimeoutMs / 1000) + " s";

    juce::Logger::writeToLog(describeOpenResult(getStatus(), error));
    if (const auto status = getStatus(); status.isPlaying)
    {
        runningDevice = status.deviceName;
        lastPlayed = { deviceManager.getCurrentAudioDeviceType(), deviceManager.getAudioDeviceSetup() };
    }
    deviceManager.onAudioServerLost = [this] { serverLost(); };

    player.setProcessor(&processor);
    deviceManager.addAudioCallback(&player);
    playerAdded = true;
    deviceManager.addChangeListener(this);
    listening = true;

    midiManager = std::make_unique<MidiManager>(deviceManager, player, processor, settings, midiDeviceAccess);
    startTimer(retryIntervalMs);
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
    noteRunningState({});
    if (onDeviceChanged)
        onDeviceChanged();
}

void AudioDeviceHost::timerCallback()
{
    noteRunningState({});
    retryStoredDevice();
}

void AudioDeviceHost::serverLost()
{
    noteRunningState(serverGoneText);
    if (onDeviceChanged)
        onDeviceChanged();
}

void AudioDeviceHost::noteRunningState(juce::String reason)
{
    const auto status = getStatus();
    if (status.isPlaying)
    {
        if (runningDevice.isEmpty())
            juce::Logger::writeToLog(describeOpenResult(status, {}));
        runningDevice = status.deviceName;
        lastPlayed = { deviceManager.getCurrentAudioDeviceType(), deviceManager.getAudioDeviceSetup() };
        return;
    }
    if (runningDevice.isEmpty())
        return;
    auto* jack = deviceManager.getJackType();
    if (reason.isEmpty()
        && (JackDeviceType::wasLost(deviceManager.getCurrentAudioDevice())
            || (jack != nullptr && jack->hasLostItsServer() && lastPlayed.typeName == jack->getTypeName())))
        reason = serverGoneText;
    Status lost;
    lost.deviceName = std::exchange(runningDevice, juce::String());
    lost.isUsb = isUsbDeviceName(lost.deviceName);
    juce::Logger::writeToLog(describeOpenResult(lost, reason));
}

void AudioDeviceHost::retryStoredDevice()
{
    const auto stateText = settings.get(settingsKeys::audioDeviceState);
    auto state = stateText.isNotEmpty() ? juce::XmlDocument::parse(stateText) : nullptr;
    if (state != nullptr && !state->hasTagName("DEVICESETUP"))
        state.reset();
    // Whatever plays stays: a stand-in for a stored device that is missing too (trying the
    // stored one would interrupt it, and again at every poll while that one fails to open).
    if (getStatus().isPlaying)
        return;

    // Without a stored choice (the defaults opened at the first start) the device that played
    // last comes back.
    juce::String typeName = lastPlayed.typeName;
    auto wanted = lastPlayed.setup;
    if (state != nullptr)
    {
        typeName = state->getStringAttribute("deviceType");
        wanted = setupFromState(*state, deviceManager.getAudioDeviceSetup());
    }
    if (typeName.isEmpty() || (wanted.outputDeviceName.isEmpty() && wanted.inputDeviceName.isEmpty()))
        return; // the user chose no device
    juce::AudioIODeviceType* type = nullptr;
    for (auto* candidate : deviceManager.getAvailableDeviceTypes())
        if (candidate->getTypeName() == typeName)
            type = candidate;
    if (type == nullptr)
        return;
    type->scanForDevices();
    if ((wanted.outputDeviceName.isNotEmpty() && !type->getDeviceNames(false).contains(wanted.outputDeviceName))
        || (wanted.inputDeviceName.isNotEmpty() && !type->getDeviceNames(true).contains(wanted.inputDeviceName)))
        return; // not back yet

    if (deviceManager.getCurrentAudioDeviceType() != typeName)
        deviceManager.setCurrentAudioDeviceType(typeName, true);
    deviceManager.setAudioDeviceSetup(wanted, state != nullptr);
    if (openedTheStoredDevice(state.get()))
        standIn.reset();
    noteRunningState({});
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
    // The framework records the outputs the device reported active right after it opened. JACK
    // reports a connection only from a later cycle on, so on a loaded server that can be none
    // or some of the chosen outputs, and the next start would open with those. A JACK device's
    // chosen outputs are stored instead; another device's record with none waits for the
    // device to report its outputs (the next change).
    // Without an open device (it was lost, or closed) the outputs stored while it was open stay.
    if (state != nullptr && state->hasAttribute("audioDeviceOutChans"))
    {
        auto* device = deviceManager.getCurrentAudioDevice();
        if (device != nullptr && device->isOpen())
        {
            const auto outputs = JackDeviceType::openedOutputs(device).value_or(device->getActiveOutputChannels());
            if (outputs.isZero())
                return;
            state->setAttribute("audioDeviceOutChans", outputs.toString(2));
        }
        else if (const auto stored = juce::XmlDocument::parse(settings.get(settingsKeys::audioDeviceState));
                 stored != nullptr && stored->hasAttribute("audioDeviceOutChans")
                 && stored->getStringAttribute("deviceType") == state->getStringAttribute("deviceType")
                 && outputNamedBy(*stored) == outputNamedBy(*state))
        {
            state->setAttribute("audioDeviceOutChans", stored->getStringAttribute("audioDeviceOutChans"));
        }
    }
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
        settings.set(settingsKeys::audioDeviceState, state->toString(juce::XmlElement::TextFormat().singleLine()));
    settings.save();
}
} // namespace mvs

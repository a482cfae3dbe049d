#include "devices/MidiManager.h"

#include "files/AppSettings.h"
#include "session/PlayerProcessor.h"

#include <algorithm>

namespace mvs
{
namespace
{
// The decimal number a text begins with (leading white space and a sign allowed), saturating
// far outside any channel so that a long run of digits cannot overflow; 0 without digits.
int leadingInteger(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace(*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');
    int value = 0;
    while (juce::CharacterFunctions::isDigit(*p))
        value = std::min(value * 10 + static_cast<int>(p.getAndAdvance() - '0'), 100000);
    return negative ? -value : value;
}

// Only a stored text counts; anything else reads as none.
juce::String settingText(const AppSettings& settings, const TextSetting& key)
{
    const auto value = settings.getValue(key.name, juce::String());
    return value.isString() ? value.toString() : juce::String();
}
} // namespace

MidiManager::MidiManager(juce::AudioDeviceManager& manager, juce::AudioProcessorPlayer& processorPlayer,
                         PlayerProcessor& playerProcessor, AppSettings& appSettings, DeviceAccess deviceAccess)
    : deviceManager(manager), player(processorPlayer), processor(playerProcessor), settings(appSettings),
      access(std::move(deviceAccess))
{
    if (!access.listDevices)
        access.listDevices = [] { return juce::MidiInput::getAvailableDevices(); };
    if (!access.setDeviceEnabled)
        access.setDeviceEnabled = [this](const juce::String& identifier, bool enabled) {
            deviceManager.setMidiInputDeviceEnabled(identifier, enabled);
        };

    disabledIds.addTokens(settingText(settings, settingsKeys::midiDisabledDevices), "\n", {});
    disabledIds.removeEmptyStrings(false);

    setVelocityCurve(settings.get(settingsKeys::velocityCurve));
    inputChannel.store(settings.get(settingsKeys::midiInputChannel));

    {
        auto parsed = parseDeviceChannels(settingText(settings, settingsKeys::midiDeviceChannels));
        const juce::ScopedLock hold(lock);
        deviceChannels = std::move(parsed);
    }

    refreshDevices();
    deviceManager.addMidiInputDeviceCallback({}, this);
    startTimer(pollIntervalMs);
}

MidiManager::~MidiManager()
{
    stopTimer();
    deviceManager.removeMidiInputDeviceCallback({}, this);
}

std::map<juce::String, int> MidiManager::parseDeviceChannels(const juce::String& text)
{
    std::map<juce::String, int> channels;
    juce::StringArray lines;
    lines.addLines(text); // a line ends at LF, CR or CR LF
    for (const auto& line : lines)
    {
        const int tab = line.indexOfChar('\t');
        const auto identifier = tab < 0 ? line : line.substring(0, tab);
        const int channel = tab < 0 ? 0 : std::clamp(leadingInteger(line.substring(tab + 1)), 0, 16);
        if (identifier.isNotEmpty() && channel >= 1)
            channels[identifier] = channel;
    }
    return channels;
}

void MidiManager::handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message)
{
    if (source == nullptr)
    {
        routeIncomingMessage(nullptr, message);
        return;
    }
    const auto identifier = source->getIdentifier(); // a reference-counted copy, no allocation
    routeIncomingMessage(&identifier, message);
}

void MidiManager::routeIncomingMessage(const juce::String* sourceIdentifier, const juce::MidiMessage& message)
{
    // The player only queues the message in its collector; it never looks at the source.
    // System messages (SysEx, clock) pass untouched and uncopied: a SysEx copy would allocate.
    const bool isChannelMessage = message.getRawDataSize() > 0 && message.getRawData()[0] < 0xF0;
    if (!isChannelMessage)
    {
        player.handleIncomingMidiMessage(nullptr, message);
        return;
    }

    const int fixedChannel = sourceIdentifier != nullptr ? getDeviceChannel(*sourceIdentifier) : 0;
    const int channel = fixedChannel > 0 ? fixedChannel : (message.getRawData()[0] & 0x0F) + 1;
    const int wanted = inputChannel.load(std::memory_order_relaxed);
    if (wanted != 0 && channel != wanted)
        return;
    if (fixedChannel <= 0)
    {
        player.handleIncomingMidiMessage(nullptr, message);
        return;
    }
    // A channel message is at most 3 bytes, held inside the message object: this copy stays on
    // the stack.
    juce::MidiMessage routed(message);
    routed.setChannel(fixedChannel);
    player.handleIncomingMidiMessage(nullptr, routed);
}

void MidiManager::timerCallback() { refreshDevices(); }

void MidiManager::refreshDevices()
{
    std::vector<DeviceEntry> fresh;
    for (const auto& info : access.listDevices())
        fresh.push_back({ info.identifier, info.name, !disabledIds.contains(info.identifier),
                          getDeviceChannel(info.identifier) });

    const auto sameEntry = [](const DeviceEntry& a, const DeviceEntry& b) {
        return a.identifier == b.identifier && a.enabled == b.enabled && a.channel == b.channel;
    };
    if (std::equal(fresh.begin(), fresh.end(), devices.begin(), devices.end(), sameEntry))
        return;

    const auto vanished = std::any_of(devices.begin(), devices.end(), [&fresh](const DeviceEntry& old) {
        return old.enabled && std::none_of(fresh.begin(), fresh.end(), [&old](const DeviceEntry& now) {
                   return now.identifier == old.identifier;
               });
    });
    if (vanished)
        silenceAllNotes();

    // A vanished input is closed in the framework too: left open there, the same identifier
    // plugged back in counts as enabled already, is never opened again and stays silent.
    for (const auto& old : devices)
        if (old.enabled && std::none_of(fresh.begin(), fresh.end(), [&old](const DeviceEntry& now) {
                return now.identifier == old.identifier;
            }))
            access.setDeviceEnabled(old.identifier, false);

    devices = std::move(fresh);
    applyDeviceSwitches();
    sendChangeMessage();
}

void MidiManager::setInputChannel(int channel)
{
    inputChannel.store(std::clamp(channel, 0, 16));
    silenceAllNotes();
    settings.set(settingsKeys::midiInputChannel, inputChannel.load());
    settings.save();
    sendChangeMessage();
}

void MidiManager::setVelocityCurve(int curve)
{
    // Callers pass 0..3; the engine clamps whatever reaches it.
    velocityCurve = curve;
    processor.engine.velocityCurve.store(curve);
    settings.set(settingsKeys::velocityCurve, curve);
    settings.save();
    sendChangeMessage();
}

void MidiManager::setDeviceChannel(const juce::String& identifier, int channel)
{
    channel = std::clamp(channel, 0, 16);
    // Only this thread writes the map, so it is read here without the lock. The new map is
    // built outside the lock and swapped in, and the old one freed after it: the MIDI thread,
    // which takes the lock for every message, never waits for an allocation.
    auto updated = deviceChannels;
    if (channel > 0)
        updated[identifier] = channel;
    else
        updated.erase(identifier);
    {
        const juce::ScopedLock hold(lock);
        std::swap(deviceChannels, updated);
    }
    updated.clear();
    for (auto& entry : devices)
        if (entry.identifier == identifier)
            entry.channel = channel;
    silenceAllNotes();

    juce::StringArray lines;
    for (const auto& [id, fixed] : deviceChannels)
        lines.add(id + "\t" + juce::String(fixed));
    settings.set(settingsKeys::midiDeviceChannels, lines.joinIntoString("\n"));
    settings.save();
    sendChangeMessage();
}

void MidiManager::setDeviceEnabled(const juce::String& identifier, bool enabled)
{
    for (auto& entry : devices)
        if (entry.identifier == identifier)
            entry.enabled = enabled;

    if (enabled)
    {
        disabledIds.removeString(identifier);
    }
    else
    {
        disabledIds.addIfNotAlreadyThere(identifier);
        silenceAllNotes();
    }

    applyDeviceSwitches();
    settings.set(settingsKeys::midiDisabledDevices, disabledIds.joinIntoString("\n"));
    settings.save();
    sendChangeMessage();
}

int MidiManager::getDeviceChannel(const juce::String& identifier) const
{
    const juce::ScopedLock hold(lock);
    const auto found = deviceChannels.find(identifier);
    return found == deviceChannels.end() ? 0 : found->second;
}

juce::StringArray MidiManager::getEnabledDeviceNames() const
{
    juce::StringArray names;
    for (const auto& entry : devices)
        if (entry.enabled)
            names.add(entry.name);
    return names;
}

void MidiManager::applyDeviceSwitches()
{
    for (const auto& entry : devices)
        access.setDeviceEnabled(entry.identifier, entry.enabled);
}

void MidiManager::silenceAllNotes()
{
    // Channel 1, any channel, marker 0xFF: the engine's own all-notes-off record. A full
    // queue drops it, as it drops any event.
    processor.engine.postAllNotesOff();
}
} // namespace mvs

/*
 * Turns queued control changes into parameter changes and actions, using a table of which
 * controller and channel drive which target. The timer empties the queue through drainQueue, which
 * passes program changes to onProgramChange and the rest to handleController; that either binds
 * the message to the target armed by startLearning or applies it to the matching mappings. Edits
 * to the table are saved as one line of JSON and then announced through onMappingsChanged.
 * Mappings hold raw parameter pointers, so the processor must outlive this object.
 */
#include "session/MidiLearn.h"

#include "files/AppSettings.h"
#include "files/JsonReader.h"
#include "files/JsonWriter.h"
#include "session/ParameterHandles.h"

namespace mvs
{
namespace
{
const char* const learnableLayerSuffixes[] = {
    "volume", "pan", "reverb", "delay", "chorus", "cutoff", "release", "autopan", "autopan_rate", "vibe",
    "vibe_rate", "tremolo", "tremolo_rate", "comp", "low", "mid", "high", "enabled", "solo", "mute"
};

std::string key(const juce::String& id) { return id.toStdString(); }
} // namespace

MidiLearn::MidiLearn(juce::AudioProcessor& p, ControllerQueue& q, AppSettings& s)
    : processor(p), queue(q), settings(s)
{
    // Loading drops entries whose parameter is not found, so the processor must already have its
    // parameters here. The timer starts afterwards, when the table is ready for messages.
    loadMap();
    startTimer(15);
}

MidiLearn::~MidiLearn()
{
    stopTimer();
}

const juce::StringArray& MidiLearn::targetIds()
{
    static const juce::StringArray ids = [] {
        juce::StringArray list;
        for (int layer = 0; layer < ParameterHandles::numLayers; ++layer)
            for (const auto* suffix : learnableLayerSuffixes)
                list.add(layerParamId(layer, suffix));
        list.add("master_volume");
        list.add("pads_volume");
        list.add("pads_on");
        return list;
    }();
    return ids;
}

const juce::StringArray& MidiLearn::actionIds()
{
    static const juce::StringArray ids { "action_preset_prev", "action_preset_next" };
    return ids;
}

bool MidiLearn::isActionId(const juce::String& id)
{
    return actionIds().contains(id, false);
}

bool MidiLearn::isLearnable(const juce::String& id)
{
    return targetIds().contains(id, false) || isActionId(id);
}

bool MidiLearn::isToggleTarget(const juce::String& id)
{
    // Decides by the end of the id: "layer3_mute" is a button, "layer3_volume" is not.
    return id == "pads_on" || id.endsWith("_enabled") || id.endsWith("_solo") || id.endsWith("_mute");
}

juce::RangedAudioParameter* MidiLearn::findParameter(const juce::String& id) const
{
    // Parameters that are not ranged have no id to compare in this way and are skipped.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            if (ranged->getParameterID() == id)
                return ranged;
    return nullptr;
}

void MidiLearn::notifyChanged() const
{
    if (onMappingsChanged)
        onMappingsChanged();
}

void MidiLearn::drainQueue()
{
    ControllerMessage message;
    while (queue.pop(message))
    {
        if (message.kind == 1)
        {
            if (onProgramChange)
                onProgramChange(message.number, message.channel);
        }
        else
        {
            handleController(message.number, message.channel, message.value);
        }
    }
}

void MidiLearn::handleController(int cc, int channel, int value)
{
    if (learningId.isNotEmpty())
    {
        // The id is copied and cleared first, so learning is already over when addMapping notifies
        // its listener. The message that teaches a mapping is used up here and does not move the
        // parameter.
        const auto id = learningId;
        learningId.clear();
        addMapping(id, cc, channel, Mode::toggle);
        return;
    }

    // 127 gives 1.0, 64 gives about 0.504 and 63 about 0.496, so the 0.5 threshold for buttons
    // lies between 63 and 64.
    const float v = juce::jlimit(0.0f, 1.0f, static_cast<float>(value) / 127.0f);
    std::vector<std::function<void()>> fired;
    for (auto& [id, m] : mappings)
    {
        if (m.cc != cc || m.channel != channel)
            continue;
        if (m.isAction)
        {
            m.lastValue = v;
            // A follow action fires on every matching message, even with value 0; a toggle action
            // needs 64 or more.
            if (m.mode == Mode::follow || value >= 64)
                if (auto it = actions.find(id); it != actions.end() && it->second)
                    fired.push_back(it->second);
        }
        else if (m.parameter != nullptr && !m.isButton)
        {
            m.lastValue = v;
            // The value is passed as a 0..1 position, and the parameter's own range, skew
            // included, turns it into real units.
            m.parameter->setValueNotifyingHost(v);
        }
        else if (m.parameter != nullptr)
        {
            // A lastValue of -1 counts as released, so the first press after mapping takes effect.
            // In toggle mode the values 0, 127, 127, 0 switch the parameter once, at the first
            // 127.
            const bool pressed = v >= 0.5f;
            const bool wasPressed = m.lastValue >= 0.5f;
            m.lastValue = v;
            const bool on = m.parameter->getValue() >= 0.5f;
            if (m.mode == Mode::toggle)
            {
                if (pressed && !wasPressed)
                    m.parameter->setValueNotifyingHost(on ? 0.0f : 1.0f);
            }
            else if (pressed != on)
            {
                // Follow mode copies the button's state, and the host is told only when that state
                // differs from the parameter's.
                m.parameter->setValueNotifyingHost(pressed ? 1.0f : 0.0f);
            }
        }
    }
    // Actions run after the scan, so they may change the mappings.
    for (auto& callback : fired)
        callback();
}

void MidiLearn::startLearning(const juce::String& id)
{
    const bool target = isActionId(id) || findParameter(id) != nullptr;
    // An id that is unknown or not learnable leaves learningId empty, which also ends any learning
    // already under way.
    learningId = target && isLearnable(id) ? id : juce::String();

    // Only a message sent after arming may be learned.
    ControllerMessage discarded;
    while (queue.pop(discarded)) {}
    notifyChanged();
}

void MidiLearn::cancelLearning()
{
    learningId.clear();
    notifyChanged();
}

void MidiLearn::addMapping(const juce::String& id, int cc, int channel, Mode mode)
{
    const bool isAction = isActionId(id);
    juce::RangedAudioParameter* parameter = nullptr;
    // A target without a parameter is refused unless it is an action, so a null pointer in the
    // table belongs to an action.
    if (!isAction && (parameter = findParameter(id)) == nullptr)
        return;
    if (!isLearnable(id) || cc < 0)
        return;
    channel = juce::jlimit(1, 16, channel);

    // One controller and channel drive one target at a time.
    for (auto it = mappings.begin(); it != mappings.end();)
    {
        if (it->first != key(id) && it->second.cc == cc && it->second.channel == channel)
            it = mappings.erase(it);
        else
            ++it;
    }
    // An earlier mapping of the same id is overwritten, so a target has at most one controller.
    mappings[key(id)] = { parameter, isAction, cc, channel, mode, isToggleTarget(id), -1.0f };
    saveMap();
    notifyChanged();
}

void MidiLearn::removeMapping(const juce::String& id)
{
    if (mappings.erase(key(id)) > 0)
    {
        saveMap();
        notifyChanged();
    }
}

void MidiLearn::clearAll()
{
    if (mappings.empty())
        return;
    mappings.clear();
    saveMap();
    notifyChanged();
}

void MidiLearn::setMode(const juce::String& id, Mode mode)
{
    auto it = mappings.find(key(id));
    // Only buttons and actions use the mode; for continuous targets the call does nothing, and an
    // unchanged mode is not saved again.
    if (it == mappings.end() || !(it->second.isButton || it->second.isAction) || it->second.mode == mode)
        return;
    it->second.mode = mode;
    // Forgetting the last value makes the next press count as a new one under the new mode.
    it->second.lastValue = -1.0f;
    saveMap();
    notifyChanged();
}

MidiLearn::MappingInfo MidiLearn::mappingFor(const juce::String& id) const
{
    auto it = mappings.find(key(id));
    // A controller number of -1 tells the caller that the id has no mapping.
    if (it == mappings.end())
        return { id, -1, 0, Mode::toggle };
    return { id, it->second.cc, it->second.channel, it->second.mode };
}

std::vector<MidiLearn::MappingInfo> MidiLearn::allMappings() const
{
    std::vector<MappingInfo> list;
    for (const auto& [id, m] : mappings)
        list.push_back({ juce::String::fromUTF8(id.c_str()), m.cc, m.channel, m.mode });
    return list;
}

void MidiLearn::registerAction(const juce::String& id, std::function<void()> callback)
{
    if (!isActionId(id))
        return;
    if (callback)
        actions[key(id)] = std::move(callback);
    else
        actions.erase(key(id));
}

void MidiLearn::saveMap()
{
    juce::Array<juce::var> list;
    for (const auto& [id, m] : mappings)
    {
        // The var made below takes shared ownership of this object, so it is not deleted by hand.
        auto* o = new juce::DynamicObject();
        o->setProperty("param", juce::String::fromUTF8(id.c_str()));
        o->setProperty("cc", m.cc);
        o->setProperty("channel", m.channel);
        // Continuous targets are stored without a mode, which loadMap reads back as toggle.
        if (m.isButton || m.isAction)
            o->setProperty("mode", m.mode == Mode::follow ? "follow" : "toggle");
        list.add(juce::var(o));
    }
    settings.set(settingsKeys::midiControllerMap, JsonWriter::toSingleLine(juce::var(list)));
    settings.save();
}

void MidiLearn::loadMap()
{
    mappings.clear();
    const auto parsed = JsonReader::parse(settings.get(settingsKeys::midiControllerMap));
    const auto* list = parsed.getArray();
    // Text that is empty or does not hold a JSON array leaves the table empty.
    if (list == nullptr)
        return;
    for (const auto& item : *list)
    {
        if (!item.isObject())
            continue;
        const auto id = item["param"].toString();
        const int cc = static_cast<int>(item["cc"]);
        // A missing channel reads as 0 and becomes 1.
        const int channel = juce::jlimit(1, 16, static_cast<int>(item["channel"]));
        const auto mode = item["mode"].toString() == "follow" ? Mode::follow : Mode::toggle;
        if (!isLearnable(id) || cc < 0 || cc > 127)
            continue;
        if (isActionId(id))
        {
            mappings[key(id)] = { nullptr, true, cc, channel, mode, false, -1.0f };
            continue;
        }
        // An entry whose parameter no longer exists is skipped here, and so vanishes from the
        // stored map at the next save.
        if (auto* parameter = findParameter(id))
            mappings[key(id)] = { parameter, false, cc, channel, mode, isToggleTarget(id), -1.0f };
    }
}
} // namespace mvs

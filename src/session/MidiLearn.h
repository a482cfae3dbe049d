#pragma once

#include "session/ControllerQueue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace mvs
{
class AppSettings;

// Ties hardware controllers to parameters and preset actions. Drains the processor's
// controller queue every 15 ms; message thread only.
class MidiLearn : private juce::Timer
{
public:
    enum class Mode
    {
        toggle = 0,
        follow = 1
    };

    struct Mapping
    {
        juce::RangedAudioParameter* parameter = nullptr; // null for an action
        bool isAction = false;
        int cc = 0;
        int channel = 1;
        Mode mode = Mode::toggle;
        bool isButton = false;
        float lastValue = -1.0f; // -1: nothing received since creation or a mode change
    };

    struct MappingInfo
    {
        juce::String id;
        int cc = -1;
        int channel = 0;
        Mode mode = Mode::toggle;
    };

    MidiLearn(juce::AudioProcessor& processor, ControllerQueue& queue, AppSettings& settings);
    ~MidiLearn() override;

    void handleController(int cc, int channel, int value);
    void startLearning(const juce::String& id);
    void cancelLearning();
    void addMapping(const juce::String& id, int cc, int channel, Mode mode);
    void removeMapping(const juce::String& id);
    void clearAll();
    void setMode(const juce::String& id, Mode mode);
    MappingInfo mappingFor(const juce::String& id) const;
    std::vector<MappingInfo> allMappings() const;
    void registerAction(const juce::String& id, std::function<void()> callback);
    void saveMap();
    void loadMap();

    juce::RangedAudioParameter* findParameter(const juce::String& id) const;
    const juce::String& getLearningId() const noexcept { return learningId; }

    static const juce::StringArray& targetIds();
    static const juce::StringArray& actionIds();
    static bool isLearnable(const juce::String& id);
    static bool isToggleTarget(const juce::String& id);
    static bool isActionId(const juce::String& id);

    // Drains the controller queue now; the timer calls this every 15 ms.
    void drainQueue();

    std::function<void()> onMappingsChanged;
    std::function<void(int program, int channel)> onProgramChange;

private:
    void timerCallback() override { drainQueue(); }
    void notifyChanged() const;

    juce::AudioProcessor& processor;
    ControllerQueue& queue;
    AppSettings& settings;
    // Ordered byte by byte (case-sensitive), as the stored map lists them.
    std::map<std::string, Mapping> mappings;
    std::map<std::string, std::function<void()>> actions;
    juce::String learningId;
};
} // namespace mvs

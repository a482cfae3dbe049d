#pragma once

#include "ui/screen/MainComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace mvs
{
class PluginProcessor;

// The plug-in's window inside the host: the program's main screen on the processor's session,
// on the plug-in's screen host (the host owns the audio and the MIDI), resizable within fixed
// limits.
// Its size is remembered in the settings: read when an editor opens, stored when it closes, so
// resizing in between touches no file. The host may open and close editors many times; the
// session lives in the processor and outlives each of them.
// Message thread only.
class PluginEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int minWidth = 900;
    static constexpr int minHeight = 600;
    static constexpr int maxSize = 4096;
    static constexpr int defaultWidth = 1280;
    static constexpr int defaultHeight = 800;
    static const juce::String settingWidth;
    static const juce::String settingHeight;

    explicit PluginEditor(PluginProcessor& processor);
    ~PluginEditor() override;

    void resized() override;

    MainComponent& getMainComponent() noexcept { return mainComponent; }

private:
    void storeSize();

    PluginProcessor& processor;
    MainComponent mainComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginEditor)
};
} // namespace mvs

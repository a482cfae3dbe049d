#pragma once

#include "ui/controls/Fader.h"
#include "ui/controls/LevelMeterComponent.h"
#include "ui/screen/layers/LayerSwitches.h"
#include "ui/screen/layers/MixerStripLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace mvs
{
class PlayerProcessor;
class SessionController;

// The narrow form of a layer on the main screen: badge, name and file name, power, the volume
// fader with the level meter, and M, S and FX. The name or the file name asks for an
// instrument; FX asks for the layer's detail panel. No channel box, reset, stepping or status
// overlay. Reads the same parameters, slot and engine record as the layer row. Message thread.
class MixerStripComponent : public juce::Component, public juce::ChangeListener, private juce::Timer
{
public:
    static constexpr int timerPeriodMs = 250;
    static constexpr int meterSegments = 20;

    MixerStripComponent(int layerIndex, SessionController& controller);
    ~MixerStripComponent() override;

    std::function<void(int)> onChooseInstrument;
    std::function<void(int)> onOpenDetail;

    int getLayerIndex() const noexcept { return layerIndex; }
    const juce::String& getNameText() const noexcept { return nameText; }
    const juce::String& getFileNameText() const noexcept { return fileNameText; }
    const MixerStripLayout& getLayout() const noexcept { return stripLayout; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseUp(const juce::MouseEvent& e) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

private:
    void timerCallback() override;
    void updateStatus();
    void paintName(juce::Graphics& g);
    void paintFileName(juce::Graphics& g);

    const int layerIndex;
    SessionController& controller;
    PlayerProcessor& processor;
    const juce::Colour colour;
    const juce::String numberText;

    LayerSwitches switches;
    Fader fader;
    LevelMeterComponent meter;

    MixerStripLayout stripLayout;
    juce::String nameText, fileNameText;
    int slotState = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MixerStripComponent)
};
} // namespace mvs

#pragma once

#include "ui/controls/Fader.h"
#include "ui/controls/IconButton.h"
#include "ui/controls/LevelMeterComponent.h"
#include "ui/controls/MidiChannelBox.h"
#include "ui/screen/layers/LayerRowLayout.h"
#include "ui/screen/layers/LayerSwitches.h"
#include "ui/screen/layers/LayerWave.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace mvs
{
class PlayerProcessor;
class SessionController;

// One layer's row on the main screen: number badge, caption, instrument name, MIDI channel and
// power; the instrument card with its wave and the load status; the file row with previous
// and next instrument; the volume fader with the level meter; solo, mute, reset and FX.
// Clicks on the header, the card or the file row ask for an instrument; FX asks for the
// layer's detail panel.
//
// It keeps no state beyond what it shows: the controls are attached to the layer's
// parameters, the texts come from the session's layer slot at each change message, and the
// FX light and the meter poll the engine (relaxed loads). Message thread only.
class LayerComponent : public juce::Component, public juce::ChangeListener, private juce::Timer
{
public:
    static constexpr int timerPeriodMs = 250;
    static constexpr int meterSegments = 18;

    LayerComponent(int layerIndex, SessionController& controller);
    ~LayerComponent() override;

    // 0 wide, 1 compact (lower header and card, smaller name).
    void setLayoutMode(int mode);
    int getLayoutMode() const noexcept { return layoutMode; }
    int getLayerIndex() const noexcept { return layerIndex; }

    // Called with the layer index; empty: the click does nothing.
    std::function<void(int)> onChooseInstrument;
    std::function<void(int)> onOpenDetail;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void mouseUp(const juce::MouseEvent& e) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    // What the row shows, for the owner's tests and for accessibility.
    const juce::String& getNameText() const noexcept { return nameText; }
    const juce::String& getFileNameText() const noexcept { return fileNameText; }
    const juce::String& getStatusText() const noexcept { return statusText; }
    const LayerRowLayout& getLayout() const noexcept { return rowLayout; }
    const juce::String& getCaptionText() const noexcept { return captionText; }
    // The caption's font ("LAYER 3"); the layout makes room for the caption in it.
    static juce::Font captionFont();

private:
    void timerCallback() override;
    void updateStatus();
    void stepInstrument(int delta);
    void resetParameters();
    void paintHeader(juce::Graphics& g);
    void drawWaveCard(juce::Graphics& g, juce::Rectangle<float> card);
    void paintFileRow(juce::Graphics& g);

    const int layerIndex;
    SessionController& controller;
    PlayerProcessor& processor;
    const juce::Colour colour;
    const juce::String numberText, captionText; // "3", "LAYER 3": built once, never in paint

    int layoutMode = 0;
    bool compact = false;

    LayerSwitches switches;
    MidiChannelBox channelBox;
    Fader fader;
    LevelMeterComponent meter;

    IconButton resetButton;
    IconButton previousButton;
    IconButton nextButton;

    LayerRowLayout rowLayout;
    juce::Rectangle<int> headerClickArea;

    juce::String nameText, fileNameText, statusText;
    int slotState = 0;

    juce::Path wavePath; // rebuilt at each paint; kept so its storage is reused

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LayerComponent)
};
} // namespace mvs

#pragma once

#include "ui/controls/FaderBank.h"
#include "ui/controls/IconButton.h"
#include "ui/controls/Knob.h"
#include "ui/controls/MidiChannelBox.h"
#include "ui/screen/layers/LayerDetailLayout.h"
#include "ui/screen/transpose/OctaveButtons.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace mvs
{
class PlayerProcessor;
class SessionController;

// The content of the "LAYER" overlay: every sound setting of one layer as a bank of faders in
// groups (EQ, position, effects, modulation, filter and envelope, compressor, vibe, tremolo,
// octave), with power, reset, the file row with previous and next instrument and the MIDI
// channel. One panel serves all ten layers: setLayer re-attaches every control, so a change of
// the shown layer's parameters from anywhere shows at once and the previous layer's no longer
// does. Volume, solo and mute are not here. Message thread.
class LayerDetailComponent : public juce::Component, public juce::ChangeListener
{
public:
    static constexpr int numKnobs = 17;
    static constexpr int compactBelowHeight = 380;

    explicit LayerDetailComponent(SessionController& controller);
    ~LayerDetailComponent() override;

    // Called with the layer index when the user asks for an instrument; empty: nothing happens.
    std::function<void(int)> onChooseInstrument;
    // After setLayer, every status update and every change of the compact flag: the owner
    // takes the overlay's title from getTitle again.
    std::function<void()> onChanged;

    void setLayer(int layer);
    int getLayer() const noexcept { return layerIndex; }
    // "LAYER " and the layer number.
    juce::String getTitle() const;
    bool isCompact() const noexcept { return compact; }

    const juce::String& getNameText() const noexcept { return nameText; }
    const juce::String& getFileNameText() const noexcept { return fileNameText; }
    const LayerDetailLayout& getLayout() const noexcept { return detailLayout; }
    FaderBank& getFaderBank() noexcept { return faderBank; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

private:
    void updateStatus();
    void takeStatusTexts();
    void notifyChanged();

    SessionController& controller;
    PlayerProcessor& processor;
    int layerIndex = 0;
    bool compact = false;

    std::array<std::unique_ptr<Knob>, numKnobs> knobs;
    OctaveButtons octaveButtons;
    FaderBank faderBank;
    IconButton powerButton;
    IconButton resetButton;
    IconButton previousButton;
    IconButton nextButton;
    juce::Label channelLabel;
    MidiChannelBox channelBox;
    std::unique_ptr<juce::ButtonParameterAttachment> powerAttachment;

    LayerDetailLayout detailLayout;
    juce::String nameText, fileNameText;
    juce::String numberText { "1" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LayerDetailComponent)
};
} // namespace mvs

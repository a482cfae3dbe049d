#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace mvs
{
// The drop-down with which a layer picks the MIDI channel it listens to: "Todos" (every
// channel) or 1..16, attached to the layer's integer "midich" parameter (0 = all). The item
// index is the parameter's value. Message thread.
class MidiChannelBox : public juce::ComboBox
{
public:
    MidiChannelBox();
    ~MidiChannelBox() override;

    // Follows `parameter` from now on (replacing any previous attachment); a choice in the
    // list sets it as one complete gesture.
    void attach(juce::RangedAudioParameter& parameter);

    // Rebuilds the items with the first one's text for `compactLabel`, keeping the selection
    // and never touching the parameter.
    void rebuildItems();

    static const juce::String allChannelsText;        // "Todos"
    static const juce::String allChannelsCompactText; // "TD"
    static const juce::String tooltipText;

    std::unique_ptr<juce::ComboBoxParameterAttachment> attachment;
    bool compactLabel = false;
};
} // namespace mvs

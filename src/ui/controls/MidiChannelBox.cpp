/*
 * Fills a drop-down with an all-channels entry and the sixteen MIDI channels, and ties the choice
 * to a parameter.
 */
#include "ui/controls/MidiChannelBox.h"

namespace mvs
{
const juce::String MidiChannelBox::allChannelsText { "Todos" };
const juce::String MidiChannelBox::allChannelsCompactText { "TD" };
const juce::String MidiChannelBox::tooltipText { juce::String::fromUTF8(
    "Canal MIDI deste layer: Todos = responde a qualquer controlador; 1-16 = s\xc3\xb3 a esse canal (o teclado da tela toca sempre)")
};

MidiChannelBox::MidiChannelBox()
{
    rebuildItems();
    setTooltip(tooltipText);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setSelectedId(1, juce::dontSendNotification);
}

MidiChannelBox::~MidiChannelBox() { attachment.reset(); }

void MidiChannelBox::attach(juce::RangedAudioParameter& parameter)
{
    attachment.reset();
    attachment = std::make_unique<juce::ComboBoxParameterAttachment>(parameter, *this);
}

void MidiChannelBox::rebuildItems()
{
    // Clearing the list loses the selection, so its id is saved first and set again silently.
    const int selected = getSelectedId();
    clear(juce::dontSendNotification);
    addItem(compactLabel ? allChannelsCompactText : allChannelsText, 1);
    // JUCE keeps id 0 for "nothing selected", so ids run one ahead of the index: channel 10 has id
    // 11 and index 10.
    for (int channel = 1; channel <= 16; ++channel)
        addItem(juce::String(channel), channel + 1);
    setSelectedId(selected != 0 ? selected : 1, juce::dontSendNotification);
}
} // namespace mvs

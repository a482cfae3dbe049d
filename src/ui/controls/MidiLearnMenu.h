#pragma once

#include "session/MidiLearn.h"
#include "ui/controls/MidiLearnHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mvs
{
// The item numbers of the MIDI-learn menu, as its completion callback receives them.
enum MidiLearnMenuItem
{
    midiLearnMenuDismissed = 0,
    midiLearnMenuLearn = 1,
    midiLearnMenuRemove = 2,
    midiLearnMenuCancelLearning = 3,
    midiLearnMenuUnmapped = 4, // the disabled information line
    midiLearnMenuModeToggle = 5,
    midiLearnMenuModeFollow = 6
};

// The MIDI learn of the nearest MidiLearnHost above `control` (its parent first, never the
// control itself); null when there is none.
MidiLearn* findMidiLearn(juce::Component& control);

// The menu for one learnable target in the present state of MIDI learn: learn, learn again or
// cancel the pending learn; remove the mapping; for switches and actions, how a button
// drives them. showMidiLearnMenuForId shows exactly this menu.
juce::PopupMenu buildMidiLearnMenu(const MidiLearn& learn, const juce::String& id);

// Opens the menu asynchronously at the press position (screen coordinates) and returns at
// once; nothing opens for a control outside any host or an id MIDI learn cannot take.
void showMidiLearnMenuForId(juce::Component& control, const juce::String& id, juce::Point<int> screenPosition);

// The menu's answer: acts on MIDI learn as it is now (looked up again from the control), and
// not at all when the control went away while the menu was open.
void applyMidiLearnMenuChoice(int item, juce::Component::SafePointer<juce::Component> control, const juce::String& id);

// "CC 7 - canal 3"; empty for an unmapped target (negative controller).
juce::String describeMidiMapping(const MidiLearn::MappingInfo& mapping);
juce::String describeMidiMapping(const MidiLearn::Mapping& mapping);

// The dot that marks a control whose target waits for a controller (orange) or is mapped
// (blue); nothing otherwise. Drawn from the control's paintOverChildren.
void drawMidiLearnMarker(juce::Graphics& g, juce::Component& control, const juce::String& id,
                         juce::Point<float> centre, float diameter);

namespace midiLearnColours
{
inline const juce::Colour learning { 0xFFFF8C1A };
inline const juce::Colour mapped { 0xFF2F6BFF };
} // namespace midiLearnColours
} // namespace mvs

/*
 * Builds a callback that opens the MIDI-learn menu for whichever parameter the owner holds at that
 * moment.
 */
#include "ui/screen/common/LearnMenuOpener.h"

#include "ui/controls/MidiLearnMenu.h"

namespace mvs
{
std::function<void(juce::Point<int>)> learnMenuOpener(juce::Component& owner,
                                                      juce::RangedAudioParameter* const& parameter)
{
    // Captures the caller's pointer variable by reference, so pass a member of exactly this
    // pointer type, not a temporary.
    return [&owner, &parameter](juce::Point<int> screenPosition)
    {
        if (parameter != nullptr)
            showMidiLearnMenuForId(owner, parameter->getParameterID(), screenPosition);
    };
}
} // namespace mvs

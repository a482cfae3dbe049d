#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mvs
{
// A long-press callback that opens the MIDI-learn menu of `owner` for the parameter that
// `parameter` names when it fires. The pointer is read then, not now, so an owner may
// build its detectors before it has looked its parameters up; a null parameter opens nothing.
// Both references must outlive the callback (members of the owner).
std::function<void(juce::Point<int>)> learnMenuOpener(juce::Component& owner,
                                                      juce::RangedAudioParameter* const& parameter);
} // namespace mvs

#pragma once

#include "ui/controls/Fader.h"
#include "ui/controls/IconButton.h"
#include "ui/screen/master/ClipWatch.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace mvs
{
class PlayerProcessor;

// What the master section and the master strip set up and poll alike. Message thread.
namespace masterControls
{
// Attached to "master_volume", red-orange, catching 0 dB within 2 dB.
void setUpVolume(Fader& fader, PlayerProcessor& processor);
// A toggling "LIMITER" linked to "master_limiter"; the attachment must die before the button.
std::unique_ptr<juce::ButtonParameterAttachment> setUpLimiter(juce::TextButton& button, PlayerProcessor& processor);
// The counter the clip views start from.
std::uint32_t clipCount(PlayerProcessor& processor) noexcept;

// One 100 ms look at the bus: sets the EQ button's light from the engine's master record
// and returns whether CLIP is to be shown (the bus clipped since this view's previous look).
bool poll(PlayerProcessor& processor, ClipWatch& watch, IconButton& eqButton);
} // namespace masterControls
} // namespace mvs

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace mvs
{
class PlayerProcessor;
class SessionController;

// What the layer row and the layer detail panel do alike. Message thread.
namespace layerActions
{
// The layer's 22 parameters back to a new layer's values (on, all channels, 0 dB, no
// effects); the engine takes them at once. The loaded instrument stays.
void resetParameters(PlayerProcessor& processor, int layerIndex);

// The previous or next instrument of the layer's file (or of its library folder); a layer
// without a file calls onChooseInstrument(layerIndex) instead, when it is set.
void stepInstrument(SessionController& controller, int layerIndex, int delta,
                    const std::function<void(int)>& onChooseInstrument);

// The session slot's state as the views number it: 0 empty, 1 loading, 2 loaded, 3 error.
int slotState(const SessionController& controller, int layerIndex);
} // namespace layerActions
} // namespace mvs

/*
 * Offers stateless functions that take the target and the layer index from the caller and hand the
 * work to the processor or controller.
 */
#include "ui/screen/layers/LayerActions.h"

#include "session/PlayerProcessor.h"
#include "session/PresetExchange.h"
#include "session/SessionController.h"

namespace mvs::layerActions
{
void resetParameters(PlayerProcessor& processor, int layerIndex)
{
    applyLayerPresetToParameters(LayerPreset {}, layerIndex, processor);
    // Comes after the preset is written, so the engine receives the new values.
    processor.syncParametersToEngine();
}

void stepInstrument(SessionController& controller, int layerIndex, int delta,
                    const std::function<void(int)>& onChooseInstrument)
{
    // The callback is copied: the caller's member may be reassigned before the controller calls it.
    controller.stepInstrument(layerIndex, delta,
                              [choose = onChooseInstrument, layerIndex]
                              {
                                  // Calling an empty std::function would throw, so an unset
                                  // callback is skipped.
                                  if (choose)
                                      choose(layerIndex);
                              });
}

int slotState(const SessionController& controller, int layerIndex)
{
    // The index is not clamped here; it must name an existing slot.
    return static_cast<int>(controller.layerSlots[static_cast<size_t>(layerIndex)].state);
}
} // namespace mvs::layerActions

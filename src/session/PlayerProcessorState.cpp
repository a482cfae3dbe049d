// The processor's host state: written from the parameters and the current setup, restored
// through the bounded reader. Kept apart from the audio code of PlayerProcessor.cpp.
#include "engine/Instrument.h"
#include "session/PlayerProcessor.h"
#include "session/PresetExchange.h"
#include "session/ProcessorState.h"

#include <juce_events/juce_events.h>

namespace mvs
{
namespace
{
// Off the message thread the engine's instrument references may be replaced at any moment,
// so the layers' identities come from the snapshot the message thread keeps under its lock.
Preset captureFromIdentities(const PlayerProcessor& processor)
{
    auto preset = captureParameters(processor);
    for (int layer = 0; layer < Preset::numLayers; ++layer)
    {
        const auto identity = processor.layerIdentities.get(layer);
        if (!identity.hasInstrument)
            continue;
        // Only the identity fields: no regions or samples are copied.
        Instrument stand;
        stand.name = identity.instrumentName;
        stand.sourcePath = identity.sourcePath;
        stand.file = identity.file;
        stand.presetIndex = identity.presetIndex;
        stand.bank = identity.bank;
        stand.program = identity.program;
        captureLayerInstrument(stand, preset.layers[static_cast<size_t>(layer)]);
    }
    return preset;
}
} // namespace

Preset PlayerProcessor::captureSession() const
{
    const auto onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    return onMessageThread ? capturePreset(*this) : captureFromIdentities(*this);
}

void PlayerProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    ProcessorState::write(*this, captureSession(), destData);
}

void PlayerProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // Nothing changes unless the bytes are a whole "MVSState" tree.
    const auto state = ProcessorState::read(data, sizeInBytes);
    if (!state.isValid())
        return;
    ProcessorState::applyParameters(state, *this);
    syncParametersToEngine();

    Preset session;
    if (ProcessorState::sessionToRestore(state, session) && onSessionRestored)
        onSessionRestored(session);
}
} // namespace mvs

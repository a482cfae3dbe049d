/*
 * Copies the identifying fields of an instrument into a record for its layer and hands out copies
 * of that record, so a reader keeps nothing that a later set could change.
 */
#include "session/LayerIdentities.h"

#include "engine/Instrument.h"

namespace mvs
{
void LayerIdentities::set(int layer, const Instrument* instrument)
{
    if (layer < 0 || layer >= numLayers)
        return;
    Identity identity;
    if (instrument != nullptr)
    {
        identity.hasInstrument = true;
        identity.file = instrument->file;
        identity.presetIndex = instrument->presetIndex;
        identity.bank = instrument->bank;
        identity.program = instrument->program;
        identity.instrumentName = instrument->name;
        identity.sourcePath = instrument->sourcePath;
    }
    // The record is filled before the lock is taken, so a reader waits only for the move.
    const std::lock_guard<std::mutex> guard(lock);
    identities[static_cast<std::size_t>(layer)] = std::move(identity);
}

LayerIdentities::Identity LayerIdentities::get(int layer) const
{
    if (layer < 0 || layer >= numLayers)
        return {};
    const std::lock_guard<std::mutex> guard(lock);
    return identities[static_cast<std::size_t>(layer)];
}
} // namespace mvs

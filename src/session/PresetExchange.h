#pragma once

#include "storage/Preset.h"

namespace mvs
{
class PlayerProcessor;
struct Instrument;

// Moving settings between a preset and the processor's parameters. Message thread: every
// write goes through the host-notifying setter, whose listeners run before it returns.
// Each value is fitted to its parameter's range (clamped, snapped to the step, integers
// rounded) before it is written. No engine record changes until the caller syncs.

// How a value is written: through the host-notifying setter (the default), or silently, for a
// caller that announces the values itself later (a plug-in's program change on a host thread,
// whose announcement the framework's client would otherwise hold back and replay over whatever
// the host sets next).
enum class ParameterWrite
{
    notifying,
    silent
};

// The layer's 22 parameters take the record's values; nothing else changes.
void applyLayerPresetToParameters(const LayerPreset& layer, int layerIndex, PlayerProcessor& processor,
                                  ParameterWrite how = ParameterWrite::notifying);
// The ten master parameters take the record's values.
void applyMasterPresetToParameters(const MasterPreset& master, PlayerProcessor& processor,
                                   ParameterWrite how = ParameterWrite::notifying);
// All ten layers (whatever layerCount says), the master, then syncParametersToEngine.
// The preset's name, description, layer count and instruments are not applied.
void applyPresetToParameters(const Preset& preset, PlayerProcessor& processor,
                             ParameterWrite how = ParameterWrite::notifying);

// The current parameters with each layer's instrument as the engine holds it for the
// message thread; name, description and layer count keep a new Preset's defaults.
Preset capturePreset(const PlayerProcessor& processor);
// The same without reading the engine: every layer's instrument fields keep their defaults.
// Safe on any thread, since parameter values are atomic.
Preset captureParameters(const PlayerProcessor& processor);
// A layer record's instrument fields (file, preset index, bank, program, name) from an instrument.
void captureLayerInstrument(const Instrument& instrument, LayerPreset& out);
} // namespace mvs

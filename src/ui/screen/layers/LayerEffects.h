#pragma once

#include "engine/AudioEngine.h"

namespace mvs
{
// Whether a layer's settings record differs from the reset values in anything that shapes its
// sound (pan, tune, sends, compressor, release, equaliser, cutoff, modulation depths). Volume,
// the modulation rates, the switches and the MIDI channel do not count. The layer rows and
// strips light their FX button with it; each field is one relaxed load.
bool layerHasActiveEffects(const AudioEngine::LayerSettings& settings) noexcept;
} // namespace mvs

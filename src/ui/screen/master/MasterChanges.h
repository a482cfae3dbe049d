#pragma once

#include "engine/AudioEngine.h"

namespace mvs
{
// Whether the master equaliser or returns differ from their defaults (EQ 0 dB, reverb and
// delay 50 %, delay time 380 ms, tail 2500 ms). Volume, chorus and the limiter do not count.
// The master views light their EQ button with it; each field is one relaxed load.
bool masterHasChanges(const AudioEngine::MasterSettings& settings) noexcept;
} // namespace mvs

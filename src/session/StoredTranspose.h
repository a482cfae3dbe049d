#pragma once

namespace mvs
{
class AppSettings;
class PlayerProcessor;

// Puts the transposition stored under "transpose" (to the nearest semitone, within an octave
// either way; nothing stored is none) into the processor's parameter, announcing it as a host
// would. Both deliverables bring it back so, once per program run or plug-in instance. False
// when the processor has no such parameter. Message thread.
bool applyStoredTranspose(PlayerProcessor& processor, const AppSettings& settings);
} // namespace mvs

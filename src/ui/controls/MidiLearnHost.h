#pragma once

namespace mvs
{
class MidiLearn;

// Implemented by the component that owns the session (the main component): every learnable
// control below it finds MIDI learn by walking up its parents, so no control keeps a
// pointer to it. Message thread only.
class MidiLearnHost
{
public:
    virtual ~MidiLearnHost() = default;
    // May be null (no session yet, or one being torn down).
    virtual MidiLearn* getMidiLearn() = 0;
};
} // namespace mvs

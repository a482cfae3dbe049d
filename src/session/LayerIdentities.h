#pragma once

#include "files/FileReference.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <mutex>

namespace mvs
{
struct Instrument;

// The identity of the instrument each layer plays (file, preset, name), kept as plain text
// under a small lock so that a host asking for the state on its own thread never touches the
// shared instrument references that the message thread replaces. The message thread writes it
// right after every hand-over to the engine; any thread may read it.
class LayerIdentities
{
public:
    static constexpr int numLayers = 10;

    struct Identity
    {
        bool hasInstrument = false;
        FileReference file;
        std::int32_t presetIndex = 0;
        std::int32_t bank = 0;
        std::int32_t program = 0;
        juce::String instrumentName;
        juce::String sourcePath;
    };

    // Message thread; null clears the layer. Layers outside 0..9 are ignored.
    void set(int layer, const Instrument* instrument);
    // Any thread; a default identity for layers outside 0..9.
    Identity get(int layer) const;

private:
    mutable std::mutex lock;
    std::array<Identity, numLayers> identities;
};
} // namespace mvs

#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace mvs
{
// The twelve pad keys 0..11, "C" .. "B", shared by the pads panel and the pad strip.
struct PadKeys
{
    static constexpr int numKeys = 12;

    // "C", "C#", ... "B"; a key above 11 names B, below 0 names C.
    static const juce::String& name(int key) noexcept;

    // Whether a stored key path names a file that can be played: non-empty, absolute (stored
    // text may be anything) and an existing file, not a folder.
    static bool isPlayable(const juce::String& path);

    // The key the strip's arrows move to: from `current` in steps of `delta` (+1 or -1),
    // wrapping, the first key with a playable file, ending with `current` itself; with no key
    // playing, from C upwards or from B downwards. -1 when no key qualifies.
    static int step(int current, int delta, const std::function<bool(int key)>& playable);
};
} // namespace mvs

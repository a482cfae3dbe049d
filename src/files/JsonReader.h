#pragma once

#include <juce_core/juce_core.h>

namespace mvs
{
// Reads stored JSON (settings, library, presets, host state) that may be hostile. The library
// parser recurses without a bound, overflows on long integers, reads past the end after a lone
// minus and grows quadratically with many object keys, so a text is first checked against fixed
// bounds and refused when it exceeds them.
// Every refusal or syntax error gives a void var; a good text gives its object or array.
struct JsonReader
{
    static constexpr int maxNestingDepth = 64;
    static constexpr int maxObjectMembers = 512;  // per object
    static constexpr int maxDistinctKeys = 4096;  // per document
    static constexpr int maxIntegerDigits = 18;   // an int64 never overflows while being read
    static constexpr int maxExponentDigits = 9;

    // True when the text is strict UTF-8 (see isStrictUtf8), stays inside every bound above,
    // names no member with an empty key and has a digit after every minus outside strings (it
    // may still be malformed).
    static bool isWithinBounds(const juce::String& text);

    static juce::var parse(const juce::String& text);

    // Only an existing regular file of at most maxBytes, strict UTF-8 (a leading byte-order
    // mark is skipped) without NUL bytes, is parsed.
    static juce::var readFile(const juce::File& file, juce::int64 maxBytes);
};
} // namespace mvs

#pragma once

#include <juce_core/juce_core.h>

namespace mvs
{
// A strict, bounded JSON reader for stored files that may hold hostile bytes. Unlike
// juce::JSON::parse it never recurses deeper than maxDepth, never reads past the text and
// never overflows on long numbers. Numbers become int, int64 or double as in juce::JSON;
// object keys that cannot be identifiers (the empty key) are dropped.
struct JsonReader
{
    static constexpr int maxDepth = 64;

    // True with the value in result when the whole text is one JSON value (surrounding white
    // space allowed); false otherwise, and result is left unchanged.
    static bool parse(const juce::String& text, juce::var& result);

    // Reads a stored file's bytes as UTF-8 text: a byte-order mark is skipped, and bytes that
    // are not valid UTF-8 (or hold a NUL) give false.
    static bool decodeUtf8(const juce::MemoryBlock& bytes, juce::String& text);
};
} // namespace mvs

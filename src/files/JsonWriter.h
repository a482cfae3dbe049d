#pragma once

#include <juce_core/juce_core.h>

namespace mvs
{
// The one writer for every stored JSON file. Keys keep the order of the DynamicObject,
// numbers are written in their shortest exact form (a float 0.01 stays "0.01", at most
// 15 decimals), text is UTF-8 (no \u escapes beyond control characters), lines end in CR LF.
struct JsonWriter
{
    // Multi-line layout with two-space indentation, CR LF line ends.
    static juce::String toMultiLine(const juce::var& value);
    // Single line, no line ends (for JSON kept inside a settings value).
    static juce::String toSingleLine(const juce::var& value);
};
} // namespace mvs

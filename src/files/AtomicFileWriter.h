#pragma once

#include <juce_core/juce_core.h>

namespace mvs
{
// Writes a whole stored file safely: a temporary sibling is written through a checked stream,
// flushed and checked, and only then moved over the target. On any failure the old file is
// left intact and false is returned. Parent folders are created as needed.
bool writeFileAtomically(const juce::File& target, const juce::String& utf8Text);
bool writeFileAtomically(const juce::File& target, const void* data, size_t numBytes);
} // namespace mvs

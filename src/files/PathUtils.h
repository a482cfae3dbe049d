#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace mvs
{
// Stored paths may come from another platform, so file names split at both separators.
juce::String fileNamePart(const juce::String& path);

// A juce::File for stored text, or an empty File when the text is not an absolute path
// on this platform ("D:\\Sons\\Piano.sfz" on Linux): such a path counts as not found.
juce::File fileFromStoredPath(const juce::String& path);

// Path equality by the platform's rules: exact on Linux, ignoring case on Windows.
bool pathsEqual(const juce::String& a, const juce::String& b);

// True only for an existing regular file (not a folder, FIFO or device).
bool isRegularFile(const juce::File& file);

// A stream on an existing regular file, or null (folders open as empty streams on Linux,
// and a FIFO would block the reader).
std::unique_ptr<juce::InputStream> openRegularFile(const juce::File& file);

// Last modification time in milliseconds since 1970 (sub-second precision); 0 when unknown.
std::int64_t modificationTimeMs(const juce::File& file);
} // namespace mvs

#pragma once

#include "files/FileReference.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <map>
#include <vector>

namespace mvs
{
// Orders opcode and macro names by their UTF-8 bytes, whatever the locale.
struct SfzByteOrder
{
    bool operator()(const juce::String& a, const juce::String& b) const noexcept
    {
        return std::strcmp(a.toRawUTF8(), b.toRawUTF8()) < 0;
    }
};

// Opcode name (lower case) -> value text (trimmed, case kept).
using SfzOpcodeMap = std::map<juce::String, juce::String, SfzByteOrder>;

// One region with every opcode that applies to it after inheritance.
struct SfzRegion
{
    SfzOpcodeMap opcodes;
    juce::String baseDirectory; // local folder of the file holding the <region> header; empty in a tree
    juce::String treeBookmark;  // document tree of the main file; empty on the local file system
    juce::String treeDirectory; // "/"-separated folder inside the tree; empty for the main file
    juce::String mainDirectory; // local folder of the main file, where samples are looked for last
    juce::String defaultPath;   // default_path in force at completion, "/" separators
    int keyOffset = 0;          // semitones added to every key number the file gives (note_offset
                                // + 12 x octave_offset in force at completion)
};

// What the parser hands to the builder. Private to one load on the loader thread.
struct SfzDocument
{
    std::vector<SfzRegion> regions;
    juce::StringArray warnings;
    juce::String sfzPath; // full local path of the main file; empty when it has none
    FileReference source;
};
} // namespace mvs

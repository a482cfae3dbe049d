#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace mvs
{
// Reads the framework's binary value-tree encoding from bytes a host handed back, which may
// be truncated, random or made to hurt. The framework's own reader trusts every count and
// length (a lying length allocates whatever it says, deep nesting exhausts the stack), so
// this one refuses any count or length larger than the bytes that remain, bounds nesting and
// the properties of one tree, and accepts only valid UTF-8 text. Any refusal gives an
// invalid tree; bytes after the root tree are ignored, as the framework does.
class StateTreeReader
{
public:
    static constexpr int maxDepth = 16;              // root is depth 1
    static constexpr int maxPropertiesPerTree = 4096; // keeps property lookup far from quadratic blow-up
    static constexpr int maxArrayDepth = 16;

    // The tree when the bytes hold a whole, well-formed tree whose type is rootType (checked
    // on the raw bytes before anything is parsed); otherwise an invalid tree.
    static juce::ValueTree read(const void* data, std::size_t numBytes, const char* rootType);

    // True when the bytes begin with the encoded type name of a tree of that type.
    static bool startsWithTreeType(const void* data, std::size_t numBytes, const char* rootType);
};
} // namespace mvs

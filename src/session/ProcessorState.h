#pragma once

#include "storage/Preset.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace mvs
{
// The block of bytes a host keeps for the processor: the tree "MVSState" in the framework's
// binary value-tree encoding, holding "version" 2, the child "params" with every parameter's
// normalised value under its id (in the processor's parameter order) and "session", the
// current setup as preset text. The plug-in adds "presetFile", the path of the stored preset the
// session is (absent when it is none), so that a host reopening it finds the same program current.
struct ProcessorState
{
    static const char* const treeType;   // "MVSState"
    static const char* const paramsType; // "params"
    static const char* const presetFileKey; // "presetFile"
    static constexpr int version = 2;

    static juce::ValueTree makeTree(const juce::AudioProcessor& processor, const Preset& session);
    // Replaces the destination's bytes with the encoded tree.
    static void write(const juce::AudioProcessor& processor, const Preset& session, juce::MemoryBlock& destination);
    static void write(const juce::ValueTree& tree, juce::MemoryBlock& destination);

    // The tree when the bytes are a well-formed "MVSState" tree; an invalid tree otherwise
    // (checked and bounded before anything is built, see StateTreeReader).
    static juce::ValueTree read(const void* data, int numBytes);

    // Message thread: every parameter with a stored value takes it as a number clamped to
    // 0..1, host notified; a parameter without one, or with a value that is not a number at
    // all (NaN), keeps its value. "version" is not examined.
    static void applyParameters(const juce::ValueTree& state, juce::AudioProcessor& processor);

    // True, with the parsed setup, when "session" is text, a valid preset that names a file
    // (a path or a bookmark) in at least one of its ten layers.
    static bool sessionToRestore(const juce::ValueTree& state, Preset& session);

    // The stored preset the state was saved as: a path written by this system, or none (a
    // missing or non-text "presetFile", or one that is no absolute path).
    static juce::File presetFileOf(const juce::ValueTree& state);
};
} // namespace mvs

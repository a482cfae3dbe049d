/*
 * Checks that nameFromPath drops the directories, with either slash style, and then the extension.
 */
#include "engine/PadFile.h"

#include <gtest/gtest.h>

#include <utility>

namespace mvs
{
TEST(PadNames, NameIsFileNameWithoutExtension)
{
    // Only the last dot splits, so Warm.Eb keeps its own; a leading dot starts no extension, so
    // .wav stays whole.
    const std::pair<const char*, const char*> cases[] = {
        { "/pads/Warm Eb.wav", "Warm Eb" },
        { "/pads/Warm.Eb.wav", "Warm.Eb" },
        { "/pads/.wav", ".wav" },
        { "/pads/NoExtension", "NoExtension" },
        { "D:\\Pads\\Strings C.flac", "Strings C" },
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(PadFile::nameFromPath(path), juce::String(name)) << path;
}
} // namespace mvs

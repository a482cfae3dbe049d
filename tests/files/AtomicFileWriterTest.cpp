#include "files/AtomicFileWriter.h"

#include "support/FileSizeLimit.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
using mvs::writeFileAtomically;

juce::StringArray namesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        names.add(entry.getFile().getFileName());
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, ".*", juce::File::findFilesAndDirectories))
        names.addIfNotAlreadyThere(entry.getFile().getFileName());
    names.sort(false);
    return names;
}

TEST(AtomicFileWriter, CreatesParentsAndWritesExactBytes)
{
    mvs::test::TempFolder temp;
    const auto target = temp.child("Marvessa").getChildFile("Player").getChildFile("settings.json");
    const auto text = juce::String::fromUTF8("{\r\n  \"a\": \"Caf\xc3\xa9\"\r\n}");

    ASSERT_TRUE(writeFileAtomically(target, text));
    juce::MemoryBlock bytes;
    ASSERT_TRUE(target.loadFileAsData(bytes));
    EXPECT_EQ(bytes.toString(), text);
    EXPECT_EQ(bytes.getSize(), text.getNumBytesAsUTF8()); // no byte-order mark
    EXPECT_EQ(namesIn(target.getParentDirectory()), juce::StringArray("settings.json"));

    ASSERT_TRUE(writeFileAtomically(target, juce::String("second")));
    EXPECT_EQ(target.loadFileAsString(), "second");
    ASSERT_TRUE(writeFileAtomically(target, nullptr, 0));
    EXPECT_EQ(target.getSize(), 0);
    EXPECT_EQ(namesIn(target.getParentDirectory()), juce::StringArray("settings.json"));
}

TEST(AtomicFileWriter, RefusesTargetsThatCannotBeWritten)
{
    mvs::test::TempFolder temp;
    const auto plainFile = temp.child("not-a-folder");
    ASSERT_TRUE(plainFile.replaceWithText("x"));
    const auto folderTarget = temp.child("occupied");
    ASSERT_TRUE(folderTarget.getChildFile("inside.txt").create().wasOk());

    EXPECT_FALSE(writeFileAtomically(plainFile.getChildFile("settings.json"), juce::String("{}")));
    EXPECT_FALSE(writeFileAtomically(plainFile.getChildFile("deeper").getChildFile("settings.json"), juce::String("{}")));
    EXPECT_FALSE(writeFileAtomically(folderTarget, juce::String("{}")));
    EXPECT_FALSE(writeFileAtomically(juce::File(), juce::String("{}")));

    EXPECT_EQ(plainFile.loadFileAsString(), "x");
    EXPECT_TRUE(folderTarget.getChildFile("inside.txt").existsAsFile());
    EXPECT_EQ(namesIn(temp.get()), juce::StringArray({ "not-a-folder", "occupied" }));
}

// A write that fails half-way (here the file-size limit, which binds root too) must leave the
// old file whole and no temporary file behind.
TEST(AtomicFileWriter, FailedWriteLeavesTheOldFileIntact)
{
    mvs::test::TempFolder temp;
    const auto target = temp.child("library.json");
    ASSERT_TRUE(writeFileAtomically(target, juce::String("old content")));

    bool anyWritten = false;
    {
        mvs::test::ScopedFileSizeLimit limit(64);
        ASSERT_TRUE(limit.isActive());
        // Both the stream's buffered path and its direct path for large blocks.
        for (const int repeats : { 1000, 100000 })
            anyWritten = writeFileAtomically(target, juce::String::repeatedString("0123456789", repeats)) || anyWritten;
    }

    EXPECT_FALSE(anyWritten);
    EXPECT_EQ(target.loadFileAsString(), "old content");
    EXPECT_EQ(namesIn(temp.get()), juce::StringArray("library.json"));
}
} // namespace

/*
 * Exercises the atomic writer on real folders, checking both the bytes that end up in the target
 * and which names remain beside it. Most tests follow one pattern: prepare a folder, write through
 * writeFileAtomically, then compare the target's content and the output of namesIn, where a
 * forgotten temporary would show up as an extra name. The result of a write is tested as a plain
 * success flag or through its errorCode. Temporary names tie the tests together, because the
 * cleanup has to recognise what temporaryNameFor builds and leave other names alone.
 */
#include "files/AtomicFileWriter.h"

#include "support/FileSizeLimit.h"
#include "support/ScratchMount.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
using mvs::writeFileAtomically;

// Lists files and folders directly inside the folder, hidden ones included, because the
// temporaries start with a dot. The result is sorted with case respected, so it can be compared
// with a fixed list: "Piano.mvspreset" comes before "settings.json".
juce::StringArray namesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        names.add(entry.getFile().getFileName());
    // The first pass skips hidden entries, so this one fetches the dot names. The duplicate check
    // keeps a name single if both passes report it.
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, ".*", juce::File::findFilesAndDirectories))
        names.addIfNotAlreadyThere(entry.getFile().getFileName());
    names.sort(false);
    return names;
}

TEST(AtomicFileWriter, CreatesParentsAndWritesExactBytes)
{
    mvs::test::TempFolder temp;
    const auto target = temp.child("Marvessa").getChildFile("Player").getChildFile("settings.json");
    // The text mixes CR LF line ends with a two-byte character, so a newline conversion or a wrong
    // encoding would change the bytes or their count.
    const auto text = juce::String::fromUTF8("{\r\n  \"a\": \"Caf\xc3\xa9\"\r\n}");

    ASSERT_TRUE(writeFileAtomically(target, text));
    juce::MemoryBlock bytes;
    ASSERT_TRUE(target.loadFileAsData(bytes));
    EXPECT_EQ(bytes.toString(), text);
    EXPECT_EQ(bytes.getSize(), text.getNumBytesAsUTF8()); // no byte-order mark
    EXPECT_EQ(namesIn(target.getParentDirectory()), juce::StringArray("settings.json"));

    // Writing over an existing file must replace it whole. A null pointer with length zero is a
    // valid write too: it leaves an existing, empty file.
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

    // Four ways to be unwritable: the parent is a plain file, a higher ancestor is a plain file,
    // the target itself is a folder, and the path is empty. The checks below make sure that none
    // of the attempts damaged what was already there.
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

    // Collects success over both sizes. In the loop the write stands on the left of the "or", so
    // it runs in each round whatever the earlier result was.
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

namespace
{
using mvs::test::ScratchMount;

TEST(AtomicFileWriter, TemporariesCarryNoStoredName)
{
    struct Case
    {
        const char* name;
        bool temporary;
    };
    // A name counts as temporary only with a leading dot, a non-empty target name, exactly sixteen
    // lowercase hexadecimal digits and the ending ".tmp". Each false entry breaks at least one of
    // these.
    const Case cases[] = {
        { ".Piano.mvspreset.0123456789abcdef.tmp", true },
        { ".settings.json.00000000000000ff.tmp", true },
        { ".a.b c.ffffffffffffffff.tmp", true },
        { "Piano.mvspreset", false },
        { "Piano_temp1a2b.mvspreset", false },            // the stored-file look the writer must never have
        { "settings.json", false },
        { ".Piano.mvspreset.0123456789ABCDEF.tmp", false }, // not our digits
        { ".Piano.mvspreset.0123456789abcde.tmp", false },  // one digit short
        { "Piano.mvspreset.0123456789abcdef.tmp", false },  // not hidden
        { "..0123456789abcdef.tmp", false },                 // no target name
        { ".notes.tmp", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(mvs::isTemporaryName(c.name), c.temporary) << c.name;

    // The number is padded with zeros to sixteen digits, so 0xabc becomes 0000000000000abc.
    // Without the padding, isTemporaryName would reject small values.
    const auto made = mvs::temporaryNameFor("Piano.mvspreset", 0xabcULL);
    EXPECT_EQ(made, ".Piano.mvspreset.0000000000000abc.tmp");
    EXPECT_TRUE(mvs::isTemporaryName(made));
    EXPECT_FALSE(made.endsWithIgnoreCase(".mvspreset"));
    EXPECT_TRUE(mvs::isTemporaryName(mvs::temporaryNameFor("library.json", ~0ULL))) << "every random part is ours";
}

// A save killed between writing and renaming leaves its temporary; the next start removes it,
// but never one that a running process (the other deliverable) is still writing.
TEST(AtomicFileWriter, StaleTemporariesGoAndLiveOnesStay)
{
    mvs::test::TempFolder temp;
    const auto stale = temp.child(mvs::temporaryNameFor("settings.json", 1));
    const auto live = temp.child(mvs::temporaryNameFor("library.json", 2));
    for (const auto& f : { stale, live })
        ASSERT_TRUE(f.replaceWithText("{}"));
    for (const char* other : { "settings.json", ".notes.tmp", "Piano.mvspreset" })
        ASSERT_TRUE(temp.child(other).replaceWithText("x"));
    // A matching name one level down. It is not part of the counts below, which shows that the
    // cleanup stays in the given folder.
    ASSERT_TRUE(temp.child("sub").getChildFile(mvs::temporaryNameFor("x.json", 3)).create().wasOk());

    // An flock lock belongs to the open file description, so a second open of the same file
    // conflicts with it even within one process. That lets this test play the running writer
    // without starting another program.
    const int writer = ::open(live.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    // Two names match in this folder, but one is locked, so a single removal is counted.
    EXPECT_EQ(mvs::removeStaleTemporaries(temp.get()), 1);
    ::close(writer);

    EXPECT_FALSE(stale.exists());
    EXPECT_TRUE(live.existsAsFile());
    juce::StringArray expected { ".notes.tmp", "Piano.mvspreset", "settings.json", "sub" };
    expected.add(live.getFileName());
    expected.sort(false);
    EXPECT_EQ(namesIn(temp.get()), expected);
    EXPECT_EQ(mvs::removeStaleTemporaries(temp.get()), 1); // its writer is gone now
}

TEST(AtomicFileWriter, WriteErrorsAreToldAsTheUserReadsThem)
{
    struct Case
    {
        int code;
        const char* text;
    };
    const Case cases[] = {
        { 0, "" },
        { ENOSPC, "sem espaço em disco" },
        { EDQUOT, "sem espaço em disco" },
        { EROFS, "pasta sem permissão de escrita" },
        { EACCES, "pasta sem permissão de escrita" },
        { EPERM, "pasta sem permissão de escrita" },
    };
    // The expected texts hold accented letters, so they have to be decoded as UTF-8 before the
    // comparison.
    for (const auto& c : cases)
        EXPECT_EQ(mvs::describeWriteError(c.code), juce::String::fromUTF8(c.text)) << c.code;
    // Anything else in the system's own words.
    EXPECT_EQ(mvs::describeWriteError(EIO), juce::String::fromUTF8(std::strerror(EIO)));
    EXPECT_EQ(mvs::describeWriteError(EFBIG), juce::String::fromUTF8(std::strerror(EFBIG)));
}

// Real failures on real file systems: each gives its own cause, keeps the old file and leaves
// no temporary behind.
TEST(AtomicFileWriter, FailuresNameTheirCauseAndKeepTheOldFile)
{
    // Hands the old file to the mount's set-up, since a read-only file system would not accept it
    // afterwards.
    const auto seed = [](const juce::File& folder) { ASSERT_TRUE(folder.getChildFile("library.json").replaceWithText("old")); };
    struct Case
    {
        ScratchMount::Kind kind;
        int expected;
    };
    for (const auto& c : { Case { ScratchMount::Kind::readOnly, EROFS }, Case { ScratchMount::Kind::full, ENOSPC } })
    {
        ScratchMount disk(c.kind, seed);
        // Skipping leaves the whole test, so the file-size check after the loop does not run
        // either.
        if (!disk.isReady())
            GTEST_SKIP() << "no scratch file system: " << disk.whyNot();
        const auto target = disk.folder().getChildFile("library.json");
        // Comparing with a snapshot instead of a fixed list allows for whatever else the mount
        // contains.
        const auto before = namesIn(disk.folder());

        EXPECT_EQ(writeFileAtomically(target, juce::String::repeatedString("new ", 1000)).errorCode, c.expected);
        EXPECT_EQ(writeFileAtomically(disk.folder().getChildFile("settings.json"), juce::String("x")).errorCode,
                  c.expected);
        EXPECT_EQ(target.loadFileAsString(), "old");
        EXPECT_EQ(namesIn(disk.folder()), before);
    }

    mvs::test::TempFolder temp;
    // Declared after the folder, so it is destroyed first and the limit no longer applies when the
    // folder is cleaned up. The 1000-byte text exceeds 64 and fails, while the two bytes of "{}"
    // still fit.
    mvs::test::ScopedFileSizeLimit limit(64);
    ASSERT_TRUE(limit.isActive());
    EXPECT_EQ(writeFileAtomically(temp.child("big.json"), juce::String::repeatedString("0123456789", 100)).errorCode, EFBIG);
    EXPECT_TRUE(writeFileAtomically(temp.child("small.json"), juce::String("{}")).ok());
}
} // namespace

/*
 * Exercises saving, scanning, loading, stepping, renaming and deleting of preset files against
 * real folders on disk. The usual pattern is to put files in a scratch folder, build a
 * PresetManager on it, then compare the manager's list with what the folder really holds, because
 * the two can drift apart until a rescan. Construction creates the folder, scans it and clears
 * leftover temporaries, so a new manager on the same folder stands for the next program start. The
 * crash test goes further: it starts this test program again as a child under strace and has it
 * killed in the middle of a save.
 */
#include "storage/PresetManager.h"

#include "files/AtomicFileWriter.h"

#include "support/ChildProcess.h"
#include "support/FileSizeLimit.h"
#include "support/ScratchMount.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using mvs::Preset;
using mvs::PresetManager;

namespace
{
// Layers and master settings stay at their defaults, so the result is a complete preset whose
// toText() can also be written to disk by hand, without going through save().
Preset named(const juce::String& name, const juce::String& description = {})
{
    Preset p;
    p.name = name;
    p.description = description;
    return p;
}

// Keeps the order of entries(), so a comparison with a literal list checks the sorting as well as
// the content.
juce::StringArray entryNames(const PresetManager& m)
{
    juce::StringArray names;
    for (const auto& e : m.entries())
        names.add(e.name);
    return names;
}

// Looks one level deep and counts folders and hidden files too, so a temporary left behind by a
// save shows up in the comparison. The sort is needed because a directory listing has no
// guaranteed order; it is case-sensitive, so expected lists put capitals first.
juce::StringArray filesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        names.add(f.getFileName());
    names.sort(false);
    return names;
}

// Pads a valid preset text with trailing white space to an exact size in bytes.
void writeSized(const juce::File& file, const Preset& preset, size_t bytes)
{
    // toStdString() yields UTF-8, so size() counts bytes as they will be on disk, not characters.
    auto text = preset.toText().toStdString();
    // Keeps the unsigned subtraction below from wrapping round to a huge padding length. A failed
    // ASSERT here leaves just this helper, and the calling test carries on.
    ASSERT_LE(text.size(), bytes);
    text.append(bytes - text.size(), ' ');
    ASSERT_TRUE(file.replaceWithData(text.data(), text.size()));
}
} // namespace

// The order of steps matters: forbidden characters go first, then the ends are trimmed, then the
// result is cut to 80 characters. " ? x ? " becomes "  x  " and then "x"; trimming first would
// leave spaces. The cut counts characters, not bytes, so 80 "é" survive although they take 160
// bytes. A name with nothing left becomes "Preset", and ".txt" gets no special treatment as an
// extension when a long name is cut.
TEST(PresetManager, FileNameFor)
{
    struct Case { juce::String name; juce::String stem; };
    const Case cases[] = {
        { "  Piano / Strings: Live  ", "Piano  Strings Live" },
        { "??", "Preset" },
        { "   ", "Preset" },
        { "", "Preset" },
        { "a\"#@,;:<>*^|?\\/b", "ab" },
        { " ? x ? ", "x" },
        { juce::String::fromUTF8("Órgão Ω"), juce::String::fromUTF8("Órgão Ω") },
        { juce::String::repeatedString("0123456789", 10), juce::String::repeatedString("0123456789", 8) },
        { juce::String::repeatedString(juce::String::fromUTF8("é"), 100), juce::String::repeatedString(juce::String::fromUTF8("é"), 80) },
        { juce::String::repeatedString("x", 79) + " y", juce::String::repeatedString("x", 79) + " " }, // no trim after the cut
        { juce::String::repeatedString("a", 150) + ".txt", juce::String::repeatedString("a", 80) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PresetManager::fileNameFor(c.name), c.stem) << c.name;
}

TEST(PresetManager, CreatesItsFolderAndSavesUnderTheFileName)
{
    mvs::test::TempFolder temp;
    // Neither "a" nor "a/b" exists yet, so the constructor has to create the missing parents too.
    const auto folder = temp.child("a/b/Presets");
    PresetManager m(folder);
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_TRUE(m.entries().empty());

    // A blank name is refused by save() even though fileNameFor() would turn it into "Preset". An
    // empty juce::File is the failure result.
    EXPECT_EQ(m.save(named("   ")), juce::File());
    EXPECT_EQ(m.save(named("")), juce::File());
    EXPECT_TRUE(filesIn(folder).isEmpty());

    const auto file = m.save(named("  Piano / Strings: Live  ", "desc"));
    EXPECT_EQ(file, folder.getChildFile("Piano  Strings Live.mvspreset"));
    ASSERT_EQ(m.entries().size(), 1u);
    EXPECT_EQ(m.entries()[0].name, "  Piano / Strings: Live  "); // the stored name, not the file name
    EXPECT_EQ(m.entries()[0].displayName, "desc");
    EXPECT_EQ(m.entries()[0].file, file);

    EXPECT_EQ(m.save(named("??")), folder.getChildFile("Preset.mvspreset"));

    // Names that differ only in removed characters share a file; the second replaces the first.
    const auto first = m.save(named("Jazz?", "first"));
    const auto second = m.save(named("Jazz", "second"));
    EXPECT_EQ(first, second);
    Preset back;
    ASSERT_TRUE(m.load(second, back));
    EXPECT_EQ(back.description, "second");
    // Four successful saves leave three files, because "Jazz?" and "Jazz" met in one.
    EXPECT_EQ(filesIn(folder), juce::StringArray({ "Jazz.mvspreset", "Piano  Strings Live.mvspreset", "Preset.mvspreset" }));

    // Stored text: UTF-8 without byte-order mark, CR LF line ends.
    juce::MemoryBlock bytes;
    // Reads the raw bytes, because loading as a string would decode the text and hide a byte-order
    // mark.
    ASSERT_TRUE(file.loadFileAsData(bytes));
    const std::string raw((const char*) bytes.getData(), bytes.getSize());
    // rfind with position 0 can match at the very start and nowhere else, so this is a "does not
    // start with" check.
    EXPECT_EQ(raw.rfind("\xEF\xBB\xBF", 0), std::string::npos);
    EXPECT_NE(raw.find("\r\n"), std::string::npos);
}

// Three ways for a write to fail: the target is a folder, space runs out part way, and the preset
// folder cannot exist. In each the caller gets an empty File, and what was stored or listed before
// must stay.
TEST(PresetManager, FailedSaveIsReportedAndLeavesTheListAlone)
{
    mvs::test::TempFolder temp;
    PresetManager m(temp.get());
    ASSERT_NE(m.save(named("Kept")), juce::File());
    // A folder where the file should go makes the write fail.
    ASSERT_TRUE(temp.child("Blocked.mvspreset").getChildFile("inside").create());
    // create() made the missing parent, so "Blocked.mvspreset" is now a folder with a file in it,
    // and a file cannot be renamed over that.
    EXPECT_EQ(m.save(named("Blocked")), juce::File());
    EXPECT_EQ(entryNames(m), juce::StringArray({ "Kept" }));
    EXPECT_EQ(filesIn(temp.get()), juce::StringArray({ "Blocked.mvspreset", "Kept.mvspreset" })); // no temporary left

    // A write that runs out of space keeps the stored preset as it was.
    const auto kept = temp.child("Kept.mvspreset");
    const auto before = kept.loadFileAsString();
    {
        // The inner block confines the limit object to this one save. The description alone is 17
        // * 50 = 850 characters, far beyond 64, so the write cannot complete.
        mvs::test::ScopedFileSizeLimit limit(64);
        ASSERT_TRUE(limit.isActive());
        auto bigger = named("Kept", juce::String::repeatedString("long description ", 50));
        EXPECT_EQ(m.save(bigger), juce::File());
    }
    // Holds only if save() never writes into the target directly: the new text must be complete
    // elsewhere before it replaces the old one.
    EXPECT_EQ(kept.loadFileAsString(), before);
    EXPECT_EQ(filesIn(temp.get()), juce::StringArray({ "Blocked.mvspreset", "Kept.mvspreset" }));

    // A folder that cannot be created: construction succeeds, saving fails.
    ASSERT_TRUE(temp.child("plainfile").replaceWithText("x"));
    // "plainfile" is an ordinary file, so no folder can be made beneath it.
    PresetManager broken(temp.child("plainfile/Presets"));
    EXPECT_TRUE(broken.entries().empty());
    EXPECT_EQ(broken.save(named("X")), juce::File());
}

// Six files that must be listed are written first, then a group that must be skipped without
// disturbing the rest: wrong version, damaged or empty content, other extension, folders, a file
// in a subfolder and a pipe.
TEST(PresetManager, ScanListsReadablePresetFilesSortedByName)
{
    mvs::test::TempFolder temp;
    const auto folder = temp.get();
    ASSERT_TRUE(folder.getChildFile("b.mvspreset").replaceWithText(named("beta").toText()));
    ASSERT_TRUE(folder.getChildFile("a.MVSPRESET").replaceWithText(named("Alpha").toText()));          // extension case ignored
    ASSERT_TRUE(folder.getChildFile(".hidden.mvspreset").replaceWithText(named("alpha2").toText()));   // hidden files count
    ASSERT_TRUE(folder.getChildFile("Nameless Tune.mvspreset").replaceWithText(named("").toText()));
    ASSERT_TRUE(folder.getChildFile(".mvspreset").replaceWithText(named("").toText()));
    ASSERT_TRUE(folder.getChildFile("bom.mvspreset").replaceWithText(named("gamma").toText(), false, true)); // with BOM

    // The replacement relies on toText() writing a space after the colon. If that formatting
    // changed, nothing would be replaced, the file would stay valid and "v2" would appear in the
    // list below.
    ASSERT_TRUE(folder.getChildFile("v2.mvspreset").replaceWithText(named("v2").toText().replace("\"version\": 1", "\"version\": 2")));
    ASSERT_TRUE(folder.getChildFile("broken.mvspreset").replaceWithText("{\"format\":"));
    // The length is passed explicitly because the data contains a zero byte, which would end a C
    // string early.
    ASSERT_TRUE(folder.getChildFile("binary.mvspreset").replaceWithData("\xff\xfe\x00\x01", 4));
    ASSERT_TRUE(folder.getChildFile("empty.mvspreset").create());
    ASSERT_TRUE(folder.getChildFile("other.json").replaceWithText(named("other").toText()));
    ASSERT_TRUE(folder.getChildFile("dir.mvspreset").createDirectory());
    ASSERT_TRUE(folder.getChildFile("sub").createDirectory());
    ASSERT_TRUE(folder.getChildFile("sub").getChildFile("deep.mvspreset").replaceWithText(named("deep").toText()));
    // Opening a pipe for reading normally blocks until a writer appears, so a scan that opened it
    // like a regular file would hang here.
    ASSERT_EQ(::mkfifo(folder.getChildFile("fifo.mvspreset").getFullPathName().toRawUTF8(), 0600), 0);

    PresetManager m(folder);
    // Sorting ignores case: "Nameless Tune" follows "gamma", while a plain byte order would put it
    // before. A preset with an empty stored name is listed by its file name without the extension;
    // for ".mvspreset", which has nothing before the dot, the whole file name is used.
    EXPECT_EQ(entryNames(m), juce::StringArray({ ".mvspreset", "Alpha", "alpha2", "beta", "gamma", "Nameless Tune" }));
    // The six listed files plus eight skipped items at the top level; "deep.mvspreset" lies inside
    // "sub" and is not counted.
    EXPECT_EQ(filesIn(folder).size(), 14); // unreadable files stay on disk

    const auto i = m.indexOf(folder.getChildFile("a.MVSPRESET"));
    // Must stop the test on failure: -1 cast to size_t below would index far outside the list.
    ASSERT_GE(i, 0);
    EXPECT_EQ(m.entries()[(size_t) i].name, "Alpha");
    EXPECT_EQ(m.indexOf(folder.getChildFile("nothing.mvspreset")), -1);
    EXPECT_GT(m.entries()[(size_t) i].modified.toMilliseconds(), 0);
}

// A file of exactly maxFileBytes is accepted and one byte more is refused. Scan and load() are
// checked separately, since load() can be given a path that the scan left out.
TEST(PresetManager, SizeLimitIsInclusive)
{
    mvs::test::TempFolder temp;
    writeSized(temp.child("exact.mvspreset"), named("Exact"), (size_t) PresetManager::maxFileBytes);
    writeSized(temp.child("over.mvspreset"), named("Over"), (size_t) PresetManager::maxFileBytes + 1);
    PresetManager m(temp.get());
    EXPECT_EQ(entryNames(m), juce::StringArray({ "Exact" }));

    Preset p;
    EXPECT_TRUE(m.load(temp.child("exact.mvspreset"), p));
    EXPECT_FALSE(m.load(temp.child("over.mvspreset"), p));
}

TEST(PresetManager, LoadRefusesWhatIsNotAStoredPreset)
{
    mvs::test::TempFolder temp;
    PresetManager m(temp.get());
    const auto saved = m.save(named("Good", "d"));
    ASSERT_TRUE(temp.child("bad.mvspreset").replaceWithText("{}"));

    const auto sentinel = named("sentinel");
    // An empty File, a missing file, a folder, and "{}", which is valid JSON but no preset. The
    // last was written after the manager was built, so it is judged by its content on disk.
    for (const auto& file : { juce::File(), temp.child("missing.mvspreset"), temp.get(), temp.child("bad.mvspreset") })
    {
        Preset out = sentinel;
        EXPECT_FALSE(m.load(file, out)) << file.getFullPathName();
        // A refused load must not touch the caller's preset, not even partly.
        EXPECT_TRUE(out == sentinel);
    }
    Preset out;
    ASSERT_TRUE(m.load(saved, out));
    EXPECT_EQ(out.name, "Good");
}

TEST(PresetManager, NeighbourFileWraps)
{
    mvs::test::TempFolder temp;
    PresetManager m(temp.get());
    // With no entries there is nothing to step to, so the result is an empty File.
    EXPECT_EQ(m.neighbourFile(temp.child("x"), 1), juce::File());
    const auto a = m.save(named("A"));
    const auto b = m.save(named("B"));
    const auto c = m.save(named("C"));
    const auto outside = temp.child("none.mvspreset");

    struct Case { juce::File from; int step; juce::File expected; };
    // A, B and C sit at 0, 1 and 2, and steps wrap modulo 3: from A, 4 gives 4 mod 3 = 1 (B) and
    // -7 gives 2 (C). A file not in the list starts at the first entry for a step of 0 or 1 and at
    // the last for -1. From C, 2147483647 makes a sum of 2147483649, which is beyond a 32-bit int
    // and must still come out as 0 (A).
    const Case cases[] = {
        { b, 1, c }, { c, 1, a }, { a, -1, c }, { outside, 1, a }, { outside, -1, c }, { a, 4, b },
        { b, 0, b }, { outside, 0, a }, { a, -7, c }, { juce::File(), 1, a }, { c, 2147483647, a },
    };
    for (const auto& k : cases)
        EXPECT_EQ(m.neighbourFile(k.from, k.step), k.expected) << k.from.getFileName() << " " << k.step;
}

TEST(PresetManager, RenameRewritesUnderTheNewName)
{
    mvs::test::TempFolder temp;
    PresetManager m(temp.get());
    auto original = named("Old", "kept description");
    // A value away from its default, to prove that rename carries the whole stored preset over and
    // not just name and description.
    original.layers[3].pan = -42.0f;
    const auto oldFile = m.save(original);
    const auto other = m.save(named("Other"));

    // Refused renames must leave both files in place. "Other?" loses its question mark and so maps
    // to the same file as "Other", which would overwrite a different preset.
    EXPECT_FALSE(m.rename(oldFile, "   "));
    EXPECT_FALSE(m.rename(temp.child("missing.mvspreset"), "New"));
    EXPECT_FALSE(m.rename(oldFile, "Other")); // another stored preset's file
    EXPECT_FALSE(m.rename(oldFile, "Other?"));
    EXPECT_EQ(filesIn(temp.get()), juce::StringArray({ "Old.mvspreset", "Other.mvspreset" }));

    EXPECT_EQ(m.fileFor("  New  "), temp.child("New.mvspreset")); // what the rename below writes
    ASSERT_TRUE(m.rename(oldFile, "  New  "));
    EXPECT_EQ(filesIn(temp.get()), juce::StringArray({ "New.mvspreset", "Other.mvspreset" }));
    Preset back;
    ASSERT_TRUE(m.load(temp.child("New.mvspreset"), back));
    // Rename trims the name it stores, whereas save() keeps the surrounding spaces in the stored
    // name.
    EXPECT_EQ(back.name, "New");
    EXPECT_EQ(back.description, "kept description");
    EXPECT_EQ(back.layers[3].pan, -42.0f);
    EXPECT_EQ(entryNames(m), juce::StringArray({ "New", "Other" }));

    // Same file name: rewritten in place.
    ASSERT_TRUE(m.rename(temp.child("New.mvspreset"), "New?"));
    ASSERT_TRUE(m.load(temp.child("New.mvspreset"), back));
    // The file stays "New.mvspreset" while the name inside keeps the question mark. Old and new
    // path are equal here, so a rename that deleted the old path after writing would lose the
    // preset.
    EXPECT_EQ(back.name, "New?");

    // A case-only rename leaves one file, under the new spelling.
    ASSERT_TRUE(m.rename(temp.child("New.mvspreset"), "NEW"));
    // On a file system that ignores case, both spellings are the same file, and deleting the old
    // one after the write would delete the result as well.
    EXPECT_EQ(filesIn(temp.get()), juce::StringArray({ "NEW.mvspreset", "Other.mvspreset" }));
    EXPECT_EQ(entryNames(m), juce::StringArray({ "NEW", "Other" }));
    EXPECT_TRUE(other.existsAsFile());
}

TEST(PresetManager, RemoveDeletesOnlyInsideTheFolder)
{
    mvs::test::TempFolder temp;
    const auto folder = temp.child("Presets");
    PresetManager m(folder);
    const auto a = m.save(named("A"));
    const auto outsideFile = temp.child("outside.mvspreset");
    ASSERT_TRUE(outsideFile.replaceWithText(named("Outside").toText()));
    const auto nested = folder.getChildFile("sub/n.mvspreset");
    ASSERT_TRUE(nested.create());

    EXPECT_FALSE(m.remove(outsideFile));
    EXPECT_TRUE(outsideFile.existsAsFile());
    // getChildFile() resolves the "..", so this is the outside file reached through a path built
    // from the preset folder.
    EXPECT_FALSE(m.remove(folder.getChildFile("../outside.mvspreset")));
    EXPECT_TRUE(outsideFile.existsAsFile());
    // The folder does not count as being inside itself.
    EXPECT_FALSE(m.remove(folder));

    EXPECT_TRUE(m.remove(nested)); // any depth inside the folder
    EXPECT_FALSE(nested.exists());
    EXPECT_TRUE(m.remove(a));
    EXPECT_FALSE(a.exists());
    EXPECT_TRUE(m.entries().empty());
    // True means the file is not there afterwards, so repeating a removal succeeds.
    EXPECT_TRUE(m.remove(a)); // already gone
}

TEST(PresetManager, ScanPicksUpChangesFromOutside)
{
    mvs::test::TempFolder temp;
    PresetManager m(temp.get());
    ASSERT_TRUE(temp.child("x.mvspreset").replaceWithText(named("X").toText()));
    // The list is a snapshot: a file added behind the manager's back stays invisible until
    // rescan().
    EXPECT_TRUE(m.entries().empty());
    m.rescan();
    EXPECT_EQ(entryNames(m), juce::StringArray({ "X" }));
    Preset other;
    EXPECT_TRUE(mvs::Preset::parse(temp.child("x.mvspreset").loadFileAsString(), other));
    EXPECT_EQ(other.name, "X");
}

namespace
{
// Searches PATH in order and returns the first match, or an empty File if there is none. Absolute
// entries replace the working directory in getChildFile(), and relative ones are resolved against
// it.
juce::File stracePath()
{
    for (const auto& folder : juce::StringArray::fromTokens(juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin"), ":", ""))
        if (const auto candidate = juce::File::getCurrentWorkingDirectory().getChildFile(folder).getChildFile("strace");
            candidate.existsAsFile())
            return candidate;
    return {};
}
} // namespace

// Saves one preset "Piano" into the folder given; run under strace by the crash test below.
MVS_CHILD_ROLE(savePianoPreset)
{
    PresetManager presets { juce::File(juce::String(args.at(0))) };
    // 1 reports a failed save and 0 a finished one. The description "new" lets the parent test
    // tell this version from the "old" one already stored.
    return presets.save(named("Piano", "new")) == juce::File() ? 1 : 0;
}

// What a save killed between writing and renaming leaves must never show as a second preset
// (it would move every later preset's Program Change number), and the next start removes it.
TEST(PresetManager, AStaleTemporaryIsNeitherListedNorKept)
{
    mvs::test::TempFolder temp;
    ASSERT_NE(PresetManager(temp.get()).save(named("Piano", "old")), juce::File());
    // Takes the name from the same function the program uses, so the leftover is recognised as a
    // temporary and not as a preset that happens to hold the same name.
    const auto leftover = temp.child(mvs::temporaryNameFor("Piano.mvspreset", 0x1234));
    ASSERT_TRUE(leftover.replaceWithText(named("Piano", "new").toText()));

    // No rescan is called, so the cleaning has to happen during construction.
    PresetManager next(temp.get());
    EXPECT_EQ(entryNames(next), juce::StringArray({ "Piano" }));
    EXPECT_EQ(filesIn(temp.get()), juce::StringArray({ "Piano.mvspreset" }));
}

// The real crash: the saving process is killed by the system at its rename.
TEST(PresetManager, ASaveKilledAtItsRenameLeavesOneCopyOfThePreset)
{
    const auto strace = stracePath();
    if (strace == juce::File())
        GTEST_SKIP() << "strace not installed (scripts/install-deps.sh --with-tests installs it)";
    // Being installed is not enough: some containers forbid tracing. Running "true" without
    // tracing any call finds that out before the real test depends on it.
    auto probe = mvs::test::ChildProcess::program(strace.getFullPathName().toStdString(),
                                                  { "-f", "-o", "/dev/null", "-e", "trace=none", "true" });
    if (probe->waitForExit() != 0)
        GTEST_SKIP() << "strace cannot trace here: " << probe->output();

    mvs::test::TempFolder temp;
    ASSERT_NE(PresetManager(temp.get()).save(named("Piano", "old")), juce::File());
    ASSERT_NE(PresetManager(temp.get()).save(named("Zeta")), juce::File());
    const auto self = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName().toStdString();
    // Sends SIGKILL at the first rename call. Three call names are given because the C library may
    // use any of them, and -f follows threads and child processes as well.
    auto child = mvs::test::ChildProcess::program(
        strace.getFullPathName().toStdString(),
        { "-f", "-o", "/dev/null", "-e", "inject=rename,renameat,renameat2:signal=KILL:when=1", self,
          mvs::test::childRoleFlag, "savePianoPreset", temp.get().getFullPathName().toStdString() });
    EXPECT_NE(child->waitForExit(), 0) << child->output();

    int leftovers = 0;
    for (const auto& f : temp.get().findChildFiles(juce::File::findFiles, false, "*"))
        leftovers += mvs::isTemporaryName(f.getFileName()) ? 1 : 0;
    // Guards the checks below, which would also pass if the child had never started or had died
    // before writing anything. It has to run before the next manager is built, since that removes
    // the temporary.
    ASSERT_EQ(leftovers, 1) << "the child was killed at its rename, with its temporary written";

    PresetManager next(temp.get());
    EXPECT_EQ(entryNames(next), juce::StringArray({ "Piano", "Zeta" }));
    // Piano is 0 and Zeta 1. A leftover listed as a second Piano would push Zeta to 2.
    EXPECT_EQ(next.indexOf(temp.child("Zeta.mvspreset")), 1) << "program change 1 still selects Zeta";
    Preset piano;
    ASSERT_TRUE(next.load(temp.child("Piano.mvspreset"), piano));
    EXPECT_EQ(piano.description, "old");
    EXPECT_EQ(filesIn(temp.get()), juce::StringArray({ "Piano.mvspreset", "Zeta.mvspreset" }));
}

TEST(PresetManager, AFailedSaveNamesItsCause)
{
    // The callback creates "Presets" beforehand because nothing can be created on the read-only
    // mount. The manager then finds its folder, and the save itself is what fails.
    mvs::test::ScratchMount disk(mvs::test::ScratchMount::Kind::readOnly,
                                 [](const juce::File& folder) { ASSERT_TRUE(folder.getChildFile("Presets").createDirectory()); });
    if (!disk.isReady())
        GTEST_SKIP() << "no scratch file system: " << disk.whyNot();
    PresetManager presets(disk.folder().getChildFile("Presets"));
    mvs::FileWriteResult outcome;
    // The optional second argument receives the system's error code, which the empty File alone
    // cannot convey.
    EXPECT_EQ(presets.save(named("Piano"), &outcome), juce::File());
    EXPECT_EQ(outcome.errorCode, EROFS);
    EXPECT_TRUE(presets.entries().empty());
}

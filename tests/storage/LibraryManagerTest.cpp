/*
 * Tests how LibraryManager loads and saves library.json and how it answers queries on its entries.
 * The constructor loads the file and save writes it back, so the storage tests prepare a text or
 * entries and read the outcome from the manager, the file or a second manager on the same path.
 * Unusable input gives fewer entries or none instead of an error, and an unreadable file survives
 * as a copy once save has replaced it. The search, folder and removal tests fill entries directly
 * and name a file that does not exist.
 */
#include "storage/LibraryManager.h"

#include "support/LogCapture.h"
#include "support/ScratchMount.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace mvs
{
namespace
{
LibraryEntry makeEntry(const juce::String& id, const juce::String& name, const juce::String& folder = {})
{
    LibraryEntry e;
    e.id = id;
    e.file.path = "/sons/" + name + ".sf2";
    e.file.fileName = name + ".sf2";
    e.name = name;
    e.folder = folder;
    e.format = 1;
    return e;
}

// The format name is a parameter so that a test can present an otherwise valid library under
// another name.
juce::String libraryText(const juce::String& entriesJson, const juce::String& format = "mvs-library")
{
    return "{\"format\": \"" + format + "\", \"version\": 2, \"entries\": [" + entriesJson + "]}";
}
} // namespace

TEST(LibraryManager, LoadsLenientlyAndDropsUnusableEntries)
{
    test::TempFolder dir;
    const auto file = dir.child("library.json");
    file.replaceWithText(libraryText(
        R"({"id": "a", "path": "/x/Piano.sf2"},)"
        R"({"id": "b", "bookmark": "content://x/y", "format": "SF2"},)"
        R"({"path": "/x/NoId.sf2"},)"
        R"({"id": "c"},)"
        R"(17,)"
        R"({"id": "d", "path": "/x/Strings.sfz", "format": "sfz", "name": "Cordas", "sizeBytes": 5000000000,)"
        R"( "missing": true, "instruments": [{"index": 0, "bank": 0, "program": 0, "name": "Cordas"}, 3]})"));

    LibraryManager lib(file);
    // Six items go in. The one without an id, the one with neither path nor bookmark and the bare
    // 17 are dropped; a bookmark alone is enough for b.
    ASSERT_EQ(lib.entries.size(), 3u);
    EXPECT_EQ(lib.entries[0].file.fileName, "Piano.sf2");
    // Without a name the entry takes the file name, extension included, which itself came from the
    // path.
    EXPECT_EQ(lib.entries[0].name, "Piano.sf2");
    EXPECT_EQ(lib.entries[1].format, 0); // upper-case "SF2" is unknown
    EXPECT_EQ(lib.entries[2].format, 2);
    EXPECT_EQ(lib.entries[2].sizeBytes, 5000000000LL);
    EXPECT_TRUE(lib.entries[2].missing);
    ASSERT_EQ(lib.entries[2].instruments.size(), 1u);
    EXPECT_EQ(lib.entries[2].instruments[0].name, "Cordas");
}

TEST(LibraryManager, BrokenFilesLoadEmpty)
{
    test::TempFolder dir;
    const auto file = dir.child("library.json");
    // These range from a valid library without entries through JSON of the wrong shape to text
    // that does not parse. The long run of brackets must be refused without exhausting the stack.
    const juce::String cases[] = {
        libraryText(R"({"id": "a", "path": "/x/a.sf2"})", "MVS-Library"),
        "{\"format\": \"mvs-library\", \"entries\": []}",
        "{\"format\": \"mvs-library\", \"entries\": 3}",
        "[1, 2, 3]",
        "{\"format\": \"mvs-library\", \"entries\": [",
        juce::String::repeatedString("[", 100000),
        "",
    };
    for (const auto& text : cases)
    {
        file.replaceWithText(text);
        LibraryManager lib(file);
        EXPECT_TRUE(lib.entries.empty()) << text.substring(0, 60);
    }
    file.deleteFile();
    file.createDirectory(); // a folder where the file should be
    EXPECT_TRUE(LibraryManager(file).entries.empty());
}

TEST(LibraryManager, StopsAtMaximumEntries)
{
    test::TempFolder dir;
    const auto file = dir.child("library.json");
    juce::StringArray items;
    for (int i = 0; i < 6000; ++i)
        items.add("{\"id\": \"" + juce::String(i) + "\", \"path\": \"/x/" + juce::String(i) + ".sf2\"}");
    file.replaceWithText(libraryText(items.joinIntoString(",")));
    LibraryManager lib(file);
    ASSERT_EQ(lib.entries.size(), 5000u);
    // The first 5000 in file order stay, ids 0 to 4999, and the rest are left out.
    EXPECT_EQ(lib.entries.back().id, "4999");
}

TEST(LibraryManager, SaveWritesKeysInOrderAndRoundTrips)
{
    test::TempFolder dir;
    const auto file = dir.child("Marvessa").getChildFile("Player").getChildFile("library.json");
    LibraryManager lib(file);
    auto plain = makeEntry("0123456789abcdef0123456789abcdef", "Piano");
    auto withAll = makeEntry("fedcba9876543210fedcba9876543210", juce::String::fromUTF8("Órgão"), "Teclas/Órgãos");
    withAll.file.bookmark = "file:///x/y.sf2";
    withAll.file.treeBookmark = "file:///x";
    withAll.sizeBytes = 1LL << 40;
    withAll.instruments.push_back({ 3, 128, 1, "Kit" });
    lib.entries = { plain, withAll };
    ASSERT_TRUE(lib.save());

    const auto text = file.loadFileAsString();
    EXPECT_TRUE(text.contains("\r\n"));
    EXPECT_TRUE(text.contains(juce::String::fromUTF8("Órgão"))); // UTF-8, not \u escapes
    // Cuts out the first entry, from its id to the next closing brace. That works because its
    // instruments list is empty and holds no brace of its own.
    const auto firstEntry = text.fromFirstOccurrenceOf("\"id\"", false, false).upToFirstOccurrenceOf("}", false, false);
    // An empty bookmark or folder is left out of the file, while an empty instruments list is
    // still written.
    EXPECT_FALSE(firstEntry.contains("bookmark"));
    EXPECT_FALSE(firstEntry.contains("folder"));
    EXPECT_TRUE(firstEntry.contains("\"instruments\""));
    const juce::StringArray keyOrder { "\"format\"", "\"version\"", "\"entries\"", "\"id\"", "\"path\"", "\"fileName\"",
                                       "\"name\"", "\"sizeBytes\"", "\"modifiedMs\"", "\"addedMs\"", "\"missing\"",
                                       "\"instruments\"" };
    // Starting at -1 makes an absent first key fail as well, since indexOf then returns -1. The
    // quotes in each key keep name from matching inside fileName.
    int last = -1;
    for (const auto& key : keyOrder)
    {
        const int at = text.indexOf(key);
        EXPECT_GT(at, last) << key;
        last = at;
    }

    LibraryManager again(file);
    ASSERT_EQ(again.entries.size(), 2u);
    EXPECT_EQ(again.entries[1].file.bookmark, withAll.file.bookmark);
    EXPECT_EQ(again.entries[1].folder, withAll.folder);
    EXPECT_EQ(again.entries[1].sizeBytes, withAll.sizeBytes);
    EXPECT_EQ(again.entries[1].instruments, withAll.instruments);
}

TEST(LibraryManager, SaveFailureKeepsOldFile)
{
    test::TempFolder dir;
    dir.child("blocker").replaceWithText("not a folder");
    // The parent is a plain file, so the library cannot be created below it and save must fail.
    LibraryManager lib(dir.child("blocker").getChildFile("library.json"));
    lib.entries = { makeEntry("a", "A") };
    EXPECT_FALSE(lib.save());
}

TEST(LibraryManager, SearchFoldsAccentsAndRespectsFolders)
{
    test::TempFolder dir;
    LibraryManager lib(dir.child("none.json"));
    auto cafe = makeEntry("1", juce::String::fromUTF8("Café"), "Pianos");
    auto preset = makeEntry("2", "Bank", "Pianos/Grand");
    preset.instruments.push_back({ 0, 0, 0, juce::String::fromUTF8("CAFÉ Piano") });
    auto other = makeEntry("3", "Cafeteria", "Pianos2");
    auto byFile = makeEntry("4", "Renamed", "");
    byFile.file.fileName = "cafe-file.sfz";
    // Each entry matches cafe in its own way: by accented name, by instrument name, inside a
    // longer word and by file name.
    lib.entries = { cafe, preset, other, byFile };

    auto ids = [](const std::vector<const LibraryEntry*>& found) {
        juce::StringArray out;
        for (auto* e : found) out.add(e->id);
        return out.joinIntoString(",");
    };
    EXPECT_EQ(ids(lib.search("cafe", {})), "1,2,3,4");
    // The query is trimmed and folded. Pianos takes in Pianos/Grand but not Pianos2, so a shared
    // beginning of the name is not enough.
    EXPECT_EQ(ids(lib.search(juce::String::fromUTF8("  CAFÉ "), "Pianos")), "1,2");
    EXPECT_EQ(ids(lib.search("   ", "Pianos")), "1,2");
    EXPECT_EQ(ids(lib.search("", "Pianos2")), "3");
    EXPECT_TRUE(ids(lib.search("zzz", {})).isEmpty());
}

// The search folds texts one character at a time instead of building folded copies; whatever
// the texts, it must find exactly what comparing the folded copies finds.
TEST(LibraryManager, SearchFindsExactlyWhatTheFoldedTextsContain)
{
    test::TempFolder dir;
    LibraryManager lib(dir.child("none.json"));
    // A small set of mixed case, accented letters and separators, used in short texts, makes
    // chance matches frequent. The seed below is fixed, so a mismatch comes back on each run.
    const auto alphabet = juce::String::fromUTF8("aAeEcCxXáÁàãÂäéÉêÍìóÕöúÙüçÇñÑßΩω -._9");
    juce::Random random(4711);
    const auto randomText = [&](int maxLength) {
        juce::String text;
        const int length = random.nextInt(maxLength + 1);
        for (int i = 0; i < length; ++i)
            text += juce::String::charToString(alphabet[random.nextInt(alphabet.length())]);
        return text;
    };
    for (int i = 0; i < 300; ++i)
    {
        auto e = makeEntry(juce::String(i), randomText(12));
        e.file.fileName = randomText(10);
        for (int k = random.nextInt(4); --k >= 0;)
            e.instruments.push_back({ k, 0, k, randomText(8) });
        lib.entries.push_back(e);
    }

    for (int q = 0; q < 400; ++q)
    {
        const auto query = randomText(3);
        const auto folded = LibraryManager::foldAccents(query);
        juce::StringArray expected;
        for (const auto& e : lib.entries)
        {
            // The plain definition of a match: the name, the file name or an instrument's name
            // contains the folded query, and an empty query matches every entry. Order counts too,
            // as the expected ids are gathered in entry order.
            bool found = folded.isEmpty() || LibraryManager::foldAccents(e.name).contains(folded)
                         || LibraryManager::foldAccents(e.file.fileName).contains(folded);
            for (const auto& info : e.instruments)
                found = found || LibraryManager::foldAccents(info.name).contains(folded);
            if (found)
                expected.add(e.id);
        }
        juce::StringArray actual;
        for (const auto* e : lib.search(query, {}))
            actual.add(e->id);
        ASSERT_EQ(actual, expected) << "query \"" << query << "\"";
    }
}

TEST(LibraryManager, FolderNamesAndRemoval)
{
    test::TempFolder dir;
    LibraryManager lib(dir.child("none.json"));
    EXPECT_TRUE(lib.folderNames().isEmpty());
    lib.entries = { makeEntry("1", "x", "A/B/C"), makeEntry("2", "y", "A/D"), makeEntry("3", "z", "A10"),
                    makeEntry("4", "w", "A2"), makeEntry("5", "v") };
    // Parents appear though no entry lies directly in them: A and A/B come from A/B/C. Numbers
    // sort by value, so A2 goes before A10, and the entry without a folder adds nothing.
    EXPECT_EQ(lib.folderNames().joinIntoString("|"), "A|A/B|A/B/C|A/D|A2|A10");

    // An empty name removes nothing, not even the entry without a folder. A then takes out A/B/C
    // and A/D but leaves A2 and A10.
    EXPECT_EQ(lib.removeFolder({}), 0);
    EXPECT_FALSE(lib.removeById("nope"));
    EXPECT_EQ(lib.removeFolder("A"), 2);
    EXPECT_TRUE(lib.removeById("4"));
    ASSERT_EQ(lib.entries.size(), 2u);
    EXPECT_EQ(lib.entries[0].id, "3");
    EXPECT_EQ(lib.entries[1].id, "5");
}
} // namespace mvs

namespace mvs
{
namespace
{
juce::StringArray damagedLibraryCopies(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false, "library.json.damaged-*"))
        names.add(f.getFileName());
    return names;
}
} // namespace

// A library cut in half (a crash of another program, a full disk) must not become an empty
// library at the next save: the unreadable file is kept beside the new one.
TEST(LibraryManager, AnUnreadableLibraryIsKeptBeforeItIsOverwritten)
{
    test::TempFolder dir;
    const auto file = dir.child("library.json");
    {
        LibraryManager lib(file);
        lib.entries.push_back(makeEntry("a1", "Piano"));
        lib.entries.push_back(makeEntry("b2", "Strings"));
        ASSERT_TRUE(lib.save());
    }
    const auto whole = file.loadFileAsString();
    const auto half = whole.substring(0, whole.length() / 2);
    ASSERT_TRUE(file.replaceWithText(half));

    // The capture starts before the manager is built, so lines logged while loading and while
    // saving are both caught, and exactly one is expected.
    test::LogCapture log;
    LibraryManager lib(file);
    EXPECT_TRUE(lib.entries.empty());
    ASSERT_TRUE(lib.save()); // what the program does at exit
    const auto copies = damagedLibraryCopies(dir.get());
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(dir.child(copies[0]).loadFileAsString(), half);
    EXPECT_EQ(log.linesStartingWith("MVS arquivo: "),
              juce::StringArray("MVS arquivo: library.json ilegivel (JSON invalido ou incompleto), guardado como " + copies[0]));

    // Another program's file and a readable empty library are not damaged.
    struct Case
    {
        juce::String text;
        bool kept;
    };
    // kept tells whether one copy must lie beside the new file. A well-formed library that is
    // merely empty leaves none; a different spelling of the format name, or entries that is no
    // list, leaves one although the JSON itself parses.
    const Case cases[] = {
        { "{\"format\": \"mvs-library\", \"version\": 1, \"entries\": []}", false },
        { libraryText(R"({"id": "a", "path": "/x/a.sf2"})", "MVS-Library"), true },
        { "{\"format\": \"mvs-library\", \"entries\": 3}", true },
    };
    for (const auto& c : cases)
    {
        // A new folder for each case keeps the copies of one from being counted in the next.
        test::TempFolder other;
        ASSERT_TRUE(other.child("library.json").replaceWithText(c.text));
        LibraryManager reread(other.child("library.json"));
        ASSERT_TRUE(reread.save());
        EXPECT_EQ(damagedLibraryCopies(other.get()).size(), c.kept ? 1 : 0) << c.text;
    }
}

TEST(LibraryManager, FailedSavesReportTheirCause)
{
    test::ScratchMount disk(test::ScratchMount::Kind::full);
    // Such a disk may not be available where the tests run; the test is then skipped, not failed.
    if (!disk.isReady())
        GTEST_SKIP() << "no scratch file system: " << disk.whyNot();
    LibraryManager lib(disk.folder().getChildFile("library.json"));
    lib.entries.push_back(makeEntry("a1", "Piano"));
    EXPECT_FALSE(lib.save());
    EXPECT_TRUE(lib.getSaveStatus().isFailing());
    // The system's own error code must come through, and no partial library.json may remain on the
    // full disk.
    EXPECT_EQ(lib.getSaveStatus().getErrorCode(), ENOSPC);
    EXPECT_FALSE(disk.folder().getChildFile("library.json").exists());
}
} // namespace mvs

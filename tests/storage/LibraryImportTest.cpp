/*
 * Drives the three ways into LibraryManager, importFile, importFolder and importTree, and then
 * refresh, mostly with small files written to a temporary folder. An import returns counts of
 * added, updated and ignored files along with problem texts, and the tests compare these with what
 * lib.entries holds afterwards. A file is first matched to a known entry and added only if there
 * is none, so some tests edit lib.entries between imports to steer that match. Tree imports go
 * through an installed BookmarkResolver, here a fake in memory.
 */
#include "storage/LibraryManager.h"

#include "files/BookmarkResolver.h"
#include "support/Sf2Writer.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace mvs
{
namespace
{
// Copies of the messages that importFile reports, word for word. They go through fromUTF8 because
// juce::String's plain constructor expects ASCII.
const juce::String notFound = juce::String::fromUTF8("Arquivo não encontrado. Ele pode ter sido movido ou removido.");
const juce::String notValid = juce::String::fromUTF8("O arquivo não é um SoundFont SF2 ou SFZ válido.");

// Copies the first preset for each further one and gives it its own name and program: a count of 3
// yields the original, Preset 1 and Preset 2.
juce::File writeSf2(const juce::File& file, int presetCount = 1)
{
    auto w = test::Sf2Writer::singleSample();
    for (int i = 1; i < presetCount; ++i)
    {
        auto p = w.presets[0];
        p.name = "Preset " + std::to_string(i);
        p.program = i;
        w.presets.push_back(p);
    }
    file.getParentDirectory().createDirectory();
    return w.save(file);
}

// The sample it names does not exist, yet the folder test counts such a file as added.
juce::File writeSfz(const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText("<region> sample=missing.wav\n");
    return file;
}

struct LibraryFixture : ::testing::Test
{
    // Declared before lib, whose initializer needs the folder; members are destroyed in reverse
    // order, so the folder object also outlives the manager.
    test::TempFolder dir;
    LibraryManager lib { dir.child("library.json") };
};
} // namespace

TEST_F(LibraryFixture, ImportingTwiceUpdatesInsteadOfDuplicating)
{
    const auto file = writeSf2(dir.child("Piano.sf2"), 3);
    auto first = lib.importFile(FileReference(file), {});
    EXPECT_EQ(first.added, 1);
    ASSERT_EQ(lib.entries.size(), 1u);
    const auto& e = lib.entries[0];
    EXPECT_EQ(e.name, "Piano");
    EXPECT_EQ(e.format, 1);
    EXPECT_EQ(e.id.length(), 32);
    EXPECT_EQ(e.instruments.size(), 3u);
    EXPECT_EQ(e.sizeBytes, file.getSize());

    // The second import of the same path finds the entry and moves it to the folder given, while
    // the number of entries stays at 1.
    auto second = lib.importFile(FileReference(file), "Teclas");
    EXPECT_EQ(second.added, 0);
    EXPECT_EQ(second.updated, 1);
    ASSERT_EQ(lib.entries.size(), 1u);
    EXPECT_EQ(lib.entries[0].folder, "Teclas");
}

TEST_F(LibraryFixture, MovedFileIsMatchedByNameAndSizeAndStaleDuplicatesGo)
{
    const auto oldPlace = writeSf2(dir.child("old").getChildFile("Grand.sf2"));
    lib.importFile(FileReference(oldPlace), {});
    ASSERT_EQ(lib.entries.size(), 1u);
    const auto id = lib.entries[0].id;

    const auto newPlace = dir.child("new").getChildFile("Grand.sf2");
    newPlace.getParentDirectory().createDirectory();
    ASSERT_TRUE(oldPlace.moveFileTo(newPlace));
    auto moved = lib.importFile(FileReference(newPlace), {});
    EXPECT_EQ(moved.updated, 1);
    ASSERT_EQ(lib.entries.size(), 1u);
    EXPECT_EQ(lib.entries[0].id, id);
    EXPECT_EQ(lib.entries[0].file.path, newPlace.getFullPathName());

    // A missing entry of the same name and unknown size is dropped when the file is added anew.
    LibraryEntry stale = lib.entries[0];
    stale.id = "stale";
    stale.file.path = "/gone/grand.SF2";
    stale.file.fileName = "grand.SF2";
    stale.sizeBytes = 0;
    stale.missing = true;
    lib.entries[0].file.fileName = "Other.sf2"; // so the new file is not matched to it
    lib.entries[0].sizeBytes = 1;
    lib.entries.push_back(stale);
    const auto third = writeSf2(dir.child("third").getChildFile("GRAND.sf2"));
    auto fresh = lib.importFile(FileReference(third), {});
    EXPECT_EQ(fresh.updated, 1); // matched the stale entry by name ignoring case
    for (const auto& e : lib.entries)
        EXPECT_FALSE(e.missing);
}

TEST_F(LibraryFixture, FailuresAreCountedWithTheirTexts)
{
    const auto file = writeSf2(dir.child("Gone.sf2"));
    lib.importFile(FileReference(file), {});
    // The entry stays in the library after its file is gone: importing it again counts as ignored
    // and marks it missing.
    file.deleteFile();
    auto gone = lib.importFile(FileReference(file), {});
    EXPECT_EQ(gone.ignored, 1);
    ASSERT_EQ(gone.problems.size(), 1);
    EXPECT_EQ(gone.problems[0], "Gone.sf2: " + notFound);
    ASSERT_EQ(lib.entries.size(), 1u);
    EXPECT_TRUE(lib.entries[0].missing);

    const auto text = dir.child("notes.txt");
    text.replaceWithText("just some text, nothing else");
    auto invalid = lib.importFile(FileReference(text), {});
    EXPECT_EQ(invalid.ignored, 1);
    EXPECT_EQ(invalid.problems[0], "notes.txt: " + notValid);

    const auto fake = dir.child("fake.sf2");
    // It starts with RIFF and has the right extension, so a check of either alone would let it in.
    fake.replaceWithText("RIFF but not really a soundfont at all");
    auto bad = lib.importFile(FileReference(fake), {});
    EXPECT_EQ(bad.ignored, 1);
    EXPECT_EQ(bad.added, 0);
    EXPECT_EQ(lib.entries.size(), 1u);
}

TEST_F(LibraryFixture, FullLibraryRefusesNewFilesButUpdatesKnownOnes)
{
    const auto known = writeSf2(dir.child("Known.sf2"));
    lib.importFile(FileReference(known), {});
    LibraryEntry filler = lib.entries[0];
    filler.file.path = "/nowhere/x.sf2";
    filler.file.fileName = "x.sf2";
    // The current size serves as the id, so the fillers get 1, 2 and so on up to maxEntries - 1,
    // while the known file keeps place 0.
    while (lib.entries.size() < static_cast<size_t>(LibraryManager::maxEntries))
    {
        filler.id = juce::String(static_cast<int>(lib.entries.size()));
        lib.entries.push_back(filler);
    }
    const auto other = writeSf2(dir.child("New.sf2"));
    auto refused = lib.importFile(FileReference(other), {});
    EXPECT_EQ(refused.ignored, 1);
    EXPECT_EQ(refused.problems[0], "New.sf2: biblioteca cheia");
    EXPECT_EQ(lib.importFile(FileReference(known), {}).updated, 1);
}

TEST_F(LibraryFixture, FolderImportBuildsLibraryFoldersAndSkipsHiddenFiles)
{
    const auto top = dir.child("Sons");
    writeSf2(top.getChildFile("Pianos").getChildFile("Grand.sf2"));
    writeSf2(top.getChildFile("PIANO.SF2"));
    writeSf2(top.getChildFile(".hidden.sf2"));
    writeSf2(top.getChildFile("a.b.sf2"));
    writeSfz(top.getChildFile("Pads").getChildFile("Deep").getChildFile("pad.sfz"));
    top.getChildFile("readme.txt").replaceWithText("x");
    // A link cycle must not make the walk run forever.
    ASSERT_TRUE(top.createSymbolicLink(top.getChildFile("Pianos").getChildFile("loop"), true));

    // Four files count: Grand, PIANO with its upper-case extension, a.b and pad. The link leads
    // from Pianos back to Sons, and following it would meet the same files again.
    auto result = lib.importFolder(top);
    EXPECT_EQ(result.added, 4) << result.problems.joinIntoString("\n");
    std::map<juce::String, juce::String> folderOf;
    for (const auto& e : lib.entries)
        folderOf[e.name] = e.folder;
    EXPECT_EQ(folderOf["Grand"], "Sons/Pianos");
    EXPECT_EQ(folderOf["PIANO"], "Sons");
    EXPECT_EQ(folderOf["a.b"], "Sons");
    EXPECT_EQ(folderOf["pad"], "Sons/Pads/Deep");
    // count is used because operator[] would insert the name it looks for.
    EXPECT_EQ(folderOf.count(".hidden"), 0u);

    auto missing = lib.importFolder(dir.child("Nada"));
    EXPECT_EQ(missing.problems[0], "Nada: pasta nao encontrada");
}

TEST_F(LibraryFixture, FolderImportStopsAtTheFileLimit)
{
    const auto top = dir.child("Many");
    top.createDirectory();
    // The loop includes the limit itself, so the folder holds one file more than an import takes.
    for (int i = 0; i <= LibraryManager::maxFilesPerImport; ++i)
        top.getChildFile("f" + juce::String(i) + ".sfz").replaceWithText("<region> sample=none.wav");
    auto result = lib.importFolder(top);
    EXPECT_EQ(result.added + result.updated + result.ignored, LibraryManager::maxFilesPerImport);
    EXPECT_EQ(result.problems.indexOf("Limite de 2000 arquivos por importacao atingido."), 0);
    // One text for the limit, placed first, then one for each ignored file.
    EXPECT_EQ(result.problems.size(), 1 + result.ignored);
}

TEST_F(LibraryFixture, RefreshTracksMissingFilesAndRevalidatesChangedOnes)
{
    const auto file = writeSf2(dir.child("Keys.sf2"));
    lib.importFile(FileReference(file), {});
    // refresh takes the name from the file again, even for a missing one, so this edit is undone.
    lib.entries[0].name = "Renamed";
    juce::MemoryBlock saved;
    file.loadFileAsData(saved);

    file.deleteFile();
    lib.refresh();
    EXPECT_TRUE(lib.entries[0].missing);
    EXPECT_EQ(lib.entries[0].name, "Keys");

    file.replaceWithData(saved.getData(), saved.getSize());
    // The same bytes are back, so a false modification time makes the file count as changed. With
    // the instruments emptied beforehand, a filled list proves that the file was read again.
    lib.entries[0].instruments.clear();
    lib.entries[0].modifiedMs = 1;
    lib.refresh();
    EXPECT_FALSE(lib.entries[0].missing);
    EXPECT_EQ(lib.entries[0].instruments.size(), 1u); // validated again
}

TEST_F(LibraryFixture, RealFilesImport)
{
    MVS_REQUIRE_TESTDATA();
    auto result = lib.importFolder(test::testDataDir());
    EXPECT_GT(result.added, 10);
    bool foundCompressed = false;
    for (const auto& p : result.problems)
        foundCompressed |= p.startsWith("VintageDreamsWaves-v2.sf3: ");
    EXPECT_TRUE(foundCompressed);
    for (const auto& e : lib.entries)
    {
        EXPECT_FALSE(e.id.isEmpty());
        EXPECT_TRUE(e.folder.startsWith("testdata")) << e.folder;
        if (e.name == "VintageDreamsWaves-v2" && e.format == 1 && e.file.fileName.endsWith(".sf2"))
        {
            EXPECT_EQ(e.instruments.size(), 136u);
        }
    }
    const auto count = lib.entries.size();
    auto again = lib.importFolder(test::testDataDir());
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(lib.entries.size(), count);
}

namespace
{
// A resolver over an in-memory tree, for document-tree imports.
struct FakeTreeResolver : BookmarkResolver
{
    // Maps a folder's bookmark to its contents; a bookmark without a key is described as a file.
    std::map<juce::String, std::vector<TreeEntry>> children;
    Description describe(const juce::String& b) const override
    {
        Description d;
        d.exists = true;
        d.isDirectory = children.count(b) > 0;
        d.name = b == "root" ? "Raiz" : b;
        return d;
    }
    // No contents can be opened through this resolver, so the walk is tested by names and
    // bookmarks alone.
    std::unique_ptr<juce::InputStream> createInputStream(const juce::String&) const override { return nullptr; }
    int openDescriptor(const juce::String&) const override { return -1; }
    std::vector<TreeEntry> listTree(const juce::String& b) const override
    {
        auto it = children.find(b);
        return it == children.end() ? std::vector<TreeEntry> {} : it->second;
    }
    juce::String findChild(const juce::String&, const juce::String&) const override { return {}; }
};

// Holds the shared resolver for one scope. The destructor clears it even when an ASSERT leaves the
// test early, so later tests do not meet the fake.
struct ResolverInstall
{
    explicit ResolverInstall(std::unique_ptr<BookmarkResolver> r) { setBookmarkResolver(std::move(r)); }
    ~ResolverInstall() { setBookmarkResolver(nullptr); }
};
} // namespace

TEST_F(LibraryFixture, TreeImportWalksToDepthTwelveAndStopsAtTheLimit)
{
    // This comes before the fake is installed and expects the message for platforms without folder
    // access.
    EXPECT_EQ(lib.importTree({}).problems[0], "Acesso a pastas nao disponivel nesta plataforma.");

    auto resolver = std::make_unique<FakeTreeResolver>();
    auto* fake = resolver.get();
    // A chain of folders 14 deep, one file at each level; files below depth 12 are not found.
    juce::String node = "root";
    // Depth 0 is root and depth n is the folder d followed by n; each lists one visible file, one
    // hidden file and the next folder. With f0 to f12 reached, the count comes to 13.
    for (int depth = 0; depth <= 14; ++depth)
    {
        const juce::String next = "d" + juce::String(depth + 1);
        fake->children[node] = { { "f" + juce::String(depth) + ".SFZ", "file" + juce::String(depth), false },
                                 { ".hidden.sfz", "hidden" + juce::String(depth), false },
                                 { next, next, true } };
        node = next;
    }
    ResolverInstall install(std::move(resolver));
    auto result = lib.importTree("root");
    // Levels 0..12 are walked; hidden names are skipped.
    EXPECT_EQ(result.added + result.updated + result.ignored, 13) << result.problems.joinIntoString("\n");
    ASSERT_EQ(lib.entries.size(), static_cast<size_t>(result.added));
    for (const auto& e : lib.entries)
    {
        EXPECT_FALSE(e.file.fileName.startsWith("."));
        // Files from a tree are known by bookmark, so they have no path.
        EXPECT_TRUE(e.file.path.isEmpty());
        EXPECT_TRUE(e.folder.startsWith("Raiz"));
    }
}
} // namespace mvs

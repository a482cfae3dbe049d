/*
 * Exercises mvs::DocumentBookmarkResolver with real files in a temporary folder and with a fixed
 * tree held in memory. Bookmarks for real files come from bookmarkForFile, and those returned by
 * listTree and findChild are fed back to describe, so the text written by one method must be
 * readable by the others. The last test replaces the installed resolver while four threads call
 * it, then counts live objects to see that none remains.
 */
#include "files/DocumentBookmarkResolver.h"
#include "files/PathUtils.h"

#include "support/LogCapture.h"
#include "support/ScopedBookmarkResolver.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace
{
using mvs::BookmarkResolver;
using mvs::DocumentBookmarkResolver;

juce::String urlOf(const juce::File& file) { return DocumentBookmarkResolver::bookmarkForFile(file); }

TEST(DocumentBookmarkResolver, DescribesLocalFilesAndFoldersBehindFileUrls)
{
    mvs::test::TempFolder temp;
    // Characters such as '%', '#' and '?' have a meaning of their own inside a URL. Left
    // unescaped, '#' would start a fragment and cut the name, so describe must give back exactly
    // this text.
    const auto oddName = juce::String::fromUTF8("Caf\xc3\xa9 100% +x#y?z;[1].sf2");
    const auto file = temp.child(oddName);
    // The text is 12 ASCII characters, hence the 12 bytes expected from describe below.
    ASSERT_TRUE(file.replaceWithText("twelve bytes"));
    const auto folder = temp.child("Pianos");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const DocumentBookmarkResolver resolver;

    const auto fileInfo = resolver.describe(urlOf(file));
    EXPECT_TRUE(fileInfo.exists);
    EXPECT_FALSE(fileInfo.isDirectory);
    EXPECT_EQ(fileInfo.name, oddName);
    EXPECT_EQ(fileInfo.sizeInBytes, 12);
    EXPECT_EQ(fileInfo.lastModifiedMs, mvs::modificationTimeMs(file));
    EXPECT_GT(fileInfo.lastModifiedMs, 0);

    const auto folderInfo = resolver.describe(urlOf(folder));
    EXPECT_TRUE(folderInfo.exists);
    EXPECT_TRUE(folderInfo.isDirectory);
    EXPECT_EQ(folderInfo.name, "Pianos");
    EXPECT_EQ(folderInfo.sizeInBytes, 0);

    // Each of these must give the empty description, not a partly filled one. Three entries hold
    // the plain path of the file made above: an upper-case scheme, "file:" without slashes or a
    // bare path does not count as a bookmark.
    const juce::String nothing[] = {
        "", urlOf(temp.child("missing.sf2")), "content://com.dropbox.documents/x", "FILE://" + file.getFullPathName(),
        "file:" + file.getFullPathName(), file.getFullPathName(), "not a url at all", "file://%00%ff/..\\x",
    };
    for (const auto& bookmark : nothing)
    {
        const auto info = resolver.describe(bookmark);
        EXPECT_FALSE(info.exists) << bookmark;
        EXPECT_FALSE(info.isDirectory) << bookmark;
        EXPECT_TRUE(info.name.isEmpty()) << bookmark;
        EXPECT_EQ(info.sizeInBytes, 0) << bookmark;
        EXPECT_EQ(info.lastModifiedMs, 0) << bookmark;
    }
}

TEST(DocumentBookmarkResolver, OpensStreamsOnRegularFilesOnly)
{
    mvs::test::TempFolder temp;
    const auto file = temp.child("Piano.sfz");
    ASSERT_TRUE(file.replaceWithText("<region> sample=a.wav"));
    const auto fifo = temp.child("pipe.sfz");
    // A plain read-only open of a FIFO waits for a writer, and none comes here. The resolver must
    // therefore find out that it is not a regular file before opening it, or this test hangs
    // instead of failing.
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const DocumentBookmarkResolver resolver;

    auto stream = resolver.createInputStream(urlOf(file));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->readEntireStreamAsString(), "<region> sample=a.wav");

    for (const auto& bookmark : { urlOf(temp.get()), urlOf(fifo), urlOf(temp.child("missing")), juce::String("content://x/y"), juce::String() })
        EXPECT_EQ(resolver.createInputStream(bookmark), nullptr) << bookmark;
}

TEST(DocumentBookmarkResolver, OpenDescriptorIsNeverAvailableAndLogsWhy)
{
    mvs::test::TempFolder temp;
    const auto file = temp.child("Piano.sf2");
    ASSERT_TRUE(file.replaceWithText("x"));
    // This is 31 characters of prefix plus 200 of filler, 231 in all, so the logged line must be
    // cut at 110.
    const auto longContent = "content://com.example.provider/" + juce::String::repeatedString("abcdefghij", 20);
    const auto missing = urlOf(temp.child("missing.sf2"));
    const DocumentBookmarkResolver resolver;

    struct Case
    {
        juce::String bookmark;
        juce::String expectedLine; // empty: nothing is logged
    };
    // No row gets a descriptor, but the log tells them apart: a regular file gives -1 silently, a
    // file URL that names a folder or nothing gives one message, and a content URL or empty text
    // gives the other.
    const Case cases[] = {
        { urlOf(file), {} },
        { missing, "MVS fd: nem documento nem arquivo -> \"" + missing.substring(0, 110) + "\"" },
        { urlOf(temp.get()), "MVS fd: nem documento nem arquivo -> \"" + urlOf(temp.get()).substring(0, 110) + "\"" },
        { longContent, "MVS fd: sem rota -> \"" + longContent.substring(0, 110) + "\"" },
        { "", "MVS fd: sem rota -> \"\"" },
    };
    // Without this guard a shorter text would pass through substring(0, 110) whole, and the row
    // would no longer test the cut.
    ASSERT_GT(longContent.length(), 110);
    for (const auto& c : cases)
    {
        mvs::test::LogCapture log;
        EXPECT_EQ(resolver.openDescriptor(c.bookmark), -1) << c.bookmark;
        // An array built from an empty string holds one empty line, so "nothing logged" has to be
        // compared with an array of no lines.
        EXPECT_EQ(log.lines(), c.expectedLine.isEmpty() ? juce::StringArray() : juce::StringArray(c.expectedLine)) << c.bookmark;
    }
}

TEST(DocumentBookmarkResolver, ListsTheDirectChildrenOfAFolder)
{
    mvs::test::TempFolder temp;
    ASSERT_TRUE(temp.child("a.sf2").replaceWithText("a"));
    ASSERT_TRUE(temp.child(".hidden.sfz").replaceWithText("h"));
    // Creating the file also creates "Sub". The listing must show that folder but not deep.sf2,
    // which lies one level further down.
    ASSERT_TRUE(temp.child("Sub").getChildFile("deep.sf2").create().wasOk());
    const DocumentBookmarkResolver resolver;

    const auto entries = resolver.listTree(urlOf(temp.get()));
    // A set is compared because the order of a directory listing is not fixed.
    std::set<std::tuple<juce::String, bool>> seen;
    for (const auto& entry : entries)
    {
        seen.insert({ entry.name, entry.isDirectory });
        const auto info = resolver.describe(entry.bookmark);
        EXPECT_TRUE(info.exists) << entry.name;
        EXPECT_EQ(info.name, entry.name);
        EXPECT_EQ(info.isDirectory, entry.isDirectory);
    }
    EXPECT_EQ(seen, (std::set<std::tuple<juce::String, bool>> { { "a.sf2", false }, { ".hidden.sfz", false }, { "Sub", true } }));

    for (const auto& bookmark : { urlOf(temp.child("a.sf2")), urlOf(temp.child("missing")), juce::String("content://x/tree/y"), juce::String() })
        EXPECT_TRUE(resolver.listTree(bookmark).empty()) << bookmark;
}

// findChild walks whatever listTree gives, so a fixed tree makes its matching order exact.
class FixedTreeResolver : public DocumentBookmarkResolver
{
public:
    // An unknown tree yields an empty list, so a walk into "T/samples", which has no entry in the
    // map, ends without a match.
    std::vector<TreeEntry> listTree(const juce::String& tree) const override
    {
        const auto found = fake.trees.find(tree);
        return found == fake.trees.end() ? std::vector<TreeEntry> {} : found->second;
    }
    mvs::test::FakeBookmarkResolver fake;
};

TEST(DocumentBookmarkResolver, FindChildWalksFoldersExactlyAndMatchesTheLastNameByCase)
{
    FixedTreeResolver resolver;
    // Each entry is name, bookmark, folder flag, and a folder's bookmark is the key of its own
    // list. Some bookmarks differ from the joined names ("T/S/Piano" for Samples/Piano), so a
    // result glued together from the path would fail.
    resolver.fake.trees["T"] = { { "Samples", "T/Samples", true }, { "samples", "T/samples", true }, { "Readme.txt", "T/Readme", false } };
    resolver.fake.trees["T/Samples"] = { { "Piano", "T/S/Piano", true }, { "PIANO", "T/S/PIANO", true } };
    // The order is deliberate. "C4.wav" matches both c4 entries only without case, and the later
    // one must win. "E4.WAV" is exact at once, and the later "e4.wav" must not replace it.
    resolver.fake.trees["T/S/Piano"] = { { "c4.WAV", "T/S/P/c4.WAV", false }, { "C4.Wav", "T/S/P/C4.Wav", false },
                                         { "E4.WAV", "T/S/P/E4.WAV", false }, { "e4.wav", "T/S/P/e4.wav", false },
                                         { "Loops", "T/S/P/Loops", true } };

    struct Case
    {
        const char* relativePath;
        const char* expected;
    };
    // Empty and "." components are skipped, so "/", "./." and the empty path give the tree itself.
    // A ".." anywhere gives no result, even where "Samples/../Samples" would lead back inside the
    // tree.
    const Case cases[] = {
        { "Samples\\Piano\\C4.wav", "T/S/P/C4.Wav" }, // no exact name: the last case-insensitive match
        { "Samples/Piano/e4.wav", "T/S/P/e4.wav" },   // an exact name beats an earlier case-insensitive one
        { "Samples/Piano/E4.WAV", "T/S/P/E4.WAV" },
        { "Samples/piano", "T/S/PIANO" },             // the last component may be a folder
        { "Samples/Piano/loops", "T/S/P/Loops" },
        { "samples/Piano/e4.wav", "" },               // the exact folder "samples" has no "Piano"
        { "SAMPLES/Piano/e4.wav", "" },               // inner folders match exactly only
        { "Samples/PIano/e4.wav", "" },
        { "Readme.txt/x", "" },                       // only folders can be walked through
        { "Samples//Piano/./e4.wav", "T/S/P/e4.wav" },
        { "/Samples/Piano/e4.wav", "T/S/P/e4.wav" },
        { "./Samples", "T/Samples" },
        { "", "T" },
        { "/", "T" },
        { "./.", "T" },
        { "../T/Samples", "" },
        { "Samples/../Samples", "" },
        { "Samples/Piano/..", "" },
        { "Missing", "" },
        { "Samples/Piano/e4.wav/x", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolver.findChild("T", c.relativePath), juce::String(c.expected)) << c.relativePath;
}

TEST(DocumentBookmarkResolver, FindChildReachesRealFilesRelativeToATree)
{
    mvs::test::TempFolder temp;
    const auto sample = temp.child("Samples").getChildFile("Piano").getChildFile("c4.WAV");
    ASSERT_TRUE(sample.create().wasOk());
    const DocumentBookmarkResolver resolver;
    const auto tree = urlOf(temp.get());

    const auto found = resolver.findChild(tree, "Samples\\Piano\\C4.wav");
    EXPECT_EQ(juce::URL(found).getLocalFile(), sample);
    EXPECT_EQ(resolver.describe(found).name, "c4.WAV");
    EXPECT_EQ(resolver.findChild(tree, "../Samples"), "");
    EXPECT_EQ(resolver.findChild(tree, "."), tree);
}

// Replacing the installed resolver while other threads call it must never free it under them.
TEST(BookmarkResolverConcurrency, ReplacingTheResolverWhileReadersUseItIsSafe)
{
    // Static because a local class cannot use the automatic variables of the function around it.
    static std::atomic<int> alive { 0 };
    struct CountedResolver : mvs::test::FakeBookmarkResolver
    {
        explicit CountedResolver(int id)
        {
            ++alive;
            Description d;
            d.exists = true;
            d.sizeInBytes = id;
            documents["x"] = { d, "" };
        }
        ~CountedResolver() override { --alive; }
    };

    std::atomic<bool> stop { false };
    std::atomic<int> answers { 0 };
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            // The returned handle must keep its object alive until describe is done, even if the
            // main thread replaces the resolver in between. A null handle is possible before the
            // first one is installed.
            while (!stop.load())
                if (auto resolver = mvs::getBookmarkResolver())
                    if (resolver->describe("x").exists)
                        ++answers;
        });

    for (int i = 0; i < 2000; ++i)
        mvs::setBookmarkResolver(std::make_unique<CountedResolver>(i));
    // The 2000 replacements may finish before the readers have run much. The last resolver stays
    // installed, so the count can still reach 100.
    while (answers.load() < 100)
        std::this_thread::yield();
    // The readers must be joined first: afterwards no handle is left in a thread, so clearing the
    // installed resolver has to bring the count to 0.
    stop = true;
    for (auto& reader : readers)
        reader.join();

    mvs::setBookmarkResolver(nullptr);
    EXPECT_EQ(mvs::getBookmarkResolver(), nullptr);
    EXPECT_EQ(alive.load(), 0);
}
} // namespace

/*
 * Checks how mvs::FileReference answers from a stored path, a bookmark or both. The central table
 * runs each reference under a chosen resolver and compares existence, size, time, names and
 * stream. A path that names an existing file wins; otherwise a bookmark, if there is one, is put
 * to the installed resolver. The other tests cover the two constructors, the location name read
 * from the bookmark's text, and equality.
 */
#include "files/DocumentBookmarkResolver.h"
#include "files/FileReference.h"
#include "files/PathUtils.h"

#include "support/ScopedBookmarkResolver.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
using mvs::FileReference;

// Selects what makeResolver installs for a row: nothing, a fake that knows one document, or the
// real resolver for file URLs.
enum class Resolver { none, fake, document };

// Both marks are -1, a value that no row expects as a real size or time. The loop replaces them
// with figures read from the disk, since a modification time cannot be written into the table
// beforehand.
constexpr juce::int64 localSize = -1;    // expected: the local file's own size
constexpr juce::int64 localTime = -1;    // expected: the local file's own modification time

struct ReferenceCase
{
    const char* label;
    FileReference reference;
    Resolver resolver;
    // Also decides which file the loop takes the expected modification time from.
    bool usesBookmark;
    bool existsAsFile;
    juce::int64 sizeInBytes;
    juce::int64 lastModifiedMs;
    juce::String displayName;
    juce::String locationName;
    const char* streamContent; // nullptr: no stream
};

// Sets the fields directly, so a row can combine a path, name and bookmark that do not belong
// together, which the constructors would not produce.
FileReference ref(const juce::String& path, const juce::String& fileName, const juce::String& bookmark)
{
    FileReference reference;
    reference.path = path;
    reference.fileName = fileName;
    reference.bookmark = bookmark;
    return reference;
}

// Takes over the stream. A null stream reads as empty text, the same as an empty file, so the
// table test checks for null separately.
juce::String readAll(std::unique_ptr<juce::InputStream> stream)
{
    return stream == nullptr ? juce::String() : stream->readEntireStreamAsString();
}

std::unique_ptr<mvs::BookmarkResolver> makeResolver(Resolver kind)
{
    if (kind == Resolver::document)
        return std::make_unique<mvs::DocumentBookmarkResolver>();
    if (kind == Resolver::none)
        return nullptr;
    // The size 1234 deliberately differs from the 12 bytes of "remote bytes": a size taken from
    // the stream instead of the description would show up.
    auto fake = std::make_unique<mvs::test::FakeBookmarkResolver>();
    mvs::BookmarkResolver::Description remote;
    remote.exists = true;
    remote.name = "Remote Piano.sf2";
    remote.sizeInBytes = 1234;
    remote.lastModifiedMs = 5555;
    fake->documents["fake://piano"] = { remote, "remote bytes" };
    return fake;
}

TEST(FileReference, AnswersFromThePathOrTheBookmarkAsTheTableSays)
{
    mvs::test::TempFolder temp;
    const auto piano = temp.child("Piano.sf2");
    // These 11 bytes are the size expected in the row that reaches this file through its URL.
    ASSERT_TRUE(piano.replaceWithText("local bytes"));
    const auto folder = temp.child("Pianos");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    // A backslash inside a Linux file name is legal and must not hide the file.
    const auto oddName = temp.child("a\\b.sf2");
    ASSERT_TRUE(oddName.replaceWithText("odd"));
    const auto pianoUrl = mvs::DocumentBookmarkResolver::bookmarkForFile(piano);
    const auto folderUrl = mvs::DocumentBookmarkResolver::bookmarkForFile(folder);
    // The real resolver has no answer for this document, so the row expects it to be missing. Its
    // location name is still known, because that comes from the text of the bookmark.
    const auto drive = juce::String("content://com.google.android.apps.docs.storage/document/acc%3D1%3Bdoc%3D2");
    const auto missingPath = temp.child("gone.sf2").getFullPathName();
    const auto p = piano.getFullPathName();

    // The shown name is the given file name, else the last part of the path, else the name from
    // the resolver: a folder path with a bookmark shows "Pianos", while the bookmark alone shows
    // "Remote Piano.sf2". Without a bookmark the location is "este computador" even if the path
    // names nothing. A folder counts as existing through a file URL but not through a path, and
    // gives no stream either way.
    const ReferenceCase cases[] = {
        { "a local file", FileReference(piano), Resolver::none,
          false, true, localSize, localTime, "Piano.sf2", "este computador", "local bytes" },
        { "an existing path wins over its bookmark", ref(p, "Piano.sf2", "fake://piano"), Resolver::fake,
          false, true, localSize, localTime, "Piano.sf2", "este computador", "local bytes" },
        { "a path naming a folder hands over to the bookmark", ref(folder.getFullPathName(), "", "fake://piano"), Resolver::fake,
          true, true, 1234, 5555, "Pianos", "", "remote bytes" },
        { "a missing path hands over to the bookmark", ref(missingPath, "", "fake://piano"), Resolver::fake,
          true, true, 1234, 5555, "gone.sf2", "", "remote bytes" },
        { "bookmark only, resolver installed", ref("", "", "fake://piano"), Resolver::fake,
          true, true, 1234, 5555, "Remote Piano.sf2", "", "remote bytes" },
        { "bookmark only, file name given", ref("", "Shown.sf2", "fake://piano"), Resolver::fake,
          true, true, 1234, 5555, "Shown.sf2", "", "remote bytes" },
        { "bookmark only, no resolver", ref("", "Shown.sf2", "fake://piano"), Resolver::none,
          true, false, 0, 0, "Shown.sf2", "", nullptr },
        { "bookmark only, no resolver, no name", ref("", "", "fake://piano"), Resolver::none,
          true, false, 0, 0, "", "", nullptr },
        { "bookmark the resolver does not know", ref("", "", "fake://other"), Resolver::fake,
          true, false, 0, 0, "", "", nullptr },
        { "a file URL of a moved file", ref("D:\\Sons\\Piano.sf2", "Piano.sf2", pianoUrl), Resolver::document,
          true, true, 11, localTime, "Piano.sf2", "", "local bytes" },
        { "a file URL of a folder exists", ref("", "", folderUrl), Resolver::document,
          true, true, 0, localTime, "Pianos", "", nullptr },
        { "a content document is missing here", ref("", "Cloud.sf2", drive), Resolver::document,
          true, false, 0, 0, "Cloud.sf2", "Google Drive", nullptr },
        { "a Windows path names nothing", ref("D:\\Sons\\Piano.sfz", "Piano.sfz", ""), Resolver::document,
          false, false, 0, 0, "Piano.sfz", "este computador", nullptr },
        { "a Windows path gives its name", ref("D:\\Sons\\Piano.sfz", "", ""), Resolver::none,
          false, false, 0, 0, "Piano.sfz", "este computador", nullptr },
        { "a relative path names nothing", ref("Sons/Piano.sfz", "", ""), Resolver::none,
          false, false, 0, 0, "Piano.sfz", "este computador", nullptr },
        { "a folder is not a file", ref(folder.getFullPathName(), "", ""), Resolver::none,
          false, false, 0, localTime, "Pianos", "este computador", nullptr },
        { "a trailing separator keeps the name", ref(folder.getFullPathName() + "/", "", ""), Resolver::none,
          false, false, 0, localTime, "Pianos", "este computador", nullptr },
        { "a backslash inside a Linux name", FileReference(oddName), Resolver::none,
          false, true, localSize, localTime, "b.sf2", "este computador", "odd" },
        { "everything empty", FileReference(), Resolver::document,
          false, false, 0, 0, "", "este computador", nullptr },
    };

    for (const auto& c : cases)
    {
        // Lives for one round of the loop, so each row is judged under its own resolver. It must
        // be in place before the reference is asked anything.
        mvs::test::ScopedBookmarkResolver installed(makeResolver(c.resolver));
        const auto& r = c.reference;
        const auto local = mvs::fileFromStoredPath(r.path);
        const auto timeSource = r.usesBookmark() ? juce::URL(r.bookmark).getLocalFile() : local;
        EXPECT_EQ(r.usesBookmark(), c.usesBookmark) << c.label;
        EXPECT_EQ(r.existsAsFile(), c.existsAsFile) << c.label;
        EXPECT_EQ(r.sizeInBytes(), c.sizeInBytes == localSize ? local.getSize() : c.sizeInBytes) << c.label;
        EXPECT_EQ(r.lastModifiedMs(), c.lastModifiedMs == localTime ? mvs::modificationTimeMs(timeSource) : c.lastModifiedMs) << c.label;
        // If neither side found the file, both times could be 0 and the comparison above would
        // pass, so the time must also be positive.
        if (c.lastModifiedMs == localTime)
        {
            EXPECT_GT(r.lastModifiedMs(), 0) << c.label;
        }
        EXPECT_EQ(r.displayName(), c.displayName) << c.label;
        EXPECT_EQ(r.locationName(), c.locationName) << c.label;
        auto stream = r.createInputStream();
        EXPECT_EQ(stream != nullptr, c.streamContent != nullptr) << c.label;
        if (c.streamContent != nullptr)
        {
            EXPECT_EQ(readAll(std::move(stream)), juce::String(c.streamContent)) << c.label;
        }
    }
}

TEST(FileReference, ConstructionFromAFileFillsPathAndName)
{
    // The path need not exist: path and name are expected to be filled from the text of the
    // juce::File alone.
    const FileReference reference(juce::File("/music/Sons/Piano.sfz"));
    EXPECT_EQ(reference.path, "/music/Sons/Piano.sfz");
    EXPECT_EQ(reference.fileName, "Piano.sfz");
    EXPECT_TRUE(reference.bookmark.isEmpty());
    EXPECT_TRUE(reference.treeBookmark.isEmpty());
    EXPECT_EQ(reference.displayName(), "Piano.sfz");
    EXPECT_EQ(reference.locationName(), "este computador");
    EXPECT_FALSE(reference.isCloudLocation());
    // Equality covers path and bookmark, so this says that an empty juce::File leaves both empty.
    EXPECT_EQ(FileReference(juce::File()), FileReference());
}

TEST(FileReference, ConstructionFromPathTextNamesTheFileAfterEitherSeparator)
{
    struct TextCase
    {
        const char* path;
        const char* fileName;
    };
    // The name starts after the last separator of either kind: "D:\\Sons/Mixed\\Organ.sfz" is cut
    // at its final backslash. A trailing separator leaves the stored name empty, although
    // displayName still finds "Pianos" for such a path in the table above.
    const TextCase cases[] = {
        { "/music/Sons/Piano.sfz", "Piano.sfz" },
        { "D:\\Sons\\Piano.sf2", "Piano.sf2" },
        { "D:\\Sons/Mixed\\Organ.sfz", "Organ.sfz" },
        { "Solo.sf2", "Solo.sf2" },
        { "/music/Sons/", "" },
        { "", "" },
    };
    for (const auto& c : cases)
    {
        const FileReference reference { juce::String(c.path) };
        EXPECT_EQ(reference.path, c.path);
        EXPECT_EQ(reference.fileName, c.fileName) << c.path;
        EXPECT_TRUE(reference.bookmark.isEmpty());
        EXPECT_TRUE(reference.treeBookmark.isEmpty());
    }
    // The same file as the reference made from the juce::File of that path.
    EXPECT_EQ(FileReference(juce::String("/music/Sons/Piano.sfz")), FileReference(juce::File("/music/Sons/Piano.sfz")));
}

TEST(FileReference, LocationNamesTheDocumentProvider)
{
    struct LocationCase
    {
        const char* bookmark;
        juce::String expected;
        bool cloud;
    };
    const LocationCase cases[] = {
        { "content://com.google.android.apps.docs.storage/document/x", "Google Drive", true },
        { "content://com.microsoft.skydrive.content.StorageAccessProvider/tree/y", "OneDrive", true },
        { "content://com.dropbox.product.android.dbapp.document_provider.documents/d", "Dropbox", true },
        { "content://com.box.android.documents/d", "Box", true },
        { "content://mega.privacy.android.app/d", "MEGA", true },
        { "content://com.android.externalstorage.documents/tree/primary%3AMusic", "aparelho", false },
        { "content://com.android.externalstorage.documents/tree/1A2B-3C4D%3AMusic", juce::String::fromUTF8("cart\xc3\xa3o de mem\xc3\xb3ria"), false },
        { "content://com.android.externalstorage.documents", juce::String::fromUTF8("cart\xc3\xa3o de mem\xc3\xb3ria"), false },
        { "content://com.android.providers.downloads.documents/document/12", "Downloads do aparelho", false },
        { "content://com.android.externalstorage.documentsX/primary", "", false },
        { "content://org.example.files/d", "", false },
        { "content://", "", false },
        { "content:///com.dropbox/x", "", false },
        { "Content://com.dropbox/x", "", false },
        { "content://com.Dropbox/x", "", false },
        { "file:///music/Piano.sf2", "", false },
        { "opaque-token", "", false },
    };
    for (const auto& c : cases)
    {
        // The path stays empty so that the bookmark decides the location.
        const auto reference = ref("", "", c.bookmark);
        EXPECT_EQ(reference.locationName(), c.expected) << c.bookmark;
        EXPECT_EQ(reference.isCloudLocation(), c.cloud) << c.bookmark;
    }
}
} // namespace

namespace mvs
{
// Equality compares path and bookmark exactly and ignores fileName and treeBookmark, so renaming
// what is shown does not make another reference.
TEST(FileReference, SameFileMeansSamePathAndBookmark)
{
    FileReference a;
    a.path = "/sons/Piano.sf2";
    a.fileName = "Piano.sf2";
    a.bookmark = "file:///sons/Piano.sf2";
    auto shownOtherwise = a;
    shownOtherwise.fileName = "Piano (copia).sf2";
    shownOtherwise.treeBookmark = "file:///sons";
    EXPECT_TRUE(a == shownOtherwise);

    auto otherPath = a;
    otherPath.path = "/sons/piano.sf2"; // exact comparison: case makes another file on Linux
    EXPECT_FALSE(a == otherPath);
    // The path still matches here, but losing the bookmark alone is enough to make the references
    // differ.
    auto otherBookmark = a;
    otherBookmark.bookmark.clear();
    EXPECT_FALSE(a == otherBookmark);
}
} // namespace mvs

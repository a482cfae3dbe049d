/*
 * Checks the parts of the load pipeline that do not depend on a valid instrument: message texts,
 * the diagnostics tag, format detection, probing of SFZ names, missing files and cancellation.
 * Most tests walk a table of inputs and compare exact strings, so a change of wording or rounding
 * shows up here. Two pieces of state outlive a single call, the bookmark resolver and the current
 * cancel token. Both are installed by scope objects so that one test does not leak into the next.
 */
#include "formats/LoadPipeline.h"

#include "files/BookmarkResolver.h"
#include "formats/LoadCancellation.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace mvs
{
namespace
{
constexpr std::int64_t mebibyte = 1024 * 1024;

// Needed for literals with accents or a middle dot, since juce::String takes a plain char pointer
// as ASCII.
juce::String utf8(const char* text) { return juce::String::fromUTF8(text); }

// Answers every bookmark as a document that does not exist, so cloud references are missing
// files whatever resolver another test left installed.
class NothingExistsResolver : public BookmarkResolver
{
public:
    Description describe(const juce::String&) const override { return {}; }
    std::unique_ptr<juce::InputStream> createInputStream(const juce::String&) const override { return nullptr; }
    // A negative descriptor means nothing was opened, in line with the null stream above.
    int openDescriptor(const juce::String&) const override { return -1; }
    std::vector<TreeEntry> listTree(const juce::String&) const override { return {}; }
    juce::String findChild(const juce::String&, const juce::String&) const override { return {}; }
};

// Installs the resolver for the length of a scope. It must be created before the first call that
// looks at a bookmarked file.
struct ScopedResolver
{
    ScopedResolver() { setBookmarkResolver(std::make_unique<NothingExistsResolver>()); }
    // The resolver that was there before is not remembered or put back, so these objects must not
    // be nested.
    ~ScopedResolver() { setBookmarkResolver(nullptr); }
};

// Builds a reference with a bookmark and a file name but no path. The escapes in the middle stand
// for "primary:Sons/". The file name is appended as it is, so callers pass names that need no
// escaping.
FileReference bookmarked(const juce::String& authority, const juce::String& fileName)
{
    FileReference file;
    file.bookmark = "content://" + authority + "/document/primary%3ASons%2F" + fileName;
    file.fileName = fileName;
    return file;
}

FileReference local(const juce::File& file) { return FileReference(file); }

// The size is explicit because the headers written with it contain zero bytes, which would end a C
// string early.
juce::File writeBytes(const juce::File& file, const void* data, size_t size)
{
    file.replaceWithData(data, size);
    return file;
}
} // namespace

TEST(LoadPipeline, MemoryFitMessageCountsWholeMegabytes)
{
    // Megabytes are 1024 * 1024 bytes and are rounded down: one byte less than a megabyte still
    // reads 0, and 5120.5 reads 5120. The last value is also beyond the 32-bit range.
    const std::pair<std::int64_t, const char*> cases[] = {
        { 0, "Cabem 0 MB por timbre agora." },
        { mebibyte - 1, "Cabem 0 MB por timbre agora." },
        { mebibyte, "Cabem 1 MB por timbre agora." },
        { 5 * 1024 * mebibyte + mebibyte / 2, "Cabem 5120 MB por timbre agora." },
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(memoryFitMessage(bytes), text) << bytes;
}

TEST(LoadPipeline, CloudMessageNamesOnlyCloudProviders)
{
    // The provider is recognised by the authority part of the bookmark. A null provider marks
    // authorities for which the message must be empty, both on-device storage and unknown ones.
    const std::pair<const char*, const char*> cases[] = {
        { "com.google.android.apps.docs.storage", "Google Drive" },
        { "com.microsoft.skydrive.content.StorageAccessProvider", "OneDrive" },
        { "com.dropbox.product.android.dbapp.document_provider.documents", "Dropbox" },
        { "com.box.android.documents", "Box" },
        { "mega.privacy.android.app", "MEGA" },
        { "com.android.externalstorage.documents", nullptr },
        { "com.android.providers.downloads.documents", nullptr },
        { "org.example.unknown", nullptr },
    };
    ScopedResolver resolver;
    for (const auto& [authority, provider] : cases)
    {
        const auto expected = provider == nullptr
                                  ? juce::String()
                                  : utf8("Este timbre está sendo lido do ") + provider + utf8(", não da memória do aparelho.");
        EXPECT_EQ(cloudPlaceholderMessage(bookmarked(authority, "Piano.sf2")), expected) << authority;
    }

    // A plain local file has no bookmark, so there is no provider to name, even though the file
    // does not exist.
    test::TempFolder folder;
    EXPECT_EQ(cloudPlaceholderMessage(local(folder.child("Piano.sf2"))), "");
}

TEST(LoadPipeline, DiagnosticsTagLayout)
{
    test::TempFolder folder;
    // The 1000 bytes beyond 3 MB must vanish in the tag, which counts whole megabytes.
    const auto threeMegabytes = folder.child("Grand.sf2");
    {
        juce::MemoryBlock block(static_cast<size_t>(3 * mebibyte + 1000), true);
        ASSERT_TRUE(threeMegabytes.replaceWithData(block.getData(), block.getSize()));
    }
    ScopedResolver resolver;

    struct Case
    {
        LoadError code;
        FileReference file;
        bool mapped;
        std::int64_t ceiling;
        juce::String expected;
    };
    // The file size comes from the file itself, and a missing one counts as 0 MB. A ceiling of 2
    // MB minus one byte reads "teto 1 MB". The "em" part names a cloud provider or "aparelho" for
    // on-device storage, and is left out for local paths and unknown authorities. Whether it says
    // mapeado or copiado follows the flag passed in.
    const Case cases[] = {
        { LoadError::tooLarge, local(threeMegabytes), true, 1024 * mebibyte,
          utf8("[tooLarge · mapeado · arquivo 3 MB · teto 1024 MB · v1.1.0+40]") },
        { LoadError::fileNotFound, local(folder.child("gone.sf2")), false, 2 * mebibyte - 1,
          utf8("[fileNotFound · copiado · arquivo 0 MB · teto 1 MB · v1.1.0+40]") },
        { LoadError::readFailed, bookmarked("com.microsoft.skydrive.content.StorageAccessProvider", "P.sf2"), false,
          mebibyte, utf8("[readFailed · copiado · arquivo 0 MB · teto 1 MB · em OneDrive · v1.1.0+40]") },
        { LoadError::corrupted, bookmarked("com.android.externalstorage.documents", "P.sf2"), false, mebibyte,
          utf8("[corrupted · copiado · arquivo 0 MB · teto 1 MB · em aparelho · v1.1.0+40]") },
        { LoadError::corrupted, bookmarked("org.example.unknown", "P.sf2"), false, mebibyte,
          utf8("[corrupted · copiado · arquivo 0 MB · teto 1 MB · v1.1.0+40]") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(describeLoadDiagnostics(c.code, c.file, c.mapped, c.ceiling), c.expected);
}

TEST(LoadPipeline, MissingFileGivesCodeOneWithHintTagAndLogLine)
{
    test::TempFolder folder;
    ScopedResolver resolver;
    const std::int64_t ceiling = 256 * mebibyte;

    struct Case
    {
        const char* what;
        LoadRequest request;
        juce::String detail;
        juce::String logLine;
    };
    // The preset indexes differ between the requests so that a mixed-up index would show in the
    // log line and the result.
    LoadRequest localMissing;
    localMissing.presetIndex = 3;
    localMissing.file = local(folder.child("Piano.sf2"));

    LoadRequest cloudMissing;
    cloudMissing.presetIndex = 0;
    cloudMissing.file = bookmarked("com.microsoft.skydrive.content.StorageAccessProvider", "Nuvem.sf2");

    // Neither file nor path is set. The load must still end as a missing file, with an empty name
    // between the quotes of the log line.
    LoadRequest nothingNamed;
    nothingNamed.presetIndex = 1;

    const auto localTag = utf8("[fileNotFound · copiado · arquivo 0 MB · teto 256 MB · v1.1.0+40]");
    const auto cloudTag = utf8("[fileNotFound · copiado · arquivo 0 MB · teto 256 MB · em OneDrive · v1.1.0+40]");
    // The cloud hint goes in front of the tag in the detail shown to the user, while the log line
    // keeps the tag alone.
    const Case cases[] = {
        { "local", localMissing, localTag, "MVS erro: \"Piano.sf2\" preset=3 " + localTag },
        { "cloud", cloudMissing,
          utf8("Este timbre está sendo lido do OneDrive, não da memória do aparelho. ") + cloudTag,
          "MVS erro: \"Nuvem.sf2\" preset=0 " + cloudTag },
        { "neither file nor path", nothingNamed, localTag, "MVS erro: \"\" preset=1 " + localTag },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        test::LogCapture log;
        const auto result = loadInstrument(c.request, ceiling);
        EXPECT_EQ(result.code, LoadError::fileNotFound);
        EXPECT_EQ(result.instrument, nullptr);
        EXPECT_EQ(result.detail, c.detail);
        EXPECT_EQ(result.userMessage(), loadErrorText(LoadError::fileNotFound) + " " + c.detail);
        // Compares the entire log, so the error line must be the only one: no build was started
        // and no phases are reported.
        EXPECT_EQ(log.lines(), juce::StringArray(c.logLine));
        EXPECT_EQ(result.presetIndex, c.request.presetIndex);
    }
}

TEST(LoadPipeline, FileOfNoKnownFormatGivesPlainCodeThree)
{
    test::TempFolder folder;
    const auto notes = folder.child("notes.txt");
    ASSERT_TRUE(notes.replaceWithText("just some text, long enough to sniff"));

    test::LogCapture log;
    LoadRequest request;
    request.layer = 2;
    request.path = notes.getFullPathName(); // reached through the request's path alone
    const auto result = loadInstrument(request, 64 * mebibyte);
    EXPECT_EQ(result.code, LoadError::invalidFormat);
    EXPECT_EQ(result.detail, "");
    EXPECT_EQ(result.userMessage(), loadErrorText(LoadError::invalidFormat));
    EXPECT_EQ(result.layer, 2);
    // An unrecognised format ends before any build, which leaves both detail and log empty, unlike
    // a missing file.
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(LoadPipeline, DetectsFormatByExtensionOrFirstTwelveBytes)
{
    test::TempFolder folder;
    // Sixteen bytes: "RIFF", a four-byte size, the form type at bytes 8 to 11, then the next tag.
    // Telling a SoundFont from a WAV takes the form type, hence twelve bytes.
    const char soundFontHeader[] = "RIFF\x10\0\0\0sfbkLIST";
    const char waveHeader[] = "RIFF\x10\0\0\0WAVEfmt ";
    const char textBytes[] = "<region> sample=a.wav";

    struct Case
    {
        const char* name;
        const char* bytes; // null: the file is not created
        size_t size;
        InstrumentFormat expected;
    };
    // A known extension decides in any letter case, even for a missing file or unrelated contents.
    // Other names fall back to the header. The "short" row has 11 bytes, which cuts "sfbk" after
    // "sfb" and so gives unknown.
    const Case cases[] = {
        { "upper.SF2", textBytes, 5, InstrumentFormat::soundFont2 }, // by name only, contents unread
        { "compressed.sf3", textBytes, 5, InstrumentFormat::soundFont2 },
        { "Mixed.SfZ", textBytes, 5, InstrumentFormat::sfz },
        { "missing.sfz", nullptr, 0, InstrumentFormat::sfz },
        { "noextension", soundFontHeader, 16, InstrumentFormat::soundFont2 },
        { "other.dat", soundFontHeader, 16, InstrumentFormat::soundFont2 },
        { "trailingdot.", soundFontHeader, 16, InstrumentFormat::soundFont2 },
        { "sample.wav", waveHeader, 16, InstrumentFormat::unknown },
        { "text", textBytes, sizeof(textBytes) - 1, InstrumentFormat::unknown },
        { "short", soundFontHeader, 11, InstrumentFormat::unknown },
        { "missing", nullptr, 0, InstrumentFormat::unknown },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.child(c.name);
        if (c.bytes != nullptr)
            writeBytes(file, c.bytes, c.size);
        EXPECT_EQ(detectInstrumentFormat(local(file)), c.expected) << c.name;
    }

    // A directory has no bytes to read and must come out as unknown rather than as an error.
    auto folderItself = folder.child("folder");
    ASSERT_TRUE(folderItself.createDirectory());
    EXPECT_EQ(detectInstrumentFormat(local(folderItself)), InstrumentFormat::unknown);
}

TEST(LoadPipeline, SfzProbeNamesTheFileWithoutReadingIt)
{
    test::TempFolder folder;
    const auto sfz = folder.child("My Piano.v2.sfz");
    ASSERT_TRUE(sfz.replaceWithText("this text is never parsed"));

    // The fields are filled with leftovers first, so the checks below prove that a successful
    // probe resets the whole structure and does not just add the name.
    InstrumentProbe probe;
    probe.engine = "left over";
    probe.versionMajor = 2;
    probe.sampleDataBytes = 99;
    ASSERT_EQ(probeInstrument(local(sfz), probe), LoadError::ok);
    // Only the last extension is dropped, so the earlier dot in "My Piano.v2" stays.
    EXPECT_EQ(probe.name, "My Piano.v2");
    EXPECT_EQ(probe.engine, "");
    EXPECT_EQ(probe.versionMajor, 0);
    EXPECT_EQ(probe.sampleDataBytes, 0);
    EXPECT_FALSE(probe.hasCompressedSamples);
    ASSERT_EQ(probe.instruments.size(), 1u);
    // The single entry stands for the file itself: all its numbers are zero and it repeats the
    // probe's name.
    EXPECT_EQ(probe.instruments[0], (InstrumentInfo{ 0, 0, 0, "My Piano.v2" }));

    InstrumentProbe untouched;
    untouched.name = "before";
    // The contents are ignored, but the file still has to exist. On failure the output argument is
    // left as it was.
    EXPECT_EQ(probeInstrument(local(folder.child("gone.sfz")), untouched), LoadError::fileNotFound);
    EXPECT_EQ(untouched.name, "before");
    EXPECT_TRUE(untouched.instruments.empty());
}

TEST(LoadPipeline, CancelledLoadStopsBeforeTouchingTheFile)
{
    test::TempFolder folder;
    // Already set before the load starts. The token keeps a pointer to it, so the flag must
    // outlive both the token and the scope.
    std::atomic<bool> stop{ true };
    const CancelToken token(&stop, nullptr, 0);
    // loadInstrument takes no token argument. It finds the one installed by this scope.
    const ScopedLoadCancellation scope(token);

    test::LogCapture log;
    LoadRequest request;
    // The file is missing on purpose: had the load looked at it first, the code would be
    // fileNotFound and the log would hold an error line.
    request.file = local(folder.child("missing.sf2"));
    const auto result = loadInstrument(request, 64 * mebibyte);
    EXPECT_EQ(result.code, LoadError::cancelled);
    EXPECT_EQ(result.detail, "");
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(LoadCancellation, TokenFollowsStopFlagAndNewestId)
{
    std::atomic<bool> stop{ false };
    std::atomic<std::uint64_t> newest{ 7 };
    // The token carries id 7, equal to the newest id, so neither of its two conditions asks for a
    // stop yet.
    const CancelToken token(&stop, &newest, 7);

    EXPECT_FALSE(loadCancellationRequested()); // nothing installed
    {
        const ScopedLoadCancellation scope(token);
        EXPECT_FALSE(loadCancellationRequested());
        // A newer id overtakes the token's own 7, which counts as cancelled although the stop flag
        // is still false.
        newest = 8;
        EXPECT_TRUE(loadCancellationRequested());
        // The ids match again, so the next check depends on the stop flag alone.
        newest = 7;
        stop = true;
        EXPECT_TRUE(loadCancellationRequested());
        {
            // A default token has no flag and no id to follow. While its scope is open it hides
            // the cancelled outer token.
            const CancelToken never;
            const ScopedLoadCancellation inner(never);
            EXPECT_FALSE(loadCancellationRequested());
        }
        // Closing the inner scope brings the outer token back, and its stop flag is still set.
        EXPECT_TRUE(loadCancellationRequested());
    }
    EXPECT_FALSE(loadCancellationRequested());
}
} // namespace mvs

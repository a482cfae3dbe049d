// libFuzzer target: the input bytes are the text of an SFZ file that sits in a temporary
// folder with a few samples and include files, loaded from the local file system and again
// through a document tree, then built into an instrument.
#include "files/BookmarkResolver.h"
#include "formats/SfzParser.h"

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace
{
// A document tree over a local folder: tree "tree", documents "doc:<relative path>".
class FolderTree final : public mvs::BookmarkResolver
{
public:
    explicit FolderTree(juce::File r) : root(std::move(r)) {}

    Description describe(const juce::String& bookmark) const override
    {
        // A bookmark without the "doc:" prefix maps to an empty File, so it is described as not
        // existing.
        Description d;
        const auto f = fileFor(bookmark);
        d.exists = f.exists();
        d.isDirectory = f.isDirectory();
        d.name = f.getFileName();
        d.sizeInBytes = f.getSize();
        return d;
    }
    std::unique_ptr<juce::InputStream> createInputStream(const juce::String& bookmark) const override
    {
        // Folders, missing files and files that fail to open all give null.
        const auto f = fileFor(bookmark);
        if (!f.existsAsFile())
            return nullptr;
        auto s = std::make_unique<juce::FileInputStream>(f);
        return s->openedOk() ? std::move(s) : nullptr;
    }
    int openDescriptor(const juce::String&) const override { return -1; }
    std::vector<TreeEntry> listTree(const juce::String&) const override { return {}; }
    juce::String findChild(const juce::String& tree, const juce::String& relativePath) const override
    {
        // A path with ".." anywhere in its text finds nothing, even "Samples/../a.wav", which
        // would stay inside the folder.
        if (tree != "tree" || relativePath.contains(".."))
            return {};
        // The result is a bookmark that fileFor turns back into a file by cutting its first four
        // characters: "doc:Samples/B.wav" becomes "Samples/B.wav" under root.
        return root.getChildFile(relativePath).exists() ? "doc:" + relativePath : juce::String();
    }

private:
    juce::File fileFor(const juce::String& bookmark) const
    {
        return bookmark.startsWith("doc:") ? root.getChildFile(bookmark.substring(4)) : juce::File();
    }
    juce::File root;
};

// Writes a mono 16-bit file at 44100 Hz. The sizes in the header must match the data: 64 frames
// give 128 data bytes and a RIFF size of 36 + 128 = 164.
void writeWav(const juce::File& file, int frames)
{
    juce::MemoryOutputStream out;
    out.write("RIFF", 4);
    out.writeInt(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    out.writeInt(16);
    out.writeShort(1);
    out.writeShort(1);
    out.writeInt(44100);
    out.writeInt(88200);
    out.writeShort(2);
    out.writeShort(16);
    out.write("data", 4);
    out.writeInt(frames * 2);
    // A plain ramp; with 64 frames it ends at 63 * 97 = 6111, well within a short.
    for (int i = 0; i < frames; ++i)
        out.writeShort(static_cast<short>(i * 97));
    // Needed for "Samples/B.wav", whose folder does not exist yet.
    file.getParentDirectory().createDirectory();
    file.replaceWithData(out.getData(), out.getDataSize());
}

struct Fixture
{
    juce::File root;

    Fixture()
    {
        // The process id keeps fuzzers running side by side out of each other's folder; a folder
        // left under the same id is removed first.
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("mvs-fuzz-sfz-" + juce::String(static_cast<int>(::getpid())));
        root.deleteRecursively();
        root.createDirectory();
        writeWav(root.getChildFile("a.wav"), 64);
        writeWav(root.getChildFile("Samples/B.wav"), 32);
        // Includes the fuzzed file itself, so an input that includes "inc.sfz" forms a cycle. The
        // inner file below makes a longer one through a parent path, and its "b.wav" differs in
        // case from the "B.wav" on disk.
        root.getChildFile("inc.sfz").replaceWithText("<region> sample=a.wav key=60\n#include \"main.sfz\"\n");
        root.getChildFile("Samples/inner.sfz").replaceWithText("<region> sample=b.wav\n#include \"../inc.sfz\"\n");
        mvs::setBookmarkResolver(std::make_unique<FolderTree>(root));
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built at the first input and kept for the whole process; later inputs replace main.sfz
    // alone.
    static Fixture fixture;
    const auto main = fixture.root.getChildFile("main.sfz");
    main.replaceWithData(data, size);

    // Names the same main.sfz by bookmark. The strings must match what FolderTree accepts: the
    // "doc:" prefix in fileFor and the name "tree" in findChild.
    mvs::FileReference treeRef;
    treeRef.fileName = "main.sfz";
    treeRef.bookmark = "doc:main.sfz";
    treeRef.treeBookmark = "tree";

    for (const auto& reference : { mvs::FileReference(main), treeRef })
    {
        mvs::SfzDocument document;
        // A rejected load moves on to the other reference, so both routes are tried for an input.
        if (mvs::SfzParser::load(reference, document) != mvs::LoadError::ok)
            continue;
        std::shared_ptr<mvs::Instrument> instrument;
        juce::StringArray warnings = document.warnings;
        const auto code = mvs::SfzParser::buildInstrument(document, 64 * 1024 * 1024, instrument, warnings);
        // Success and a non-null instrument must go together; success without an instrument
        // aborts, and so does an error that leaves one behind.
        if ((code == mvs::LoadError::ok) != (instrument != nullptr))
            std::abort();
    }
    return 0;
}

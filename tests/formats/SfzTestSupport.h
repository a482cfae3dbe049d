/*
 * Loads SFZ fixtures for tests and hands back everything a load produces: both result codes, the
 * document, the instrument and the warnings. Text is written to disk first, then loadSfz runs the
 * parser and, only if that succeeds, the builder. For files reached through bookmarks,
 * FolderTreeResolver maps made-up bookmarks onto a local folder and takes effect once
 * ScopedResolver has installed it. The PrintTo overloads sit in the namespaces of the types they
 * print, because GoogleTest finds them by argument-dependent lookup.
 */
#pragma once

#include "files/BookmarkResolver.h"
#include "formats/SfzParser.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace juce
{
inline void PrintTo(const StringArray& lines, std::ostream* os)
{
    *os << "[" << lines.joinIntoString(" | ").toStdString() << "]";
}
} // namespace juce

namespace mvs
{
inline void PrintTo(LoadError code, std::ostream* os) { *os << loadErrorName(code).toStdString(); }
} // namespace mvs

namespace mvs::test
{
// Writes text byte for byte (no line-end conversion), creating parent folders.
inline juce::File writeText(const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    // JUCE's replaceWithData deletes the target when given zero bytes, so an empty fixture has to
    // be created explicitly.
    if (text.isEmpty())
    {
        file.deleteFile();
        file.create();
    }
    else
        file.replaceWithData(text.toRawUTF8(), text.getNumBytesAsUTF8());
    return file;
}

struct SfzLoad
{
    LoadError parseCode = LoadError::ok;
    LoadError buildCode = LoadError::ok; // the parser's code when parsing failed: nothing was built
    SfzDocument document;
    std::shared_ptr<Instrument> instrument;
    juce::StringArray warnings; // parser's, then builder's, as the load pipeline collects them
};

inline SfzLoad loadSfz(const FileReference& reference, std::int64_t budget = 0)
{
    SfzLoad result;
    result.parseCode = SfzParser::load(reference, result.document);
    result.warnings = result.document.warnings;
    if (result.parseCode == LoadError::ok)
        result.buildCode = SfzParser::buildInstrument(result.document, budget, result.instrument, result.warnings);
    else
        result.buildCode = result.parseCode;
    return result;
}

inline SfzLoad loadSfz(const juce::File& file, std::int64_t budget = 0) { return loadSfz(FileReference(file), budget); }

// A document tree backed by a local folder: tree bookmark "tree", documents "doc:<relative path>".
class FolderTreeResolver final : public BookmarkResolver
{
public:
    explicit FolderTreeResolver(juce::File rootFolder) : root(std::move(rootFolder)) {}

    // "kit/a.sfz" gives the file name "a.sfz" and the bookmark "doc:kit/a.sfz"; a path without a
    // slash is its own file name.
    static FileReference reference(const juce::String& relativePath)
    {
        FileReference ref;
        ref.fileName = relativePath.fromLastOccurrenceOf("/", false, false);
        ref.bookmark = "doc:" + relativePath;
        ref.treeBookmark = "tree";
        return ref;
    }

    Description describe(const juce::String& bookmark) const override
    {
        Description d;
        const auto f = fileFor(bookmark);
        // A bookmark without the "doc:" prefix maps to an empty File, which does not exist, so the
        // default description goes back.
        if (f.exists())
        {
            d.exists = true;
            d.isDirectory = f.isDirectory();
            d.name = f.getFileName();
            d.sizeInBytes = f.getSize();
        }
        return d;
    }

    std::unique_ptr<juce::InputStream> createInputStream(const juce::String& bookmark) const override
    {
        const auto f = fileFor(bookmark);
        // A name starting with "unreadable" simulates a document that describe() and findChild()
        // report but that cannot be opened.
        if (!f.existsAsFile() || f.getFileName().startsWith("unreadable"))
            return nullptr;
        auto s = std::make_unique<juce::FileInputStream>(f);
        return s->openedOk() ? std::move(s) : nullptr;
    }

    int openDescriptor(const juce::String&) const override { return -1; }
    std::vector<TreeEntry> listTree(const juce::String&) const override { return {}; }

    juce::String findChild(const juce::String& treeBookmark, const juce::String& relativePath) const override
    {
        // Any path containing ".." is refused, so a lookup cannot climb out of the root folder.
        if (treeBookmark != "tree" || relativePath.contains(".."))
            return {};
        return root.getChildFile(relativePath).exists() ? "doc:" + relativePath : juce::String();
    }

private:
    juce::File fileFor(const juce::String& bookmark) const
    {
        if (!bookmark.startsWith("doc:"))
            return {};
        return root.getChildFile(bookmark.substring(4));
    }

    juce::File root;
};

// Installs a resolver for one test and removes it afterwards.
struct ScopedResolver
{
    // The destructor installs null, not the resolver that was there before, so two of these must
    // not overlap.
    explicit ScopedResolver(std::unique_ptr<BookmarkResolver> r) { setBookmarkResolver(std::move(r)); }
    ~ScopedResolver() { setBookmarkResolver(nullptr); }
};
} // namespace mvs::test

#pragma once

#include "files/BookmarkResolver.h"

#include <map>

namespace mvs::test
{
// Installs a resolver into the process-wide slot for one test and empties the slot afterwards.
class ScopedBookmarkResolver
{
public:
    explicit ScopedBookmarkResolver(std::unique_ptr<BookmarkResolver> resolver) { setBookmarkResolver(std::move(resolver)); }
    ~ScopedBookmarkResolver() { setBookmarkResolver(nullptr); }
    ScopedBookmarkResolver(const ScopedBookmarkResolver&) = delete;
    ScopedBookmarkResolver& operator=(const ScopedBookmarkResolver&) = delete;
};

// A resolver answering from fixed tables: documents with their description and bytes, and
// trees with their children in a fixed order.
class FakeBookmarkResolver : public BookmarkResolver
{
public:
    struct Document
    {
        Description description;
        juce::String content;
    };
    std::map<juce::String, Document> documents;
    std::map<juce::String, std::vector<TreeEntry>> trees;

    Description describe(const juce::String& bookmark) const override
    {
        const auto found = documents.find(bookmark);
        return found == documents.end() ? Description {} : found->second.description;
    }
    std::unique_ptr<juce::InputStream> createInputStream(const juce::String& bookmark) const override
    {
        const auto found = documents.find(bookmark);
        if (found == documents.end())
            return nullptr;
        const auto& text = found->second.content;
        return std::make_unique<juce::MemoryInputStream>(text.toRawUTF8(), text.getNumBytesAsUTF8(), true);
    }
    int openDescriptor(const juce::String&) const override { return -1; }
    std::vector<TreeEntry> listTree(const juce::String& treeBookmark) const override
    {
        const auto found = trees.find(treeBookmark);
        return found == trees.end() ? std::vector<TreeEntry> {} : found->second;
    }
    juce::String findChild(const juce::String&, const juce::String&) const override { return {}; }
};
} // namespace mvs::test

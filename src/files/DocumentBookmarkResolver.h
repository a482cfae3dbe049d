#pragma once

#include "files/BookmarkResolver.h"

namespace mvs
{
// Answers bookmarks that are "file://" URLs by mapping them to the local file or folder they
// name; any other scheme (a "content://" document, for instance) names nothing here.
// Holds no state, so the loader thread and the message thread may call it at once.
class DocumentBookmarkResolver : public BookmarkResolver
{
public:
    Description describe(const juce::String& bookmark) const override;
    std::unique_ptr<juce::InputStream> createInputStream(const juce::String& bookmark) const override;
    // Always -1: no part of this system reads through native descriptors. It still logs why a
    // bookmark could not have given one.
    int openDescriptor(const juce::String& bookmark) const override;
    std::vector<TreeEntry> listTree(const juce::String& treeBookmark) const override;
    juce::String findChild(const juce::String& treeBookmark, const juce::String& relativePath) const override;

    // The bookmark that names a local file or folder ("file:///...", every byte that a URL
    // may not hold escaped).
    static juce::String bookmarkForFile(const juce::File& file);
};
} // namespace mvs

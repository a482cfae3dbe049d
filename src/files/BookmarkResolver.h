#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace mvs
{
// Answers for opaque document identifiers ("bookmarks") that stored data may carry.
// One resolver is installed for the whole process; loader threads call it concurrently,
// so implementations hold no mutable state.
class BookmarkResolver
{
public:
    struct Description
    {
        bool exists = false;
        bool isDirectory = false;
        juce::String name;
        juce::int64 sizeInBytes = 0;
        juce::int64 lastModifiedMs = 0; // milliseconds since 1970-01-01 UTC
    };

    struct TreeEntry
    {
        juce::String name;
        juce::String bookmark;
        bool isDirectory = false;
    };

    virtual ~BookmarkResolver() = default;
    virtual Description describe(const juce::String& bookmark) const = 0;
    virtual std::unique_ptr<juce::InputStream> createInputStream(const juce::String& bookmark) const = 0;
    virtual int openDescriptor(const juce::String& bookmark) const = 0;
    virtual std::vector<TreeEntry> listTree(const juce::String& treeBookmark) const = 0;
    virtual juce::String findChild(const juce::String& treeBookmark, const juce::String& relativePath) const = 0;
};

// The process-wide resolver slot. Readers get shared ownership, so replacing the resolver
// while a loader thread is still calling the old one never frees it under that thread.
std::shared_ptr<const BookmarkResolver> getBookmarkResolver();
void setBookmarkResolver(std::unique_ptr<BookmarkResolver> resolver);
} // namespace mvs

#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace mvs
{
// How an instrument, a preset's layer or a library entry names a file: a local path, the
// name shown to the user, and optional bookmarks answered by the installed resolver.
// A plain value: every query asks the file system or the resolver anew.
struct FileReference
{
    juce::String path;
    juce::String fileName;
    juce::String bookmark;
    juce::String treeBookmark;

    FileReference() = default;
    explicit FileReference(const juce::File& file);
    // A reference to stored or typed path text: the shown name is what follows the last '/'
    // or '\\' (paths may come from either platform), no bookmarks.
    explicit FileReference(const juce::String& pathText);

    bool usesBookmark() const;
    bool existsAsFile() const;
    std::unique_ptr<juce::InputStream> createInputStream() const;
    juce::int64 sizeInBytes() const;
    juce::int64 lastModifiedMs() const;
    juce::String displayName() const;
    juce::String locationName() const;
    bool isCloudLocation() const;

    // Two references denote the same file when path and bookmark match; the shown name and the
    // tree through which the file was reached do not make it another file.
    bool operator==(const FileReference& other) const { return path == other.path && bookmark == other.bookmark; }

    // The JSON object of a reference inside a preset file: "path" and "fileName" always,
    // the bookmarks only when set. Defined with the preset format (storage/Preset.cpp).
    static juce::var toJson(const FileReference& reference);
    static FileReference fromJson(const juce::var& json);
};
} // namespace mvs

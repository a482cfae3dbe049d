#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace mvs
{
// How the user interface asks the user for instrument files and folders, and how it shows
// where they are kept. Message thread only; callbacks run later on the message thread.
class FileAccess
{
public:
    struct PickedFile
    {
        juce::String path;     // full local path, or empty
        juce::String bookmark; // document URI from pickers that work with URIs; empty otherwise
    };

    using FilesCallback = std::function<void(std::vector<PickedFile>)>;
    using FolderCallback = std::function<void(juce::File folder, juce::String treeBookmark)>;

    virtual ~FileAccess() = default;
    // A cancelled dialog reports an empty list.
    virtual void pickSoundFiles(FilesCallback callback) = 0;
    // A cancelled dialog reports an empty folder and an empty bookmark.
    virtual void pickFolder(FolderCallback callback) = 0;
    virtual bool supportsFolders() const = 0;
    virtual juce::String displayPath(const juce::String& path) const = 0;
    virtual juce::String storageNote() const = 0;
};

// Installs a fresh DocumentBookmarkResolver as the process-wide resolver and returns the
// desktop picker.
std::unique_ptr<FileAccess> createFileAccess();
} // namespace mvs

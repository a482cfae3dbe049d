#pragma once

#include "files/FileAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mvs
{
// The operating system's own dialogs through juce::FileChooser, with plain file paths.
// The chooser of the latest pick stays alive after its dialog has closed, until the next pick
// or destruction; destroying it cancels an open dialog, whose callback then never runs.
class DesktopFileAccess : public FileAccess
{
public:
    static constexpr int soundFileFlags = juce::FileBrowserComponent::openMode
                                        | juce::FileBrowserComponent::canSelectFiles
                                        | juce::FileBrowserComponent::canSelectMultipleItems;
    static constexpr int folderFlags = juce::FileBrowserComponent::openMode
                                     | juce::FileBrowserComponent::canSelectDirectories;

    static juce::String soundFilesTitle();
    static juce::String folderTitle();
    // Wildcards match case-sensitively on Linux, so upper-case extensions are listed too.
    static juce::String soundFilePatterns();

    // What a closed dialog reports, kept apart from the dialog so it can be checked directly:
    // existing regular files in the dialog's order; the folder only when it exists.
    static std::vector<PickedFile> filterPickedFiles(const juce::Array<juce::File>& results);
    static juce::File filterPickedFolder(const juce::File& result);

    void pickSoundFiles(FilesCallback callback) override;
    void pickFolder(FolderCallback callback) override;
    bool supportsFolders() const override { return true; }
    juce::String displayPath(const juce::String& path) const override;
    juce::String storageNote() const override;

private:
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace mvs

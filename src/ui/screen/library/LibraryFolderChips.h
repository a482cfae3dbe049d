#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace mvs
{
// The folder chips of the library panel: a one-level navigator over the import folders.
// Without a selected folder the chips are the roots (or, under a single root, its direct
// sub-folders) after a leading chip for all folders; with one, a back chip to its parent and
// its direct sub-folders. Folder texts compare exactly (Linux folder names are case-sensitive).
struct LibraryFolderChip
{
    juce::String label;
    juce::String folder; // what a click selects; empty for all folders
    bool selected = false;

    bool operator==(const LibraryFolderChip& other) const
    {
        return label == other.label && folder == other.folder && selected == other.selected;
    }
};

// "◀  " (U+25C0 and two spaces), before the last level of the selected folder.
juce::String libraryBackChipPrefix();

// folderNames: the library's folder names in their sorted order. A selected folder that is not
// among them becomes empty (all folders) before the chips are made.
std::vector<LibraryFolderChip> buildLibraryFolderChips(const juce::StringArray& folderNames,
                                                       juce::String& selectedFolder);
} // namespace mvs

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace mvs
{
// Finding an instrument file that has moved, by its file name, in a list of folders the
// session already knows (the layers' folders, the search directories, the library's folders).
struct InstrumentFileSearch
{
    // Adds the folder of a stored path to the list unless it is empty, not an absolute path
    // here, or already listed (platform path rules).
    static void addParentFolder(std::vector<juce::File>& folders, const juce::String& storedPath);
    // Adds a stored folder path, with the same rules.
    static void addFolder(std::vector<juce::File>& folders, const juce::String& storedFolderPath);

    // The first match, folder by folder: the folder's own child of that name, else among its
    // direct children (hidden ones too, in listing order) a file of that name ignoring case or
    // a subfolder holding a file of exactly that name. Only regular files count. Empty when
    // nothing matches, or when the name is empty or is not a plain file name.
    static juce::File findByName(const std::vector<juce::File>& folders, const juce::String& fileName);
};
} // namespace mvs

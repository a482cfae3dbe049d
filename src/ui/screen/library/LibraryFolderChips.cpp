/*
 * Turns the flat, sorted list of folder paths into the chips of one level, with "/" between
 * levels. The selected folder is corrected in place, so the caller's selection and the chips agree
 * afterwards.
 */
#include "ui/screen/library/LibraryFolderChips.h"

namespace mvs
{
juce::String libraryBackChipPrefix()
{
    return juce::String::fromUTF8("\xe2\x97\x80  ");
}

std::vector<LibraryFolderChip> buildLibraryFolderChips(const juce::StringArray& folderNames,
                                                       juce::String& selectedFolder)
{
    if (!folderNames.contains(selectedFolder, false))
        selectedFolder.clear();

    juce::StringArray roots;
    for (const auto& name : folderNames)
        if (!name.containsChar('/'))
            roots.add(name);
    // Empty when there are several roots or none; the chips then start from the top level.
    const juce::String singleRoot = roots.size() == 1 ? roots[0] : juce::String();

    std::vector<LibraryFolderChip> chips;
    if (selectedFolder.isEmpty())
    {
        chips.push_back({ singleRoot.isNotEmpty() ? singleRoot : juce::String("Todos"), {}, true });
    }
    else
    {
        const bool nested = selectedFolder.containsChar('/');
        const auto lastLevel = nested ? selectedFolder.fromLastOccurrenceOf("/", false, false) : selectedFolder;
        auto parent = nested ? selectedFolder.upToLastOccurrenceOf("/", false, false) : juce::String();
        // Under a single root the root's own view is the view of all folders.
        if (parent == singleRoot)
            parent.clear();
        chips.push_back({ libraryBackChipPrefix() + lastLevel, parent, true });
    }

    const auto base = selectedFolder.isNotEmpty() ? selectedFolder : singleRoot;
    const auto prefix = base.isNotEmpty() ? base + "/" : juce::String();
    for (const auto& name : folderNames)
    {
        // The prefix ends in "/", so for base "A" the name "AB" does not match. "A/B" gives a chip
        // labelled "B", while "A/B/C" is dropped below because its rest still holds a slash.
        if (!name.startsWith(prefix) || name == base)
            continue;
        const auto rest = name.substring(prefix.length());
        if (rest.isEmpty() || rest.containsChar('/'))
            continue;
        chips.push_back({ rest, name, false });
    }
    return chips;
}
} // namespace mvs

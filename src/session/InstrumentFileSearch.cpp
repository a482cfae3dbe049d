/*
 * Builds a list of distinct folders from stored paths and then looks through it for a file by its
 * name. Callers fill the list with addParentFolder and addFolder, and its order is the search
 * order, since findByName stops at the first hit.
 */
#include "session/InstrumentFileSearch.h"

#include "files/PathUtils.h"

namespace mvs
{
namespace
{
void addUnique(std::vector<juce::File>& folders, const juce::File& folder)
{
    if (folder == juce::File())
        return;
    // A linear scan keeps the first position of a folder, so adding it again does not change its
    // priority.
    for (const auto& known : folders)
        if (pathsEqual(known.getFullPathName(), folder.getFullPathName()))
            return;
    folders.push_back(folder);
}

// A stored name that walks elsewhere ("../x", "a/b") is not a file name to look for.
bool isPlainFileName(const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && !name.containsChar('/') && !name.containsChar('\\')
           && !name.containsChar(0);
}
} // namespace

void InstrumentFileSearch::addParentFolder(std::vector<juce::File>& folders, const juce::String& storedPath)
{
    if (storedPath.isEmpty())
        return;
    const auto file = fileFromStoredPath(storedPath);
    if (file != juce::File())
        addUnique(folders, file.getParentDirectory());
}

void InstrumentFileSearch::addFolder(std::vector<juce::File>& folders, const juce::String& storedFolderPath)
{
    if (storedFolderPath.isNotEmpty())
        addUnique(folders, fileFromStoredPath(storedFolderPath));
}

juce::File InstrumentFileSearch::findByName(const std::vector<juce::File>& folders, const juce::String& fileName)
{
    if (!isPlainFileName(fileName))
        return {};
    for (const auto& folder : folders)
    {
        if (!folder.isDirectory())
            continue;
        // The exact name is tried before the folder is listed, so it wins over a child that
        // differs only in case.
        const auto direct = folder.getChildFile(fileName);
        if (isRegularFile(direct))
            return direct;
        // Hidden children count too: no ignoreHiddenFiles flag.
        for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories))
        {
            const auto child = entry.getFile();
            // The search goes one level down and no further: for "a.sf2", folder/Keys/a.sf2 is
            // found but folder/Keys/Old/a.sf2 is not.
            if (entry.isDirectory())
            {
                const auto nested = child.getChildFile(fileName);
                if (isRegularFile(nested))
                    return nested;
            }
            else if (child.getFileName().equalsIgnoreCase(fileName) && isRegularFile(child))
            {
                return child;
            }
        }
    }
    return {};
}
} // namespace mvs

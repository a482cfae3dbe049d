/*
 * Keeps a name-sorted list of the presets in one folder and saves, renames and deletes their
 * files. A change goes to disk first, and rescan then rebuilds the list from the folder, so
 * entries are not edited in place. An index or a reference into the list therefore holds only
 * until the next rescan. File names come from preset names through fileFor, so two names that
 * reduce to the same file name share one file.
 */
#include "storage/PresetManager.h"

#include "files/AppSettings.h"
#include "files/AtomicFileWriter.h"
#include "files/PathUtils.h"
#include "files/JsonReader.h"

#include <algorithm>

namespace mvs
{
namespace
{
bool readPresetFile(const juce::File& file, Preset& out)
{
    if (file.getFullPathName().isEmpty())
        return false;
    // Regular files only, at most the size limit, valid UTF-8; anything else reads as void.
    return Preset::fromJson(JsonReader::readFile(file, PresetManager::maxFileBytes), out);
}

// The file name up to its last dot; the whole name when the dot is the first character or absent.
juce::String stemOf(const juce::File& file)
{
    // "Pad.v2.mvspreset" gives "Pad.v2".
    const auto name = fileNamePart(file.getFullPathName());
    const int dot = name.lastIndexOfChar('.');
    return dot > 0 ? name.substring(0, dot) : name;
}

bool hasPresetExtension(const juce::File& file)
{
    return file.getFileName().endsWithIgnoreCase(PresetManager::fileExtension);
}

// Character by character after upper-casing, so "abc" and "ABC" compare equal.
bool nameLess(const juce::String& a, const juce::String& b)
{
    // The terminating zero is compared like a character, so "ab" sorts before "abc" and neither
    // pointer runs past its end. Equal names return false, as std::sort requires of its ordering.
    auto pa = a.getCharPointer();
    auto pb = b.getCharPointer();
    for (;;)
    {
        const auto ca = juce::CharacterFunctions::toUpperCase(pa.getAndAdvance());
        const auto cb = juce::CharacterFunctions::toUpperCase(pb.getAndAdvance());
        if (ca != cb)
            return ca < cb;
        if (ca == 0)
            return false;
    }
}
} // namespace

const char* const PresetManager::fileExtension = ".mvspreset";

juce::File PresetManager::folderIn(const juce::File& dataFolder) { return dataFolder.getChildFile("Presets"); }

juce::File PresetManager::defaultFolder() { return folderIn(getAppDataFolder()); }

PresetManager::PresetManager(const juce::File& presetFolder) : folder(presetFolder)
{
    if (!folder.isDirectory())
        folder.createDirectory();
    // Leftover temporaries go before the scan, so the list is built from the cleaned folder.
    removeStaleTemporaries(folder);
    rescan();
}

// A file that does not read as a preset is skipped and stays on disk; a missing folder gives an
// empty list.
void PresetManager::rescan()
{
    entryList.clear();
    if (!folder.isDirectory())
        return;

    // Listing with "*" and testing the extension ourselves: wildcards are case-sensitive here.
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
    {
        if (!hasPresetExtension(file))
            continue;
        Preset preset;
        if (!readPresetFile(file, preset))
            continue;
        Entry entry;
        entry.name = preset.name.isNotEmpty() ? preset.name : stemOf(file);
        entry.displayName = preset.displayName();
        entry.file = file;
        entry.modified = file.getLastModificationTime();
        entryList.push_back(std::move(entry));
    }

    // This order sets the program numbers, so adding or renaming a preset can shift the index of
    // others.
    std::sort(entryList.begin(), entryList.end(), [](const Entry& a, const Entry& b) { return nameLess(a.name, b.name); });
}

int PresetManager::indexOf(const juce::File& file) const
{
    const auto path = file.getFullPathName();
    for (size_t i = 0; i < entryList.size(); ++i)
        if (pathsEqual(entryList[i].file.getFullPathName(), path))
            return (int) i;
    return -1;
}

juce::File PresetManager::neighbourFile(const juce::File& current, int step) const
{
    const auto n = (juce::int64) entryList.size();
    if (n == 0)
        return {};
    juce::int64 i = indexOf(current);
    // The starting point is chosen so that one step lands on an end of the list: -1 plus 1 is the
    // first entry, and 0 minus 1 wraps to the last.
    if (i < 0)
        i = step > 0 ? -1 : 0;
    // The remainder of a negative number is negative in C++, hence the added n. With 5 entries,
    // index 0 and step -1: -1 becomes 4, and 4 % 5 stays 4.
    const auto k = (((i + step) % n) + n) % n;
    return entryList[(size_t) k].file;
}

// The second trim removes spaces exposed when illegal characters are dropped. Names that agree in
// their first 80 legal characters map to the same file.
juce::String PresetManager::fileNameFor(const juce::String& presetName)
{
    auto stem = juce::File::createLegalFileName(presetName.trim()).trim();
    if (stem.isEmpty())
        stem = "Preset";
    return stem.substring(0, maxFileNameLength);
}

juce::File PresetManager::fileFor(const juce::String& presetName) const
{
    return folder.getChildFile(fileNameFor(presetName) + fileExtension);
}

juce::File PresetManager::save(const Preset& preset, FileWriteResult* outcome)
{
    // A blank name returns before any write and leaves outcome as the caller set it.
    if (preset.name.trim().isEmpty())
        return {};
    const auto target = fileFor(preset.name);
    const auto written = writeFileAtomically(target, preset.toText());
    if (outcome != nullptr)
        *outcome = written;
    if (!written)
        return {};
    rescan();
    return target;
}

bool PresetManager::load(const juce::File& file, Preset& out) const
{
    return readPresetFile(file, out);
}

bool PresetManager::rename(const juce::File& file, const juce::String& newName)
{
    const auto trimmed = newName.trim();
    if (trimmed.isEmpty())
        return false;
    Preset preset;
    if (!load(file, preset))
        return false;
    preset.name = trimmed;

    const auto target = fileFor(trimmed);
    // Different names can reduce to the same file name. The file is then rewritten in place, and
    // its existence is no reason to refuse.
    const bool sameFile = pathsEqual(target.getFullPathName(), file.getFullPathName());
    if (!sameFile && target.existsAsFile())
        return false;
    // The new file is written before the old one is deleted, so a failed write leaves the stored
    // preset where it was.
    if (!writeFileAtomically(target, preset.toText()))
        return false;
    // When both are the same file, deleting it would remove what was just written.
    if (!sameFile)
        file.deleteFile();
    rescan();
    return true;
}

bool PresetManager::remove(const juce::File& file)
{
    // Refuses paths outside the preset folder, and the folder itself.
    if (!file.isAChildOf(folder))
        return false;
    const bool deleted = file.deleteFile();
    // Runs after a failed delete too, so the list matches what is on disk.
    rescan();
    return deleted;
}
} // namespace mvs

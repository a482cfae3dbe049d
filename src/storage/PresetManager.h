#pragma once

#include "files/FileWriteResult.h"
#include "storage/Preset.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace mvs
{
// The folder of stored presets, one ".mvspreset" file each. Message thread only, no lock:
// the entry list reflects the folder as of the last rescan; other processes writing the
// same folder show up at the next one.
class PresetManager
{
public:
    struct Entry
    {
        juce::String name;        // the preset's name, or the file name without extension
        juce::String displayName; // Preset::displayName: description or instruments
        juce::File file;
        juce::Time modified;
    };

    static constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;
    static constexpr int maxFileNameLength = 80;
    static const char* const fileExtension; // ".mvspreset"

    // "Presets" inside a data folder; the default one is inside the application-data folder.
    static juce::File folderIn(const juce::File& dataFolder);
    static juce::File defaultFolder();

    // Creates the folder (a failure is ignored: the next save fails), removes temporaries that
    // a save killed mid-way left there, and scans it.
    explicit PresetManager(const juce::File& folder);
    PresetManager(const PresetManager&) = delete;
    PresetManager& operator=(const PresetManager&) = delete;

    const juce::File& getFolder() const noexcept { return folder; }
    // Index i is the preset that program change i selects and the host's program i.
    const std::vector<Entry>& entries() const noexcept { return entryList; }

    void rescan();
    int indexOf(const juce::File& file) const;
    // The entry step places away, wrapping; from a file not in the list, +1 gives the first
    // entry and -1 the last. Empty when there are no entries.
    juce::File neighbourFile(const juce::File& current, int step) const;

    // The file name stem for a preset name: unsafe characters removed, trimmed, at most
    // 80 characters, "Preset" when nothing is left.
    static juce::String fileNameFor(const juce::String& presetName);

    // Writes the preset under its name, replacing a file of that name; rescans on success.
    // Returns the written file, or an empty File when nothing was written; outcome, when
    // given, receives the cause of a failed write.
    juce::File save(const Preset& preset, FileWriteResult* outcome = nullptr);
    // Reads a stored preset; does not touch the entry list. out changes only on success.
    bool load(const juce::File& file, Preset& out) const;
    // Stores the preset under a new name; refuses a name whose file is another stored preset.
    bool rename(const juce::File& file, const juce::String& newName);
    // The file in the folder that save and rename write for a preset name.
    juce::File fileFor(const juce::String& presetName) const;
    // Deletes a file inside the folder (a file already gone counts as deleted).
    bool remove(const juce::File& file);

private:
    juce::File folder;
    std::vector<Entry> entryList;
};
} // namespace mvs

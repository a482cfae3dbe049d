#pragma once

#include "files/DamagedFileKeeper.h"
#include "files/SaveStatus.h"
#include "storage/LibraryEntry.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace mvs
{
// The instrument library kept in "library.json". Message thread only; nothing reaches the
// disk until a caller calls save(). A file that cannot be read is kept aside at the first save;
// every save's outcome goes to the save status.
class LibraryManager
{
public:
    static constexpr int maxEntries = 5000;
    static constexpr int maxFilesPerImport = 2000;
    static constexpr int maxTreeDepth = 12;
    static constexpr int maxInstrumentsPerEntry = 512;

    struct ImportResult
    {
        int added = 0;
        int updated = 0;
        int ignored = 0;
        juce::StringArray problems;

        void add(const ImportResult& other);
    };

    // Also removes temporaries that a save killed mid-way left in the file's folder.
    explicit LibraryManager(const juce::File& file);
    LibraryManager(const LibraryManager&) = delete;
    LibraryManager& operator=(const LibraryManager&) = delete;

    // "library.json" inside a data folder; the default one is inside the application-data folder.
    static juce::File fileIn(const juce::File& dataFolder);
    static juce::File defaultLibraryFile();

    void load();
    bool save();

    // Entries in `folder` (all when empty) whose name, file name or an instrument name
    // contains the folded query. Pointers stay valid until the list next changes.
    std::vector<const LibraryEntry*> search(const juce::String& query, const juce::String& folder) const;
    juce::StringArray folderNames() const;
    bool removeById(const juce::String& id);
    int removeFolder(const juce::String& folder);

    // Imports probe each file's headers synchronously; none of them saves.
    ImportResult importFile(const FileReference& file, const juce::String& folder);
    ImportResult importFolder(const juce::File& folder);
    ImportResult importTree(const juce::String& treeBookmark);
    void refresh();
    static bool validateEntry(LibraryEntry& entry, juce::String& problem);

    static juce::String foldAccents(const juce::String& text);
    static bool isInFolder(const LibraryEntry& entry, const juce::String& folder);

    const juce::File& getLibraryFile() const noexcept { return libraryFile; }
    SaveStatus& getSaveStatus() noexcept { return saveStatus; }

    std::vector<LibraryEntry> entries;

private:
    void removeMissingDuplicatesOf(const juce::String& id);
    static void logImportSummary(const juce::String& name, int filesTaken, const ImportResult& result);

    juce::File libraryFile;
    DamagedFileKeeper damaged;
    SaveStatus saveStatus;
};
} // namespace mvs

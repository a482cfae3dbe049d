#pragma once

#include "files/FileReference.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace mvs
{
class FileAccess;
class LibraryManager;
struct LibraryEntry;

// The user's view of the instrument library: a search field, folder chips that filter by
// import folder, the matching files and the instruments of the selected one, the import and
// remove buttons and a status line. It loads and plays nothing itself: onLoad and onAudition
// hand the chosen instrument to the owner.
//
// The panel keeps entry ids, never pointers into the library's entry vector: every row is
// looked up again when it is used, so a library changed from outside (an import made by the
// main screen, a second start handing over a file) can never leave the panel holding freed
// memory; when the panel finds the library changed under it, it refreshes itself.
// Choosers and the confirmation box answer later and act only if the panel still exists.
// Message thread only.
class LibraryPanel : public juce::Component, private juce::ListBoxModel, private juce::AsyncUpdater
{
public:
    using InstrumentCallback = std::function<void(const FileReference& file, int presetIndex, const juce::String& name)>;

    static constexpr int fileRowHeight = 24;
    static constexpr int instrumentRowHeight = 22;

    LibraryPanel(LibraryManager& library, FileAccess& fileAccess);
    ~LibraryPanel() override;

    // Re-reads the library (folders, search, counts) and redraws everything.
    void refresh();

    InstrumentCallback onLoad;
    InstrumentCallback onAudition;
    // After every change the panel made to the library (imports, removals).
    std::function<void()> onLibraryChanged;

    // The audition status line; the owner writes it (shown in the wide layout only).
    juce::Label& getInfoLabel() noexcept { return infoLabel; }

    // What the panel shows, for its owner and for tests.
    juce::String getStatusText() const { return statusLabel.getText(); }
    const juce::String& getSelectedFolder() const noexcept { return selectedFolder; }
    const std::vector<juce::String>& getFilteredIds() const noexcept { return filteredIds; }
    juce::StringArray getChipLabels() const;
    juce::ListBox& getFilesList() noexcept { return filesList; }
    juce::ListBox& getInstrumentsList() noexcept { return instrumentsList; }
    juce::TextEditor& getSearchBox() noexcept { return searchBox; }

    // The selected file's id, and its selected instrument's row; empty / -1 when none.
    juce::String getSelectedEntryId() const;
    int getSelectedInstrumentRow() const;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // "37 arquivos  (2 nao encontrados)   -   note": the counts, and the storage note only
    // in a tall panel; empty in a short panel while nothing is missing.
    static juce::String statusTextFor(int total, int missing, bool tallPanel, const juce::String& storageNote);
    // "12 adicionados, 0 atualizados, 3 ignorados" and the problems, three spaces apart.
    static juce::String folderImportText(int added, int updated, int ignored, const juce::StringArray& problems);
    // The question of the folder removal for `count` entries.
    static juce::String removeFolderQuestion(const juce::String& folder, int count);
    // "0:005  Grand" for a SoundFont preset, the bare name otherwise.
    static juce::String instrumentRowText(bool soundFont, int bank, int program, const juce::String& name);
    // "12 presets  SF2" or "1  SFZ".
    static juce::String fileCountText(bool soundFont, int instrumentCount);

private:
    class InstrumentModel : public juce::ListBoxModel
    {
    public:
        explicit InstrumentModel(LibraryPanel& ownerPanel) : owner(ownerPanel) {}
        int getNumRows() override;
        void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemDoubleClicked(int row, const juce::MouseEvent& event) override;
        void selectedRowsChanged(int lastRowSelected) override;

    private:
        LibraryPanel& owner;
    };

    // Files list.
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& event) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent& event) override;
    void selectedRowsChanged(int lastRowSelected) override;

    void handleAsyncUpdate() override;

    void importFiles();
    void importFolder();
    void removeSelectedFile();
    void removeCurrentFolder();
    void selectFolder(const juce::String& folder);
    void rebuildFolderChips();
    void addFolderChip(const juce::String& folder, const juce::String& label, bool selected);
    void loadSelected();
    void auditionSelected();
    void updateLoadButton();
    void fileSelectionChanged();

    // The entry shown in a row of the files list, looked up now; null when out of range or
    // gone. Valid only until the library next changes: never kept.
    const LibraryEntry* entryAtRow(int row) const;
    const LibraryEntry* getSelectedEntry() const;
    void noteLibraryChangedOutside() const;
    int countInSelectedFolder() const;

    LibraryManager& library;
    FileAccess& fileAccess;

    // The last search: entry ids in the library's order, with where each entry sat in the
    // library's vector then (a hint that saves the lookup while nothing has changed).
    std::vector<juce::String> filteredIds;
    std::vector<std::size_t> filteredHints;
    std::size_t entryCountSeen = 0;

    juce::TextEditor searchBox;
    juce::Viewport folderChipViewport;
    juce::Component folderChipStrip;
    juce::OwnedArray<juce::TextButton> folderChips;
    // A chip's click may rebuild the chips: the old ones wait here until the click is over.
    juce::OwnedArray<juce::TextButton> retiredChips;
    juce::StringArray chipFolders;
    juce::StringArray folderNamesCache;
    juce::String selectedFolder;

    juce::ListBox filesList;
    InstrumentModel instrumentModel { *this };
    juce::ListBox instrumentsList;

    juce::TextButton importFilesButton { "Importar arquivos" };
    juce::TextButton importFolderButton { "Importar pasta" };
    juce::TextButton removeFileButton { "Remover arquivo" };
    juce::TextButton removeFolderButton { "Remover pasta" };
    juce::TextButton loadButton { "Carregar no layer" };
    juce::TextButton listenButton { "OUVIR", "Toca uma frase curta com o instrumento selecionado" };

    juce::Label statusLabel;
    juce::Label infoLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LibraryPanel)
};
} // namespace mvs

/*
 * Shows the library as two linked lists, files and the selected file's instruments, narrowed by a
 * search text and a folder chip. refresh() runs the search and keeps the ids and positions of the
 * entries found; the list callbacks turn a row back into an entry through entryAtRow(). When they
 * notice that the library was changed elsewhere, they ask for a later refresh(). Load and listen
 * requests leave through onLoad and onAudition. Imports and removals change the library, save it,
 * refresh the panel and then call onLibraryChanged, in that order.
 */
#include "ui/screen/library/LibraryPanel.h"

#include "files/FileAccess.h"
#include "storage/LibraryManager.h"
#include "ui/controls/Theme.h"
#include "ui/screen/library/LibraryFolderChips.h"
#include "ui/screen/library/LibraryPanelLayout.h"

#include <algorithm>

namespace mvs
{
namespace
{
const juce::Colour panelFill { 0xFF0E1319 };
const juce::Colour rowFill { 0xFF10151B };
const juce::Colour fileSelectedFill { 0x592F6BFF };       // the accent blue, translucent
const juce::Colour instrumentSelectedFill { 0x597A3CFF }; // the theme violet, translucent
const juce::Colour countText { 0xFF8A94A3 };
const juce::Colour infoText { 0xFF6A95FF };
const juce::Colour placeholderText { 0xFF808080 };
const juce::Colour loadReadyFill { 0xD935E26A };
const juce::Colour loadReadyText { 0xD9000000 };

bool isSoundFont(const LibraryEntry& entry)
{
    return entry.format == static_cast<std::int32_t>(InstrumentFormat::soundFont2);
}

// Texts of this panel use the framework's default typeface, plain.
juce::Font plainFont(float height)
{
    return juce::Font(height);
}
} // namespace

LibraryPanel::LibraryPanel(LibraryManager& libraryToShow, FileAccess& access)
    : library(libraryToShow), fileAccess(access), filesList("files", this), instrumentsList("instruments", &instrumentModel)
{
    searchBox.setComponentID("librarySearch");
    searchBox.setMultiLine(false);
    searchBox.setTextToShowWhenEmpty("Buscar timbre...", placeholderText);
    searchBox.onTextChange = [this] { refresh(); };

    folderChipViewport.setComponentID("libraryChips");
    // The strip is a member, so the viewport is told not to delete it.
    folderChipViewport.setViewedComponent(&folderChipStrip, false);
    folderChipViewport.setScrollBarsShown(false, true, false, true);
    folderChipViewport.setScrollBarThickness(8);
    folderChipViewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::all);

    filesList.setComponentID("libraryFiles");
    filesList.setRowHeight(fileRowHeight);
    instrumentsList.setComponentID("libraryInstruments");
    instrumentsList.setRowHeight(instrumentRowHeight);

    importFilesButton.setComponentID("libraryImportFiles");
    importFolderButton.setComponentID("libraryImportFolder");
    removeFileButton.setComponentID("libraryRemoveFile");
    removeFolderButton.setComponentID("libraryRemoveFolder");
    loadButton.setComponentID("libraryLoad");
    listenButton.setComponentID("libraryListen");
    importFilesButton.onClick = [this] { importFiles(); };
    importFolderButton.onClick = [this] { importFolder(); };
    // Where the file access cannot pick folders the button stays visible but disabled.
    importFolderButton.setEnabled(fileAccess.supportsFolders());
    removeFileButton.onClick = [this] { removeSelectedFile(); };
    removeFolderButton.onClick = [this] { removeCurrentFolder(); };
    // The panel starts in the view of all folders, where there is no folder to remove;
    // selectFolder() switches the button.
    removeFolderButton.setEnabled(false);
    loadButton.onClick = [this] { loadSelected(); };
    listenButton.onClick = [this] { auditionSelected(); };

    statusLabel.setComponentID("libraryStatus");
    statusLabel.setFont(plainFont(12.0f));
    statusLabel.setColour(juce::Label::textColourId, countText);
    infoLabel.setComponentID("libraryInfo");
    infoLabel.setFont(plainFont(12.0f));
    infoLabel.setColour(juce::Label::textColourId, infoText);
    infoLabel.setJustificationType(juce::Justification::centredLeft);

    updateLoadButton();
    for (auto* child : std::initializer_list<juce::Component*> { &searchBox, &filesList, &instrumentsList,
                                                                 &importFilesButton, &importFolderButton,
                                                                 &removeFileButton, &removeFolderButton,
                                                                 &loadButton, &listenButton, &statusLabel,
                                                                 &infoLabel })
        addAndMakeVisible(child);
    // Added hidden, unlike the others: rebuildFolderChips() shows it once the library has folders.
    addChildComponent(folderChipViewport);
    // There are no chips yet, so this first call builds them even when the library has no folder
    // names.
    refresh();
}

LibraryPanel::~LibraryPanel()
{
    // The lists are detached from their models, so that nothing during destruction can ask a model
    // that is already gone for rows.
    cancelPendingUpdate();
    filesList.setModel(nullptr);
    instrumentsList.setModel(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Reading the library

void LibraryPanel::refresh()
{
    // The folder names come before the search, because rebuilding the chips clears a selected
    // folder that no longer exists. Searching first would filter by the vanished folder.
    const auto names = library.folderNames();
    if (names != folderNamesCache || folderChips.isEmpty())
    {
        folderNamesCache = names;
        rebuildFolderChips();
    }

    const auto found = library.search(searchBox.getText(), selectedFolder);
    // The position of each hit is its pointer's distance from the first entry, which requires
    // search() to return pointers into library.entries. Ids and hints share one index, the list
    // row.
    const auto* first = library.entries.data();
    filteredIds.clear();
    filteredHints.clear();
    filteredIds.reserve(found.size());
    filteredHints.reserve(found.size());
    for (const auto* entry : found)
    {
        filteredIds.push_back(entry->id);
        filteredHints.push_back(static_cast<std::size_t>(entry - first));
    }
    // getNumRows() and entryAtRow() compare this with the current size to notice entries added or
    // removed elsewhere.
    entryCountSeen = library.entries.size();
    // Whatever made this refresh necessary has been taken in.
    cancelPendingUpdate();

    // The lists ask for their row counts in here, so the filtered ids must be complete by now.
    filesList.updateContent();
    instrumentsList.updateContent();
    filesList.repaint();
    instrumentsList.repaint();

    // Counts over the whole library, not only the files that the search and the folder let
    // through.
    const auto missing = std::count_if(library.entries.begin(), library.entries.end(),
                                       [](const LibraryEntry& e) { return e.missing; });
    statusLabel.setText(statusTextFor(static_cast<int>(library.entries.size()), static_cast<int>(missing),
                                      getHeight() >= LibraryPanelLayout::shortBelow, fileAccess.storageNote()),
                        juce::dontSendNotification);
    // The text just set decides whether a short panel shows the status line, so the layout has to
    // follow it.
    resized();
}

// A short panel speaks up only about missing files: 3 files with 1 missing give "3 arquivos  (1
// não encontrado)", and with none missing the text is empty. A tall panel also gets the storage
// note.
juce::String LibraryPanel::statusTextFor(int total, int missing, bool tallPanel, const juce::String& storageNote)
{
    if (!tallPanel && missing == 0)
        return {};
    juce::String text = juce::String(total) + (total == 1 ? " arquivo" : " arquivos");
    if (missing > 0)
        text << "  (" << missing << juce::String::fromUTF8(missing == 1 ? " n\xc3\xa3o encontrado)" : " n\xc3\xa3o encontrados)");
    if (tallPanel)
        text << "   -   " << storageNote;
    return text;
}

// Turns a row of the files list into its library entry, or null for a row out of range or an entry
// that is gone. The pointer goes into library.entries, so it must not be kept across a change of
// the library.
const LibraryEntry* LibraryPanel::entryAtRow(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= filteredIds.size())
        return nullptr;
    // The id decides which entry a row means; the hint only saves searching for it.
    const auto& id = filteredIds[static_cast<std::size_t>(row)];
    const auto hint = filteredHints[static_cast<std::size_t>(row)];
    const auto& entries = library.entries;
    // A changed size asks for a refresh even if this row's hint still fits, since rows may have to
    // be added or dropped elsewhere in the list.
    if (entries.size() != entryCountSeen)
        noteLibraryChangedOutside();
    if (hint < entries.size() && entries[hint].id == id)
        return &entries[hint];

    // The library changed since the last search: find the entry again, and search again soon.
    noteLibraryChangedOutside();
    const auto it = std::find_if(entries.begin(), entries.end(), [&id](const LibraryEntry& e) { return e.id == id; });
    return it != entries.end() ? &*it : nullptr;
}

// The readers are const, but triggering the update is not, hence the cast. Several triggers before
// the message loop runs end in a single refresh().
void LibraryPanel::noteLibraryChangedOutside() const
{
    // Called while painting or answering the lists, where a refresh must not run at once.
    const_cast<LibraryPanel*>(this)->triggerAsyncUpdate();
}

void LibraryPanel::handleAsyncUpdate()
{
    refresh();
}

const LibraryEntry* LibraryPanel::getSelectedEntry() const
{
    return entryAtRow(filesList.getSelectedRow(0));
}

juce::String LibraryPanel::getSelectedEntryId() const
{
    const auto* entry = getSelectedEntry();
    return entry != nullptr ? entry->id : juce::String();
}

// The list's selected row may still belong to the file shown before, so it is checked against the
// current file's instruments. -1 means that there is nothing to load.
int LibraryPanel::getSelectedInstrumentRow() const
{
    const auto* entry = getSelectedEntry();
    const int row = instrumentsList.getSelectedRow(0);
    if (entry == nullptr || row < 0 || static_cast<std::size_t>(row) >= entry->instruments.size())
        return -1;
    return row;
}

// Leaves out the search text: removing a folder takes files that the current search hides too, and
// the question to the user must count them.
int LibraryPanel::countInSelectedFolder() const
{
    return static_cast<int>(library.search({}, selectedFolder).size());
}

// ---------------------------------------------------------------------------------------------
// Folder chips

juce::StringArray LibraryPanel::getChipLabels() const
{
    juce::StringArray labels;
    for (const auto* chip : folderChips)
        labels.add(chip->getButtonText());
    return labels;
}

void LibraryPanel::rebuildFolderChips()
{
    // May clear selectedFolder, which is passed by reference.
    const auto chips = buildLibraryFolderChips(folderNamesCache, selectedFolder);

    retiredChips.clear();
    // The old chips leave the strip at once, so they are neither drawn nor clicked while they wait
    // to be freed.
    for (auto* chip : folderChips)
        folderChipStrip.removeChildComponent(chip);
    retiredChips.swapWith(folderChips);
    // Runs parallel to folderChips: the same index is the same chip. addFolderChip() fills both.
    chipFolders.clear();
    if (!retiredChips.isEmpty())
    {
        // Freed after the click that may be running in one of them has returned.
        juce::Component::SafePointer<LibraryPanel> safeThis(this);
        // The panel itself may be deleted before this message arrives, which the safe pointer
        // catches.
        juce::MessageManager::callAsync(
            [safeThis]
            {
                if (safeThis != nullptr)
                    safeThis->retiredChips.clear();
            });
    }

    for (const auto& chip : chips)
        addFolderChip(chip.folder, chip.label, chip.selected);

    // Without any folder the whole chip row disappears, and resized() gives its space to the rest.
    folderChipViewport.setVisible(!folderNamesCache.isEmpty());
    resized();
}

void LibraryPanel::addFolderChip(const juce::String& folder, const juce::String& label, bool selected)
{
    auto* chip = folderChips.add(std::make_unique<juce::TextButton>(label));
    chip->setToggleState(selected, juce::dontSendNotification);
    chip->setColour(juce::TextButton::buttonOnColourId, theme::accent);
    chip->setWantsKeyboardFocus(false);
    chip->onClick = [this, folder]
    {
        // The chip may be retired by what follows; work on a copy of its folder.
        const auto target = folder;
        selectFolder(target);
    };
    chipFolders.add(folder);
    folderChipStrip.addAndMakeVisible(chip);
}

void LibraryPanel::selectFolder(const juce::String& folder)
{
    selectedFolder = folder;
    // Needed here although refresh() follows, because refresh() rebuilds the chips only when the
    // folder names have changed.
    rebuildFolderChips();
    // Back to the left end, where the leading or back chip of the new level is.
    folderChipViewport.setViewPosition(0, 0);
    // Reads the member and not the argument, since the rebuild may have cleared an unknown folder.
    removeFolderButton.setEnabled(selectedFolder.isNotEmpty());
    refresh();
}

// ---------------------------------------------------------------------------------------------
// Files list

int LibraryPanel::getNumRows()
{
    if (library.entries.size() != entryCountSeen)
        noteLibraryChangedOutside();
    // The count of the last search, not of the library, so that the rows always match filteredIds
    // until the refresh has run.
    return static_cast<int>(filteredIds.size());
}

// For example "12 presets  SF2" for a SoundFont with 12 presets and "1  SFZ" for a file with one
// instrument.
juce::String LibraryPanel::fileCountText(bool soundFont, int instrumentCount)
{
    return juce::String(instrumentCount) + (soundFont ? " presets  SF2" : "  SFZ");
}

void LibraryPanel::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto* entry = entryAtRow(row);
    // The entry can vanish between the last search and this paint; the row then stays unpainted
    // until the refresh removes it.
    if (entry == nullptr)
        return;
    g.fillAll(selected ? fileSelectedFill : rowFill);

    g.setColour(entry->missing ? theme::redOrange : juce::Colours::white);
    g.setFont(plainFont(14.0f));
    g.drawText(entry->missing ? "! " + entry->name : entry->name, 8, 0, width - 120, height,
               juce::Justification::centredLeft, true);

    g.setColour(countText);
    g.setFont(plainFont(12.0f));
    // Right-aligned, 8 pixels short of the edge: in a row 400 wide the text area runs from 284 to
    // 392.
    g.drawText(fileCountText(isSoundFont(*entry), static_cast<int>(entry->instruments.size())), width - 116, 0, 108,
               height, juce::Justification::centredRight, true);
}

void LibraryPanel::selectedRowsChanged(int)
{
    fileSelectionChanged();
}

void LibraryPanel::listBoxItemClicked(int, const juce::MouseEvent&)
{
    // Also for the row that was selected already: the first instrument is chosen again.
    fileSelectionChanged();
}

void LibraryPanel::listBoxItemDoubleClicked(int, const juce::MouseEvent&)
{
    // A double click on a file means its first instrument, whatever was selected before. A file
    // without instruments leaves no valid row, and loadSelected() then does nothing.
    instrumentsList.selectRow(0);
    loadSelected();
}

// Order matters: updateContent() takes in the new file's row count before row 0 is selected. If
// row 0 was selected already, the list reports no change, so the repaint and the button update are
// done here directly.
void LibraryPanel::fileSelectionChanged()
{
    instrumentsList.updateContent();
    instrumentsList.selectRow(0);
    instrumentsList.repaint();
    updateLoadButton();
}

// ---------------------------------------------------------------------------------------------
// Instruments list

int LibraryPanel::InstrumentModel::getNumRows()
{
    // The instruments list keeps no data of its own; it follows the file selected in the other
    // list.
    const auto* entry = owner.getSelectedEntry();
    return entry != nullptr ? static_cast<int>(entry->instruments.size()) : 0;
}

// Bank and program number make sense for SoundFont presets only: bank 0, program 5 and the name
// "Piano" give "0:005  Piano".
juce::String LibraryPanel::instrumentRowText(bool soundFont, int bank, int program, const juce::String& name)
{
    if (!soundFont)
        return name;
    return juce::String(bank) + ":" + juce::String(program).paddedLeft('0', 3) + "  " + name;
}

void LibraryPanel::InstrumentModel::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    // The row is checked again because a paint can come after the selected file has changed but
    // before the list has taken in its new row count.
    const auto* entry = owner.getSelectedEntry();
    if (entry == nullptr || row < 0 || static_cast<std::size_t>(row) >= entry->instruments.size())
        return;
    const auto& info = entry->instruments[static_cast<std::size_t>(row)];
    g.fillAll(selected ? instrumentSelectedFill : rowFill);
    g.setColour(juce::Colours::white);
    g.setFont(plainFont(13.0f));
    g.drawText(instrumentRowText(isSoundFont(*entry), info.bank, info.program, info.name), 8, 0, width - 12, height,
               juce::Justification::centredLeft, true);
}

void LibraryPanel::InstrumentModel::listBoxItemDoubleClicked(int, const juce::MouseEvent&)
{
    owner.loadSelected();
}

void LibraryPanel::InstrumentModel::selectedRowsChanged(int)
{
    owner.updateLoadButton();
}

// ---------------------------------------------------------------------------------------------
// Load and listen

void LibraryPanel::updateLoadButton()
{
    // Colours alone show whether there is something to load; the button stays enabled, and
    // loadSelected() ignores a click without a valid selection.
    const bool ready = getSelectedInstrumentRow() >= 0;
    loadButton.setColour(juce::TextButton::buttonColourId, ready ? loadReadyFill : theme::panel);
    loadButton.setColour(juce::TextButton::textColourOffId, ready ? loadReadyText : theme::textDim);
    loadButton.repaint();
}

void LibraryPanel::loadSelected()
{
    const auto* entry = getSelectedEntry();
    const int row = getSelectedInstrumentRow();
    if (entry == nullptr || row < 0 || !onLoad)
        return;
    // Copies: what onLoad does may change the library.
    const auto file = entry->file;
    const auto info = entry->instruments[static_cast<std::size_t>(row)];
    // Passes on the instrument's own index and not the list row.
    onLoad(file, info.index, info.name);
}

void LibraryPanel::auditionSelected()
{
    const auto* entry = getSelectedEntry();
    const int row = getSelectedInstrumentRow();
    // An entry marked missing is not auditioned, whereas loadSelected() passes such an entry on to
    // onLoad.
    if (!onAudition || entry == nullptr || entry->missing || row < 0)
        return;
    // Copied for the same reason as in loadSelected(): the entry pointer may not survive the
    // callback.
    const auto file = entry->file;
    const auto info = entry->instruments[static_cast<std::size_t>(row)];
    onAudition(file, info.index, info.name);
}

// ---------------------------------------------------------------------------------------------
// Imports and removals

void LibraryPanel::importFiles()
{
    // The picker answers later, perhaps after the panel is gone, so the callback holds a safe
    // pointer instead of this.
    juce::Component::SafePointer<LibraryPanel> safeThis(this);
    fileAccess.pickSoundFiles(
        [safeThis](std::vector<FileAccess::PickedFile> picked)
        {
            if (safeThis == nullptr || picked.empty())
                return;
            auto& panel = *safeThis;
            juce::StringArray problems;
            for (const auto& item : picked)
            {
                // A picked file may come without a path; its bookmark then has to identify it, and
                // the file name is filled in from the display name.
                FileReference reference = item.path.isNotEmpty() ? FileReference(item.path) : FileReference();
                reference.bookmark = item.bookmark;
                if (reference.fileName.isEmpty())
                    reference.fileName = reference.displayName();
                problems.addArray(panel.library.importFile(reference, {}).problems);
            }
            // Saved once after the loop, not once for each file.
            panel.library.save();
            panel.refresh();
            if (panel.onLibraryChanged)
                panel.onLibraryChanged();
            // onLibraryChanged may have deleted the panel, hence the second check. The problems
            // are written after refresh(), which would otherwise replace them with the file count.
            if (safeThis != nullptr && !problems.isEmpty())
            {
                panel.statusLabel.setText(problems.joinIntoString("   "), juce::dontSendNotification);
                // In a short panel the status line appears only when it has text, so it needs a
                // new layout to be seen.
                panel.resized();
            }
        });
}

// For 3, 1 and 2 without problems the text is "3 adicionados, 1 atualizados, 2 ignorados";
// problems follow on the same line.
juce::String LibraryPanel::folderImportText(int added, int updated, int ignored, const juce::StringArray& problems)
{
    juce::String text;
    text << added << " adicionados, " << updated << " atualizados, " << ignored << " ignorados";
    if (!problems.isEmpty())
        text << "   " << problems.joinIntoString("   ");
    return text;
}

void LibraryPanel::importFolder()
{
    juce::Component::SafePointer<LibraryPanel> safeThis(this);
    fileAccess.pickFolder(
        [safeThis](juce::File folder, juce::String treeReference)
        {
            if (safeThis == nullptr)
                return;
            // The answer is either a real directory or a tree reference; the directory wins if
            // both are given. Neither one means that nothing was chosen.
            const bool isFolder = folder.isDirectory();
            if (!isFolder && treeReference.isEmpty())
                return; // cancelled
            auto& panel = *safeThis;
            const auto result = isFolder ? panel.library.importFolder(folder) : panel.library.importTree(treeReference);
            panel.library.save();
            panel.refresh();
            if (panel.onLibraryChanged)
                panel.onLibraryChanged();
            // Checked again because onLibraryChanged may have deleted the panel.
            if (safeThis == nullptr)
                return;
            panel.statusLabel.setText(folderImportText(result.added, result.updated, result.ignored, result.problems),
                                      juce::dontSendNotification);
            panel.resized();
        });
}

void LibraryPanel::removeSelectedFile()
{
    const auto* entry = getSelectedEntry();
    if (entry == nullptr)
        return;
    // The entry points into library.entries and must not be used after this call. The refresh
    // comes before onLibraryChanged, so a listener finds the panel up to date.
    library.removeById(entry->id);
    library.save();
    refresh();
    if (onLibraryChanged)
        onLibraryChanged();
}

juce::String LibraryPanel::removeFolderQuestion(const juce::String& folder, int count)
{
    juce::String text;
    text << "Tirar da biblioteca a pasta \"" << folder << "\" e tudo abaixo dela?\n\n"
         << count << (count == 1 ? " timbre sai da lista. " : " timbres saem da lista. ")
         << juce::String::fromUTF8("Os arquivos continuam onde est\xc3\xa3o no seu computador; "
                                   "d\xc3\xa1 para import\xc3\xa1-los de novo quando quiser.");
    return text;
}

void LibraryPanel::removeCurrentFolder()
{
    // An empty selection stands for all folders, which this button must not remove.
    if (selectedFolder.isEmpty())
        return;
    const int count = countInSelectedFolder();
    if (count == 0)
        return;
    // The box does not block, and the selection can change while it is open. The copy keeps the
    // removal to the folder named in the question.
    const auto folder = selectedFolder;
    juce::Component::SafePointer<LibraryPanel> safeThis(this);
    juce::NativeMessageBox::showYesNoBox(juce::MessageBoxIconType::QuestionIcon, "Remover pasta",
                                         removeFolderQuestion(folder, count), this,
                                         juce::ModalCallbackFunction::create(
                                             [safeThis, folder](int result)
                                             {
                                                 // 1 is the answer yes; no or a dismissed box gives
                                                 // another value and changes nothing.
                                                 if (result != 1 || safeThis == nullptr)
                                                     return;
                                                 auto& panel = *safeThis;
                                                 panel.library.removeFolder(folder);
                                                 panel.library.save();
                                                 // Returns to all folders. The chips are first
                                                 // rebuilt from the old names; the refresh() at the
                                                 // end of selectFolder() then finds the names changed
                                                 // and rebuilds them.
                                                 panel.selectFolder({});
                                                 if (panel.onLibraryChanged)
                                                     panel.onLibraryChanged();
                                             }));
}

// ---------------------------------------------------------------------------------------------
// Drawing and layout

void LibraryPanel::paint(juce::Graphics& g)
{
    g.fillAll(panelFill);
}

// Also called directly after changes to the status text or the chips, because both decide how the
// height is shared out.
void LibraryPanel::resized()
{
    // Judged by the height inside the margins. A short panel gives up the status line unless it
    // has something to say.
    const bool shortPanel = juce::jmax(0, getHeight() - 2 * LibraryPanelLayout::margin) < LibraryPanelLayout::shortBelow;
    const bool statusVisible = !shortPanel || statusLabel.getText().isNotEmpty();
    const auto layout = LibraryPanelLayout::compute(getWidth(), getHeight(), statusVisible,
                                                    folderChipViewport.isVisible());
    statusLabel.setVisible(statusVisible);
    statusLabel.setBounds(layout.status);
    importFilesButton.setBounds(layout.importFiles);
    importFolderButton.setBounds(layout.importFolder);
    removeFileButton.setBounds(layout.removeFile);
    removeFolderButton.setBounds(layout.removeFolder);
    loadButton.setBounds(layout.load);
    listenButton.setBounds(layout.listen);
    infoLabel.setBounds(layout.info);

    if (folderChipViewport.isVisible())
    {
        folderChipViewport.setBounds(layout.chips);
        std::vector<int> textWidths;
        for (auto* chip : folderChips)
        {
            // Chip widths follow the text in the font that the look and feel will draw with at
            // this height, so a chip fits its label under another look as well.
            const auto font = getLookAndFeel().getTextButtonFont(*chip, layout.chipHeight);
            textWidths.push_back(static_cast<int>(font.getStringWidthFloat(chip->getButtonText())));
        }
        const auto placement = LibraryPanelLayout::placeChips(textWidths, layout.chipHeight, layout.chipMinWidth,
                                                              folderChipViewport.getWidth());
        // placeChips() gets one width per chip, and its rectangles are read back in the same
        // order.
        for (int i = 0; i < folderChips.size(); ++i)
            folderChips[i]->setBounds(placement.chips[static_cast<std::size_t>(i)]);
        // Keeps the strip's current position, which is the scroll offset, so a new layout does not
        // jump back to the first chip.
        folderChipStrip.setBounds(folderChipStrip.getX(), folderChipStrip.getY(), placement.stripWidth,
                                  layout.chipHeight);
    }

    searchBox.setBounds(layout.search);
    filesList.setBounds(layout.files);
    instrumentsList.setBounds(layout.instruments);
}
} // namespace mvs

/*
 * Runs the preset list: a row is an index into the preset folder's entries, and the buttons act
 * through the row selected in the list box. Load, rename and delete first turn that row into a
 * file and work on the file from then on, so a rescan while a prompt is open cannot redirect them
 * to another preset. Prompt answers arrive later through callbacks that check a SafePointer. Once
 * a confirmed answer is handled, refresh reads the folder again and brings the rows back in step
 * with it.
 */
#include "ui/screen/presets/PresetListComponent.h"

#include "session/SessionController.h"
#include "storage/PresetManager.h"
#include "ui/controls/Theme.h"
#include "ui/screen/presets/PresetListLayout.h"

namespace mvs
{
// The controller reference is declared before the list box, so it is already bound when the list
// box takes this object as its model.
PresetListComponent::PresetListComponent(SessionController& controllerToUse)
    : controller(controllerToUse), listBox("presets", this)
{
    listBox.setComponentID("presets");
    listBox.setRowHeight(rowHeight);
    loadButton.setComponentID("presetLoad");
    saveButton.setComponentID("presetSaveCurrent");
    renameButton.setComponentID("presetRename");
    deleteButton.setComponentID("presetDelete");

    addAndMakeVisible(listBox);
    for (auto* button : { &loadButton, &renameButton, &deleteButton, &saveButton })
        addAndMakeVisible(*button);
    loadButton.onClick = [this] { loadSelected(); };
    saveButton.onClick = [this] { saveCurrent(); };
    renameButton.onClick = [this] { rename(); };
    deleteButton.onClick = [this] { remove(); };
    refresh();
}

PresetListComponent::~PresetListComponent()
{
    // Without this the list box would still point at its model while this object is being torn
    // down.
    listBox.setModel(nullptr);
}

void PresetListComponent::refresh()
{
    // The rescan comes first: the row count and the index of the current preset are both read from
    // the entries it leaves behind.
    controller.presets.rescan();
    listBox.updateContent();
    const int current = controller.presets.indexOf(controller.currentPresetFile);
    if (current >= 0)
    {
        listBox.selectRow(current, false, true);
        // selectRow does not scroll to a row that was already selected.
        listBox.scrollToEnsureRowIsOnscreen(current);
    }
    // A row's text can change while the row count and the selection stay the same, so the whole
    // list is marked for redrawing.
    listBox.repaint();
}

juce::File PresetListComponent::selectedEntry() const
{
    // The row is -1 when nothing is selected. The upper bound is checked too, because the entries
    // belong to the controller and may have shrunk since the list box last counted them.
    const int row = listBox.getSelectedRow();
    const auto& entries = controller.presets.entries();
    if (row < 0 || row >= (int) entries.size())
        return {};
    return entries[(size_t) row].file;
}

void PresetListComponent::loadSelected()
{
    const auto file = selectedEntry();
    if (file == juce::File())
        return;
    if (controller.loadPresetByName(file))
    {
        // Nothing of this object is used after onLoaded, since the owner closes the overlay there.
        if (onLoaded)
            onLoaded();
        return;
    }
    // Deleted or spoilt from outside since the last scan: the list shows what is there now.
    refresh();
}

void PresetListComponent::askName(const juce::String& title, const juce::String& initialName, NameCallback onName)
{
    // Without an owner handler the request is dropped and onName never runs.
    if (onAskName)
        onAskName(title, initialName, std::move(onName));
}

void PresetListComponent::saveCurrent()
{
    const auto& current = controller.currentPresetFile;
    // The name is offered again only while the current preset's file is still on disk; otherwise
    // the prompt opens blank.
    const bool stored = current != juce::File() && current.existsAsFile();
    const auto initialName = stored ? controller.currentPresetName : juce::String();
    juce::Component::SafePointer<PresetListComponent> safeThis(this);
    askName("Salvar preset", initialName,
            [safeThis](const juce::String& name)
            {
                if (safeThis == nullptr || name.trim().isEmpty())
                    return;
                FileWriteResult outcome;
                // The callback cannot return a result, so the failure text waits in promptError
                // until takePromptError collects it. A save that returns false while outcome is
                // still ok leaves no text.
                if (!safeThis->controller.saveCurrentPreset(name, {}, &outcome) && !outcome.ok())
                    safeThis->promptError = juce::String::fromUTF8("Não foi possível salvar: ")
                                            + describeWriteError(outcome.errorCode);
                // Runs after a failed save as well, so the list shows what the folder really
                // holds.
                safeThis->refresh();
            });
}

void PresetListComponent::rename()
{
    const auto file = selectedEntry();
    if (file == juce::File())
        return;
    // The name stored in the file; the preset folder reads only regular files within its limit.
    Preset stored;
    // If the file cannot be loaded, the prompt still opens, with an empty name.
    const auto initialName = controller.presets.load(file, stored) ? stored.name : juce::String();
    juce::Component::SafePointer<PresetListComponent> safeThis(this);
    // The file is captured by value: the answer applies to the preset chosen when the prompt
    // opened, even if the selection has moved since.
    askName("Renomear preset", initialName,
            [safeThis, file](const juce::String& name)
            {
                if (safeThis == nullptr || name.trim().isEmpty())
                    return;
                // Through the session, so renaming the current preset keeps it current.
                safeThis->controller.renamePreset(file, name);
                safeThis->refresh();
            });
}

juce::String PresetListComponent::takePromptError()
{
    // Copied before clearing, so a second call returns an empty text until another save fails.
    auto error = promptError;
    promptError.clear();
    return error;
}

juce::String PresetListComponent::deleteQuestion(const juce::File& file)
{
    return "Apagar \"" + file.getFileNameWithoutExtension() + "\"?";
}

void PresetListComponent::remove()
{
    const auto file = selectedEntry();
    if (file == juce::File())
        return;
    juce::Component::SafePointer<PresetListComponent> safeThis(this);
    const auto options = juce::MessageBoxOptions()
                             .withIconType(juce::MessageBoxIconType::WarningIcon)
                             .withTitle("Apagar preset")
                             .withMessage(deleteQuestion(file))
                             .withButton("Apagar")
                             .withButton("Cancelar")
                             .withAssociatedComponent(this);
    juce::AlertWindow::showAsync(options,
                                 [safeThis, file](int result)
                                 {
                                     // 1 is the first button added, "Apagar"; cancelling gives
                                     // another value and leaves the file alone.
                                     if (result != 1 || safeThis == nullptr)
                                         return;
                                     safeThis->controller.presets.remove(file);
                                     safeThis->refresh();
                                 });
}

int PresetListComponent::getNumRows()
{
    return (int) controller.presets.entries().size();
}

void PresetListComponent::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto& entries = controller.presets.entries();
    // A list box may ask for rows past the last entry, to fill the space below it.
    if (row < 0 || row >= (int) entries.size())
        return;
    const auto& entry = entries[(size_t) row];

    if (selected)
        g.fillAll(theme::accent.withAlpha((juce::uint8) 0x59));
    else
        g.fillAll(row % 2 == 1 ? theme::fillDark : theme::surface);

    // Row r answers program change r, shown as r + 1; rows past 128 have no program change.
    g.setFont(themeFont(11.5f, true));
    // Row 127 is the last with a number, shown as 128; row 128 gets a dash.
    if (row < numberedRows)
    {
        g.setColour(theme::textMuted);
        g.drawText(juce::String(row + 1), 8, 0, 26, rowHeight, juce::Justification::centredRight, false);
    }
    else
    {
        g.setColour(theme::textMuted.withAlpha((juce::uint8) 0x66));
        g.drawText("-", 8, 0, 26, rowHeight, juce::Justification::centredRight, false);
    }

    g.setColour(theme::text);
    g.setFont(themeFont(14.0f, true));
    // The text starts at 42 and leaves 12 free at the right: in a row 400 wide it is 346 wide and
    // ends at 388. Longer names end in an ellipsis.
    g.drawText(entry.name, 42, 4, width - 54, 18, juce::Justification::centredLeft, true);

    g.setColour(theme::textMuted);
    g.setFont(themeFont(11.5f, false));
    g.drawText(entry.displayName, 42, 21, width - 54, 16, juce::Justification::centredLeft, true);
    juce::ignoreUnused(height);
}

void PresetListComponent::listBoxItemDoubleClicked(int, const juce::MouseEvent&)
{
    // The first click of the pair has already selected the row, so the row argument is not needed.
    loadSelected();
}

void PresetListComponent::resized()
{
    const auto layout = PresetListLayout::compute(getWidth(), getHeight());
    listBox.setBounds(layout.list);
    loadButton.setBounds(layout.load);
    saveButton.setBounds(layout.save);
    renameButton.setBounds(layout.rename);
    deleteButton.setBounds(layout.remove);
}
} // namespace mvs

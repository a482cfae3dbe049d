#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mvs
{
class SessionController;

// The content of the presets overlay: the presets stored in the folder, numbered like the
// program changes that select them, with load, save, rename and delete under the list. It
// works on the session controller and its preset folder directly; names are asked through
// onAskName, which the owner supplies, and deleting asks for a confirmation first. Both
// prompts answer later on the message thread and act only if the panel still exists.
class PresetListComponent : public juce::Component, private juce::ListBoxModel
{
public:
    static constexpr int rowHeight = 40;
    static constexpr int numberedRows = 128;

    using NameCallback = std::function<void(const juce::String& name)>;

    explicit PresetListComponent(SessionController& controller);
    ~PresetListComponent() override;

    // Rescans the folder; selects and shows the current preset when it is stored.
    void refresh();
    // The file of the selected row; an empty File when nothing is selected.
    juce::File selectedEntry() const;

    void loadSelected();
    void saveCurrent();
    void rename();
    void remove();
    void askName(const juce::String& title, const juce::String& initialName, NameCallback onName);
    // Why the last confirmed prompt's save did not happen (empty when it did), taken once: the
    // owner keeps its prompt open with this text instead of closing it.
    juce::String takePromptError();

    juce::ListBox& getListBox() noexcept { return listBox; }

    void resized() override;

    // "Apagar "Name"?": the file name without its extension, in straight double quotes.
    static juce::String deleteQuestion(const juce::File& file);

    // Called after a preset was loaded; the owner closes the overlay.
    std::function<void()> onLoaded;
    // The owner's name prompt: shows the title and the initial name and calls the callback
    // with the confirmed name (never when the prompt is cancelled).
    std::function<void(const juce::String& title, const juce::String& initialName, NameCallback onName)> onAskName;

private:
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent& event) override;

    SessionController& controller;
    juce::String promptError;
    juce::ListBox listBox;
    juce::TextButton loadButton { "Carregar" };
    juce::TextButton saveButton { "Salvar atual" };
    juce::TextButton renameButton { "Renomear" };
    juce::TextButton deleteButton { "Apagar" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetListComponent)
};
} // namespace mvs

#pragma once

#include "ui/screen/presets/SavePresetLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mvs
{
// Styles a caption over a field: the text (no notification), bold 12 with a little spacing,
// in the dim text colour.
void styleCaptionLabel(juce::Label& label, const juce::String& text);

// The content of the save-preset overlay: a name field, an optional description field and
// two buttons. The owner uses it to save the current preset ("SALVAR", description shown)
// and as a plain name prompt ("OK", description hidden). It saves nothing itself: it hands
// the trimmed texts to onSave. Message thread only.
class SavePresetComponent : public juce::Component
{
public:
    SavePresetComponent();
    ~SavePresetComponent() override;

    // Prepares the form for one use; the owner calls it each time before showing the form.
    void reset(const juce::String& name, const juce::String& description, bool showDescription,
               const juce::String& buttonText);
    // Hands the trimmed texts to onSave; a blank name only puts the focus back in the name field.
    void submit();
    // One line under the fields saying why the save did not happen; cleared by reset and by
    // any change of the name.
    void showError(const juce::String& text);
    const juce::String& getErrorText() const noexcept { return errorText; }

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    juce::TextEditor& getDescriptionEditor() noexcept { return descriptionEditor; }

    std::function<void(const juce::String& name, const juce::String& description)> onSave;
    std::function<void()> onCancel;

private:
    void updateSaveButton();

    juce::Label nameLabel;
    juce::Label descriptionLabel;
    juce::TextEditor nameEditor;
    juce::TextEditor descriptionEditor;
    juce::TextButton saveButton { "SALVAR" };
    juce::TextButton cancelButton { "CANCELAR" };
    juce::String errorText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SavePresetComponent)
};
} // namespace mvs

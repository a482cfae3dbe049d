/*
 * Runs a small form that serves either as save form or as name prompt; reset picks which, by
 * showing or hiding the description and choosing what Return does in the name field. The save
 * button and Return both lead to submit, which passes the texts to onSave. The owner reports a
 * failure back through showError, and paint draws it under the fields.
 */
#include "ui/screen/presets/SavePresetComponent.h"

#include "ui/controls/Theme.h"

namespace mvs
{
void styleCaptionLabel(juce::Label& label, const juce::String& text)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(themeFont(12.0f, true).withExtraKerningFactor(0.06f));
    label.setColour(juce::Label::textColourId, theme::textDim);
}

SavePresetComponent::SavePresetComponent()
{
    styleCaptionLabel(nameLabel, "Nome do preset");
    // The accented letters are given as UTF-8 bytes, so they need the explicit pointer type; JUCE
    // reads a plain char literal as ASCII.
    styleCaptionLabel(descriptionLabel, juce::CharPointer_UTF8("Descri\xc3\xa7\xc3\xa3o (opcional)"));
    addAndMakeVisible(nameLabel);
    addAndMakeVisible(descriptionLabel);

    nameEditor.setComponentID("presetName");
    descriptionEditor.setComponentID("presetDescription");
    saveButton.setComponentID("presetSave");
    cancelButton.setComponentID("presetCancel");
    for (auto* editor : { &nameEditor, &descriptionEditor })
    {
        editor->setMultiLine(false);
        editor->setPasswordCharacter(0);
        editor->setFont(themeFont(15.0f, false));
        editor->setSelectAllWhenFocused(true);
        editor->setIndents(10, 8);
        addAndMakeVisible(*editor);
    }

    nameEditor.onReturnKey = [this] { descriptionEditor.grabKeyboardFocus(); };
    descriptionEditor.onReturnKey = [this] { submit(); };
    nameEditor.onTextChange = [this]
    {
        updateSaveButton();
        showError({});
    };
    saveButton.onClick = [this] { submit(); };
    cancelButton.onClick = [this]
    {
        if (onCancel)
            onCancel();
    };
    addAndMakeVisible(saveButton);
    addAndMakeVisible(cancelButton);
    updateSaveButton();
}

SavePresetComponent::~SavePresetComponent() = default;

void SavePresetComponent::updateSaveButton()
{
    saveButton.setEnabled(nameEditor.getText().trim().isNotEmpty());
}

void SavePresetComponent::reset(const juce::String& name, const juce::String& description, bool showDescription,
                                const juce::String& buttonText)
{
    // Setting the texts without a change message means onTextChange does not run, so the button
    // state and the old error are updated by hand below.
    nameEditor.setText(name, false);
    descriptionEditor.setText(description, false);
    descriptionLabel.setVisible(showDescription);
    descriptionEditor.setVisible(showDescription);
    saveButton.setButtonText(buttonText);
    updateSaveButton();
    showError({});
    // The form is reused, so the handler is set on each call: with the description hidden there is
    // no next field, and Return submits at once.
    if (showDescription)
        nameEditor.onReturnKey = [this] { descriptionEditor.grabKeyboardFocus(); };
    else
        nameEditor.onReturnKey = [this] { submit(); };
}

void SavePresetComponent::submit()
{
    const auto name = nameEditor.getText().trim();
    // Return reaches this point even while the save button is disabled, so the blank check is
    // needed here too.
    if (name.isEmpty())
    {
        nameEditor.grabKeyboardFocus();
        return;
    }
    // The description is passed on even when its field is hidden; it is then the text given to
    // reset.
    if (onSave)
        onSave(name, descriptionEditor.getText().trim());
}

void SavePresetComponent::showError(const juce::String& text)
{
    if (errorText == text)
        return;
    errorText = text;
    // The error line is all that paint draws, so only that strip is invalidated.
    repaint(SavePresetLayout::compute(getWidth(), getHeight()).errorLine);
}

void SavePresetComponent::paint(juce::Graphics& g)
{
    if (errorText.isEmpty())
        return;
    g.setColour(theme::redOrange);
    g.setFont(themeFont(13.0f, false));
    g.drawFittedText(errorText, SavePresetLayout::compute(getWidth(), getHeight()).errorLine, juce::Justification::centredLeft, 1);
}

void SavePresetComponent::resized()
{
    const auto layout = SavePresetLayout::compute(getWidth(), getHeight());
    nameLabel.setBounds(layout.nameLabel);
    nameEditor.setBounds(layout.nameEditor);
    saveButton.setBounds(layout.saveButton);
    descriptionLabel.setBounds(layout.descriptionLabel);
    descriptionEditor.setBounds(layout.descriptionEditor);
    cancelButton.setBounds(layout.cancelButton);
}
} // namespace mvs

/*
 * Runs one save form in two roles, with pendingNameHandler as the switch: while it is set, OK runs
 * the handler, otherwise OK saves the session. saveDialog clears it and askPresetName sets it;
 * both then title the overlay, reset the form, show it and ask for the focus. OK comes back
 * through form.onSave into formSaved. Success closes the overlays or returns to the preset list,
 * and failure leaves the form open with its error.
 */
#include "ui/screen/PresetSaveFlow.h"

#include "files/FileWriteResult.h"
#include "session/SessionController.h"
#include "ui/screen/common/OverlayPanel.h"
#include "ui/screen/presets/PresetListComponent.h"
#include "ui/screen/presets/SavePresetComponent.h"

namespace mvs
{
PresetSaveFlow::PresetSaveFlow(SessionController& sessionController, SavePresetComponent& saveForm,
                               OverlayPanel& formOverlay, PresetListComponent& list, OverlayPanel& listOverlay,
                               std::function<void(OverlayPanel&)> show, std::function<void()> close)
    : controller(sessionController), form(saveForm), saveOverlay(formOverlay), presetList(list),
      presetsOverlay(listOverlay), showOverlay(std::move(show)), closeOverlays(std::move(close))
{
    // Both callbacks capture this, so the form must not fire them once the flow is gone.
    form.onSave = [this](const juce::String& name, const juce::String& description) { formSaved(name, description); };
    form.onCancel = [this] { closeOverlays(); };
}

void PresetSaveFlow::formSaved(const juce::String& name, const juce::String& description)
{
    if (pendingNameHandler != nullptr)
    {
        // The handler may replace itself; call a copy.
        auto handler = pendingNameHandler;
        handler(name, description);
        return;
    }
    FileWriteResult outcome;
    // A false return may come without an error code in outcome, in which case the message falls
    // back to a general cause.
    if (!controller.saveCurrentPreset(name, description, &outcome))
    {
        // The form stays open with the cause; the session keeps its name.
        form.showError(juce::String::fromUTF8("Não foi possível salvar: ")
                       + (outcome.ok() ? juce::String::fromUTF8("o arquivo não foi gravado")
                                       : describeWriteError(outcome.errorCode)));
        return;
    }
    closeOverlays();
}

void PresetSaveFlow::confirmNewPreset(juce::Component& owner)
{
    const auto message = juce::String::fromUTF8("Esvaziar todas as layers para montar um timbre novo?\n\n"
                                                "Os presets que voc\xc3\xaa salvou continuam na biblioteca. S\xc3\xb3 o que est\xc3\xa1 montado agora \xc3\xa9 perdido.");
    // The session outlives its screens; a screen closed before the answer asks for nothing.
    juce::Component::SafePointer<juce::Component> safe(&owner);
    // The answer may arrive after this flow is destroyed, so the lambda captures the session
    // itself and not this.
    auto& session = controller;
    juce::NativeMessageBox::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, "Novo", message, &owner,
                                            juce::ModalCallbackFunction::create(
                                                [safe, &session](int result)
                                                {
                                                    // The box reports 1 for OK and 0 for Cancel.
                                                    if (safe != nullptr && result == 1)
                                                        session.newInitPreset();
                                                }));
}

void PresetSaveFlow::saveDialog()
{
    // A preset whose file has since been deleted counts as new, so its name is not offered again.
    const bool existing = controller.currentPresetFile != juce::File() && controller.currentPresetFile.existsAsFile();
    // A cancelled prompt leaves its handler set; without this, OK would run that handler instead
    // of saving.
    pendingNameHandler = nullptr;
    saveOverlay.setTitle("SALVAR PRESET");
    saveOverlay.repaint();
    form.reset(existing ? controller.currentPresetName : juce::String(), controller.currentDisplayName(), true, "SALVAR");
    showOverlay(saveOverlay);
    focusNameFieldSoon();
}

// Stores a handler and returns at once; onOk runs later, from formSaved, and may run again after
// each refused name. The form's description is ignored here.
void PresetSaveFlow::askPresetName(const juce::String& title, const juce::String& initialName,
                                   std::function<void(const juce::String&)> onOk)
{
    pendingNameHandler = [this, onOk = std::move(onOk)](const juce::String& name, const juce::String&)
    {
        // Copied first: clearing the handler destroys this lambda and what it captured.
        auto callback = onOk;
        // Kept so that a refused name can put the same handler back, captured onOk included.
        auto self = pendingNameHandler;
        pendingNameHandler = nullptr;
        if (callback)
            callback(name);
        // onOk returns nothing, so the list's verdict is fetched here, right after the call; an
        // empty error means the name was accepted.
        if (const auto error = presetList.takePromptError(); error.isNotEmpty())
        {
            // Nothing was stored: the prompt stays, with its cause, for another try.
            pendingNameHandler = self;
            form.showError(error);
            return;
        }
        presetList.refresh();
        showOverlay(presetsOverlay);
    };
    saveOverlay.setTitle(title.toUpperCase());
    saveOverlay.repaint();
    form.reset(initialName, {}, false, "OK");
    showOverlay(saveOverlay);
    focusNameFieldSoon();
}

// Defers the focus to a later message, because an OverlayPanel grabs the keyboard itself when it
// becomes visible and would take it from the name field.
void PresetSaveFlow::focusNameFieldSoon()
{
    // The overlay and its form go with the screen; the flow goes with them.
    juce::Component::SafePointer<OverlayPanel> overlay(&saveOverlay);
    juce::Component::SafePointer<SavePresetComponent> saveForm(&form);
    juce::MessageManager::callAsync(
        [overlay, saveForm]
        {
            // The overlay may have been closed or destroyed before the message arrives.
            if (overlay == nullptr || saveForm == nullptr || !overlay->isVisible())
                return;
            auto& editor = saveForm->getNameEditor();
            editor.grabKeyboardFocus();
            editor.selectAll();
        });
}
} // namespace mvs

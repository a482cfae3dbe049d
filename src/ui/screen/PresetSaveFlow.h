#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mvs
{
class OverlayPanel;
class PresetListComponent;
class SavePresetComponent;
class SessionController;

// Saving and naming presets on the main screen: the save form in its overlay, either saving
// the session as a preset or, as a plain name prompt for the preset list, handing the name to
// the list; and the question before a new, empty preset. A failed save or a name the list
// refused keeps the form open with the cause, for another try. The name field takes the keys
// once the form shows. Message thread only.
class PresetSaveFlow
{
public:
    // showOverlay: closes every overlay and shows this one; closeOverlays: closes them all.
    PresetSaveFlow(SessionController& controller, SavePresetComponent& form, OverlayPanel& saveOverlay,
                   PresetListComponent& presetList, OverlayPanel& presetsOverlay,
                   std::function<void(OverlayPanel&)> showOverlay, std::function<void()> closeOverlays);

    // The form to save the session, with its current name when it came from a preset file.
    void saveDialog();
    // The form as a name prompt: OK hands the name to onOk, then shows the preset list again.
    void askPresetName(const juce::String& title, const juce::String& initialName,
                       std::function<void(const juce::String&)> onOk);
    // Asks before emptying every layer for a new preset; the box belongs to owner.
    void confirmNewPreset(juce::Component& owner);

    bool hasPendingNameHandler() const noexcept { return pendingNameHandler != nullptr; }

private:
    void formSaved(const juce::String& name, const juce::String& description);
    void focusNameFieldSoon();

    SessionController& controller;
    SavePresetComponent& form;
    OverlayPanel& saveOverlay;
    PresetListComponent& presetList;
    OverlayPanel& presetsOverlay;
    std::function<void(OverlayPanel&)> showOverlay;
    std::function<void()> closeOverlays;

    // While the form serves as a plain name prompt: what its OK does.
    std::function<void(const juce::String&, const juce::String&)> pendingNameHandler;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetSaveFlow)
};
} // namespace mvs

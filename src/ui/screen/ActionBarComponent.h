#pragma once

#include "ui/controls/IconButton.h"
#include "ui/controls/LongPressDetector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mvs
{
// The row of main actions under the header: library, the preset arrows around the current
// preset's name, new, save, transpose, the keyboard toggle, devices, pads and settings. It
// keeps no session state: the owner tells it what to show and fills the callbacks, which a
// click calls (an empty one is not called). Holding or right-clicking a preset arrow opens
// the MIDI-learn menu of that preset-step action. Message thread only.
class ActionBarComponent : public juce::Component
{
public:
    static const char* const previousActionId; // "action_preset_prev"
    static const char* const nextActionId;     // "action_preset_next"

    // An invisible button that shows a faint highlight while hovered or pressed.
    class Hotspot : public juce::Button
    {
    public:
        Hotspot();
        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    };

    ActionBarComponent();
    ~ActionBarComponent() override;

    // What the name box shows; repaints.
    void setPreset(const juce::String& name, const juce::String& detail, bool isModified);
    // The transpose button's text ("+3", "0", "-5"), lit when not 0.
    void setTranspose(int semitones);
    // The compact form: square buttons without captions (brand at the left when shown).
    void setCompactLabels(bool compact);
    void setWideLayout(bool wide, bool keyboardShown);
    void setCompactLayout(bool compact, bool keyboardShown);
    void setShowBrand(bool show);
    void setDevicesAvailable(bool available);
    void setTransposeVisible(bool visible);

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    std::function<void()> onLibrary;
    std::function<void()> onSave;
    std::function<void()> onSettings;
    std::function<void()> onPresets;
    std::function<void()> onDevices;
    std::function<void()> onPads;
    std::function<void()> onTranspose;
    std::function<void(bool shown)> onKeyboardToggled;
    std::function<void(int delta)> onPresetStep;
    std::function<void()> onNew;

    // For the owner's and the tests' eyes.
    const juce::Rectangle<int>& getNameArea() const noexcept { return nameArea; }
    const juce::Rectangle<int>& getLibraryArea() const noexcept { return libraryArea; }
    const juce::Rectangle<int>& getBrandArea() const noexcept { return brandArea; }
    const juce::String& getPresetName() const noexcept { return presetName; }
    const juce::String& getPresetDetail() const noexcept { return presetDetail; }
    bool isModified() const noexcept { return modified; }
    // The text the name box's title shows: the name, with " *" when modified.
    juce::String titleText() const;

    // The owner lights these while the pads sound or a device is in use (toggle state only).
    juce::Button& getPadsButton() noexcept { return padsButton; }
    juce::Button& getDevicesButton() noexcept { return devicesButton; }
    // No sound: the devices button lights in the warning colour until a device plays again.
    void setAudioStopped(bool stopped);
    bool showsAudioStopped() const noexcept { return audioStopped; }

private:
    void callIfSet(const std::function<void()>& callback) const;
    void showLearnMenu(const char* actionId, juce::Point<int> screenPosition);

    Hotspot presetHotspot;
    Hotspot libraryHotspot;

    IconButton libraryButton;
    IconButton prevButton;
    IconButton nextButton;
    IconButton newButton;
    IconButton saveButton;
    IconButton settingsButton;
    IconButton keyboardButton;
    IconButton devicesButton;
    bool audioStopped = false;
    IconButton padsButton;
    IconButton transposeButton;

    bool compactLayout = false;
    bool wideLayout = false;
    bool showBrand = false;
    bool devicesAvailable = true;
    bool transposeVisible = false;

    juce::Rectangle<int> brandArea;
    juce::String presetName { "Init" };
    juce::String presetDetail;
    bool modified = false;
    bool compactLabels = false;
    juce::Rectangle<int> nameArea;
    juce::Rectangle<int> libraryArea;

    LongPressDetector prevLongPress;
    LongPressDetector nextLongPress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ActionBarComponent)
};
} // namespace mvs

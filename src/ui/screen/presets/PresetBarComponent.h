#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mvs
{
class SessionController;

// The strip of preset buttons under the action bar: one per stored preset (at most 128),
// numbered like the program changes that select them, the current preset's button lit.
// Rebuilt by the owner after each rescan of the preset folder; between rebuilds it only
// moves the light, following the controller's change messages. Message thread only.
class PresetBarComponent : public juce::Component, private juce::ChangeListener
{
public:
    static constexpr int maxButtons = 128;

    explicit PresetBarComponent(SessionController& controller);
    ~PresetBarComponent() override;

    // Recreates the buttons from the preset folder's current entries.
    void rebuild();
    // Lights the current preset's button (none when it is not among the first 128 entries);
    // rebuilds first when the number of entries changed.
    void syncSelection();

    int getNumButtons() const noexcept { return buttons.size(); }
    juce::TextButton* getButton(int index) const noexcept { return buttons[index]; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The text of the button at index i: "3  Name".
    static juce::String buttonText(int index, const juce::String& presetName);
    static juce::String buttonTooltip(int index);
    static juce::Font buttonFont();

private:
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void presetClicked(const juce::File& file);

    SessionController& controller;
    juce::Viewport viewport;
    juce::Component content;
    juce::OwnedArray<juce::TextButton> buttons;
    // The preset file each button loads, by button index: a click loads what the button shows
    // even if the folder was rescanned since the last rebuild.
    juce::Array<juce::File> buttonFiles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBarComponent)
};
} // namespace mvs

/*
 * Shows the first presets as a row of numbered buttons that scrolls sideways, and loads one when
 * it is clicked. rebuild() creates the buttons and keeps each one's file at the same index in
 * buttonFiles. A change message from the controller leads to syncSelection(), which lights the
 * button of the current preset, or calls rebuild() when the number of buttons no longer fits the
 * list. A click goes through presetClicked(), which checks the file against the list before asking
 * the controller to load it.
 */
#include "ui/screen/presets/PresetBarComponent.h"

#include "files/PathUtils.h"
#include "session/SessionController.h"
#include "storage/PresetManager.h"
#include "ui/controls/Theme.h"
#include "ui/screen/presets/PresetBarLayout.h"

namespace mvs
{
PresetBarComponent::PresetBarComponent(SessionController& controllerToUse) : controller(controllerToUse)
{
    // Both scroll bars are hidden, but the last argument still allows horizontal scrolling without
    // one.
    viewport.setScrollBarsShown(false, false, false, true);
    // Dragging scrolls for input that cannot hover, such as touch; a mouse drag does not.
    viewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::nonHover);
    // The false keeps the viewport from deleting content, which is a member of this class.
    viewport.setViewedComponent(&content, false);
    addAndMakeVisible(viewport);
    controller.addChangeListener(this);
    rebuild();
}

PresetBarComponent::~PresetBarComponent()
{
    // Done first, so that no change message can reach a bar whose buttons are being taken down.
    controller.removeChangeListener(this);
    buttons.clear();
}

juce::String PresetBarComponent::buttonText(int index, const juce::String& presetName)
{
    return juce::String(index + 1) + "  " + presetName;
}

juce::String PresetBarComponent::buttonTooltip(int index)
{
    // Shown numbers start at 1: index 0 reads "Carrega o preset 1 (Program Change 1)".
    const juce::String number(index + 1);
    return "Carrega o preset " + number + " (Program Change " + number + ")";
}

juce::Font PresetBarComponent::buttonFont()
{
    return themeFont(12.0f, true);
}

void PresetBarComponent::rebuild()
{
    buttons.clear();
    buttonFiles.clear();
    const auto& entries = controller.presets.entries();
    for (int i = 0; i < (int) entries.size() && i < maxButtons; ++i)
    {
        const auto& entry = entries[(size_t) i];
        auto* button = new juce::TextButton(buttonText(i, entry.name));
        button->setTooltip(buttonTooltip(i));
        button->setColour(juce::TextButton::buttonColourId, theme::panel);
        button->setColour(juce::TextButton::buttonOnColourId, theme::accent.withAlpha((juce::uint8) 0x59));
        button->setColour(juce::TextButton::textColourOffId, theme::textDim);
        button->setColour(juce::TextButton::textColourOnId, theme::text);
        // The light means "current preset", which syncSelection() decides; a click alone must not
        // change it.
        button->setClickingTogglesState(false);
        button->setComponentID("preset" + juce::String(i + 1));
        // The handler keeps its own copy of the file, because a reference into the list could
        // dangle once the list changes.
        const auto file = entry.file;
        button->onClick = [this, file] { presetClicked(file); };
        buttons.add(button);
        buttonFiles.add(file);
        content.addAndMakeVisible(button);
    }
    syncSelection();
    // New buttons have no bounds, and the bar's own size has not changed, so nothing else would
    // lay them out.
    resized();
    repaint();
}

void PresetBarComponent::presetClicked(const juce::File& file)
{
    // A preset that left the folder since the last rebuild is not loaded; neither is the
    // current one reloaded.
    if (controller.presets.indexOf(file) < 0)
        return;
    if (pathsEqual(file.getFullPathName(), controller.currentPresetFile.getFullPathName()))
        return;
    controller.loadPresetByName(file);
}

void PresetBarComponent::syncSelection()
{
    const auto& entries = controller.presets.entries();
    const int wanted = juce::jmin((int) entries.size(), maxButtons);
    // rebuild() calls back into this method, but by then the count equals wanted, so the two do
    // not go round again.
    if (buttons.size() != wanted)
    {
        rebuild();
        return;
    }
    const int current = controller.presets.indexOf(controller.currentPresetFile);
    const bool currentShown = current >= 0 && current < maxButtons;
    for (int i = 0; i < buttons.size(); ++i)
    {
        // currentShown is tested first because current may be -1 or beyond the last button. Paths
        // are compared, not indexes, so the light follows the file a button would load.
        const bool lit = currentShown && pathsEqual(buttonFiles[i].getFullPathName(), entries[(size_t) current].file.getFullPathName());
        buttons[i]->setToggleState(lit, juce::dontSendNotification);
    }
}

void PresetBarComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    syncSelection();
}

void PresetBarComponent::resized()
{
    viewport.setBounds(getLocalBounds());
    std::vector<int> textWidths;
    textWidths.reserve((size_t) buttons.size());
    const auto font = buttonFont();
    for (auto* button : buttons)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(font, button->getButtonText(), 0.0f, 0.0f);
        // The -1 measures all glyphs and true counts spaces too. Widths are pushed in button
        // order, since the layout's rectangles are read back by the same index.
        textWidths.push_back((int) glyphs.getBoundingBox(0, -1, true).getWidth());
    }
    const auto layout = PresetBarLayout::compute(textWidths, getWidth(), getHeight());
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds(layout.buttons[(size_t) i]);
    content.setSize(layout.contentWidth, getHeight());
}

void PresetBarComponent::paint(juce::Graphics& g)
{
    g.fillAll(theme::window);
    if (!buttons.isEmpty())
        return;
    g.setColour(theme::textMuted);
    g.setFont(themeFont(11.5f, false));
    // The width stops at 0, so a bar narrower than the 24 px of margins does not give a negative
    // rectangle.
    g.drawText(juce::CharPointer_UTF8("Salve um preset para t\xc3\xaa-lo aqui \xe2\x80\x94 o n\xc3\xbamero \xc3\xa9 o mesmo do Program Change"),
               juce::Rectangle<int>(12, 0, juce::jmax(getWidth() - 24, 0), getHeight()), juce::Justification::centredLeft, true);
}
} // namespace mvs

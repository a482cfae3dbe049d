/*
 * Links the library panel to the session controller: a layer button sets targetLayer, and the
 * panel's onLoad and onAudition callbacks become controller calls for that layer or for the
 * preview. News travels back through controller.onAuditionChanged, which rewrites the panel's info
 * line. The controller holds a single such callback, so the browser takes it over when built and
 * clears it when destroyed. The controller is held by reference and must outlive the browser.
 */
#include "ui/screen/library/BrowserComponent.h"

#include "session/SessionController.h"
#include "ui/controls/Theme.h"
#include "ui/screen/library/BrowserLayout.h"

namespace mvs
{
BrowserComponent::BrowserComponent(SessionController& controllerToUse, LibraryManager& library, FileAccess& fileAccess)
    : controller(controllerToUse), libraryPanel(library, fileAccess),
      shownWatcher(*this,
                   [this](bool shown)
                   {
                       if (!shown)
                           controller.stopAudition();
                   })
{
    // The buttons form one radio group, so a click lights one and puts out the others. Layer 0
    // starts lit to agree with the initial targetLayer of 0.
    for (int layer = 0; layer < numLayerButtons; ++layer)
    {
        auto* button = layerButtons.add(std::make_unique<juce::TextButton>("LAYER " + juce::String(layer + 1)));
        button->setComponentID("browserLayer" + juce::String(layer + 1));
        button->setClickingTogglesState(true);
        button->setRadioGroupId(layerRadioGroup);
        button->setColour(juce::TextButton::buttonOnColourId, layerColour(layer));
        button->setToggleState(layer == 0, juce::dontSendNotification);
        layerStrip.addAndMakeVisible(button);
    }
    layerViewport.setComponentID("browserLayers");
    // The false leaves ownership with this class: the strip is a member, and the viewport must not
    // delete it.
    layerViewport.setViewedComponent(&layerStrip, false);
    layerViewport.setScrollBarsShown(false, false, false, true);
    layerViewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::nonHover);

    hintLabel.setComponentID("browserHint");
    hintLabel.setText("Escolha o layer de destino e toque duas vezes num instrumento.", juce::dontSendNotification);
    hintLabel.setFont(themeFont(11.5f, false));
    hintLabel.setColour(juce::Label::textColourId, theme::textMuted);

    addAndMakeVisible(layerViewport);
    addAndMakeVisible(hintLabel);
    addAndMakeVisible(libraryPanel);

    // The handlers capture this without a guard, which holds because the buttons and the panel are
    // members and go with the browser.
    for (int layer = 0; layer < numLayerButtons; ++layer)
        layerButtons[layer]->onClick = [this, layer] { targetLayer = layer; };
    libraryPanel.onLoad = [this](const FileReference& file, int presetIndex, const juce::String& name)
    { loadIntoTarget(file, presetIndex, name); };
    libraryPanel.onAudition = [this](const FileReference& file, int presetIndex, const juce::String& name)
    { listen(file, presetIndex, name); };
    controller.onAuditionChanged = [this] { updateAuditionStatus(); };
}

BrowserComponent::~BrowserComponent()
{
    // Cleared before stopAudition() below, so that a change of state during the stop cannot call
    // updateAuditionStatus() on a half-destroyed browser.
    controller.onAuditionChanged = nullptr;
    // A plug-in editor closed with the library open takes the browser with it without hiding it
    // first: a preview must not go on (or start when its load finishes) with nobody to stop it.
    controller.stopAudition();
}

void BrowserComponent::loadIntoTarget(const FileReference& file, int presetIndex, const juce::String& name)
{
    // The preview ends before the load is requested. onLoaded comes last, because the owner may
    // close the overlay in it.
    controller.stopAudition();
    controller.loadInstrument(targetLayer, file, presetIndex, name);
    if (onLoaded)
        onLoaded(targetLayer);
}

void BrowserComponent::listen(const FileReference& file, int presetIndex, const juce::String& name)
{
    // File and preset must both match: another preset of the same file needs its own audition()
    // call. While a preview is still loading the state is not playing, so a second request also
    // goes to audition().
    if (controller.auditionState == SessionController::AuditionState::playing && controller.auditionFile == file
        && controller.auditionPresetIndex == presetIndex)
    {
        controller.playAuditionPhrase(); // already loaded: play it again, no reload
        return;
    }
    controller.audition(file, presetIndex, name);
}

// The state comes as an int, so the header can do with a forward declaration of SessionController.
juce::String BrowserComponent::auditionStatusText(int state, const juce::String& controllerText)
{
    switch (state)
    {
        case static_cast<int>(SessionController::AuditionState::playing):
            return "Ouvindo: " + controllerText;
        case static_cast<int>(SessionController::AuditionState::idle):
            return {};
        default:
            return controllerText;
    }
}

void BrowserComponent::updateAuditionStatus()
{
    libraryPanel.getInfoLabel().setText(
        auditionStatusText(static_cast<int>(controller.auditionState), controller.auditionStatus),
        juce::dontSendNotification);
}

void BrowserComponent::setTargetLayer(int layer)
{
    targetLayer = juce::jlimit(0, numLayerButtons - 1, layer);
    auto& button = *layerButtons[targetLayer];
    // No notification is sent, so targetLayer is set directly above instead of through onClick.
    button.setToggleState(true, juce::dontSendNotification);

    if (!layerViewport.getViewArea().contains(button.getBounds()))
    {
        // Centres the button: at x 328 and 76 wide in a viewport of 400, x is 328 + 38 - 200 =
        // 166. The viewport itself limits this to the end of the strip.
        const int x = juce::jmax(0, button.getX() + button.getWidth() / 2 - layerViewport.getWidth() / 2);
        layerViewport.setViewPosition(x, 0);
    }
}

void BrowserComponent::resized()
{
    // The layout gets the real button count and returns one rectangle for each, which the indexing
    // below relies on.
    const auto layout = BrowserLayout::compute(getWidth(), getHeight(), layerButtons.size());
    layerViewport.setBounds(layout.viewport);
    layerStrip.setBounds(layout.strip);
    for (int k = 0; k < layerButtons.size(); ++k)
        layerButtons[k]->setBounds(layout.buttons[static_cast<std::size_t>(k)]);
    hintLabel.setVisible(layout.hintVisible);
    hintLabel.setBounds(layout.hint);
    libraryPanel.setBounds(layout.panel);
}
} // namespace mvs

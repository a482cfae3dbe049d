/*
 * Binds three toggle buttons to a layer's parameters through JUCE attachments and reports only
 * real changes of power and mute to the owner. The FX light has no parameter: the owner has to
 * call pollEffects() regularly for it to follow the settings record. The processor must outlive
 * the object, which keeps references and pointers into it.
 */
#include "ui/screen/layers/LayerSwitches.h"

#include "session/PlayerProcessor.h"
#include "ui/controls/IconSet.h"
#include "ui/controls/Theme.h"
#include "ui/screen/common/LearnMenuOpener.h"
#include "ui/screen/layers/LayerEffects.h"

namespace mvs
{
LayerSwitches::LayerSwitches(juce::Component& owner, PlayerProcessor& processor, int layerIndex, const Tooltips& tooltips)
    : powerButton(icons::power, {}, theme::brightGreen),
      fxButton(icons::sliderBars, {}, theme::redOrange),
      settings(processor.engine.layerSettings[static_cast<size_t>(layerIndex)]),
      powerLongPress(learnMenuOpener(owner, enabledParameter)),
      soloLongPress(learnMenuOpener(owner, soloParameter)),
      muteLongPress(learnMenuOpener(owner, muteParameter))
{
    // The index is used unchecked here and for the settings record, so the caller passes a valid
    // layer.
    const auto& handles = processor.params.layers[static_cast<size_t>(layerIndex)];
    enabledParameter = handles.enabled;
    soloParameter = handles.solo;
    muteParameter = handles.mute;

    powerButton.setComponentID("power");
    soloButton.setComponentID("solo");
    muteButton.setComponentID("mute");
    fxButton.setComponentID("fx");

    powerButton.setClickingTogglesState(true);
    powerButton.flat = true;
    soloButton.setClickingTogglesState(true);
    muteButton.setClickingTogglesState(true);
    // The cast picks the 0..255 overload of withAlpha; 0xD9 is 217, about 85 % opaque.
    soloButton.setColour(juce::TextButton::buttonOnColourId, theme::yellow.withAlpha(static_cast<juce::uint8>(0xD9)));
    muteButton.setColour(juce::TextButton::buttonOnColourId, theme::redOrange.withAlpha(static_cast<juce::uint8>(0xD9)));

    // Each attachment sets its button to the parameter's current value as it is built, so the
    // shown states read further down start out right and no change is reported for them.
    if (enabledParameter != nullptr)
        powerAttachment = std::make_unique<juce::ButtonParameterAttachment>(*enabledParameter, powerButton);
    if (soloParameter != nullptr)
        soloAttachment = std::make_unique<juce::ButtonParameterAttachment>(*soloParameter, soloButton);
    if (muteParameter != nullptr)
        muteAttachment = std::make_unique<juce::ButtonParameterAttachment>(*muteParameter, muteButton);

    powerButton.setTooltip(tooltips.power);
    soloButton.setTooltip(tooltips.solo);
    muteButton.setTooltip(tooltips.mute);
    powerButton.addMouseListener(&powerLongPress, false);
    soloButton.addMouseListener(&soloLongPress, false);
    muteButton.addMouseListener(&muteLongPress, false);

    // onStateChange also fires on hover and press: only a change of the switch is passed on.
    shownEnabled = layerEnabled();
    powerButton.onStateChange = [this]
    {
        if (layerEnabled() != shownEnabled)
        {
            // Stored before the callback runs, so a state change set off by the callback itself is
            // not reported a second time.
            shownEnabled = layerEnabled();
            if (onEnabledChanged)
                onEnabledChanged();
        }
    };
    shownMute = muteButton.getToggleState();
    muteButton.onStateChange = [this]
    {
        if (muteButton.getToggleState() != shownMute)
        {
            shownMute = muteButton.getToggleState();
            if (onMuteChanged)
                onMuteChanged();
        }
    };
}

LayerSwitches::~LayerSwitches()
{
    // The detectors are declared after the buttons and so are destroyed first; without this the
    // buttons would still hold pointers to them.
    powerButton.removeMouseListener(&powerLongPress);
    soloButton.removeMouseListener(&soloLongPress);
    muteButton.removeMouseListener(&muteLongPress);
}

void LayerSwitches::addTo(juce::Component& parent)
{
    // The parent does not take ownership: the buttons stay members of this object.
    for (juce::Component* c : { static_cast<juce::Component*>(&powerButton), static_cast<juce::Component*>(&fxButton),
                                static_cast<juce::Component*>(&soloButton), static_cast<juce::Component*>(&muteButton) })
        parent.addAndMakeVisible(*c);
}

bool LayerSwitches::layerEnabled() const
{
    // Reads the normalised 0..1 value of the parameter, not the button's state.
    return enabledParameter == nullptr || enabledParameter->getValue() >= 0.5f;
}

void LayerSwitches::pollEffects()
{
    const bool on = layerHasActiveEffects(settings);
    // A notification would run the button's onClick, which opens the detail panel in the mixer
    // strip.
    if (on != fxButton.getToggleState())
        fxButton.setToggleState(on, juce::dontSendNotification);
}
} // namespace mvs

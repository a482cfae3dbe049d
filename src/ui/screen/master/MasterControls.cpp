/*
 * Gives both master views the same setup and the same poll, so volume, limiter and EQ light behave
 * alike. Each view passes in its own controls and its own ClipWatch; no state is kept here.
 */
#include "ui/screen/master/MasterControls.h"

#include "session/PlayerProcessor.h"
#include "ui/controls/MvsLookAndFeel.h"
#include "ui/controls/Theme.h"
#include "ui/screen/master/MasterChanges.h"

namespace mvs::masterControls
{
void setUpVolume(Fader& fader, PlayerProcessor& processor)
{
    fader.setComponentID("volume");
    if (auto* volume = processor.params.masterVolume)
        fader.attach(*volume);
    fader.slider.setColour(sliderAccentColourId, theme::redOrange);
    fader.setDetent(0.0, 2.0);
}

std::unique_ptr<juce::ButtonParameterAttachment> setUpLimiter(juce::TextButton& button, PlayerProcessor& processor)
{
    button.setComponentID("limiter");
    button.setClickingTogglesState(true);
    button.setColour(juce::TextButton::buttonOnColourId, theme::brightGreen.withAlpha(static_cast<juce::uint8>(0xBF)));
    // Without a limiter parameter the button still toggles but the result is null, so callers must
    // accept an empty attachment.
    if (auto* limiter = processor.params.masterLimiter)
        return std::make_unique<juce::ButtonParameterAttachment>(*limiter, button);
    return nullptr;
}

std::uint32_t clipCount(PlayerProcessor& processor) noexcept
{
    return processor.engine.getMasterBus().clipCount.load();
}

bool poll(PlayerProcessor& processor, ClipWatch& watch, IconButton& eqButton)
{
    const bool clipped = watch.update(clipCount(processor));
    const bool changed = masterHasChanges(processor.engine.masterSettings);
    // The light is set without notification, so listeners do not take it for a user's click.
    if (changed != eqButton.getToggleState())
        eqButton.setToggleState(changed, juce::dontSendNotification);
    return clipped;
}
} // namespace mvs::masterControls

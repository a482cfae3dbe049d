/*
 * Builds and paints the pads strip and turns its clicks into requests. The volume fader and the
 * play button act on their parameters through attachments, while the arrows go through stepKey(),
 * which looks for a playable key and asks the controller for it. stepKey() leaves shownKey alone;
 * setShownKey() updates it, so the painted name follows what the owner reports and not the last
 * click. resized() fills the keyArea that paint() draws the name in.
 */
#include "ui/screen/pads/PadStripComponent.h"

#include "formats/PadLibrary.h"
#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "ui/controls/MidiLearnMenu.h"
#include "ui/controls/MvsLookAndFeel.h"
#include "ui/controls/Theme.h"
#include "ui/screen/common/LearnMenuOpener.h"
#include "ui/screen/pads/PadKeys.h"
#include "ui/screen/pads/PadsLayout.h"

namespace mvs
{
PadStripComponent::PadStripComponent(SessionController& sessionController)
    : controller(sessionController),
      playButton(icons::power, {}, theme::accent),
      playLongPress(learnMenuOpener(*this, onParameter)),
      previousKeyButton(icons::chevronLeft, {}, theme::brightGreen),
      nextKeyButton(icons::chevronRight, {}, theme::brightGreen)
{
    auto& params = controller.processor.params;
    onParameter = params.padsOn;

    volumeFader.setComponentID("volume");
    volumeFader.narrow = true;
    volumeFader.slider.setColour(sliderAccentColourId, theme::accent);
    volumeFader.valueLabel.setFont(themeFont(10.0f, false));
    if (params.padsVolume != nullptr)
    {
        volumeFader.attach(*params.padsVolume);
        volumeFader.setDetentToDefault(2.0);
    }
    addAndMakeVisible(volumeFader);

    playButton.setComponentID("play");
    playButton.flat = true;
    // The attachment writes the button's toggle state to the parameter on a click, so the click
    // has to flip that state first; without this line it would write the old value back.
    playButton.setClickingTogglesState(true);
    playButton.setTooltip(juce::String::fromUTF8("Toca / para os pads. Clique direito (ou toque longo) para mapear num bot\xc3\xa3o ou pedal."));
    if (onParameter != nullptr)
        onAttachment = std::make_unique<juce::ButtonParameterAttachment>(*onParameter, playButton);
    playButton.addMouseListener(&playLongPress, false);
    addAndMakeVisible(playButton);

    previousKeyButton.setComponentID("previousKey");
    nextKeyButton.setComponentID("nextKey");
    previousKeyButton.flat = true;
    nextKeyButton.flat = true;
    previousKeyButton.setTooltip("Tom anterior");
    nextKeyButton.setTooltip(juce::String::fromUTF8("Pr\xc3\xb3ximo tom"));
    previousKeyButton.onClick = [this] { stepKey(-1); };
    nextKeyButton.onClick = [this] { stepKey(+1); };
    addAndMakeVisible(previousKeyButton);
    addAndMakeVisible(nextKeyButton);

    // Clicks on the background open the pads panel; the children keep theirs.
    setInterceptsMouseClicks(true, true);
}

PadStripComponent::~PadStripComponent()
{
    // playLongPress is declared after playButton and so destroyed before it; the button must not
    // be left with a pointer to a listener that is gone.
    playButton.removeMouseListener(&playLongPress);
}

bool PadStripComponent::setShownKey(int key)
{
    if (key == shownKey)
        return false;
    shownKey = key;
    repaint();
    return true;
}

void PadStripComponent::stepKey(int delta)
{
    // The search starts from the controller's key, not from shownKey, which may lag behind. Files
    // are tested at each press, twelve at most. If the current key is the sole playable one, the
    // search comes back to it and it is requested again.
    const int next = PadKeys::step(controller.currentPadKey(), delta, [this](int key)
                                   { return PadKeys::isPlayable(controller.padLibrary.fileForKey(key)); });
    if (next >= 0)
        controller.setPadsKey(next);
    else if (onOpen)
        onOpen();
}

void PadStripComponent::resized()
{
    const auto l = PadsLayout::strip(getWidth(), getHeight());
    keyArea = l.key;
    // Both flags are set before the bounds, because setBounds() can run the fader's own resized()
    // at once.
    volumeFader.narrow = !l.across;
    volumeFader.horizontal = l.across;
    previousKeyButton.setBounds(l.previousKey);
    nextKeyButton.setBounds(l.nextKey);
    playButton.setBounds(l.play);
    volumeFader.setBounds(l.fader);
}

void PadStripComponent::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    drawPanelBackground(g, getLocalBounds().toFloat(), theme::surface, 8.0f);
    static const juce::String title { "PADS" };
    static const juce::String none { "-" };
    g.setColour(theme::textMuted);
    g.setFont(themeFont(9.5f, true).withExtraKerningFactor(0.14f));
    g.drawText(title, juce::Rectangle<int> { 0, 0, w, std::min(h, 18) }, juce::Justification::centred, true);

    g.setFont(themeFont(17.0f, true));
    // Both -1 (no key) and the initial -2 are drawn as a muted dash.
    g.setColour(shownKey >= 0 ? theme::accent : theme::textMuted);
    g.drawText(shownKey >= 0 ? PadKeys::name(std::min(shownKey, 11)) : none, keyArea, juce::Justification::centred, true);
}

void PadStripComponent::paintOverChildren(juce::Graphics& g)
{
    if (onParameter != nullptr)
        drawMidiLearnMarker(g, *this, onParameter->getParameterID(),
                            playButton.getPosition().toFloat() + juce::Point<float>(2.0f, 2.0f), 7.0f);
}

void PadStripComponent::mouseUp(const juce::MouseEvent& e)
{
    // A drag or the right button is not a click on the strip.
    if (e.mouseWasDraggedSinceMouseDown() || e.mods.isPopupMenu())
        return;
    // An empty std::function throws when called, hence the test.
    if (onOpen)
        onOpen();
}
} // namespace mvs

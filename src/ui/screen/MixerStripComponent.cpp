/*
 * Shows one layer as a narrow mixer channel: power, solo, mute, effects button, fader, meter, name
 * and file name. The buttons and the fader are tied straight to the layer's parameters, while the
 * name and state are copied from the controller's slot on each change message, and a timer polls
 * the engine settings to light the effects button. resized() stores the computed layout, which
 * paint() and mouseUp() then use for the texts and their click area, as these are drawn here and
 * are not child components. Opening the detail view and choosing an instrument are left to
 * callbacks.
 */
#include "ui/screen/MixerStripComponent.h"

#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "ui/controls/MidiLearnMenu.h"
#include "ui/controls/MvsLookAndFeel.h"
#include "ui/controls/Theme.h"
#include "ui/screen/PanelBackground.h"
#include "ui/screen/LayerEffects.h"
#include "ui/screen/LearnMenuOpener.h"

namespace mvs
{
MixerStripComponent::MixerStripComponent(int index, SessionController& sessionController)
    : layerIndex(juce::jlimit(0, ParameterHandles::numLayers - 1, index)),
      controller(sessionController),
      processor(sessionController.processor),
      colour(layerColour(layerIndex)),
      numberText(juce::String(layerIndex + 1)),
      powerButton(icons::power, {}, theme::brightGreen),
      fxButton(icons::sliderBars, {}, theme::redOrange),
      powerLongPress(learnMenuOpener(*this, enabledParameter)),
      soloLongPress(learnMenuOpener(*this, soloParameter)),
      muteLongPress(learnMenuOpener(*this, muteParameter)),
      meter(processor.engine.getLayer(layerIndex).meter, 1, meterSegments)
{
    // The handles may be null. A control without its parameter is still shown, but gets no
    // attachment.
    auto& handles = processor.params.layers[static_cast<size_t>(layerIndex)];
    enabledParameter = handles.enabled;
    soloParameter = handles.solo;
    muteParameter = handles.mute;

    powerButton.setComponentID("power");
    powerButton.setClickingTogglesState(true);
    powerButton.flat = true;
    if (enabledParameter != nullptr)
        powerAttachment = std::make_unique<juce::ButtonParameterAttachment>(*enabledParameter, powerButton);
    shownEnabled = layerEnabled();
    // This also fires when the mouse enters or presses the button, so the last drawn state is
    // compared first. Only the name is repainted, since its colour is what depends on the layer
    // being on.
    powerButton.onStateChange = [this]
    {
        if (layerEnabled() != shownEnabled)
        {
            shownEnabled = layerEnabled();
            repaint(stripLayout.name);
        }
    };

    soloButton.setComponentID("solo");
    muteButton.setComponentID("mute");
    soloButton.setClickingTogglesState(true);
    muteButton.setClickingTogglesState(true);
    soloButton.setColour(juce::TextButton::buttonOnColourId, theme::yellow.withAlpha(static_cast<juce::uint8>(0xD9)));
    muteButton.setColour(juce::TextButton::buttonOnColourId, theme::redOrange.withAlpha(static_cast<juce::uint8>(0xD9)));
    if (soloParameter != nullptr)
        soloAttachment = std::make_unique<juce::ButtonParameterAttachment>(*soloParameter, soloButton);
    if (muteParameter != nullptr)
        muteAttachment = std::make_unique<juce::ButtonParameterAttachment>(*muteParameter, muteButton);

    powerButton.setTooltip("Liga/desliga o layer. Toque longo para mapear um botao do controlador.");
    soloButton.setTooltip("Solo. Toque longo para mapear um botao do controlador.");
    muteButton.setTooltip("Mudo. Toque longo para mapear um botao do controlador.");
    // The long press listens beside the button's own click handling; false leaves out events of
    // nested children.
    powerButton.addMouseListener(&powerLongPress, false);
    soloButton.addMouseListener(&soloLongPress, false);
    muteButton.addMouseListener(&muteLongPress, false);

    // Muting from anywhere may make M appear or vanish.
    muteButton.onStateChange = [this]
    {
        if (muteButton.getToggleState() != rememberedMute)
            resized();
    };

    fxButton.setComponentID("fx");
    fxButton.repaint();
    // A click does not toggle this button: its lit state means that effects are active and is set
    // by timerCallback() alone.
    fxButton.onClick = [this]
    {
        if (onOpenDetail)
            onOpenDetail(layerIndex);
    };
    fxButton.setTooltip("EQ / FX desta layer");
    startTimer(timerPeriodMs);
    addAndMakeVisible(powerButton);
    addAndMakeVisible(fxButton);
    addAndMakeVisible(soloButton);
    addAndMakeVisible(muteButton);

    fader.setComponentID("volume");
    if (handles.volume != nullptr)
        fader.attach(*handles.volume);
    fader.setDetent(0.0, 2.0);
    fader.slider.setColour(sliderAccentColourId, colour);
    addAndMakeVisible(fader);
    meter.setComponentID("meter");
    addAndMakeVisible(meter);

    // The controller reports only later changes, so the slot's present state is fetched once by
    // hand.
    controller.addChangeListener(this);
    updateStatus();
}

// Undoes the constructor's registrations while the buttons and the long-press members still exist.
// The controller is called here too, so it must outlive the strip.
MixerStripComponent::~MixerStripComponent()
{
    powerButton.removeMouseListener(&powerLongPress);
    soloButton.removeMouseListener(&soloLongPress);
    muteButton.removeMouseListener(&muteLongPress);
    controller.removeChangeListener(this);
    stopTimer();
}

// The parameter value is normalised to 0..1, so half is the switching point. Without a parameter
// the layer counts as on.
bool MixerStripComponent::layerEnabled() const
{
    return enabledParameter == nullptr || enabledParameter->getValue() >= 0.5f;
}

void MixerStripComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    updateStatus();
}

// Copies what the paint methods need, so that they do not read the slot themselves.
void MixerStripComponent::updateStatus()
{
    const auto& slot = controller.layerSlots[static_cast<size_t>(layerIndex)];
    slotState = static_cast<int>(slot.state);
    fileNameText = slot.file.fileName;
    switch (slot.state)
    {
        case LayerSlot::State::empty: nameText = "Vazio"; break;
        case LayerSlot::State::loading: nameText = "Carregando..."; break;
        case LayerSlot::State::loaded: nameText = slot.instrumentName; break;
        // A failed layer keeps its instrument's name if it has one; the red text in paintName()
        // then tells of the error.
        case LayerSlot::State::error:
            nameText = slot.instrumentName.isNotEmpty() ? slot.instrumentName : juce::String("Erro");
            break;
        default: break; // an unknown state keeps the name shown
    }
    repaint();
}

void MixerStripComponent::timerCallback()
{
    const bool on = layerHasActiveEffects(processor.engine.layerSettings[static_cast<size_t>(layerIndex)]);
    // Sent without notification, so that lighting the button is not taken for a click.
    if (on != fxButton.getToggleState())
        fxButton.setToggleState(on, juce::dontSendNotification);
}

void MixerStripComponent::resized()
{
    // The mute state is an input to the layout along with the size, which is why the mute button's
    // handler calls this method when the size has not changed.
    const bool muteOn = muteButton.getToggleState();
    stripLayout = MixerStripLayout::compute(getWidth(), getHeight(), muteOn);
    const auto& l = stripLayout;
    powerButton.setBounds(l.power);
    muteButton.setVisible(l.muteVisible);
    rememberedMute = muteOn;
    muteButton.setBounds(l.mute);
    soloButton.setBounds(l.solo);
    fxButton.setBounds(l.fx);
    meter.setBounds(l.meter);
    fader.setBounds(l.fader);
}

void MixerStripComponent::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    drawPanelBackgroundForClip(g, getLocalBounds(), theme::surface, 8.0f);
    // The colour bar leaves 10 pixels free at each end: a strip 70 wide gets a bar of 50, and one
    // under 20 gets none.
    const juce::Rectangle<float> bar { 10.0f, 0.0f, std::max(w - 20.0f, 0.0f), 3.0f };
    if (g.clipRegionIntersects(bar.getSmallestIntegerContainer()))
    {
        g.setColour(colour);
        g.fillRoundedRectangle(bar, 1.5f);
    }

    // Most paints are the meter's (30 a second, not opaque): the texts only where the clip reaches.
    if (g.clipRegionIntersects(stripLayout.name))
        paintName(g);
    if (g.clipRegionIntersects(stripLayout.status))
        paintFileName(g);
}

void MixerStripComponent::paintName(juce::Graphics& g)
{
    const auto name = stripLayout.name.toFloat();
    const float nx = name.getX(), ny = name.getY(), nw = name.getWidth(), nh = name.getHeight();
    // The badge is as wide as the name area is high, but no wider than the area. An area of 60 x
    // 24 gives s = 24, a badge of 20 x 20 with 12.4-point digits, and text from 29 pixels in, 31
    // wide.
    const float s = std::min(nw, nh);
    const juce::Rectangle<float> badge { nx + 2.0f, ny + 2.0f, std::max(s - 4.0f, 0.0f), std::max(nh - 4.0f, 0.0f) };
    g.setColour(colour);
    g.fillRoundedRectangle(badge, 5.0f);
    g.setColour(juce::Colours::white);
    g.setFont(themeFont(badge.getHeight() * 0.62f, true));
    g.drawText(numberText, badge, juce::Justification::centred, true);

    // Shrinks to zero when the badge uses up the width, so the text rectangle never starts beyond
    // the area.
    const float gap = std::min(nw - s, 5.0f);
    const bool error = slotState == static_cast<int>(LayerSlot::State::error);
    // An error outranks the on/off state: a failed layer is red even when switched off.
    g.setColour(error ? theme::redOrange : (layerEnabled() ? theme::text : theme::textMuted));
    g.setFont(themeFont(12.0f, true));
    g.drawText(nameText, juce::Rectangle<float> { nx + s + gap, ny, std::max(nw - s - gap, 0.0f), nh },
               juce::Justification::centredLeft, true);
}

void MixerStripComponent::paintFileName(juce::Graphics& g)
{
    const auto status = stripLayout.status.toFloat();
    g.setColour(theme::textMuted);
    g.setFont(themeFont(10.0f, false));
    static const juce::String noFile { "toque para escolher" };
    g.drawText(fileNameText.isNotEmpty() ? fileNameText : noFile,
               juce::Rectangle<float> { status.getX() + 2.0f, status.getY(), std::max(status.getWidth() - 4.0f, 0.0f),
                                        status.getHeight() },
               juce::Justification::centredLeft, true);
}

// Where the button is released decides, not where it was pressed. Without a callback the click
// does nothing.
void MixerStripComponent::mouseUp(const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    if ((stripLayout.name.contains(p) || stripLayout.status.contains(p)) && onChooseInstrument)
        onChooseInstrument(layerIndex);
}
} // namespace mvs

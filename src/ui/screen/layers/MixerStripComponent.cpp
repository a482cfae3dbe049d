/*
 * Shows one layer as a strip and passes clicks on to its owner through callbacks. Slot changes
 * arrive from the controller as change messages and are copied into member texts, which painting
 * then reads; the FX light is polled by a timer. resized() stores the computed layout, and both
 * painting and mouse hits use that same copy. The controller must outlive the strip, whose
 * destructor still calls it.
 */
#include "ui/screen/layers/MixerStripComponent.h"

#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "ui/controls/MvsLookAndFeel.h"
#include "ui/controls/Theme.h"
#include "ui/screen/common/PanelDrawing.h"

namespace mvs
{
// The index is clamped first, and the members after it use the clamped value, so layerIndex has to
// stay declared ahead of them. The number shown counts from one: layer 0 reads "1".
MixerStripComponent::MixerStripComponent(int index, SessionController& sessionController)
    : layerIndex(juce::jlimit(0, ParameterHandles::numLayers - 1, index)),
      controller(sessionController),
      processor(sessionController.processor),
      colour(layerColour(layerIndex)),
      numberText(juce::String(layerIndex + 1)),
      switches(*this, processor, layerIndex,
               { juce::String::fromUTF8("Liga/desliga o layer. Toque longo para mapear um bot\xc3\xa3o do controlador."),
                 juce::String::fromUTF8("Solo. Toque longo para mapear um bot\xc3\xa3o do controlador."),
                 juce::String::fromUTF8("Mudo. Toque longo para mapear um bot\xc3\xa3o do controlador.") }),
      meter(processor.engine.getLayer(layerIndex).meter, 1, meterSegments)
{
    auto& handles = processor.params.layers[static_cast<size_t>(layerIndex)];
    // Only the colour of the name depends on the power switch, so the rest of the strip is not
    // repainted.
    switches.onEnabledChanged = [this] { repaint(stripLayout.name); };
    switches.onMuteChanged = [this] { resized(); }; // M may appear or vanish
    switches.fxButton.onClick = [this]
    {
        if (onOpenDetail)
            onOpenDetail(layerIndex);
    };
    switches.fxButton.setTooltip("EQ / FX desta layer");
    startTimer(timerPeriodMs);
    switches.addTo(*this);

    fader.setComponentID("volume");
    // Without a volume parameter the fader is still shown, but attached to nothing.
    if (handles.volume != nullptr)
        fader.attach(*handles.volume);
    fader.setDetent(0.0, 2.0);
    fader.slider.setColour(sliderAccentColourId, colour);
    addAndMakeVisible(fader);
    meter.setComponentID("meter");
    addAndMakeVisible(meter);

    controller.addChangeListener(this);
    // Change messages only tell of later changes, so the slot's present state is fetched once
    // here.
    updateStatus();
}

MixerStripComponent::~MixerStripComponent()
{
    controller.removeChangeListener(this);
    stopTimer();
}

void MixerStripComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    updateStatus();
}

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
        case LayerSlot::State::error:
            // A failed load keeps the instrument's name if there is one, and paintName() marks the
            // error by colour; "Erro" appears only when there is no name.
            nameText = slot.instrumentName.isNotEmpty() ? slot.instrumentName : juce::String("Erro");
            break;
        default: break; // an unknown state keeps the name shown
    }
    repaint();
}

void MixerStripComponent::timerCallback()
{
    switches.pollEffects();
}

void MixerStripComponent::resized()
{
    // The mute state goes into the layout because M stays visible while it is on, however narrow
    // the strip. That is why a change of mute has to run this method again.
    stripLayout = MixerStripLayout::compute(getWidth(), getHeight(), switches.muteButton.getToggleState());
    const auto& l = stripLayout;
    switches.powerButton.setBounds(l.power);
    switches.muteButton.setVisible(l.muteVisible);
    switches.muteButton.setBounds(l.mute);
    switches.soloButton.setBounds(l.solo);
    switches.fxButton.setBounds(l.fx);
    meter.setBounds(l.meter);
    fader.setBounds(l.fader);
}

void MixerStripComponent::paint(juce::Graphics& g)
{
    drawPanelBackgroundForClip(g, getLocalBounds(), theme::surface, 8.0f);
    drawStripTopBar(g, getWidth(), colour);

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
    // The text starts after a square as wide as the smaller side, plus a gap of up to 5 px. For a
    // name area of 78 x 18 that is 23 px in, leaving 55 for the text.
    const float s = std::min(nw, nh);
    drawLayerBadge(g, name, 2.0f, 5.0f, 0.62f, colour, numberText);

    const float gap = std::min(nw - s, 5.0f);
    const bool error = slotState == static_cast<int>(LayerSlot::State::error);
    // An error outranks the power switch: the name is red even when the layer is off.
    g.setColour(error ? theme::redOrange : (switches.layerEnabled() ? theme::text : theme::textMuted));
    g.setFont(themeFont(12.0f, true));
    g.drawText(nameText, juce::Rectangle<float> { nx + s + gap, ny, std::max(nw - s - gap, 0.0f), nh },
               juce::Justification::centredLeft, true);
}

void MixerStripComponent::paintFileName(juce::Graphics& g)
{
    const auto status = stripLayout.status.toFloat();
    g.setColour(theme::textMuted);
    g.setFont(themeFont(10.0f, false));
    // Static, so the string is built once and not on each paint.
    static const juce::String noFile { "toque para escolher" };
    g.drawText(fileNameText.isNotEmpty() ? fileNameText : noFile,
               juce::Rectangle<float> { status.getX() + 2.0f, status.getY(), std::max(status.getWidth() - 4.0f, 0.0f),
                                        status.getHeight() },
               juce::Justification::centredLeft, true);
}

void MixerStripComponent::mouseUp(const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // Only the point of release is tested, in the strip's own coordinates. Clicks on the buttons
    // and the fader go to those child components and do not arrive here.
    if ((stripLayout.name.contains(p) || stripLayout.status.contains(p)) && onChooseInstrument)
        onChooseInstrument(layerIndex);
}
} // namespace mvs

/*
 * Builds one layer's row and keeps it in step with three sources: parameter attachments move the
 * controls, the controller's change messages run updateStatus, and a timer polls the effects.
 * resized computes a single LayerRowLayout from the size, the compact flag and the mute state, and
 * both paint and mouseUp read its rectangles, so what is drawn and what can be clicked agree. The
 * texts are cached as members, so painting does not go back to the session slot.
 */
#include "ui/screen/layers/LayerComponent.h"

#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "ui/controls/MidiLearnMenu.h"
#include "ui/controls/MvsLookAndFeel.h"
#include "ui/controls/Theme.h"
#include "ui/screen/common/PanelDrawing.h"
#include "ui/screen/layers/LayerActions.h"

namespace mvs
{
// Members are initialised in the order the class declares them, so layerIndex is clamped before
// the colour, the texts, the switches and the meter use it. With ten layers, an index of 12
// becomes 9 and the caption reads "LAYER 10".
LayerComponent::LayerComponent(int index, SessionController& sessionController)
    : layerIndex(juce::jlimit(0, ParameterHandles::numLayers - 1, index)),
      controller(sessionController),
      processor(sessionController.processor),
      colour(layerColour(layerIndex)),
      numberText(juce::String(layerIndex + 1)),
      captionText("LAYER " + juce::String(layerIndex + 1)),
      switches(*this, processor, layerIndex,
               { juce::String::fromUTF8("Liga/desliga o layer. Clique direito (ou toque longo) para mapear um bot\xc3\xa3o do controlador."),
                 juce::String::fromUTF8("Solo. Clique direito (ou toque longo) para mapear um bot\xc3\xa3o do controlador."),
                 juce::String::fromUTF8("Mudo. Clique direito (ou toque longo) para mapear um bot\xc3\xa3o do controlador.") }),
      meter(processor.engine.getLayer(layerIndex).meter, 1, meterSegments),
      resetButton(icons::circleSlash, {}, theme::brightGreen),
      previousButton(icons::chevronLeft, {}, theme::brightGreen),
      nextButton(icons::chevronRight, {}, theme::brightGreen)
{
    auto& handles = processor.params.layers[static_cast<size_t>(layerIndex)];

    // The name dims with the layer, whoever switched it; muting from anywhere (MIDI, the
    // detail panel, a strip) may make M appear or vanish.
    switches.onEnabledChanged = [this] { repaint(rowLayout.header); };
    // The mute state is an input of the layout, so a repaint alone would leave the old bounds in
    // place.
    switches.onMuteChanged = [this] { resized(); };
    switches.fxButton.onClick = [this]
    {
        if (onOpenDetail)
            onOpenDetail(layerIndex);
    };
    switches.addTo(*this);
    startTimer(timerPeriodMs);

    channelBox.setComponentID("channel");
    if (handles.midiChannel != nullptr)
        channelBox.attach(*handles.midiChannel);
    addAndMakeVisible(channelBox);

    fader.setComponentID("volume");
    if (handles.volume != nullptr)
        fader.attach(*handles.volume);
    fader.setDetent(0.0, 2.0);
    fader.slider.setColour(sliderAccentColourId, colour);
    addAndMakeVisible(fader);
    meter.setComponentID("meter");
    addAndMakeVisible(meter);

    resetButton.setComponentID("reset");
    resetButton.onClick = [this] { resetParameters(); };
    resetButton.setTooltip("Restaurar parametros do layer");
    addAndMakeVisible(resetButton);
    previousButton.setComponentID("previous");
    nextButton.setComponentID("next");
    previousButton.flat = true;
    nextButton.flat = true;
    // Goes through the member function, which reads onChooseInstrument at the click; the owner can
    // set that callback after construction.
    previousButton.onClick = [this] { stepInstrument(-1); };
    nextButton.onClick = [this] { stepInstrument(+1); };
    addAndMakeVisible(previousButton);
    addAndMakeVisible(nextButton);

    controller.addChangeListener(this);
    // A change message comes only with a later change, so the first texts are fetched here.
    updateStatus();
}

LayerComponent::~LayerComponent()
{
    // The controller holds a plain pointer to this listener and would call a destroyed row if it
    // stayed registered.
    controller.removeChangeListener(this);
    stopTimer();
}

void LayerComponent::setLayoutMode(int mode)
{
    // Any mode other than 0 counts as compact, while getLayoutMode returns the number as it was
    // passed.
    layoutMode = mode;
    compact = mode != 0;
    fader.slider.setSliderStyle(juce::Slider::LinearVertical);
    fader.resized();
    meter.repaint();
    // Called by hand because the bounds have not changed, so the framework would not call it, yet
    // the layout depends on the compact flag.
    resized();
    repaint();
}

void LayerComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    updateStatus();
}

// Copies what the row shows out of the session slot. It runs once from the constructor and then at
// each change message, and ends with a repaint of the whole row because the name, the card and the
// file row may all differ.
void LayerComponent::updateStatus()
{
    const auto& slot = controller.layerSlots[static_cast<size_t>(layerIndex)];
    slotState = static_cast<int>(slot.state);
    fileNameText = slot.file.fileName;
    switch (slot.state)
    {
        case LayerSlot::State::empty:
            nameText = "Vazio";
            statusText = "Toque para escolher um timbre";
            break;
        case LayerSlot::State::loading:
            nameText = slot.instrumentName;
            statusText = "Carregando...";
            break;
        case LayerSlot::State::loaded:
            nameText = slot.instrumentName;
            // An empty message matters here: drawWaveCard then leaves the wave uncovered.
            statusText = slot.message;
            break;
        case LayerSlot::State::error:
            // Without an instrument name the title falls back to "Erro"; the slot's message goes
            // to the card either way.
            nameText = slot.instrumentName.isNotEmpty() ? slot.instrumentName : juce::String("Erro");
            statusText = slot.message;
            break;
        default:
            break; // an unknown state keeps what is shown
    }
    repaint();
}

void LayerComponent::stepInstrument(int delta)
{
    layerActions::stepInstrument(controller, layerIndex, delta, onChooseInstrument);
}

void LayerComponent::resetParameters()
{
    layerActions::resetParameters(processor, layerIndex);
}

void LayerComponent::timerCallback()
{
    switches.pollEffects();
}

void LayerComponent::resized()
{
    // The box's widest item: its first one ("TD" below 230 px, else "Todos") or "16".
    const auto boxFont = getLookAndFeel().getComboBoxFont(channelBox);
    const float boxTextWidth = std::max(boxFont.getStringWidthFloat(getWidth() < 230 ? MidiChannelBox::allChannelsCompactText
                                                                                     : MidiChannelBox::allChannelsText),
                                        boxFont.getStringWidthFloat("16"));
    // The caption and box texts are measured beforehand because their widths are inputs of the
    // layout. The mute button's toggle state goes in too and comes back as muteVisible.
    rowLayout = LayerRowLayout::compute(getWidth(), getHeight(), compact, switches.muteButton.getToggleState(),
                                        captionFont().getStringWidthFloat(captionText), boxTextWidth);
    const auto& l = rowLayout;

    switches.powerButton.setBounds(l.power);
    // resized also runs at each mute change, so the items are rebuilt only when the label really
    // switches between its short and long form.
    if (channelBox.compactLabel != l.compactChannelLabel)
    {
        channelBox.compactLabel = l.compactChannelLabel;
        channelBox.rebuildItems();
    }
    channelBox.setBounds(l.channelBox);
    headerClickArea = l.header;

    previousButton.setBounds(l.previous);
    nextButton.setBounds(l.next);

    switches.muteButton.setVisible(l.muteVisible);
    switches.soloButton.setBounds(l.solo);
    switches.muteButton.setBounds(l.mute);
    resetButton.setBounds(l.reset);
    switches.fxButton.setBounds(l.fx);

    meter.setBounds(l.meter);
    fader.setBounds(l.fader);
}

void LayerComponent::paint(juce::Graphics& g)
{
    drawPanelBackgroundForClip(g, getLocalBounds(), theme::surface, 8.0f);

    // The meter repaints 30 times a second and is not opaque, so most paints only need the
    // background behind it: the other parts are drawn only where the clip reaches them.
    if (g.clipRegionIntersects(rowLayout.header))
        paintHeader(g);
    if (g.clipRegionIntersects(rowLayout.card))
        drawWaveCard(g, rowLayout.card.toFloat());
    if (g.clipRegionIntersects(rowLayout.fileRow))
        paintFileRow(g);
}

juce::Font LayerComponent::captionFont()
{
    return themeFont(11.0f, false).withExtraKerningFactor(0.08f);
}

void LayerComponent::paintHeader(juce::Graphics& g)
{
    // Only the text band of the header is drawn in, while the whole header takes clicks. The
    // caption gets the upper 45 percent and the name the rest: a band 40 px high splits into 18
    // and 22. One is aligned to the bottom and the other to the top, so the two lines meet at the
    // split.
    const auto header = rowLayout.header.withHeight(rowLayout.textBandHeight).toFloat();
    const float hy = header.getY(), hh = header.getHeight();
    drawLayerBadge(g, header, 2.0f, 6.0f, 0.6f, colour, numberText);

    const float textLeft = rowLayout.textLeft;
    const float textWidth = rowLayout.textWidth;
    const float captionHeight = 0.45f * hh;
    g.setColour(theme::textDim);
    g.setFont(captionFont());
    g.drawText(captionText, juce::Rectangle<float> { textLeft, hy, textWidth, captionHeight },
               juce::Justification::bottomLeft, true);
    // The enabled state is read at each paint; onEnabledChanged repaints the header so that a
    // switch shows at once.
    g.setColour(switches.layerEnabled() ? theme::text : theme::textMuted);
    g.setFont(themeFont(compact ? 12.5f : 14.0f, true));
    g.drawText(nameText, juce::Rectangle<float> { textLeft, hy + captionHeight, textWidth, hh - captionHeight },
               juce::Justification::topLeft, true);

}

void LayerComponent::paintFileRow(juce::Graphics& g)
{
    const auto fileRow = rowLayout.fileRow.toFloat();
    g.setColour(theme::fillDark);
    g.fillRoundedRectangle(fileRow, 5.0f);
    g.setColour(theme::textDim);
    g.setFont(themeFont(11.5f, false));
    // Static, so the string is built once and not at each paint.
    static const juce::String noFile { "-- escolher arquivo --" };
    // Trimming 26 px from the left and 52 px from the width leaves 26 px free on both sides: a row
    // 200 px wide gives 148 px of text. Below 52 px the width stops at 0 instead of going
    // negative.
    g.drawText(fileNameText.isNotEmpty() ? fileNameText : noFile,
               fileRow.withTrimmedLeft(26.0f).withWidth(std::max(fileRow.getWidth() - 52.0f, 0.0f)),
               juce::Justification::centred, true);
}

void LayerComponent::drawWaveCard(juce::Graphics& g, juce::Rectangle<float> card)
{
    const float x = card.getX(), y = card.getY(), w = card.getWidth(), h = card.getHeight();
    g.setColour(theme::fillDark);
    g.fillRoundedRectangle(card, 6.0f);
    // Both end points share the same x, so the gradient is vertical: the layer colour at the
    // bottom, with alpha 0x8C (140 of 255, about 55 percent), fading to the dark fill at the top.
    g.setGradientFill(juce::ColourGradient(colour.withAlpha(static_cast<juce::uint8>(0x8C)), x + w / 2.0f, y + h,
                                           theme::fillDark, x + w / 2.0f, y, false));
    g.fillRoundedRectangle(card, 6.0f);

    // The shape is chosen from the layer index and the shown name, so updateStatus must have set
    // nameText before the wave can match the instrument.
    LayerWaveShape::forName(layerIndex, nameText).buildPath(wavePath, card);
    g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x8C)));
    g.strokePath(wavePath, juce::PathStrokeType(1.6f, juce::PathStrokeType::curved));
    // The same path is stroked again, wider and at about 35 percent opacity (0x59 is 89 of 255),
    // which lays a coloured halo over and around the thin white line.
    g.setColour(colour.withAlpha(static_cast<juce::uint8>(0x59)));
    g.strokePath(wavePath, juce::PathStrokeType(5.0f, juce::PathStrokeType::curved));

    // Only a loaded slot without a message shows the bare wave. An empty slot, a running load, an
    // error and a loaded slot with a message all get a dark veil with the status text on it.
    const bool quietlyLoaded = slotState == static_cast<int>(LayerSlot::State::loaded) && statusText.isEmpty();
    if (!quietlyLoaded)
    {
        const bool error = slotState == static_cast<int>(LayerSlot::State::error);
        // An error darkens the card more than the other states: alpha 140 is about 55 percent
        // black, 89 about 35 percent.
        g.setColour(juce::Colours::black.withAlpha(static_cast<juce::uint8>(error ? 140 : 89)));
        g.fillRoundedRectangle(card, 6.0f);
        g.setColour(error ? theme::redOrange : theme::textDim);
        g.setFont(themeFont(11.0f, error));
        const auto inner = card.reduced(8.0f).toNearestInt();
        g.drawFittedText(statusText, inner.withWidth(std::max(inner.getWidth(), 0)).withHeight(std::max(inner.getHeight(), 0)),
                         juce::Justification::centred, 3);
    }

    // Drawn last so that neither the wave nor the veil covers it. The half pixel inset keeps the 1
    // px line inside the card: with a left edge at 10 the line covers 10 to 11.
    g.setColour(theme::outlineDark);
    g.drawRoundedRectangle({ x + 0.5f, y + 0.5f, std::max(w - 1.0f, 0.0f), std::max(h - 1.0f, 0.0f) }, 6.0f, 1.0f);
}

// The marker lies on top of the power button, a child component, so drawing it in paint would
// leave it hidden beneath.
void LayerComponent::paintOverChildren(juce::Graphics& g)
{
    // Without an enabled parameter there is no ID to look up, and no marker is drawn.
    if (auto* enabled = switches.enabledParameter)
        drawMidiLearnMarker(g, *this, enabled->getParameterID(),
                            { static_cast<float>(switches.powerButton.getX() + 3),
                              static_cast<float>(switches.powerButton.getY() + 3) },
                            7.0f);
}

void LayerComponent::mouseUp(const juce::MouseEvent& e)
{
    // A drag (scrolling the stacked rows by touch) is no click.
    if (e.mouseWasDraggedSinceMouseDown())
        return;
    const auto p = e.getPosition();
    // Child controls receive their own mouse events, so a click on an arrow or on the channel box
    // does not also ask for an instrument here.
    if (rowLayout.card.contains(p) || headerClickArea.contains(p) || rowLayout.fileRow.contains(p))
        if (onChooseInstrument)
            onChooseInstrument(layerIndex);
}
} // namespace mvs

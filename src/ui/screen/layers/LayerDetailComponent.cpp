/*
 * Shows one layer at a time with a fixed set of controls that setLayer moves from layer to layer.
 * The constructor builds the knobs from a table, groups them in the fader bank and ends with
 * setLayer(0). Change messages from the controller refresh only the texts, and each refresh tells
 * the owner through onChanged. resized chooses the compact or the tall layout and stores it, and
 * paint and mouseDown work from that stored layout. The button callbacks read layerIndex at the
 * click, so they need no new wiring when the layer changes.
 */
#include "ui/screen/layers/LayerDetailComponent.h"

#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "ui/controls/Theme.h"
#include "ui/screen/common/OverlayPanel.h"
#include "ui/screen/common/PanelDrawing.h"
#include "ui/screen/layers/LayerActions.h"

namespace mvs
{
namespace
{

using LayerHandles = ParameterHandles::Layer;

// Pairs a caption with a function that picks the parameter out of any layer's handles, so one
// table serves all layers. The lambdas capture nothing and therefore convert to plain function
// pointers. A null result makes setLayer skip the attachment of that knob.
struct KnobSpec
{
    const char* caption; // UTF-8
    juce::RangedAudioParameter* (*parameter)(const LayerHandles&);
};

// In the order the knobs are made; the groups below refer to them by position.
const std::array<KnobSpec, LayerDetailComponent::numKnobs> knobSpecs { {
    { "REVERB", [](const LayerHandles& l) -> juce::RangedAudioParameter* { return l.reverb; } },
    { "DELAY", [](const LayerHandles& l) -> juce::RangedAudioParameter* { return l.delay; } },
    { "CHORUS", [](const LayerHandles& l) -> juce::RangedAudioParameter* { return l.chorus; } },
    { "AUTOPAN", [](const LayerHandles& l) -> juce::RangedAudioParameter* { return l.autopan; } },
    { "RAPIDEZ", [](const LayerHandles& l) -> juce::RangedAudioParameter* { return l.autopanRate; } },
    { "VIBE", [](const LayerHandles& l) -> juce::RangedAudioParameter* { return l.vibe; } },
    { "RAPIDEZ", [](const LayerHandles& l) -> juce::RangedAudioParameter* { return l.vibeRate; } },
    { "TREMOLO", [](const LayerHandles& l) -> juce::RangedAudioParameter* { return l.tremolo; } },
    { "RAPIDEZ", [](const LayerHandles& l) -> juce::RangedAudioParameter* { return l.tremoloRate; } },
    { "CUTOFF", [](const LayerHandles& l) -> juce::RangedAudioParameter* { return l.cutoff; } },
    { "RELEASE", [](const LayerHandles& l) -> juce::RangedAudioParameter* { return l.release; } },
    { "COMPRESSOR", [](const LayerHandles& l) -> juce::RangedAudioParameter* { return l.comp; } },
    { "GRAVE", [](const LayerHandles& l) -> juce::RangedAudioParameter* { return l.low; } },
    { "M\xc3\x89" "DIO", [](const LayerHandles& l) -> juce::RangedAudioParameter* { return l.mid; } },
    { "AGUDO", [](const LayerHandles& l) -> juce::RangedAudioParameter* { return l.high; } },
    { "PAN", [](const LayerHandles& l) -> juce::RangedAudioParameter* { return l.pan; } },
    { "TUNE", [](const LayerHandles& l) -> juce::RangedAudioParameter* { return l.tune; } },
} };

// Each name is a position in knobSpecs, so the two lists must keep the same order: low is 12, and
// entry 12 counted from 0 is "GRAVE". Reordering only one of them would put faders into the wrong
// groups.
enum KnobIndex
{
    reverb, delay, chorus, autopan, autopanRate, vibe, vibeRate, tremolo, tremoloRate,
    cutoff, release, comp, low, mid, high, pan, tune
};
} // namespace

LayerDetailComponent::LayerDetailComponent(SessionController& sessionController)
    : controller(sessionController),
      processor(sessionController.processor),
      powerButton(icons::power, {}, theme::brightGreen),
      resetButton(icons::circleSlash, {}, theme::brightGreen),
      previousButton(icons::chevronLeft, {}, theme::brightGreen),
      nextButton(icons::chevronRight, {}, theme::brightGreen)
{
    // The knobs must exist before the groups below take raw pointers to them; this array keeps the
    // ownership.
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i] = std::make_unique<Knob>(juce::String::fromUTF8(knobSpecs[i].caption));

    const auto k = [this](KnobIndex i) { return knobs[static_cast<size_t>(i)].get(); };
    std::vector<FaderBank::Group> groups;
    groups.push_back({ "EQ", { k(low), k(mid), k(high) }, nullptr });
    groups.push_back({ juce::String::fromUTF8("POSI\xc3\x87\xc3\x83O"), { k(pan), k(tune) }, nullptr });
    groups.push_back({ "EFEITOS", { k(reverb), k(delay), k(chorus) }, nullptr });
    groups.push_back({ juce::String::fromUTF8("MODULA\xc3\x87\xc3\x83O"), { k(autopan), k(autopanRate) }, nullptr });
    groups.push_back({ "FILTRO E ENVELOPE", { k(cutoff), k(release) }, nullptr });
    groups.push_back({ "COMPRESSOR", { k(comp) }, nullptr });
    groups.push_back({ "VIBE", { k(vibe), k(vibeRate) }, nullptr });
    groups.push_back({ "TREMOLO", { k(tremolo), k(tremoloRate) }, nullptr });
    // This group has no knobs and hands over a whole component instead.
    groups.push_back({ "OITAVA", {}, &octaveButtons });
    // The bank keeps working with the knobs and the octave buttons owned here. Both are declared
    // before it in the class, so it is destroyed first. The rate faders can be looked up only
    // after this call has given the bank its groups.
    faderBank.setGroups(std::move(groups));
    // A rate has no value worth catching on the way.
    for (const auto rate : { autopanRate, vibeRate, tremoloRate })
        if (auto* fader = faderBank.faderFor(k(rate)))
            fader->setDetentEnabled(false);
    faderBank.setComponentID("bank");
    addAndMakeVisible(faderBank);

    powerButton.setComponentID("power");
    // The parameter attachment reads the toggle state at a click, so the button has to flip itself
    // first.
    powerButton.setClickingTogglesState(true);
    powerButton.flat = true;
    addAndMakeVisible(powerButton);
    resetButton.setComponentID("reset");
    resetButton.onClick = [this] { layerActions::resetParameters(processor, layerIndex); };
    addAndMakeVisible(resetButton);

    previousButton.setComponentID("previous");
    nextButton.setComponentID("next");
    previousButton.flat = true;
    nextButton.flat = true;
    previousButton.onClick = [this] { layerActions::stepInstrument(controller, layerIndex, -1, onChooseInstrument); };
    nextButton.onClick = [this] { layerActions::stepInstrument(controller, layerIndex, +1, onChooseInstrument); };
    addAndMakeVisible(previousButton);
    addAndMakeVisible(nextButton);

    channelLabel.setText("CANAL MIDI", juce::dontSendNotification);
    channelLabel.setFont(themeFont(10.0f, true).withExtraKerningFactor(0.12f));
    channelLabel.setColour(juce::Label::textColourId, theme::textMuted);
    channelLabel.setJustificationType(juce::Justification::centredRight);
    addAndMakeVisible(channelLabel);
    channelBox.setComponentID("channel");
    addAndMakeVisible(channelBox);

    controller.addChangeListener(this);
    // Comes last because it fills the controls built above. onChanged is still empty at this
    // point, so the owner hears nothing of this first call.
    setLayer(0);
}

LayerDetailComponent::~LayerDetailComponent()
{
    // Ends the change messages before the members that they update are destroyed.
    controller.removeChangeListener(this);
}

void LayerDetailComponent::setLayer(int layer)
{
    // Out of range values go to the nearest layer: with ten layers, -1 becomes 0 and 25 becomes 9.
    layerIndex = juce::jlimit(0, ParameterHandles::numLayers - 1, layer);
    numberText = juce::String(layerIndex + 1);
    const auto& handles = processor.params.layers[static_cast<size_t>(layerIndex)];

    for (size_t i = 0; i < knobs.size(); ++i)
        if (auto* p = knobSpecs[i].parameter(handles))
            knobs[i]->attach(*p);
    // The octave buttons get the same parameter as the TUNE knob, so both controls act on one
    // value.
    octaveButtons.setParameter(handles.tune);
    // Comes after the knobs have their new parameters, because the bank's faders stand for those
    // knobs.
    faderBank.attachAll();

    // The old attachment goes first, so the button never follows two layers at once.
    powerAttachment.reset();
    if (handles.enabled != nullptr)
        powerAttachment = std::make_unique<juce::ButtonParameterAttachment>(*handles.enabled, powerButton);
    if (handles.midiChannel != nullptr)
        channelBox.attach(*handles.midiChannel);

    // The texts are taken before the owner is told, so the getters already describe the new layer
    // inside onChanged.
    takeStatusTexts();
    notifyChanged();
    repaint();
}

juce::String LayerDetailComponent::getTitle() const
{
    return "LAYER " + juce::String(layerIndex + 1);
}

void LayerDetailComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    updateStatus();
}

void LayerDetailComponent::takeStatusTexts()
{
    const auto& slot = controller.layerSlots[static_cast<size_t>(layerIndex)];
    fileNameText = slot.file.fileName;
    switch (slot.state)
    {
        case LayerSlot::State::empty: nameText = "Vazio"; break;
        case LayerSlot::State::loading: nameText = "Carregando..."; break;
        // Loaded and error both show the instrument name; the slot's message is not taken over
        // into this panel.
        default: nameText = slot.instrumentName; break;
    }
}

void LayerDetailComponent::updateStatus()
{
    takeStatusTexts();
    notifyChanged();
    repaint();
}

void LayerDetailComponent::notifyChanged()
{
    if (onChanged)
        onChanged();
}

// Also settles the compact flag, which selects the layout and the paging of the fader bank. Inside
// an OverlayPanel the overlay decides; under any other parent the panel's own height does, so 379
// px is compact and 380 px is tall.
void LayerDetailComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    auto* overlay = dynamic_cast<OverlayPanel*>(getParentComponent());
    const bool nowCompact = overlay != nullptr ? overlay->compact : h < compactBelowHeight;
    const bool compactChanged = nowCompact != compact;
    compact = nowCompact;

    // Compact pages are limited by faders, 5 to a page, and tall ones by groups, 3 to a page; the
    // limit not in use is set to 0.
    const int fadersPerPage = compact ? 5 : 0;
    const int groupsPerPage = compact ? 0 : 3;
    // Compared before the assignments below, which would otherwise hide the change.
    const bool limitsChanged = faderBank.maxFadersPerPage != fadersPerPage || faderBank.maxGroupsPerPage != groupsPerPage;
    faderBank.maxFadersPerPage = fadersPerPage;
    faderBank.maxGroupsPerPage = groupsPerPage;

    // The overlay's title inset matters only to the compact layout, and is 0 without an overlay.
    detailLayout = compact ? LayerDetailLayout::compact(w, h, overlay != nullptr ? overlay->titleInset : 0)
                           : LayerDetailLayout::tall(w, h);
    const auto& l = detailLayout;
    resetButton.setBounds(l.reset);
    powerButton.setBounds(l.power);
    previousButton.setBounds(l.previous);
    nextButton.setBounds(l.next);
    channelLabel.setBounds(l.channelLabel);
    channelBox.setBounds(l.channelBox);
    // "Todos" needs the row's wide box; narrower boxes say "TD", as the row does.
    const bool shortLabel = l.channelBox.getWidth() < 76;
    // A box 75 px wide takes the short label and one of 76 px the long one. The items are rebuilt
    // only when that choice flips, not at each resize.
    if (channelBox.compactLabel != shortLabel)
    {
        channelBox.compactLabel = shortLabel;
        channelBox.rebuildItems();
    }
    const bool bankMoved = faderBank.getBounds() != l.bank;
    faderBank.setBounds(l.bank);
    // Setting unchanged bounds does not trigger the bank's own resized, so new page limits alone
    // would have no effect without this call.
    if (limitsChanged && !bankMoved)
        faderBank.resized();

    // Told last, when all bounds are set. The flag starts as false, so a first layout that turns
    // out compact counts as a change too.
    if (compactChanged)
        notifyChanged();
}

void LayerDetailComponent::paint(juce::Graphics& g)
{
    const auto header = detailLayout.header.toFloat();
    // A layout may leave the header empty; the badge and the name are then skipped and only the
    // file row is drawn.
    if (header.getWidth() > 0.0f && header.getHeight() > 0.0f)
    {
        const float hx = header.getX(), hy = header.getY(), hw = header.getWidth(), hh = header.getHeight();
        // The badge's room is a square with the header's shorter side. A header of 200 by 40 gives
        // s = 40 and a gap of 8, so the name starts 48 px in and has 152 px. At 44 by 40 the gap
        // shrinks to 4 and no width is left for the name.
        const float s = std::min(hw, hh);
        drawLayerBadge(g, header, 4.0f, 6.0f, 0.6f, layerColour(layerIndex), numberText);
        const float gap = std::min(hw - s, 8.0f);
        g.setColour(theme::text);
        g.setFont(themeFont(15.0f, true));
        g.drawText(nameText, juce::Rectangle<float> { hx + s + gap, hy, std::max(hw - s - gap, 0.0f), hh },
                   juce::Justification::centredLeft, true);
    }

    const auto file = detailLayout.fileRow.toFloat();
    g.setColour(theme::fillDark);
    g.fillRoundedRectangle(file, 5.0f);
    g.setColour(theme::textDim);
    g.setFont(themeFont(11.5f, false));
    static const juce::String noFile { "-- escolher arquivo --" };
    // The text keeps 28 px clear on each side: a row 300 px wide leaves 244 px, and one narrower
    // than 56 px leaves 0 instead of a negative width.
    g.drawText(fileNameText.isNotEmpty() ? fileNameText : noFile,
               juce::Rectangle<float> { file.getX() + 28.0f, file.getY(), std::max(file.getWidth() - 56.0f, 0.0f),
                                        file.getHeight() },
               juce::Justification::centred, true);
}

// Acts on the press, whereas the layer row waits for the release to tell a click from a drag. Only
// the file row responds here, not the header.
void LayerDetailComponent::mouseDown(const juce::MouseEvent& e)
{
    if (detailLayout.fileRow.contains(e.getPosition()) && onChooseInstrument)
        onChooseInstrument(layerIndex);
}
} // namespace mvs

/*
 * Builds the controls once and then shows either the main-screen set or the fader bank, as
 * layoutVariant says when resized runs. The bank's faders are made from knobs that stay hidden and
 * carry the parameters. The timer polls the bus through masterControls and repaints just the CLIP
 * area when clipShown flips; paint reads clipShown, the variant and the rectangles of the last
 * layout. A change of layoutVariant or compact therefore needs a new resized before positions and
 * visibility match it.
 */
#include "ui/screen/master/MasterComponent.h"

#include "session/PlayerProcessor.h"
#include "ui/controls/Theme.h"
#include "ui/screen/common/PanelDrawing.h"
#include "ui/screen/master/MasterControls.h"

namespace mvs
{
namespace
{
// These values index the knobs array and must follow the order of specs in the constructor;
// otherwise faders land in the wrong group and get another parameter's detent.
enum KnobIndex
{
    low, mid, high, reverb, delay, delayTime, delayTail
};
} // namespace

MasterComponent::MasterComponent(PlayerProcessor& p)
    : processor(p),
      meter(p.engine.getMasterBus().meter, 2, meterSegments),
      eqButton(icons::sliderBars, {}, theme::redOrange),
      clipWatch(masterControls::clipCount(p))
{
    const auto& params = processor.params;
    const std::array<std::pair<const char*, juce::RangedAudioParameter*>, numKnobs> specs { {
        { "LOW", params.masterLow },
        { "MID", params.masterMid },
        { "HIGH", params.masterHigh },
        { "REVERB", params.masterReverb },
        { "DELAY", params.masterDelay },
        { "TEMPO", params.masterDelayTime },
        { "DURA\xc3\x87\xc3\x83O", params.masterDelayTail },
    } };
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // One caption holds non-ASCII characters as UTF-8 bytes, so it has to be decoded
        // explicitly; the plain String constructor expects ASCII.
        knobs[i] = std::make_unique<Knob>(juce::String::fromUTF8(specs[i].first));
        // A missing parameter leaves the knob unattached, but the knob still exists, so the groups
        // below never receive a null pointer.
        if (specs[i].second != nullptr)
            knobs[i]->attach(*specs[i].second);
        addChildComponent(*knobs[i]); // carries a parameter and a caption, never shown
    }

    masterControls::setUpVolume(volumeFader, processor);
    addAndMakeVisible(volumeFader);
    meter.setComponentID("meter");
    addAndMakeVisible(meter);

    limiterAttachment = masterControls::setUpLimiter(limiterButton, processor);
    addAndMakeVisible(limiterButton);

    eqButton.setComponentID("eq");
    eqButton.setTooltip("EQ e retornos do master");
    eqButton.onClick = [this]
    {
        if (onOpenDetail)
            onOpenDetail();
    };
    addAndMakeVisible(eqButton);

    const auto k = [this](KnobIndex i) { return knobs[static_cast<size_t>(i)].get(); };
    std::vector<FaderBank::Group> groups;
    groups.push_back({ "EQUALIZADOR", { k(low), k(mid), k(high) }, nullptr });
    groups.push_back({ "REVERB", { k(reverb) }, nullptr });
    groups.push_back({ "DELAY", { k(delay), k(delayTime), k(delayTail) }, nullptr });
    faderBank.setGroups(std::move(groups));
    const std::pair<KnobIndex, std::pair<double, double>> detents[] = {
        { reverb, { 50.0, 2.0 } }, { delay, { 50.0, 2.0 } }, { delayTime, { 380.0, 12.0 } }, { delayTail, { 2500.0, 80.0 } }
    };
    // The groups must be set before the bank is asked for their faders. Each pair is a centre and
    // a reach, so the delay time catches 380 from 368 to 392. The centres equal the defaults in
    // masterHasChanges, which lets a user land on the value that puts the EQ light out.
    for (const auto& [knob, detent] : detents)
        if (auto* fader = faderBank.faderFor(k(knob)))
            fader->setDetent(detent.first, detent.second);
    faderBank.setComponentID("bank");
    addChildComponent(faderBank);

    startTimer(timerPeriodMs);
}

MasterComponent::~MasterComponent()
{
    stopTimer();
    // The attachment refers to limiterButton, so it is released while the button still exists.
    limiterAttachment.reset();
}

void MasterComponent::timerCallback()
{
    // Polling moves clipWatch on, so a single clip lights CLIP at the next tick and the tick after
    // that puts it out again.
    const bool clipped = masterControls::poll(processor, clipWatch, eqButton);
    if (clipped != clipShown)
    {
        clipShown = clipped;
        repaint(clipArea());
    }
}

juce::Rectangle<int> MasterComponent::clipArea() const
{
    if (layoutVariant == MasterLayout::detail)
        return masterLayout.clipBand;
    // The top right corner, at most 50 by 34 px; a component 40 px wide gives x = 0 and width 40.
    // The timer's repaint and paint both use this area, so the text cannot outlive its repaint.
    const int w = getWidth(), h = getHeight();
    return { w - std::min(w, 50), 0, std::min(w, 50), std::min(h, 34) };
}

void MasterComponent::resized()
{
    const bool detail = layoutVariant == MasterLayout::detail;
    masterLayout = MasterLayout::section(getWidth(), getHeight(), layoutVariant, compact);
    const auto& l = masterLayout;
    // LIMITER and the meter appear in both variants and are only moved. The others are switched
    // here, because a variant leaves the rectangles it does not use empty.
    volumeFader.setVisible(!detail);
    eqButton.setVisible(!detail);
    faderBank.setVisible(detail);
    volumeFader.setBounds(l.fader);
    eqButton.setBounds(l.eqButton);
    faderBank.setBounds(l.bank);
    limiterButton.setBounds(l.limiter);
    meter.setBounds(l.meter);
}

void MasterComponent::paint(juce::Graphics& g)
{
    static const juce::String clipText { "CLIP" };
    if (layoutVariant == MasterLayout::detail)
    {
        // The overlay draws the background; a well behind LIMITER ties it to the meter.
        const auto b = limiterButton.getBounds().toFloat();
        g.setColour(theme::fillDark);
        // The well reaches 6 px past the button at each side and 4 px above and below, which is
        // why width grows by 12 and height by 8.
        g.fillRoundedRectangle({ b.getX() - 6.0f, b.getY() - 4.0f, std::max(b.getWidth() + 12.0f, 0.0f),
                                 std::max(b.getHeight() + 8.0f, 0.0f) },
                               6.0f);
        if (clipShown)
        {
            g.setColour(theme::red);
            g.setFont(themeFont(10.0f, true));
            g.drawText(clipText, masterLayout.clipBand, juce::Justification::centred, true);
        }
        return;
    }

    const int w = getWidth(), h = getHeight();
    drawPanelBackgroundForClip(g, getLocalBounds(), theme::surface, 8.0f);
    const int a = std::min(h, compact ? 28 : 34);
    static const juce::String title { "MASTER" };
    // The meter's 30 paints a second reach only the background: the title only when in the clip.
    const juce::Rectangle<int> titleArea { 0, 0, w, a };
    if (g.clipRegionIntersects(titleArea))
    {
        g.setColour(theme::text);
        g.setFont(themeFont(15.0f, true).withExtraKerningFactor(0.1f));
        g.drawText(title, titleArea, juce::Justification::centred, true);
    }
    g.setColour(theme::outlineDark);
    g.fillRect(juce::Rectangle<int> { 14, a, std::max(w - 28, 0), std::max(std::min(h - a, 1), 0) });
    if (clipShown && g.clipRegionIntersects(clipArea()))
    {
        g.setColour(theme::red);
        g.setFont(themeFont(10.0f, true));
        g.drawText(clipText, clipArea(), juce::Justification::centred, true);
    }
}
} // namespace mvs

/*
 * Shows the master bus as a narrow strip, with a header holding the title and a CLIP pill above
 * the controls. Setup and polling come from masterControls, while the rectangles come from
 * MasterLayout. resized stores headerArea, which paint draws into and the timer repaints, so the
 * layout has to run before either shows anything useful.
 */
#include "ui/screen/master/MasterStripComponent.h"

#include "session/PlayerProcessor.h"
#include "ui/controls/Theme.h"
#include "ui/screen/common/PanelDrawing.h"
#include "ui/screen/master/MasterControls.h"
#include "ui/screen/master/MasterLayout.h"

namespace mvs
{
MasterStripComponent::MasterStripComponent(PlayerProcessor& p)
    : processor(p),
      meter(p.engine.getMasterBus().meter, 2, meterSegments),
      eqButton(icons::sliderBars, {}, theme::redOrange),
      clipWatch(masterControls::clipCount(p))
{
    masterControls::setUpVolume(volumeFader, processor);
    addAndMakeVisible(volumeFader);
    meter.setComponentID("meter");
    addAndMakeVisible(meter);
    eqButton.setComponentID("eq");
    eqButton.onClick = [this]
    {
        // The callback is looked up at the click, so the owner may set or replace it after
        // construction.
        if (onOpenDetail)
            onOpenDetail();
    };
    addAndMakeVisible(eqButton);
    limiterAttachment = masterControls::setUpLimiter(limiterButton, processor);
    addAndMakeVisible(limiterButton);
    startTimer(timerPeriodMs);
}

MasterStripComponent::~MasterStripComponent()
{
    stopTimer();
    // Released while limiterButton, which it refers to, still exists.
    limiterAttachment.reset();
}

void MasterStripComponent::timerCallback()
{
    // The poll is needed on every tick because it also updates the EQ light; the header is
    // repainted just when the CLIP state flips.
    const bool clipped = masterControls::poll(processor, clipWatch, eqButton);
    if (clipped != clipShown)
    {
        clipShown = clipped;
        repaint(headerArea);
    }
}

void MasterStripComponent::resized()
{
    // The call also writes headerArea through its reference parameter.
    const auto l = MasterLayout::strip(getWidth(), getHeight(), headerArea);
    eqButton.setBounds(l.eqButton);
    limiterButton.setBounds(l.limiter);
    meter.setBounds(l.meter);
    volumeFader.setBounds(l.fader);
}

void MasterStripComponent::paint(juce::Graphics& g)
{
    drawPanelBackgroundForClip(g, getLocalBounds(), theme::panel, 8.0f);
    drawStripTopBar(g, getWidth(), theme::redOrange);

    // The meter's 30 paints a second reach only the background.
    if (!g.clipRegionIntersects(headerArea))
        return;
    static const juce::String title { "MASTER" };
    static const juce::String clipText { "CLIP" };
    g.setColour(theme::text);
    g.setFont(themeFont(12.0f, true).withExtraKerningFactor(0.1f));
    g.drawText(title, headerArea, juce::Justification::centredLeft, true);

    const int p = std::min(headerArea.getWidth(), 34);
    // The pill takes the header's right end: a header at x = 6 that is 90 px wide puts it at 62.
    const int pillX = headerArea.getRight() - p;
    g.setColour(clipShown ? theme::red : theme::fillDark);
    // A header 24 px high gives a pill of 12, centred by the 6 px offset. It is drawn unlit too,
    // so a clip changes colours but moves nothing.
    g.fillRoundedRectangle(juce::Rectangle<int> { pillX, headerArea.getY() + 6, p, std::max(headerArea.getHeight() - 12, 0) }
                               .toFloat(),
                           4.0f);
    g.setColour(clipShown ? juce::Colours::black : theme::textMuted);
    g.setFont(themeFont(8.5f, true));
    g.drawText(clipText, juce::Rectangle<int> { pillX, headerArea.getY(), p, headerArea.getHeight() },
               juce::Justification::centred, true);
}
} // namespace mvs

/*
 * Builds a sideways-scrolling row of faders from groups of knobs. setGroups() creates the faders,
 * attachAll() ties them to the knobs' parameters, and resized() places them from what
 * FaderBankLayout computes; scrolling and the arrow buttons then reuse that page width. The faders
 * and bankDetents are flat lists in group order, then knob order, so each walk over the groups
 * must advance its index for every knob, null ones included.
 */
#include "ui/controls/FaderBank.h"

#include "ui/controls/MvsLookAndFeel.h"

namespace mvs
{
// The first match wins, so the order matters: "Reverb Delay" is violet, not accent. Matching is by
// substring, so "Sequencer" would take the "eq" colour.
juce::Colour FaderBank::groupColour(const juce::String& groupName)
{
    const auto name = groupName.toLowerCase();
    if (name.contains("efeito") || name.contains("delay"))
        return theme::violet;
    if (name.contains("reverb"))
        return theme::accent;
    if (name.contains("compressor"))
        return theme::redOrange;
    if (name.contains("eq"))
        return theme::brightGreen;
    if (name.contains("filtro"))
        return theme::accent;
    return theme::yellow;
}

void FaderBank::ScrollView::visibleAreaChanged(const juce::Rectangle<int>&)
{
    if (onScrolled)
        onScrolled();
}

FaderBank::FaderBank()
{
    // False keeps ownership here: content is a member, and the viewport must not delete it.
    viewport.setViewedComponent(&content, false);
    // Both bars are hidden, but the last flag still allows horizontal scrolling without one.
    viewport.setScrollBarsShown(false, false, false, true);
    // A drag inside the bank is meant for a fader and must not pan the view as well.
    viewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::never);
    viewport.onScrolled = [this] { updateArrows(); };
    addAndMakeVisible(viewport);

    for (auto* button : { &prevButton, &nextButton })
    {
        button->flat = true;
        button->setWantsKeyboardFocus(false);
        addAndMakeVisible(*button);
    }
    prevButton.setComponentID("bankPrev");
    nextButton.setComponentID("bankNext");
    prevButton.onClick = [this] { scrollBy(-1); };
    nextButton.onClick = [this] { scrollBy(+1); };
}

FaderBank::~FaderBank()
{
    // The viewport may still report a changed area while members are being destroyed, and the
    // callback would then reach into a half-destroyed bank.
    viewport.onScrolled = nullptr;
    removeExtras();
}

// Extras are components handed in with the groups: they are detached here, not deleted.
void FaderBank::removeExtras()
{
    for (const auto& group : groups)
        if (group.extra != nullptr)
            content.removeChildComponent(group.extra);
}

void FaderBank::setGroups(std::vector<Group> newGroups)
{
    // Must come before the groups are replaced, because it walks the old list to find the extras
    // to detach.
    removeExtras();
    faders.clear();
    bankDetents.clear();
    // The captions hold plain pointers to the faders just destroyed, and paint() follows them, so
    // they have to be emptied before the next paint.
    content.faderCaptions.clear();
    content.groupPanels.clear();
    groups = std::move(newGroups);

    for (const auto& group : groups)
    {
        const auto colour = groupColour(group.name);
        for (auto* knob : group.knobs)
        {
            auto fader = std::make_unique<Fader>();
            fader->inBank = true;
            fader->valueLabel.setFont(themeFont(12.0f, false));
            fader->valueLabel.setMinimumHorizontalScale(0.55f);
            fader->resized();
            fader->slider.setColour(sliderAccentColourId, colour);
            // In a bank a click on the track does not jump: the thumb follows the drag.
            fader->slider.setSliderSnapsToMousePosition(false);
            content.addAndMakeVisible(*fader);
            // A null knob still gets a fader, with an empty caption, which keeps its column and
            // the index order intact.
            content.faderCaptions.emplace_back(fader.get(), knob != nullptr ? knob->caption : juce::String());
            faders.push_back(std::move(fader));
            bankDetents.emplace_back();
        }
        if (group.extra != nullptr)
        {
            group.extra->setVisible(true);
            content.addAndMakeVisible(group.extra);
        }
    }
    attachAll();
    resized();
}

// Works on the existing faders, so it can run again after knobs were given other parameters. A
// knob without a parameter is skipped, and its fader keeps whatever it had.
void FaderBank::attachAll()
{
    size_t index = 0;
    for (const auto& group : groups)
    {
        for (auto* knob : group.knobs)
        {
            if (index >= faders.size())
                return;
            auto& fader = *faders[index];
            if (knob != nullptr && knob->parameter != nullptr)
            {
                auto& parameter = *knob->parameter;
                fader.attach(parameter);
                // A default detent the bank gave for an earlier parameter is worked out again
                // for this one; a detent the owner set stays.
                auto& given = bankDetents[index];
                // The detent counts as the bank's own only if value and window are still exactly
                // what the bank set. Anything else was set by the owner and is kept.
                if (given.has_value() && fader.hasCustomDetentSet() && fader.getCustomDetentValue() == *given
                    && fader.getCustomDetentWindow() == 0.0)
                    fader.clearCustomDetent();
                given.reset();
                const float normalisedDefault = parameter.getDefaultValue();
                // Defaults within 2 % of either end get no detent from the bank: on a linear range
                // of 0 to 100, a default of 50 gets one and a default of 1 does not.
                if (!fader.hasCustomDetentSet() && normalisedDefault > 0.02f && normalisedDefault < 0.98f)
                {
                    fader.setDetentToDefault(0.0);
                    // Read back from the fader, not recalculated, so the exact comparison above
                    // can succeed next time.
                    given = fader.getCustomDetentValue();
                }
            }
            ++index;
        }
    }
}

// Counts through the groups in the order the faders were created. A knob listed twice yields its
// first fader, an unknown one null.
Fader* FaderBank::faderFor(const Knob* knob) const
{
    size_t index = 0;
    for (const auto& group : groups)
        for (auto* k : group.knobs)
        {
            if (index >= faders.size())
                return nullptr;
            if (k == knob)
                return faders[index].get();
            ++index;
        }
    return nullptr;
}

void FaderBank::resized()
{
    FaderBankLayout::Input input;
    // An extra takes a column of its own: three knobs and an extra ask for four.
    for (const auto& group : groups)
        input.groupColumns.push_back(static_cast<int>(group.knobs.size()) + (group.extra != nullptr ? 1 : 0));
    input.maxFadersPerPage = maxFadersPerPage;
    input.maxGroupsPerPage = maxGroupsPerPage;
    input.width = getWidth();
    input.height = getHeight();
    const auto layout = FaderBankLayout::compute(input);

    viewport.setBounds(layout.viewport);
    // Without a usable layout, the content keeps its earlier size and positions; the arrows are
    // hidden, as there is no page to turn.
    if (!layout.laidOut)
    {
        prevButton.setVisible(false);
        nextButton.setVisible(false);
        return;
    }

    prevButton.setVisible(!layout.fits);
    nextButton.setVisible(!layout.fits);
    if (!layout.fits)
    {
        prevButton.setBounds(layout.prevButton);
        nextButton.setBounds(layout.nextButton);
    }
    // Stored before the content is resized, since that can make the viewport report a changed area
    // and updateArrows() reads this width.
    pageWidth = layout.pageWidth;
    content.setSize(layout.contentWidth, getHeight());

    content.groupPanels.clear();
    size_t faderIndex = 0;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        const auto& group = groups[g];
        // Layout groups are matched by index to the column counts pushed above, so both must keep
        // the same order.
        const auto& placed = layout.groups[g];
        content.groupPanels.push_back({ placed.panel, group.name, groupColour(group.name) });
        size_t column = 0;
        for (size_t k = 0; k < group.knobs.size() && faderIndex < faders.size(); ++k, ++faderIndex)
            faders[faderIndex]->setBounds(placed.columns[column++]);
        // After the knobs, column points at the slot reserved for the extra; the size check guards
        // against a layout with fewer columns.
        if (group.extra != nullptr && column < placed.columns.size())
            group.extra->setBounds(placed.columns[column]);
    }
    content.repaint();
    updateArrows();
}

void FaderBank::scrollBy(int direction)
{
    // The panel bounds from the last layout go along with the page width, so the scroll target is
    // worked out from what is on screen.
    std::vector<juce::Rectangle<int>> panels;
    for (const auto& panel : content.groupPanels)
        panels.push_back(panel.bounds);
    const int x = FaderBankLayout::scrollTarget(direction, viewport.getViewPositionX(), viewport.getViewWidth(),
                                                content.getWidth(), pageWidth, panels);
    viewport.setViewPosition(x, 0);
    updateArrows();
}

// Has to follow both scrolling and layout, since the result depends on the view position as well
// as on the content and page widths.
void FaderBank::updateArrows()
{
    const int x = viewport.getViewPositionX();
    prevButton.setEnabled(FaderBankLayout::canScrollBack(x, pageWidth));
    nextButton.setEnabled(FaderBankLayout::canScrollOn(x, viewport.getViewWidth(), content.getWidth(), pageWidth));
}

void FaderBank::Content::paint(juce::Graphics& g)
{
    for (const auto& panel : groupPanels)
    {
        const auto b = panel.bounds.toFloat();
        g.setColour(theme::panel.withAlpha(static_cast<juce::uint8>(0x8C)));
        g.fillRoundedRectangle(b, 10.0f);
        g.setColour(theme::outline.withAlpha(static_cast<juce::uint8>(0x99)));
        // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside
        // the panel; the clamps cover panels narrower than a pixel.
        g.drawRoundedRectangle(b.getX() + 0.5f, b.getY() + 0.5f, std::max(b.getWidth() - 1.0f, 0.0f),
                               std::max(b.getHeight() - 1.0f, 0.0f), 10.0f, 1.0f);
        g.setColour(panel.colour);
        // The colour bar spans 10 to 14 pixels from the panel's left edge, and the name starts at
        // 20, clear of it.
        g.fillRoundedRectangle(b.getX() + 10.0f, b.getY() + 11.0f, 4.0f, 12.0f, 2.0f);
        g.setColour(theme::textDim);
        g.setFont(themeFont(10.5f, true).withExtraKerningFactor(0.12f));
        g.drawText(panel.name, juce::Rectangle<float>(b.getX() + 20.0f, b.getY() + 8.0f, b.getWidth() - 24.0f, 18.0f),
                   juce::Justification::centredLeft, true);
    }

    g.setColour(theme::textDim);
    g.setFont(themeFont(12.0f, true));
    for (const auto& [fader, caption] : faderCaptions)
    {
        const auto f = fader->getBounds();
        // Captions lie under the faders and reach 6 pixels past both sides: a fader at x 100 and
        // 40 wide gets text from 94 to 146. Longer text is squeezed to no less than 75 % of its
        // width.
        g.drawFittedText(caption, f.getX() - 6, f.getBottom(), f.getWidth() + 12, 18, juce::Justification::centred, 1,
                         0.75f);
    }
}
} // namespace mvs

/*
 * Shows a semitone value between two buttons that move it by 12. No copy of the value is kept
 * here: a click reads the parameter, writes the sum back through the base class, and the resulting
 * notification schedules the repaint in which paint reads it again. resized must have stored
 * displayArea before paint can place the number.
 */
#include "ui/screen/transpose/OctaveButtons.h"

#include "ui/controls/Theme.h"

namespace mvs
{
OctaveButtons::OctaveButtons()
{
    for (auto* button : { &upButton, &downButton })
    {
        button->setColour(juce::TextButton::buttonColourId, theme::panel);
        button->setColour(juce::TextButton::textColourOffId, theme::text);
        addAndMakeVisible(*button);
    }
    upButton.setComponentID("octaveUp");
    downButton.setComponentID("octaveDown");
    upButton.onClick = [this] { stepBy(12); };
    downButton.onClick = [this] { stepBy(-12); };
}

OctaveButtons::~OctaveButtons()
{
    detachParameter();
}

void OctaveButtons::stepBy(int step)
{
    writeSemitones(currentSemitones() + step);
}

juce::String OctaveButtons::formatValue(int semitones)
{
    // Division truncates toward zero, so multiplying back tells whether the octave is whole: 24
    // gives 2 and shows "+2", while -17 gives -1, and as -12 differs from -17 it shows "-17".
    const int octaves = semitones / 12;
    const int shown = semitones == 12 * octaves ? octaves : semitones;
    return shown > 0 ? "+" + juce::String(shown) : juce::String(shown);
}

juce::String OctaveButtons::captionFor(int semitones)
{
    // Zero is also a multiple of 12, so it has to be caught before the remainder test.
    if (semitones == 0)
        return "NO TOM";
    return semitones % 12 == 0 ? "OITAVAS" : "SEMITONS";
}

void OctaveButtons::resized()
{
    const auto layout = OctaveButtonsLayout::compute(getWidth(), getHeight());
    upButton.setBounds(layout.up);
    downButton.setBounds(layout.down);
    displayArea = layout.display;
}

void OctaveButtons::paint(juce::Graphics& g)
{
    const int value = currentSemitones();
    g.setColour(value != 0 ? theme::redOrange : theme::text);
    g.setFont(themeFont(value != 0 ? 22.0f : 20.0f, true));
    g.drawFittedText(formatValue(value), displayArea, juce::Justification::centred, 1, 0.6f);

    g.setColour(theme::textMuted);
    g.setFont(themeFont(10.0f, true).withExtraKerningFactor(0.1f));
    g.drawText(captionFor(value), displayArea.withTrimmedTop(juce::jmax(0, displayArea.getHeight() - 14)),
               juce::Justification::centred, true);

    const int titleHeight = juce::jmin(getHeight(), OctaveButtonsLayout::titleHeight);
    g.setColour(theme::textDim);
    g.setFont(themeFont(12.0f, true));
    g.drawText("OITAVA", getLocalBounds().removeFromBottom(titleHeight), juce::Justification::centred, true);
}
} // namespace mvs

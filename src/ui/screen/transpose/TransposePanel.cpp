/*
 * Edits the transposition one semitone at a time, or returns it to zero, and draws the current
 * value between the two step buttons. All three buttons go through setSemitones, which leaves
 * limiting and host notification to the base class. resized takes its rectangles from
 * TransposePanelLayout and keeps the display's for paint, since the display is drawn rather than
 * being a child component.
 */
#include "ui/screen/transpose/TransposePanel.h"

#include "ui/controls/MvsLookAndFeel.h"
#include "ui/controls/Theme.h"

namespace mvs
{
TransposePanel::TransposePanel()
{
    for (auto* button : { &minusButton, &plusButton })
    {
        button->setColour(juce::TextButton::buttonColourId, theme::panel);
        button->setColour(juce::TextButton::textColourOffId, theme::text);
        // One sign in a big tile: it grows with the tile.
        button->getProperties().set(MvsLookAndFeel::maxTextHeightProperty, 72.0f);
    }
    resetButton.setColour(juce::TextButton::buttonColourId, theme::fillDark);
    resetButton.setColour(juce::TextButton::textColourOffId, theme::textDim);
    minusButton.setComponentID("transposeMinus");
    plusButton.setComponentID("transposePlus");
    resetButton.setComponentID("transposeReset");

    // The value is read at the click, so a step starts from what the parameter holds then, even if
    // something else changed it. The buttons are members, so the captured pointer stays valid as
    // long as they exist.
    minusButton.onClick = [this] { setSemitones(currentSemitones() - 1); };
    plusButton.onClick = [this] { setSemitones(currentSemitones() + 1); };
    resetButton.onClick = [this] { setSemitones(0); };

    // The text holds UTF-8 bytes beyond ASCII, which a juce::String built from a plain char
    // pointer would not decode.
    noteLabel.setText(juce::CharPointer_UTF8("Vale para todas as layers e n\xc3\xa3o entra no preset."), juce::dontSendNotification);
    noteLabel.setFont(themeFont(12.0f, false));
    noteLabel.setColour(juce::Label::textColourId, theme::textMuted);
    noteLabel.setJustificationType(juce::Justification::centred);

    addAndMakeVisible(minusButton);
    addAndMakeVisible(plusButton);
    addAndMakeVisible(resetButton);
    addAndMakeVisible(noteLabel);
}

TransposePanel::~TransposePanel()
{
    // The base destructor calls this again, which then finds no parameter and changes nothing.
    detachParameter();
}

juce::String TransposePanel::formatSemitones(int semitones)
{
    return semitones > 0 ? "+" + juce::String(semitones) : juce::String(semitones);
}

void TransposePanel::setSemitones(int semitones)
{
    // Repaints at once instead of waiting for the deferred notification; without a parameter
    // nothing was written, so nothing is redrawn.
    if (writeSemitones(semitones))
        repaint();
}

void TransposePanel::resized()
{
    const auto layout = TransposePanelLayout::compute(getWidth(), getHeight());
    minusButton.setBounds(layout.minus);
    plusButton.setBounds(layout.plus);
    resetButton.setBounds(layout.reset);
    noteLabel.setBounds(layout.note);
    displayArea = layout.display;
}

void TransposePanel::paint(juce::Graphics& g)
{
    const int value = currentSemitones();
    drawPanelBackground(g, displayArea.toFloat(), theme::fillDark, 10.0f);

    g.setColour(value != 0 ? theme::redOrange : theme::text);
    g.setFont(themeFont((float) juce::jmin(displayArea.getHeight() - 14, 64), true));
    // Stays on one line and may be squeezed to half its width before it is cut short.
    g.drawFittedText(formatSemitones(value), displayArea, juce::Justification::centred, 1, 0.5f);

    g.setColour(theme::textMuted);
    g.setFont(themeFont(11.0f, true).withExtraKerningFactor(0.12f));
    g.drawText(value != 0 ? "SEMITONS" : "TOM ORIGINAL", displayArea.withTrimmedTop(juce::jmax(0, displayArea.getHeight() - 16)),
               juce::Justification::centred, true);
}
} // namespace mvs

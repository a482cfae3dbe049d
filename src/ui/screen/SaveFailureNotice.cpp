/*
 * Turns the failing state of two SaveStatus objects into one timed notice. Any change broadcast
 * leads to follow for both, which compares the current state with the remembered flag and acts on
 * a transition alone. A new failure goes through show, which sets the text, places the notice and
 * starts the timer. The timer, a click or the recovery of both statuses hides it again.
 */
#include "ui/screen/SaveFailureNotice.h"

#include "ui/controls/Theme.h"

namespace mvs
{
namespace
{
constexpr float textHeight = 14.0f;
constexpr int markWidth = 4;
constexpr int padding = 16;
} // namespace

SaveFailureNotice::SaveFailureNotice(SaveStatus& settings, SaveStatus& library)
    : settingsStatus(settings), libraryStatus(library)
{
    setComponentID("saveFailureNotice");
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setVisible(false);
    settingsStatus.addChangeListener(this);
    libraryStatus.addChangeListener(this);
    // A save may have failed before the screen existed (the device host saves at start).
    follow(settingsStatus, settingsFailing, false);
    // The area is still empty here, so a notice shown now has no size until the owner calls
    // placeIn.
    follow(libraryStatus, libraryFailing, true);
}

SaveFailureNotice::~SaveFailureNotice()
{
    settingsStatus.removeChangeListener(this);
    libraryStatus.removeChangeListener(this);
}

juce::String SaveFailureNotice::textFor(bool library, int errorCode)
{
    const auto what = library ? juce::String("a biblioteca") : juce::String::fromUTF8("as configurações");
    return juce::String::fromUTF8("Não foi possível salvar ") + what + ": " + describeWriteError(errorCode);
}

int SaveFailureNotice::preferredWidth() const
{
    // Must match the trims in paint: 4 + 16 on the left and 16 on the right, so a text 300.2 wide
    // needs 301 + 36 = 337.
    return markWidth + 2 * padding + juce::roundToInt(std::ceil(themeFont(textHeight, true).getStringWidthFloat(text)));
}

void SaveFailureNotice::placeIn(juce::Rectangle<int> area)
{
    // Remembered so that show can place the notice again when the text changes.
    placeArea = area;
    const int width = juce::jmin(area.getWidth(), preferredWidth());
    setBounds(area.getCentreX() - width / 2, area.getY(), width, juce::jmin(area.getHeight(), preferredHeight));
}

void SaveFailureNotice::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // The source is not looked at; follow returns at once for the status that did not change.
    follow(settingsStatus, settingsFailing, false);
    follow(libraryStatus, libraryFailing, true);
}

void SaveFailureNotice::follow(SaveStatus& status, bool& wasFailing, bool library)
{
    const bool failing = status.isFailing();
    if (failing == wasFailing)
        return;
    // wasFailing refers to one of the two member flags, so it must be updated before both are
    // tested below.
    wasFailing = failing;
    if (failing)
        show(textFor(library, status.getErrorCode()));
    else if (!settingsFailing && !libraryFailing)
    {
        // Reached once neither is failing; if the library still fails when the settings recover,
        // the notice is left as it is.
        stopTimer();
        setVisible(false);
    }
}

void SaveFailureNotice::show(const juce::String& newText)
{
    text = newText;
    placeIn(placeArea); // its width follows the text
    setVisible(true);
    // False keeps the keyboard focus where it is.
    toFront(false);
    repaint();
    startTimer(shownForMs);
}

void SaveFailureNotice::timerCallback()
{
    // A juce::Timer repeats until stopped. The failing flags stay set, so the same run of failures
    // does not show the notice again.
    stopTimer();
    setVisible(false);
}

void SaveFailureNotice::mouseUp(const juce::MouseEvent&)
{
    stopTimer();
    setVisible(false);
}

void SaveFailureNotice::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat().reduced(0.5f);
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.fillRoundedRectangle(bounds.translated(0.0f, 2.0f), 8.0f);
    drawPanelBackground(g, bounds, theme::panel, 8.0f);
    g.setColour(theme::redOrange);
    // The mark spans about x 8 to 12, left of the text, which starts at 20.
    g.fillRoundedRectangle(bounds.withWidth(static_cast<float>(markWidth)).reduced(0.0f, 8.0f).translated(8.0f, 0.0f), 2.0f);
    g.setColour(theme::text);
    g.setFont(themeFont(textHeight, true));
    g.drawFittedText(text, getLocalBounds().withTrimmedLeft(markWidth + padding).withTrimmedRight(padding),
                     juce::Justification::centredLeft, 1);
}
} // namespace mvs

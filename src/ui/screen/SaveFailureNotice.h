#pragma once

#include "files/SaveStatus.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mvs
{
// A short notice over the main screen when the settings or the library stop being saved: one
// line naming what and why, shown once per run of failures (until a save works again), gone
// after a few seconds or at a click. It never takes the keyboard focus or blocks anything.
// Message thread.
class SaveFailureNotice : public juce::Component, private juce::ChangeListener, private juce::Timer
{
public:
    static constexpr int shownForMs = 8000;
    static constexpr int preferredHeight = 44;

    SaveFailureNotice(SaveStatus& settingsStatus, SaveStatus& libraryStatus);
    ~SaveFailureNotice() override;

    const juce::String& getText() const noexcept { return text; }
    // The width the text needs, padding and the mark included.
    int preferredWidth() const;
    // Where the owner wants it: centred at the top of the area, as wide as its text allows.
    void placeIn(juce::Rectangle<int> area);

    // "Não foi possível salvar as configurações: <cause>" (or "a biblioteca").
    static juce::String textFor(bool library, int errorCode);

    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent&) override;

private:
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void timerCallback() override;
    void follow(SaveStatus& status, bool& wasFailing, bool library);
    void show(const juce::String& newText);

    SaveStatus& settingsStatus;
    SaveStatus& libraryStatus;
    bool settingsFailing = false;
    bool libraryFailing = false;
    juce::String text;
    juce::Rectangle<int> placeArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SaveFailureNotice)
};
} // namespace mvs

#pragma once

#include "ui/controls/KeyboardComponent.h"
#include "ui/controls/WheelComponent.h"
#include "ui/screen/MainScreenLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mvs
{
class AudioEngine;
class ScreenHost;

// The playing deck at the foot of the main screen: the on-screen keyboard, the pitch and
// modulation wheels, the velocity-curve and output choosers with their captions, the tagline
// and the place of the wordmark beside them. Its pieces are children of the screen it is added
// to, placed from the main screen layout's keyboard area in that screen's coordinates; the
// screen paints the wordmark where the deck says.
//
// The velocity curve and the outputs are the screen host's: chosen here, they go there; the
// chooser follows what the host reports. The wheels send to the engine and follow what it
// plays. Message thread only.
class KeyboardDeck
{
public:
    KeyboardDeck(AudioEngine& engine, ScreenHost& host, const juce::String& tagline);
    // Gone mid-bend (a plug-in editor can close at any time): the sound must not stay bent.
    ~KeyboardDeck();

    // Adds the pieces to the screen, in their stacking order.
    void addTo(juce::Component& screen);

    void layout(const MainScreenLayout::KeyboardArea& area);
    void hide();
    // Where the wordmark goes; empty while the deck is hidden.
    const juce::Rectangle<int>& getWordmarkArea() const noexcept { return wordmarkArea; }

    // The wheels follow MIDI input to the engine; nothing is sent back while following it.
    void followEngine();
    void selectCurrentVelocityCurve();
    // Refills the output chooser from the host; stopped audio shows in the warning colours.
    void refreshOutputChoices();
    // The output chosen in the chooser goes to the host.
    void selectOutputDevice();
    // Refills the chooser when the audio stopped or came back since it last did.
    void followOutput(bool playing);

    KeyboardComponent& getKeyboard() noexcept { return keyboard; }

private:
    void velocityChosen();

    AudioEngine& engine;
    ScreenHost& host;
    WheelComponent pitchWheel;
    WheelComponent modWheel;
    KeyboardComponent keyboard;
    juce::Label velocityLabel, outputLabel, taglineLabel;
    juce::Rectangle<int> wordmarkArea;
    juce::ComboBox velocityCombo, outputCombo;
    bool outputShowsStopped = false; // the chooser shows the stopped audio in warning colours

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyboardDeck)
};
} // namespace mvs

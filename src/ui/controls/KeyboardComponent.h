#pragma once

#include "ui/controls/KeyboardGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <vector>

namespace mvs
{
class AudioEngine;

// The on-screen piano: plays notes from every pointer (one note each, velocity by how far
// down the key is struck) and from 18 computer keys, and lights every note the engine holds
// whatever its source. Between two octave buttons, which take no keyboard focus so that the
// computer keys keep playing after a click on them.
//
// Message thread only. It is one of the writers of the engine's event queue (the message
// thread is its only producer) and reads the engine's held-note table without a lock.
// Every note it starts is remembered until its note-off is sent, and the destructor, an
// octave shift and hiding the keyboard send the ones still held.
class KeyboardComponent : public juce::Component, public juce::Timer
{
public:
    static constexpr int buttonWidth = 22;   // each octave button; the key area lies between them
    static constexpr int heldPollMs = 33;
    static constexpr int computerKeyVelocity = 100;
    static constexpr int fallbackVelocity = 100; // a hit note missing from the laid-out keys
    // Computer keys in the order of the notes they play from computerKeyBase upward.
    static constexpr const char* computerKeyChars = "awsedftgyhujkolp;'";
    static constexpr int numComputerKeys = 18;

    explicit KeyboardComponent(AudioEngine& engine);
    ~KeyboardComponent() override;

    // Recomputes highestNote and keys from the current size and lowestNote, then repaints.
    void layoutKeys();
    // Releases every held note, then moves the shown range and the computer keys an octave.
    void shiftOctave(int direction);
    // Sends a note-off for every note a pointer or a computer key holds and forgets them.
    void releaseAll();
    // The same for the notes of computer keys only.
    void releaseComputerKeys();

    // What a pointer does, by its mouse-source index (each finger of a touch screen has its
    // own) and its position in this component. The mouse overrides forward here; JUCE on
    // Linux has only the one mouse source, so tests drive several fingers through these.
    void pointerDown(int sourceIndex, juce::Point<float> position);
    void pointerDragged(int sourceIndex, juce::Point<float> position);
    void pointerUp(int sourceIndex);

    void resized() override;
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void focusLost(FocusChangeType cause) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    AudioEngine& engine;
    // The shown range; owners set lowestNote and call layoutKeys. highestNote is computed.
    int lowestNote = 36;
    int highestNote = 96;
    float minWhiteKeyWidth = 24.0f;
    int computerKeyBase = 60;
    // Whether a key (a juce::KeyPress key code) is down now; tests replace the platform query.
    std::function<bool(int keyCode)> isKeyDown = [](int keyCode) { return juce::KeyPress::isKeyCurrentlyDown(keyCode); };

    const std::vector<KeyRect>& getKeys() const noexcept { return keys; }
    // The notes this keyboard started and has not released yet: by pointer, by computer key.
    const std::map<int, int>& getMouseNotes() const noexcept { return mouseNotes; }
    const std::map<juce::juce_wchar, int>& getKeyNotes() const noexcept { return keyNotes; }
    bool isShownHeld(int note) const noexcept { return note >= 0 && note < 128 && shownHeld[static_cast<size_t>(note)]; }

    juce::TextButton& getOctaveDownButton() noexcept { return octaveDownButton; }
    juce::TextButton& getOctaveUpButton() noexcept { return octaveUpButton; }

    // Every 33 ms: lights the keys of the notes the engine holds.
    void timerCallback() override;

private:
    int noteAt(juce::Point<float> position) const;
    int velocityAt(int note, float y) const;
    void pointerPlays(int sourceIndex, int note, float y);
    void releaseIfHidden();

    std::vector<KeyRect> keys;
    std::map<int, int> mouseNotes;               // mouse-source index -> note it holds
    std::map<juce::juce_wchar, int> keyNotes;    // lower-case computer key -> note it holds
    std::array<bool, 128> shownHeld {};
    juce::TextButton octaveDownButton { "<" };
    juce::TextButton octaveUpButton { ">" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyboardComponent)
};
} // namespace mvs

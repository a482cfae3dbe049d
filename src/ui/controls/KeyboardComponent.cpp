/*
 * Posts note-ons and note-offs to the engine for pointers and computer keys, and draws the piano
 * with the keys the engine reports as held lit up. Pointer positions are resolved against the
 * laid-out key rectangles, while computer keys are compared with their remembered notes at each
 * key-state change. Two maps record the note each source holds, and note-offs take their note from
 * there, so the range or the base may move while a note sounds. Lighting takes a separate route:
 * the timer copies the engine's held table into shownHeld, and paint reads that copy.
 */
#include "ui/controls/KeyboardComponent.h"

#include "engine/AudioEngine.h"

#include <algorithm>
#include <cmath>

namespace mvs
{
namespace
{
const juce::Colour background { 0xFF0B0F14 };
const juce::Colour whiteKey { 0xFFF4F5F7 };
const juce::Colour whiteKeyHeld { 0xFF9FB6FF };
const juce::Colour blackKey { 0xFF15191F };
const juce::Colour blackKeyHeld { 0xFF4B6FE0 };
const juce::Colour blackKeyShadow { 0xFF2A313B };
const juce::Colour octaveLabel { 0xFF6B7280 };

int computerKeyIndex(juce::juce_wchar c)
{
    // The key table holds lower-case letters, so Shift or Caps Lock makes no difference to the
    // match.
    const juce::juce_wchar lower = juce::CharacterFunctions::toLowerCase(c);
    for (int i = 0; i < KeyboardComponent::numComputerKeys; ++i)
        if (static_cast<juce::juce_wchar>(KeyboardComponent::computerKeyChars[i]) == lower)
            return i;
    return -1;
}

// The character a key press stands for: its text when it has one, else its key code
// (JUCE reports letters by their upper-case code).
juce::juce_wchar pressedCharacter(const juce::KeyPress& key)
{
    const auto text = key.getTextCharacter();
    return text != 0 ? text : static_cast<juce::juce_wchar>(key.getKeyCode());
}
} // namespace

KeyboardComponent::KeyboardComponent(AudioEngine& e) : engine(e)
{
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(true);

    for (auto* button : { &octaveDownButton, &octaveUpButton })
    {
        // A click on an octave button must leave the focus, and with it the computer keys, here.
        button->setWantsKeyboardFocus(false);
        button->setMouseClickGrabsKeyboardFocus(false);
        addAndMakeVisible(*button);
    }
    octaveDownButton.setComponentID("octaveDown");
    octaveUpButton.setComponentID("octaveUp");
    octaveDownButton.onClick = [this] { shiftOctave(-1); };
    octaveUpButton.onClick = [this] { shiftOctave(+1); };

    startTimer(heldPollMs);
}

KeyboardComponent::~KeyboardComponent()
{
    // The note-offs go out through the engine reference, so the engine must still exist when the
    // keyboard is destroyed.
    stopTimer();
    releaseAll();
}

void KeyboardComponent::resized()
{
    octaveDownButton.setBounds(0, 0, buttonWidth, getHeight());
    octaveUpButton.setBounds(getWidth() - buttonWidth, 0, buttonWidth, getHeight());
    layoutKeys();
}

void KeyboardComponent::layoutKeys()
{
    const int areaWidth = std::max(getWidth() - 2 * buttonWidth, 0);
    // A component 1044 wide leaves 1000 for keys; at 24 each that truncates to 41 white keys,
    // which then share the full width. Below 7 the count stays at 7 and the keys become narrower
    // than minWhiteKeyWidth.
    const int wantedWhiteKeys = std::max(static_cast<int>(static_cast<float>(areaWidth) / std::max(minWhiteKeyWidth, 1.0f)), 7);
    // From note 36 with 41 white keys this gives 106, a black key whose right edge would pass the
    // end; it gets no rectangle, so highestNote ends as 105.
    highestNote = highestNoteForRange(lowestNote, wantedWhiteKeys);
    keys = computeKeyRects(lowestNote, highestNote, static_cast<float>(areaWidth), static_cast<float>(getHeight()));
    // The range ends at the last key drawn (a trailing black key does not fit).
    if (!keys.empty())
        highestNote = keys.back().note;
    repaint();
}

void KeyboardComponent::shiftOctave(int direction)
{
    // Done before the layout changes what lies under a pressed pointer. That pointer stays silent
    // until its next press, because pointerDragged ignores a source without a note; a computer key
    // still down plays again, from the new base, at the next key-state change.
    releaseAll();
    // Truncation toward zero keeps the range on a C whatever it started on.
    lowestNote = std::clamp((lowestNote + 12 * direction) / 12 * 12, 0, 108);
    layoutKeys();
    // Clamped apart from the range: from 36 and 60, three shifts down give 0 and 24, and a fourth
    // moves only the base, to 12.
    computerKeyBase = std::clamp(computerKeyBase + 12 * direction, 0, 108);
}

void KeyboardComponent::releaseAll()
{
    // One note-off goes out per source, so a note held by both a pointer and a computer key gets
    // two.
    for (const auto& [source, note] : mouseNotes)
        engine.postNoteOff(note);
    mouseNotes.clear();
    for (const auto& [character, note] : keyNotes)
        engine.postNoteOff(note);
    keyNotes.clear();
}

int KeyboardComponent::noteAt(juce::Point<float> position) const
{
    // Key rectangles start at the right edge of the left octave button, hence the shift in x; y
    // needs none. A miss gives -1.
    return keyAtPosition(keys, position.x - static_cast<float>(buttonWidth), position.y);
}

int KeyboardComponent::velocityAt(int note, float y) const
{
    for (const auto& key : keys)
        if (key.note == note)
            return velocityForPosition(key, y);
    return fallbackVelocity;
}

void KeyboardComponent::pointerPlays(int sourceIndex, int note, float y)
{
    // The pointer's old note ends before the new one starts, which keeps one note per pointer when
    // it glides from key to key.
    const int velocity = velocityAt(note, y);
    if (auto held = mouseNotes.find(sourceIndex); held != mouseNotes.end())
        engine.postNoteOff(held->second);
    mouseNotes[sourceIndex] = note;
    engine.postNoteOn(note, velocity);
}

void KeyboardComponent::pointerDown(int sourceIndex, juce::Point<float> position)
{
    const int note = noteAt(position);
    if (note >= 0)
        pointerPlays(sourceIndex, note, position.y);
}

void KeyboardComponent::pointerDragged(int sourceIndex, juce::Point<float> position)
{
    const auto held = mouseNotes.find(sourceIndex);
    // A press that began off the keys holds nothing, so dragging it onto them stays silent.
    if (held == mouseNotes.end())
        return;
    const int note = noteAt(position);
    // Moving within a key does not strike it again, and leaving the keys keeps the last note
    // sounding until the pointer is released or reaches another key.
    if (note < 0 || note == held->second)
        return;
    pointerPlays(sourceIndex, note, position.y);
}

void KeyboardComponent::pointerUp(int sourceIndex)
{
    // The entry may already be gone, for instance after an octave shift during the press.
    if (const auto held = mouseNotes.find(sourceIndex); held != mouseNotes.end())
    {
        engine.postNoteOff(held->second);
        mouseNotes.erase(held);
    }
}

void KeyboardComponent::mouseDown(const juce::MouseEvent& e)
{
    pointerDown(e.source.getIndex(), e.position);
}

void KeyboardComponent::mouseDrag(const juce::MouseEvent& e)
{
    pointerDragged(e.source.getIndex(), e.position);
}

void KeyboardComponent::mouseUp(const juce::MouseEvent& e)
{
    pointerUp(e.source.getIndex());
}

bool KeyboardComponent::keyPressed(const juce::KeyPress& key)
{
    // Handles only the base and the consuming of keys; the notes themselves start and end in
    // keyStateChanged. Here z and x move the base without moving the shown range, and keys already
    // held keep their notes.
    const auto c = juce::CharacterFunctions::toLowerCase(pressedCharacter(key));
    if (c == 'z')
    {
        computerKeyBase = std::max(computerKeyBase - 12, 0);
        return true;
    }
    if (c == 'x')
    {
        computerKeyBase = std::min(computerKeyBase + 12, 108);
        return true;
    }
    // Note keys are consumed so that they never trigger anything else while playing.
    return computerKeyIndex(c) >= 0;
}

bool KeyboardComponent::keyStateChanged(bool)
{
    bool changed = false;
    // The callback does not name the key that changed, so the whole table is compared with
    // keyNotes. A key already in the map is not started again, which makes key repeat harmless.
    for (int i = 0; i < numComputerKeys; ++i)
    {
        // The index is the distance in semitones from the base: with base 60, 'a' at index 0 plays
        // 60 and 'k' at index 12 plays 72.
        const auto c = static_cast<juce::juce_wchar>(computerKeyChars[i]);
        const bool down = isKeyDown(static_cast<int>(c))
                          || isKeyDown(static_cast<int>(juce::CharacterFunctions::toUpperCase(c)));
        const auto held = keyNotes.find(c);
        if (down && held == keyNotes.end())
        {
            // The note is remembered with the key, so a base change while it is held
            // still releases the note it started.
            const int note = std::clamp(computerKeyBase + i, 0, 127);
            keyNotes[c] = note;
            engine.postNoteOn(note, computerKeyVelocity);
            changed = true;
        }
        else if (!down && held != keyNotes.end())
        {
            engine.postNoteOff(held->second);
            keyNotes.erase(held);
            changed = true;
        }
    }
    return changed;
}

void KeyboardComponent::focusLost(FocusChangeType)
{
    // Key releases go to whoever has the focus now, so the held keys are let go here.
    releaseComputerKeys();
}

void KeyboardComponent::releaseComputerKeys()
{
    for (const auto& [character, note] : keyNotes)
        engine.postNoteOff(note);
    keyNotes.clear();
}

void KeyboardComponent::releaseIfHidden()
{
    // A hidden keyboard gets no mouse-up or key release for what it holds.
    if (!isShowing() && (!mouseNotes.empty() || !keyNotes.empty()))
        releaseAll();
}

void KeyboardComponent::visibilityChanged()
{
    releaseIfHidden();
}

void KeyboardComponent::parentHierarchyChanged()
{
    // Being taken out of its window stops the component from showing without any change to its own
    // visible flag.
    releaseIfHidden();
}

void KeyboardComponent::timerCallback()
{
    bool changed = false;
    // The bounds keep the index within 0..127 whatever lowestNote an owner sets. Entries outside
    // the shown range keep their last state until a poll covers them again.
    for (int note = std::max(lowestNote, 0); note <= std::min(highestNote, 127); ++note)
    {
        const bool held = engine.heldNotes[static_cast<size_t>(note)].load() != 0;
        if (held != shownHeld[static_cast<size_t>(note)])
        {
            shownHeld[static_cast<size_t>(note)] = held;
            changed = true;
        }
    }
    if (changed)
        repaint();
}

void KeyboardComponent::paint(juce::Graphics& g)
{
    g.fillAll(background);

    juce::Graphics::ScopedSaveState saved(g);
    // The same shift noteAt takes off, so a key is hit where it is drawn.
    g.addTransform(juce::AffineTransform::translation(static_cast<float>(buttonWidth), 0.0f));

    // White keys go first, since the black ones overlap them and must end up on top.
    for (const auto& key : keys)
    {
        if (key.black)
            continue;
        g.setColour(isShownHeld(key.note) ? whiteKeyHeld : whiteKey);
        // Half a unit is left free on each side, so the background shows as a thin line between
        // neighbours.
        g.fillRoundedRectangle(key.x + 0.5f, key.y, key.width - 1.0f, key.height - 1.0f, 3.0f);
        if (key.note % 12 == 0)
        {
            g.setColour(octaveLabel);
            g.setFont(juce::Font(std::clamp(key.width * 0.45f, 1.0f, 11.0f)));
            // Note 60 is labelled C4 (60 / 12 - 1), and note 0 is C-1.
            g.drawText("C" + juce::String(key.note / 12 - 1),
                       juce::Rectangle<int>(static_cast<int>(key.x), static_cast<int>(key.height - 16.0f), static_cast<int>(key.width), 14),
                       juce::Justification::centred, true);
        }
    }

    for (const auto& key : keys)
    {
        if (!key.black)
            continue;
        g.setColour(blackKeyShadow);
        // Reaches one unit past the key at the left, right and bottom, and stays visible there as
        // a rim.
        g.fillRoundedRectangle(key.x - 1.0f, key.y, key.width + 2.0f, key.height + 1.0f, 3.0f);
        g.setColour(isShownHeld(key.note) ? blackKeyHeld : blackKey);
        g.fillRoundedRectangle(key.x, key.y, key.width, key.height, 3.0f);
    }
}
} // namespace mvs

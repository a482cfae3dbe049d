#include "ui/controls/KeyboardComponent.h"

#include "session/PlayerProcessor.h"
#include "support/ComponentRig.h"
#include "support/ScopedThemeLookAndFeel.h"
#include "support/SyntheticPointer.h"
#include "ui/controls/EngineEventLog.h"

#include <gtest/gtest.h>

#include <map>

#include <random>
#include <set>

namespace mvs
{
namespace
{
using test::isNoteOff;
using test::isNoteOn;
using Pointer = test::SyntheticPointer;

TEST(KeyboardGeometry, OneOctaveOfKeyRectangles)
{
    const auto keys = computeKeyRects(36, 47, 168.0f, 100.0f);
    ASSERT_EQ(keys.size(), 12u);
    struct Expected { int note; bool black; float x, width, height; };
    const Expected table[] = {
        { 36, false, 0.0f, 24.0f, 100.0f }, { 37, true, 0.60f * 24.0f, 14.88f, 62.0f },
        { 38, false, 24.0f, 24.0f, 100.0f }, { 39, true, 1.72f * 24.0f, 14.88f, 62.0f },
        { 40, false, 48.0f, 24.0f, 100.0f }, { 41, false, 72.0f, 24.0f, 100.0f },
        { 42, true, 3.58f * 24.0f, 14.88f, 62.0f }, { 43, false, 96.0f, 24.0f, 100.0f },
        { 44, true, 4.66f * 24.0f, 14.88f, 62.0f }, { 45, false, 120.0f, 24.0f, 100.0f },
        { 46, true, 5.74f * 24.0f, 14.88f, 62.0f }, { 47, false, 144.0f, 24.0f, 100.0f },
    };
    for (size_t i = 0; i < keys.size(); ++i)
    {
        SCOPED_TRACE(table[i].note);
        EXPECT_EQ(keys[i].note, table[i].note);
        EXPECT_EQ(keys[i].black, table[i].black);
        EXPECT_NEAR(keys[i].x, table[i].x, 1e-4);
        EXPECT_FLOAT_EQ(keys[i].y, 0.0f);
        EXPECT_NEAR(keys[i].width, table[i].width, 1e-4);
        EXPECT_NEAR(keys[i].height, table[i].height, 1e-4);
    }
}

TEST(KeyboardGeometry, EdgesOfTheRange)
{
    // A range that starts on a black key draws it at the left edge; a black key that would
    // reach past the right end is left out, never pushed beside its neighbour.
    const auto fromBlack = computeKeyRects(37, 48, 100.0f, 50.0f);
    ASSERT_FALSE(fromBlack.empty());
    EXPECT_TRUE(fromBlack.front().black);
    EXPECT_FLOAT_EQ(fromBlack.front().x, 0.0f);
    const auto toBlack = computeKeyRects(36, 37, 10.0f, 50.0f);
    ASSERT_EQ(toBlack.size(), 1u);
    EXPECT_EQ(toBlack[0].note, 36);

    EXPECT_TRUE(computeKeyRects(37, 37, 100.0f, 50.0f).empty()); // no white key
    EXPECT_TRUE(computeKeyRects(36, 47, 0.0f, 50.0f).empty());
    EXPECT_TRUE(computeKeyRects(36, 47, 100.0f, -1.0f).empty());
    EXPECT_TRUE(computeKeyRects(48, 36, 100.0f, 50.0f).empty());
}

TEST(KeyboardGeometry, EveryBlackKeySitsAtItsOwnOffset)
{
    // Where a black key starts, in white keys after the white key below it.
    const std::map<int, float> offsets { { 1, 0.60f }, { 3, 0.72f }, { 6, 0.58f }, { 8, 0.66f }, { 10, 0.74f } };
    for (const float width : { 168.0f, 500.0f, 599.0f, 784.0f, 1000.0f })
        for (const int high : { 47, 82, 84, 94, 95 })
        {
            SCOPED_TRACE(juce::String(width) + " up to " + juce::String(high));
            const auto keys = computeKeyRects(36, high, width, 100.0f);
            ASSERT_FALSE(keys.empty());
            const float whiteWidth = keys.front().width;
            float previousBlackEnd = -1.0f;
            int whitesBelow = 0;
            for (const auto& key : keys)
            {
                if (!key.black)
                {
                    ++whitesBelow;
                    continue;
                }
                EXPECT_NEAR(key.x, (static_cast<float>(whitesBelow - 1) + offsets.at(key.note % 12)) * whiteWidth, 1e-3f);
                EXPECT_LE(key.x + key.width, width + 1e-3f);
                EXPECT_GT(key.x - previousBlackEnd, 0.3f * whiteWidth); // never two black keys side by side
                previousBlackEnd = key.x + key.width;
            }
        }
}

TEST(KeyboardGeometry, BlackKeysWinTheHitTest)
{
    const auto keys = computeKeyRects(36, 47, 168.0f, 100.0f);
    EXPECT_EQ(keyAtPosition(keys, 20.0f, 10.0f), 37);  // inside C# and C
    EXPECT_EQ(keyAtPosition(keys, 20.0f, 70.0f), 36);  // below C#
    EXPECT_EQ(keyAtPosition(keys, 14.5f, 0.0f), 37);   // the top edge belongs to the key
    EXPECT_EQ(keyAtPosition(keys, 24.0f, 99.9f), 38);
    EXPECT_EQ(keyAtPosition(keys, 168.0f, 50.0f), -1); // right edge of the last key is outside
    EXPECT_EQ(keyAtPosition(keys, -0.1f, 50.0f), -1);
    EXPECT_EQ(keyAtPosition(keys, 50.0f, 100.0f), -1);
}

TEST(KeyboardGeometry, VelocityGrowsDownTheKey)
{
    const KeyRect white { 60, false, 0.0f, 0.0f, 24.0f, 120.0f };
    struct Case { float y; int velocity; };
    for (const auto c : { Case { 0.0f, 40 }, Case { -30.0f, 40 }, Case { 60.0f, 84 }, Case { 119.0f, 126 },
                          Case { 120.0f, 127 }, Case { 500.0f, 127 } })
        EXPECT_EQ(velocityForPosition(white, c.y), c.velocity) << c.y;

    const KeyRect flat { 60, false, 0.0f, 0.0f, 24.0f, 0.0f };
    EXPECT_EQ(velocityForPosition(flat, 0.0f), 127);
}

struct KeyboardFixture : ::testing::Test
{
    PlayerProcessor processor;
    KeyboardComponent keyboard { processor.engine };
    test::EngineEventLog log;
    std::vector<AudioEngine::Event> forEngine; // logged, not yet handed to the engine
    std::set<int> keysDown;

    KeyboardFixture()
    {
        keyboard.isKeyDown = [this](int code) { return keysDown.count(code) > 0; };
        keyboard.setSize(212, 120); // a 168-pixel key area: one octave of 24-pixel white keys
    }

    std::vector<AudioEngine::Event> drain() { return log.drain(processor.engine); }

    // Press and release as the platform reports them: the key state changes first, then
    // the press arrives (repeats arrive as further presses with no state change).
    bool pressKey(char c)
    {
        keysDown.insert(juce::CharacterFunctions::toUpperCase(static_cast<juce::juce_wchar>(c)));
        keyboard.keyStateChanged(true);
        return keyboard.keyPressed(juce::KeyPress(c, {}, static_cast<juce::juce_wchar>(c)));
    }
    void releaseKey(char c)
    {
        keysDown.erase(juce::CharacterFunctions::toUpperCase(static_cast<juce::juce_wchar>(c)));
        keyboard.keyStateChanged(false);
    }

    // A point in the component for a key's rectangle, at a fraction of its height.
    juce::Point<float> pointOn(int note, float fractionDown = 0.5f) const
    {
        for (const auto& k : keyboard.getKeys())
            if (k.note == note)
                return { KeyboardComponent::buttonWidth + k.x + k.width / 2.0f, k.y + k.height * fractionDown };
        ADD_FAILURE() << "note " << note << " is not laid out";
        return {};
    }

    // Logs what the keyboard queued since the last call and keeps it for the engine.
    void logQueued()
    {
        const auto fresh = drain();
        forEngine.insert(forEngine.end(), fresh.begin(), fresh.end());
    }

    // The audio thread's side: one block, which takes the queued events. What waits is
    // logged first and queued again, so the log sees everything the engine plays.
    void renderBlock()
    {
        logQueued();
        for (const auto& e : forEngine)
            processor.engine.eventFifo.push(e);
        forEngine.clear();
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
    }
};

TEST_F(KeyboardFixture, LayoutFitsWhiteKeysOfAtLeastTheMinimumWidth)
{
    struct Case { int width; int lowest; int highest; size_t keyCount; };
    const Case table[] = {
        { 212, 36, 47, 12 },  // exactly seven white keys fit: one octave
        { 100, 36, 47, 12 },  // never fewer than seven, squeezed
        { 884, 36, 95, 60 },  // an 840-pixel area: 35 white keys
        { 236, 36, 48, 13 },  // eight white keys: the next C; its black key would not fit
        { 212, 37, 48, 12 },  // a range from a black key ends on the last white key
        { 212, 120, 127, 8 }, // the top of the MIDI range
    };
    for (const auto& c : table)
    {
        SCOPED_TRACE(juce::String(c.width) + " from " + juce::String(c.lowest));
        keyboard.lowestNote = c.lowest;
        keyboard.setSize(c.width, 120);
        keyboard.layoutKeys();
        EXPECT_EQ(keyboard.highestNote, c.highest);
        ASSERT_EQ(keyboard.getKeys().size(), c.keyCount);
        const auto& last = keyboard.getKeys().back();
        EXPECT_LE(last.x + last.width, static_cast<float>(std::max(c.width - 44, 0)) + 1e-3f);
    }
    EXPECT_EQ(keyboard.getOctaveDownButton().getBounds(), juce::Rectangle<int>(0, 0, 22, 120));
    EXPECT_EQ(keyboard.getOctaveUpButton().getBounds(), juce::Rectangle<int>(190, 0, 22, 120));
}

TEST_F(KeyboardFixture, OctaveShiftStaysOnCsWithinTheRange)
{
    struct Case { int lowest; int direction; int expected; };
    for (const auto c : { Case { 0, -1, 0 }, Case { 108, +1, 108 }, Case { 40, +1, 48 }, Case { 40, -1, 24 },
                          Case { 36, +1, 48 }, Case { 100, +1, 108 }, Case { 5, -1, 0 } })
    {
        keyboard.lowestNote = c.lowest;
        keyboard.shiftOctave(c.direction);
        EXPECT_EQ(keyboard.lowestNote, c.expected) << c.lowest << " by " << c.direction;
        EXPECT_EQ(keyboard.getKeys().front().note, c.expected);
    }
    keyboard.computerKeyBase = 0;
    keyboard.shiftOctave(-1);
    EXPECT_EQ(keyboard.computerKeyBase, 0);
    keyboard.computerKeyBase = 108;
    keyboard.shiftOctave(+1);
    EXPECT_EQ(keyboard.computerKeyBase, 108);
}

TEST_F(KeyboardFixture, ZAndXWalkTheComputerKeysByOctaves)
{
    std::vector<int> bases;
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE(pressKey('z'));
        releaseKey('z');
        bases.push_back(keyboard.computerKeyBase);
    }
    EXPECT_EQ(bases, (std::vector<int> { 48, 36, 24, 12, 0, 0 }));
    EXPECT_TRUE(drain().empty()); // z and x play nothing

    for (int i = 0; i < 12; ++i)
        keyboard.keyPressed(juce::KeyPress('X', {}, 'X'));
    EXPECT_EQ(keyboard.computerKeyBase, 108);
    pressKey('\'');
    releaseKey('\'');
    const auto events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(isNoteOn(events[0], 125, 100));
    EXPECT_TRUE(isNoteOff(events[1], 125));
    EXPECT_EQ(keyboard.lowestNote, 36); // the shown range does not move
}

TEST_F(KeyboardFixture, ComputerKeysPlayAChromaticRunAndAreConsumed)
{
    const juce::String chars = KeyboardComponent::computerKeyChars;
    for (int i = 0; i < chars.length(); ++i)
    {
        const auto c = static_cast<char>(chars[i]);
        EXPECT_TRUE(pressKey(c)) << c;
        releaseKey(c);
        const auto events = drain();
        ASSERT_EQ(events.size(), 2u) << c;
        EXPECT_TRUE(isNoteOn(events[0], 60 + i, 100)) << c;
        EXPECT_TRUE(isNoteOff(events[1], 60 + i)) << c;
        EXPECT_EQ(events[0].channel, 1);
        EXPECT_TRUE(events[0].anyChannel);
        EXPECT_FALSE(events[0].auditionOnly);
    }
    EXPECT_FALSE(keyboard.keyPressed(juce::KeyPress('q', {}, 'q')));
    EXPECT_FALSE(keyboard.keyPressed(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_TRUE(keyboard.keyPressed(juce::KeyPress('A', juce::ModifierKeys::shiftModifier, 'A')));
}

TEST_F(KeyboardFixture, KeyRepeatAddsNoNoteAndAReleaseEndsTheNoteItStarted)
{
    pressKey('a');
    for (int i = 0; i < 5; ++i) // auto-repeat: presses without a state change
        EXPECT_TRUE(keyboard.keyPressed(juce::KeyPress('a', {}, 'a')));
    EXPECT_FALSE(keyboard.keyStateChanged(true)); // nothing new is down
    pressKey('x');
    releaseKey('x');
    releaseKey('a');
    const auto events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(isNoteOn(events[0], 60, 100));
    EXPECT_TRUE(isNoteOff(events[1], 60)); // not 72: the base moved while "a" was held
}

TEST_F(KeyboardFixture, EachPointerHoldsItsOwnNote)
{
    // Two fingers of a touch screen: their own mouse-source indices.
    keyboard.pointerDown(0, pointOn(36));
    keyboard.pointerDown(1, pointOn(40));
    keyboard.pointerDragged(1, pointOn(40, 0.9f)); // moving within its key plays nothing new
    keyboard.pointerUp(0);
    auto events = drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(isNoteOn(events[0], 36, 84));
    EXPECT_TRUE(isNoteOn(events[1], 40, 84));
    EXPECT_TRUE(isNoteOff(events[2], 36));
    EXPECT_EQ(keyboard.getMouseNotes().size(), 1u);

    keyboard.pointerUp(1);
    keyboard.pointerUp(1); // a second release has nothing left to end
    events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(isNoteOff(events[0], 40));

    // A press from a pointer that still holds a note (its release was lost) ends that note first.
    keyboard.pointerDown(2, pointOn(38));
    keyboard.pointerDown(2, pointOn(41));
    keyboard.pointerUp(2);
    events = drain();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_TRUE(isNoteOff(events[1], 38));
    EXPECT_TRUE(isNoteOn(events[2], 41, 84));
    EXPECT_TRUE(isNoteOff(events[3], 41));
}

TEST_F(KeyboardFixture, TheMousePlaysThroughRealEvents)
{
    Pointer mouse(keyboard);
    mouse.down(pointOn(43));
    mouse.up(pointOn(43));
    mouse.click({ 5.0f, 60.0f }); // the octave button, not a key
    const auto events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(isNoteOn(events[0], 43, 84));
    EXPECT_TRUE(isNoteOff(events[1], 43));
    EXPECT_EQ(keyboard.lowestNote, 24);
}

TEST_F(KeyboardFixture, VelocityFollowsWhereTheKeyIsStruck)
{
    Pointer mouse(keyboard);
    mouse.click({ 40.0f, 0.0f });   // top row of C#
    mouse.click({ 25.0f, 0.0f });   // top row of C, left of C#
    mouse.click({ 25.0f, 119.0f }); // last pixel row of a 120-pixel white key
    const auto events = drain();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_TRUE(isNoteOn(events[0], 37, 40));
    EXPECT_TRUE(isNoteOn(events[2], 36, 40));
    EXPECT_TRUE(isNoteOn(events[4], 36, 126));
}

TEST_F(KeyboardFixture, GlissandoMovesTheNoteAndLeavingTheKeysKeepsIt)
{
    Pointer mouse(keyboard);
    mouse.down(pointOn(36, 0.9f));
    mouse.drag(pointOn(36, 0.5f));  // same key: nothing
    mouse.drag(pointOn(37, 0.5f));  // onto the black key
    mouse.drag({ 500.0f, -40.0f }); // far outside: the note goes on
    mouse.drag({ 5.0f, 60.0f });    // over the octave button: no key, nothing
    mouse.up({ 500.0f, 500.0f });
    const auto events = drain();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_TRUE(isNoteOn(events[0], 36, static_cast<int>(40 + std::lround(87.0f * 0.9f))));
    EXPECT_TRUE(isNoteOff(events[1], 36));
    EXPECT_TRUE(isNoteOn(events[2], 37, static_cast<int>(40 + std::lround(87.0f * 0.5f))));
    EXPECT_TRUE(isNoteOff(events[3], 37));
    EXPECT_TRUE(keyboard.getMouseNotes().empty());
}

TEST_F(KeyboardFixture, OctaveButtonsReleaseEverythingAndLeaveTheFocusOnTheKeys)
{
    Pointer mouse(keyboard);
    keyboard.pointerDown(3, pointOn(40)); // a finger holds a key while the mouse clicks ">"
    pressKey('a');
    mouse.click(keyboard.getOctaveUpButton().getBounds().getCentre().toFloat());
    EXPECT_EQ(keyboard.lowestNote, 48);
    EXPECT_EQ(keyboard.computerKeyBase, 72);
    auto events = drain();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_TRUE(isNoteOff(events[2], 40));
    EXPECT_TRUE(isNoteOff(events[3], 60));
    EXPECT_FALSE(keyboard.getOctaveUpButton().getWantsKeyboardFocus());
    EXPECT_FALSE(keyboard.getOctaveDownButton().getWantsKeyboardFocus());

    // The finger that was on a key and the key still down end nothing more when released.
    keyboard.pointerUp(3);
    releaseKey('a');
    EXPECT_TRUE(drain().empty());
}

TEST_F(KeyboardFixture, LosingTheFocusReleasesComputerKeysOnly)
{
    Pointer mouse(keyboard);
    mouse.down(pointOn(43));
    pressKey('s');
    keyboard.focusLost(juce::Component::focusChangedDirectly);
    auto events = drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(isNoteOff(events[2], 62));
    releaseKey('s'); // the release went elsewhere; nothing is left to end
    EXPECT_TRUE(drain().empty());
    mouse.up(pointOn(43));
    events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(isNoteOff(events[0], 43));
}

TEST_F(KeyboardFixture, HidingOrDestroyingReleasesHeldNotes)
{
    {
        Pointer mouse(keyboard);
        mouse.down(pointOn(45));
        pressKey('d');
        keyboard.setVisible(false);
        // The click gave the keyboard the focus, so hiding it ends the key's note as focus
        // loss first; then the note the mouse holds.
        const auto events = drain();
        ASSERT_EQ(events.size(), 4u);
        EXPECT_TRUE(isNoteOff(events[2], 64));
        EXPECT_TRUE(isNoteOff(events[3], 45));
        keyboard.setVisible(true);
        mouse.up(pointOn(45));
    }
    EXPECT_TRUE(drain().empty());

    auto second = std::make_unique<KeyboardComponent>(processor.engine);
    second->setSize(212, 120);
    second->isKeyDown = [](int code) { return code == 'F'; };
    second->keyStateChanged(true);
    second.reset();
    const auto events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(isNoteOn(events[0], 65, 100));
    EXPECT_TRUE(isNoteOff(events[1], 65));
}

TEST_F(KeyboardFixture, HeldNotesFromAnySourceLightTheirKeysOnTheNextTick)
{
    processor.prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(5, 40, (juce::uint8) 90), 0); // an external keyboard
    processor.processBlock(buffer, midi);
    EXPECT_FALSE(keyboard.isShownHeld(40));
    EXPECT_TRUE(keyboard.isTimerRunning());
    EXPECT_EQ(keyboard.getTimerInterval(), 33);
    keyboard.timerCallback();
    EXPECT_TRUE(keyboard.isShownHeld(40));
    EXPECT_FALSE(keyboard.isShownHeld(41));

    juce::MidiBuffer off;
    off.addEvent(juce::MidiMessage::noteOff(5, 40), 0);
    processor.processBlock(buffer, off);
    keyboard.timerCallback();
    EXPECT_FALSE(keyboard.isShownHeld(40));
}

// Random presses, glissandos, releases, octave shifts (by the buttons and by z and x), key
// presses and repeats, focus loss and hiding, with the engine consuming the queue as it goes:
// whatever the order, every note the keyboard started ends, and the engine holds nothing after.
// The mouse goes through real events; two more fingers through the pointer entry points.
TEST_F(KeyboardFixture, NoStuckNoteAfterRandomPlaying)
{
    processor.prepareToPlay(48000.0, 256);
    keyboard.setSize(404, 120); // 15 white keys
    Pointer mouse(keyboard);
    std::mt19937 random(20240517);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const juce::String chars = KeyboardComponent::computerKeyChars;
    bool mouseDown = false;

    auto anywhere = [&] {
        return juce::Point<float>(static_cast<float>(pick(460) - 30), static_cast<float>(pick(160) - 20));
    };

    for (int step = 0; step < 4000; ++step)
    {
        const int finger = 1 + pick(2);
        switch (pick(12))
        {
            case 0:
                mouse.down(pick(8) == 0 ? keyboard.getOctaveUpButton().getBounds().getCentre().toFloat() : anywhere());
                mouseDown = true;
                break;
            case 1:
                if (mouseDown)
                    mouse.drag(anywhere());
                break;
            case 2:
                mouse.up(anywhere());
                mouseDown = false;
                break;
            case 3: keyboard.pointerDown(finger, anywhere()); break;
            case 4: keyboard.pointerDragged(finger, anywhere()); break;
            case 5: keyboard.pointerUp(finger); break;
            case 6: pressKey(static_cast<char>(chars[pick(chars.length())])); break;
            case 7: releaseKey(static_cast<char>(chars[pick(chars.length())])); break;
            case 8:
                pressKey(pick(2) == 0 ? 'z' : 'x');
                releaseKey('z');
                releaseKey('x');
                break;
            case 9:
                if (pick(4) == 0)
                    keyboard.shiftOctave(pick(2) == 0 ? -1 : 1);
                else if (pick(3) == 0)
                    keyboard.focusLost(juce::Component::focusChangedByMouseClick);
                else
                    keyboard.keyPressed(juce::KeyPress('a', {}, 'a'));
                break;
            default:
                if (pick(20) == 0)
                {
                    keyboard.setVisible(false);
                    keyboard.setVisible(true);
                }
                renderBlock();
                break;
        }
        logQueued();
        const auto balance = log.balance();
        for (int note = 0; note < 128; ++note)
            ASSERT_GE(balance[static_cast<size_t>(note)], 0) << "note-off without note-on for " << note;
    }

    mouse.up({ 0.0f, 0.0f });
    keyboard.pointerUp(1);
    keyboard.pointerUp(2);
    for (int i = 0; i < chars.length(); ++i)
        releaseKey(static_cast<char>(chars[i]));
    renderBlock();

    const auto balance = log.balance();
    for (int note = 0; note < 128; ++note)
    {
        EXPECT_EQ(balance[static_cast<size_t>(note)], 0) << note;
        EXPECT_EQ(processor.engine.heldNotes[static_cast<size_t>(note)].load(), 0) << note;
    }
    EXPECT_TRUE(keyboard.getMouseNotes().empty());
    EXPECT_TRUE(keyboard.getKeyNotes().empty());
    EXPECT_GT(log.events.size(), 500u);
    EXPECT_EQ(processor.engine.eventFifo.droppedEvents(), 0u);
}
} // namespace
} // namespace mvs

namespace mvs
{
namespace
{
TEST(KeyboardLooks, HeldKeysAndOctaveLabels)
{
    test::ScopedThemeLookAndFeel lookAndFeel;
    PlayerProcessor processor;
    processor.prepareToPlay(48000.0, 256);
    KeyboardComponent keyboard(processor.engine);
    keyboard.setSize(884, 120); // 36..95, as the main screen shows it
    juce::MidiBuffer chord;
    for (const int note : { 48, 52, 55, 61, 70 }) // from an external keyboard
        chord.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 90), 0);
    juce::AudioBuffer<float> buffer(2, 256);
    processor.processBlock(buffer, chord);
    keyboard.timerCallback();

    const auto image = test::paintComponent(keyboard);
    test::writePng(image, "keyboard");

    auto centreOf = [&](int note, float fractionDown) {
        for (const auto& k : keyboard.getKeys())
            if (k.note == note)
                return juce::Point<int>(KeyboardComponent::buttonWidth + static_cast<int>(k.x + k.width / 2),
                                        static_cast<int>(k.height * fractionDown));
        return juce::Point<int>();
    };
    const auto held = centreOf(52, 0.8f), idle = centreOf(53, 0.8f), heldBlack = centreOf(61, 0.3f), idleBlack = centreOf(63, 0.3f);
    EXPECT_EQ(image.getPixelAt(held.x, held.y), juce::Colour(0xFF9FB6FF));
    EXPECT_EQ(image.getPixelAt(idle.x, idle.y), juce::Colour(0xFFF4F5F7));
    EXPECT_EQ(image.getPixelAt(heldBlack.x, heldBlack.y), juce::Colour(0xFF4B6FE0));
    EXPECT_EQ(image.getPixelAt(idleBlack.x, idleBlack.y), juce::Colour(0xFF15191F));
    // "C4" is written near the bottom of middle C.
    const auto c4 = centreOf(60, 0.0f);
    EXPECT_GT(test::countPixels(image, { c4.x - 10, 104, 20, 14 }, juce::Colour(0xFF6B7280), 60), 5);
}
} // namespace
} // namespace mvs

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mvs::test
{
// Puts a component in a window of its own (needs a display: tests run under Xvfb, see
// BareXDisplay.h) and feeds it mouse events through the window's peer, so they travel JUCE's
// real dispatch: hit testing down to the child under the pointer, capture during a drag,
// double-click counting, mouse listeners, modifier keys. Positions are in the component's own
// coordinates; a test's windows sit side by side on the 1920 x 1200 test screen, each at
// most 450 x 370 to stay clear of the next. JUCE on Linux has a single mouse source (no touch sources), so several fingers
// at once cannot be simulated here.
class SyntheticPointer
{
public:
    explicit SyntheticPointer(juce::Component& componentToDrive) : component(componentToDrive)
    {
        if (!component.isOnDesktop())
        {
            // Windows of one test never overlap: the pointer must find the window it aims at.
            static int windowsMade = 0;
            const int slot = windowsMade++ % 12;
            component.setTopLeftPosition(20 + (slot % 4) * 470, 20 + (slot / 4) * 390);
            component.addToDesktop(0);
            ownsWindow = true;
        }
        component.setVisible(true);
    }

    // The mouse source is one for the whole process: a button left down here would turn the
    // next test's press into a drag of this component.
    ~SyntheticPointer()
    {
        if (buttonDown)
            up(lastPosition);
        if (ownsWindow && component.isOnDesktop())
            component.removeFromDesktop();
    }

    SyntheticPointer(const SyntheticPointer&) = delete;
    SyntheticPointer& operator=(const SyntheticPointer&) = delete;

    // buttons: which button goes (or is held) down, plus any modifier keys held with it.
    void down(juce::Point<float> p, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        send(p, buttons);
    }
    void drag(juce::Point<float> p, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        send(p, buttons);
    }
    void up(juce::Point<float> p) { send(p, juce::ModifierKeys()); }
    void move(juce::Point<float> p) { send(p, juce::ModifierKeys()); }

    void click(juce::Point<float> p, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        down(p, buttons);
        up(p);
    }
    void rightClick(juce::Point<float> p) { click(p, juce::ModifierKeys::rightButtonModifier); }

    // Time between the stamps of two events: far enough apart that two clicks never count
    // as a double click; a test that wants one makes it short.
    juce::int64 eventGapMs = 1000;

private:
    void send(juce::Point<float> p, juce::ModifierKeys mods)
    {
        auto* peer = component.getPeer();
        jassert(peer != nullptr);
        if (peer == nullptr)
            return;
        // One clock for every pointer of the process: JUCE counts clicks across them.
        static juce::int64 timeMs = juce::Time::currentTimeMillis();
        timeMs += eventGapMs;
        buttonDown = mods.isAnyMouseButtonDown();
        lastPosition = p;
        const auto inPeer = peer->globalToLocal(component.localPointToGlobal(p));
        // JUCE takes the buttons from the event and the keys (Alt, Shift ...) from the global
        // state that a window's key events keep; no key events arrive here, so it is set.
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               timeMs, {});
    }

    juce::Component& component;
    bool ownsWindow = false;
    bool buttonDown = false;
    juce::Point<float> lastPosition;
};
} // namespace mvs::test

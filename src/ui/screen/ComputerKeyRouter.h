#pragma once

#include "ui/controls/KeyboardComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mvs
{
// Lets the computer keys play the on-screen keyboard whichever control of the screen took the
// keyboard focus (a button, a fader, a list), and while the keyboard is hidden: it listens at
// the screen's top-level component, where every key event nothing else used ends up. While a
// text field has the focus the keys are its own, and a note still held is let go. Message
// thread.
class ComputerKeyRouter : private juce::ComponentListener, private juce::KeyListener
{
public:
    ComputerKeyRouter(juce::Component& screen, KeyboardComponent& keyboard);
    ~ComputerKeyRouter() override;

    // The component it listens at (the screen's top-level component), none before the screen
    // is anywhere.
    juce::Component* getListenedComponent() const noexcept { return listened.getComponent(); }

    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged(bool isKeyDown, juce::Component* originatingComponent) override;

private:
    void componentParentHierarchyChanged(juce::Component&) override;
    void listenAtTopLevel();
    // Whether the key events belong to someone else now: a text field, or the keyboard itself
    // (which handles them before they reach here).
    bool keysTakenElsewhere() const;
    bool textFieldHasFocus() const;

    juce::Component& screen;
    KeyboardComponent& keyboard;
    juce::Component::SafePointer<juce::Component> listened;

    JUCE_DECLARE_NON_COPYABLE(ComputerKeyRouter)
};
} // namespace mvs

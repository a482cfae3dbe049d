/*
 * Passes key events from the screen's top-level component on to the keyboard, unless the focus
 * shows that they belong elsewhere. Construction and every parent change lead to listenAtTopLevel,
 * which moves the listener when the top has changed.
 */
#include "ui/screen/ComputerKeyRouter.h"

namespace mvs
{
ComputerKeyRouter::ComputerKeyRouter(juce::Component& screenToServe, KeyboardComponent& keyboardToPlay)
    : screen(screenToServe), keyboard(keyboardToPlay)
{
    screen.addComponentListener(this);
    listenAtTopLevel();
}

ComputerKeyRouter::~ComputerKeyRouter()
{
    // The safe pointer reads as null once that component has been deleted, so nothing is removed
    // from a dead object.
    if (auto* c = listened.getComponent())
        c->removeKeyListener(this);
    screen.removeComponentListener(this);
}

void ComputerKeyRouter::componentParentHierarchyChanged(juce::Component&)
{
    listenAtTopLevel();
}

void ComputerKeyRouter::listenAtTopLevel()
{
    // A screen without a parent is its own top-level component, so this is not null.
    auto* top = screen.getTopLevelComponent();
    if (top == listened.getComponent())
        return;
    if (auto* old = listened.getComponent())
        old->removeKeyListener(this);
    listened = top;
    top->addKeyListener(this);
}

bool ComputerKeyRouter::textFieldHasFocus() const
{
    return dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent()) != nullptr;
}

bool ComputerKeyRouter::keysTakenElsewhere() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr && (focused == &keyboard || keyboard.isParentOf(focused) || textFieldHasFocus());
}

bool ComputerKeyRouter::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // A focused keyboard has had the event already; forwarding it would deliver it twice.
    if (keysTakenElsewhere())
        return false;
    return keyboard.keyPressed(key);
}

bool ComputerKeyRouter::keyStateChanged(bool isKeyDown, juce::Component*)
{
    // Tested before keysTakenElsewhere, which is also true for a text field and would return
    // without releasing the notes.
    if (textFieldHasFocus())
    {
        // A note held while the focus went to a text field ends; typing starts none.
        keyboard.releaseComputerKeys();
        return false;
    }
    if (keysTakenElsewhere())
        return false;
    return keyboard.keyStateChanged(isKeyDown);
}
} // namespace mvs

#pragma once

#include "support/ComponentRig.h"
#include "support/ForegroundWindow.h"
#include "support/MessagePump.h"
#include "ui/controls/Theme.h"
#include "ui/screen/common/OverlayPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace mvs::test
{
// Puts a component on the desktop for a test's lifetime, so it can take the keyboard focus
// and open windows above it (needs the test display).
class OnDesktop
{
public:
    explicit OnDesktop(juce::Component& componentToShow) : component(componentToShow)
    {
        component.setVisible(true);
        component.addToDesktop(0);
        component.setTopLeftPosition(40, 40);
        pumpMessagesFor(20);
        takeForeground(component);
    }
    // The component may have gone first (a test that destroys it while a box is open).
    ~OnDesktop()
    {
        if (safe != nullptr && safe->isOnDesktop())
            safe->removeFromDesktop();
    }
    OnDesktop(const OnDesktop&) = delete;
    OnDesktop& operator=(const OnDesktop&) = delete;

private:
    juce::Component& component;
    juce::Component::SafePointer<juce::Component> safe { &component };
};

// The box that is waiting for an answer, if it is a framework alert window.
inline juce::AlertWindow* currentAlert()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(manager->getModalComponent(i)))
            return alert;
    return nullptr;
}

inline bool waitForAlert(int timeoutMs = 5000)
{
    return pumpMessagesUntil([] { return currentAlert() != nullptr; }, timeoutMs);
}

inline juce::StringArray alertButtons(juce::AlertWindow& alert)
{
    juce::StringArray texts;
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child))
            texts.add(button->getButtonText());
    return texts;
}

// Clicks the alert's button with this text and lets the box close and call back.
inline bool answerAlert(const juce::String& buttonText)
{
    auto* alert = currentAlert();
    if (alert == nullptr)
        return false;
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child))
            if (button->getButtonText() == buttonText)
            {
                button->triggerClick();
                return pumpMessagesUntil([] { return currentAlert() == nullptr; });
            }
    return false;
}

template <typename T>
T* findById(juce::Component& parent, const juce::String& id)
{
    if (parent.getComponentID() == id)
        return dynamic_cast<T*>(&parent);
    for (auto* child : parent.getChildren())
        if (auto* found = findById<T>(*child, id))
            return found;
    return nullptr;
}

// A panel as the user sees it: inside its overlay over a screen of the window colour.
inline juce::Image overlaySnapshot(juce::Component& content, const juce::String& title, int width, int height)
{
    struct Backdrop : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(mvs::theme::window); }
    } screen;
    screen.setSize(width, height);
    auto* previousParent = content.getParentComponent();
    const auto previousBounds = content.getBounds();
    {
        OverlayPanel overlay(title, content);
        screen.addAndMakeVisible(overlay);
        overlay.setBounds(screen.getLocalBounds());
        const auto image = paintComponent(screen);
        screen.removeChildComponent(&overlay);
        if (previousParent != nullptr)
            previousParent->addAndMakeVisible(content);
        content.setBounds(previousBounds);
        return image;
    }
}

inline juce::File writeOverlaySnapshot(juce::Component& content, const juce::String& title, int width, int height,
                                       const juce::String& name)
{
    return writePng(overlaySnapshot(content, title, width, height), name);
}

// A click that waits for the button's asynchronous trigger.
inline void click(juce::Button& button)
{
    button.triggerClick();
    pumpMessagesFor(5);
}
} // namespace mvs::test

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mvs
{
// Tells a panel when it comes on screen and when it leaves it. A panel inside an overlay is
// hidden by hiding the overlay, which the framework reports to the overlay alone (a child's
// visibilityChanged does not run), so this listens to the panel and to every parent. "Shown"
// means the panel and all its parents are visible; unlike Component::isShowing it needs no
// window, so it behaves the same in a window and off screen. Message thread only.
class ShownWatcher : private juce::ComponentListener
{
public:
    ShownWatcher(juce::Component& component, std::function<void(bool shown)> onChange);
    ~ShownWatcher() override;

    bool isShown() const noexcept { return shown; }

    static bool isShownInHierarchy(const juce::Component& component);

private:
    void componentVisibilityChanged(juce::Component&) override { update(); }
    void componentParentHierarchyChanged(juce::Component&) override;
    void componentBeingDeleted(juce::Component& component) override;

    void registerWithParents();
    void unregisterFromParents();
    void update();

    juce::Component& watched;
    std::function<void(bool)> onChange;
    juce::Array<juce::Component::SafePointer<juce::Component>> parents;
    bool shown = false;
};
} // namespace mvs

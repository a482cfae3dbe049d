/*
 * Reduces the visibility of a component and its ancestors to one yes or no and calls back only
 * when that answer flips. Visibility and hierarchy events end in update, which walks the chain
 * again and compares with the stored state. The constructor takes the starting state without a
 * call.
 */
#include "ui/screen/common/ShownWatcher.h"

namespace mvs
{
ShownWatcher::ShownWatcher(juce::Component& component, std::function<void(bool)> callback)
    : watched(component), onChange(std::move(callback)), shown(isShownInHierarchy(component))
{
    watched.addComponentListener(this);
    registerWithParents();
}

ShownWatcher::~ShownWatcher()
{
    unregisterFromParents();
    watched.removeComponentListener(this);
}

bool ShownWatcher::isShownInHierarchy(const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    return true;
}

void ShownWatcher::componentParentHierarchyChanged(juce::Component&)
{
    unregisterFromParents();
    registerWithParents();
    update();
}

void ShownWatcher::componentBeingDeleted(juce::Component& component)
{
    // Counting down keeps the entries still to be visited in place when one is removed.
    for (int i = parents.size(); --i >= 0;)
        if (parents.getReference(i).getComponent() == &component || parents.getReference(i) == nullptr)
            parents.remove(i);
}

void ShownWatcher::registerWithParents()
{
    for (auto* p = watched.getParentComponent(); p != nullptr; p = p->getParentComponent())
    {
        p->addComponentListener(this);
        parents.add(p);
    }
}

void ShownWatcher::unregisterFromParents()
{
    for (auto& p : parents)
        if (p != nullptr)
            p->removeComponentListener(this);
    parents.clear();
}

void ShownWatcher::update()
{
    const bool now = isShownInHierarchy(watched);
    if (now == shown)
        return;
    // Stored before the call, so isShown already gives the new value inside the callback.
    shown = now;
    if (onChange)
        onChange(shown);
}
} // namespace mvs

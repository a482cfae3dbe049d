#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>

namespace mvs::test
{
// The child of that type and component ID anywhere below root (root itself included), or null.
template <typename T>
T* findChildOrNull(juce::Component& root, const juce::String& id)
{
    if (root.getComponentID() == id)
        if (auto* found = dynamic_cast<T*>(&root))
            return found;
    for (auto* child : root.getChildren())
        if (auto* found = findChildOrNull<T>(*child, id))
            return found;
    return nullptr;
}

// The same, for a child the screen must have: a test that asks for one the screen lacks fails
// with the ID it looked for.
template <typename T>
T& findChild(juce::Component& root, const juce::String& id)
{
    if (auto* found = findChildOrNull<T>(root, id))
        return *found;
    throw std::runtime_error("no child with the component ID \"" + id.toStdString() + "\"");
}
} // namespace mvs::test

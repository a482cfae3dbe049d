#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>

namespace mvs
{
// The save form: at most 720 wide at the left, caption over field rows, the two buttons at
// the right end of the rows. Each height is clipped to the height still free.
struct SavePresetLayout
{
    static constexpr int maxWidth = 720;

    juce::Rectangle<int> nameLabel, nameEditor, saveButton;
    juce::Rectangle<int> descriptionLabel, descriptionEditor, cancelButton;
    juce::Rectangle<int> errorLine; // under the rows: why the last save failed
    static SavePresetLayout compute(int width, int height);
};
} // namespace mvs

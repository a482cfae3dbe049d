#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mvs
{
// The preset list over a row of four buttons: the first three a quarter of the width less
// the gaps, the last whatever is left.
struct PresetListLayout
{
    juce::Rectangle<int> list, load, save, rename, remove;
    static PresetListLayout compute(int width, int height);
};
} // namespace mvs

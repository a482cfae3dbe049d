#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace mvs
{
// The preset buttons side by side in the bar's scrolling content, each as wide as its text
// needs within 54..190.
struct PresetBarLayout
{
    std::vector<juce::Rectangle<int>> buttons;
    int contentWidth = 0;

    // textWidths: each button's text width in the button font, truncated.
    static PresetBarLayout compute(const std::vector<int>& textWidths, int barWidth, int barHeight);
};
} // namespace mvs

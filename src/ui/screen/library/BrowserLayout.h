#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace mvs
{
// The instrument browser from the top: the strip of layer buttons (in two rows when one row
// would not hold them), the hint (tall browsers only) and the library panel in what remains.
// No outer margins; whole pixels.
struct BrowserLayout
{
    static constexpr int tallFrom = 480;
    static constexpr int minButtonWidth = 76;
    static constexpr int maxButtonWidth = 110;
    static constexpr int buttonGap = 6;
    static constexpr int rowGap = 4; // between the two rows of a strip too narrow for one

    juce::Rectangle<int> viewport;
    juce::Rectangle<int> strip;
    std::vector<juce::Rectangle<int>> buttons; // in the strip's coordinates
    bool hintVisible = false;
    juce::Rectangle<int> hint;
    juce::Rectangle<int> panel;

    static BrowserLayout compute(int width, int height, int buttonCount);
};
} // namespace mvs

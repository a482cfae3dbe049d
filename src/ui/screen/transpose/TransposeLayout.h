#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mvs
{
// The transpose panel: big "-" and "+" beside the display, the reset button under them and
// the note at the bottom.
struct TransposePanelLayout
{
    juce::Rectangle<int> minus, plus, reset, note, display;
    static TransposePanelLayout compute(int width, int height);
};

// The octave buttons: "+8va" on top, "-8va" at the bottom of the space above the title row,
// the display between them.
struct OctaveButtonsLayout
{
    static constexpr int titleHeight = 18;

    juce::Rectangle<int> up, down, display;
    static OctaveButtonsLayout compute(int width, int height);
};
} // namespace mvs

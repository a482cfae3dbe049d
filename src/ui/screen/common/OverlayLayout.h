#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mvs
{
// Where an overlay puts its panel, close button and content, from the overlay's size. A
// plain calculation in whole pixels, kept apart from the component so it can be checked
// rectangle by rectangle.
struct OverlayLayout
{
    static constexpr int titleRowHeight = 44;

    juce::Rectangle<int> panel;
    juce::Rectangle<int> closeButton;
    juce::Rectangle<int> content;
    bool compact = false; // the panel fills the overlay less a margin
    int titleWidth = 0;   // room given to the title text
    int titleInset = 0;   // what the title takes of a shared title row; 0 when not shared

    // titleTextWidth: the title's width in the title font, truncated. contentBesideTitle lets
    // a compact overlay's content take the title row as well.
    static OverlayLayout compute(int width, int height, int titleTextWidth, bool contentBesideTitle);
};
} // namespace mvs

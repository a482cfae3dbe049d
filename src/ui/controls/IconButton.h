#pragma once

#include "ui/controls/IconSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mvs
{
// A button that paints a rounded tile with one of the built-in icons and an optional
// caption. Clicking, toggling, tooltips and callbacks are juce::Button's. Message thread.
class IconButton : public juce::Button
{
public:
    IconButton(int icon, const juce::String& text, juce::Colour accent);

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    // Where paintButton puts the icon (and the caption, empty without one) for a button size.
    struct Layout
    {
        juce::Rectangle<float> icon;
        juce::Rectangle<float> caption;
    };
    static Layout layoutFor(float width, float height, bool withCaption);

    int icon;
    juce::Colour accent;                              // tile, outline and icon when toggled on
    juce::Colour iconColour { juce::Colours::transparentBlack }; // off; transparent = theme text
    bool flat = false;                                // no tile, only icon and caption
};
} // namespace mvs

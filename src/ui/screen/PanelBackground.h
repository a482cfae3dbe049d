#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mvs
{
// The standard panel body (drawPanelBackground) for a paint that may only be a small repaint
// inside it: when the clip lies within the panel's plain interior (clear of the rounded
// corners, the outline and the top highlight) the clip is filled with the panel colour, which
// gives the same pixels without building the panel's path. The meters of rows, strips and the
// master are not opaque and repaint 30 times a second, so this is most of their paints.
void drawPanelBackgroundForClip(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour fill, float cornerRadius);
} // namespace mvs

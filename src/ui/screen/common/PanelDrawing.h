#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mvs
{
// Drawing shared by the rows, strips, master views and detail panel.

// The standard panel body (drawPanelBackground) for a paint that may only be a small repaint
// inside it: when the clip lies within the panel's plain interior (clear of the rounded
// corners, the outline and the top highlight) the clip is filled with the panel colour, which
// gives the same pixels without building the panel's path. The meters of rows, strips and the
// master are not opaque and repaint 30 times a second, so this is most of their paints.
void drawPanelBackgroundForClip(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour fill, float cornerRadius);

// The 3-px coloured bar along the top of a strip (10 px in from each side), drawn only when
// the clip reaches it.
void drawStripTopBar(juce::Graphics& g, int stripWidth, juce::Colour colour);

// A layer's number badge: the rounded square of the layer colour inset into the area's left
// square (width = min(width, height)), with the number in white at fontFactor of its height.
void drawLayerBadge(juce::Graphics& g, juce::Rectangle<float> area, float inset, float cornerRadius, float fontFactor,
                    juce::Colour colour, const juce::String& number);
} // namespace mvs

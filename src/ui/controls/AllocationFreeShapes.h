#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mvs
{
// Fills a rounded rectangle in the current colour without allocating: the straight parts as
// plain rectangles and each corner as a few cells whose alpha is the quarter circle's
// coverage of that cell. Graphics::fillRoundedRectangle builds a path and an edge table on
// every call, which a display painting tens of times a second cannot afford. Meant for
// small corners (up to a few pixels) and opaque colours: the straight parts overlap, so a
// translucent colour would show them doubled.
void fillRoundedRectangleWithoutAllocating(juce::Graphics& g, juce::Rectangle<float> r, float cornerSize,
                                           juce::Colour colour);
} // namespace mvs

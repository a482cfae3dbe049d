#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mvs
{
// The built-in vector icons, by number. Numbers without an icon give an empty path.
namespace icons
{
inline constexpr int folder = 0;
inline constexpr int floppyDisk = 2;
inline constexpr int gear = 4; // filled; every other icon is stroked
inline constexpr int power = 5;
inline constexpr int circleSlash = 6;
inline constexpr int chevronLeft = 7;
inline constexpr int chevronRight = 8;
inline constexpr int cross = 10;
inline constexpr int plus = 12;
inline constexpr int minus = 13;
inline constexpr int keyboard = 14;
inline constexpr int plug = 15;
inline constexpr int wave = 16;
inline constexpr int sliderBars = 17;
inline constexpr int sharp = 18;

inline constexpr int all[] = { folder, floppyDisk, gear,  power, circleSlash, chevronLeft, chevronRight, cross,
                               plus,   minus,      keyboard, plug, wave,     sliderBars,  sharp };
} // namespace icons

// The icon's geometry in a 24 x 24 design box (non-zero winding); empty for an unknown number.
juce::Path makeIconPath(int icon);

// Draws an icon fitted into `area` by the path's own bounds (proportions kept, centred): the
// gear filled, the others stroked with `strokeWidth`, curved joints and round caps.
void drawIcon(juce::Graphics& g, int icon, juce::Rectangle<float> area, juce::Colour colour, float strokeWidth);

// The transform drawIcon uses to place an icon's path into `area`.
juce::AffineTransform iconTransform(const juce::Path& path, juce::Rectangle<float> area);
} // namespace mvs

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mvs
{
// Where everything of the layer detail panel goes. Tall: badge and name, power and reset in
// the top row, then the file row with the channel label and box, then the fader bank.
// Compact: one top row (previous, file, next, channel box, power, reset) over the bank;
// inside a compact overlay that shares its title row the row starts after the title and
// leaves the close button free.
struct LayerDetailLayout
{
    juce::Rectangle<int> header, power, reset, fileRow, previous, next;
    juce::Rectangle<int> channelLabel, channelBox, bank;

    static LayerDetailLayout tall(int w, int h) noexcept;
    // titleInset: the overlay's title width at the left of the shared row, 0 outside one.
    static LayerDetailLayout compact(int w, int h, int titleInset) noexcept;
};
} // namespace mvs

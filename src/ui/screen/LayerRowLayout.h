#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mvs
{
// Where everything of a layer row goes for a row of w x h pixels. Pure arithmetic, so the
// row's geometry is tested as exact rectangles.
struct LayerRowLayout
{
    juce::Rectangle<int> header, power, channelBox, card, fileRow, previous, next;
    juce::Rectangle<int> solo, mute, reset, fx, meter, fader;
    bool muteVisible = true;
    bool compactChannelLabel = false; // "TD" instead of "Todos" below 230 px

    // muteOn: the mute button is on, so it stays visible however narrow the row.
    static LayerRowLayout compute(int w, int h, bool compact, bool muteOn) noexcept;
};
} // namespace mvs

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mvs
{
// Where everything of a mixer strip goes for a strip of w x h pixels.
struct MixerStripLayout
{
    juce::Rectangle<int> power, name, status, mute, solo, fx, meter, fader;
    bool muteVisible = true;

    static MixerStripLayout compute(int w, int h, bool muteOn) noexcept;
};
} // namespace mvs

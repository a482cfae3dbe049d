#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mvs
{
// Where everything of the master section and the master strip goes.
struct MasterLayout
{
    enum Variant
    {
        mainScreen = 0,
        mainScreenNarrow = 1,
        detail = 3
    };

    juce::Rectangle<int> fader, meter, limiter, eqButton, bank;
    // The detail variant: the band above the meter that shows "CLIP".
    juce::Rectangle<int> clipBand;

    // Variants 0 and 1 (`compact` narrows variant 0) and 3; any other value lays out as 0.
    static MasterLayout section(int w, int h, int variant, bool compact) noexcept;
    // The strip; `header` is where "MASTER" and the CLIP pill are painted.
    static MasterLayout strip(int w, int h, juce::Rectangle<int>& header) noexcept;
};
} // namespace mvs

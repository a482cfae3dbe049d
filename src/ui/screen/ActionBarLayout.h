#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mvs
{
// The action bar's row: brand (compact form only), library, previous arrow, name box and next
// arrow from the left; settings, pads, devices, keyboard, new, transpose and save from the
// right. Space runs out in the reverse order of allocation: the name box first, then the
// arrows, then the right-hand buttons from save towards settings.
struct ActionBarLayout
{
    struct Options
    {
        bool compactLabels = false; // the compact form: square buttons, no captions
        bool compactLayout = false; // the main screen's middle mode
        bool wideLayout = false;    // the main screen's wide mode
        bool showBrand = false;
        bool devicesAvailable = true;
        bool transposeVisible = false;
        int brandWidth = 0; // the brand block's width at brandHeightFor(height), compact form only
    };

    juce::Rectangle<int> library, prev, next, newButton, save, settings, keyboard, devices, pads, transpose;
    juce::Rectangle<int> libraryArea, nameArea, brandArea;
    bool devicesVisible = true;
    bool libraryHotspotVisible = true;

    // The brand's height (the wordmark's) in a bar of this height.
    static float brandHeightFor(int barHeight);
    static ActionBarLayout compute(int width, int height, const Options& options);
};
} // namespace mvs

/*
 * Lays the preset buttons left to right, 4 pixels apart, and reports how wide the scrolling
 * content must be.
 */
#include "ui/screen/presets/PresetBarLayout.h"

namespace mvs
{
PresetBarLayout PresetBarLayout::compute(const std::vector<int>& textWidths, int barWidth, int barHeight)
{
    PresetBarLayout l;
    const int height = juce::jmax(barHeight - 6, 18);
    int x = 4;
    for (const int textWidth : textWidths)
    {
        // A text 100 wide gives a button 126 wide.
        const int w = juce::jlimit(54, 190, textWidth + 26);
        l.buttons.emplace_back(x, 3, w, height);
        x += w + 4;
    }
    l.contentWidth = juce::jmax(x, barWidth);
    return l;
}
} // namespace mvs

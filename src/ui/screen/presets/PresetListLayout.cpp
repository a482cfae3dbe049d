/*
 * Splits the panel into a bottom button row at most 36 high and the list above it, with no size
 * below 0.
 */
#include "ui/screen/presets/PresetListLayout.h"

namespace mvs
{
PresetListLayout PresetListLayout::compute(int width, int height)
{
    PresetListLayout l;
    const int W = juce::jmax(width, 0);
    const int H = juce::jmax(height, 0);
    const int bh = juce::jmin(H, 36);
    const int by = H - bh;
    const int bw = (W - 24) / 4;

    int x = 0;
    const auto place = [&](int wanted)
    {
        // At width 426 the first three buttons are 100 wide at 0, 108 and 216; the last takes the
        // remaining 102 from 324.
        const int got = juce::jlimit(0, W - x, wanted);
        juce::Rectangle<int> r { x, by, got, bh };
        x += got;
        return r;
    };
    l.load = place(bw);
    place(8);
    l.save = place(bw);
    place(8);
    l.rename = place(bw);
    place(8);
    l.remove = place(W - x);

    l.list = { 0, 0, W, (H - bh) - juce::jmin(H - bh, 8) };
    return l;
}
} // namespace mvs

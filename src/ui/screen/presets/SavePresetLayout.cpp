/*
 * Computes the save form from top to bottom with a cursor that hands out height until none is
 * left.
 */
#include "ui/screen/presets/SavePresetLayout.h"

namespace mvs
{
SavePresetLayout SavePresetLayout::compute(int width, int height)
{
    SavePresetLayout l;
    const int w = juce::jmax(0, juce::jmin(width, maxWidth));
    const int bw = juce::jmin(w, 140);
    // At 720 wide the buttons take 140 and the editors 572, with 8 between them.
    const int ew = (w - bw) - juce::jmin(w - bw, 8);
    int y = 0;
    // Takes up to n of the height still free at the cursor.
    const auto take = [&](int n)
    {
        const int got = juce::jlimit(0, juce::jmax(0, height - y), n);
        const int top = y;
        y += got;
        return std::pair<int, int> { top, got };
    };

    // The calls must follow the visual order. At height 70 the first row ends at 60, the gap gets
    // 10, and everything below has height 0.
    auto [ly, lh] = take(20);
    l.nameLabel = { 0, ly, w, lh };
    auto [ry, rh] = take(40);
    l.saveButton = { w - bw, ry, bw, rh };
    l.nameEditor = { 0, ry, ew, rh };
    take(12);
    auto [dy, dh] = take(20);
    l.descriptionLabel = { 0, dy, w, dh };
    auto [sy, sh] = take(40);
    l.cancelButton = { w - bw, sy, bw, sh };
    l.descriptionEditor = { 0, sy, ew, sh };
    take(8);
    auto [ey, eh] = take(20);
    l.errorLine = { 0, ey, w, eh };
    return l;
}
} // namespace mvs

#include "ui/screen/PanelBackground.h"

#include "ui/controls/Theme.h"

#include <cmath>

namespace mvs
{
void drawPanelBackgroundForClip(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour fill, float cornerRadius)
{
    const auto clip = g.getClipBounds();
    // The outline covers the outermost pixels, the highlight the top two rows, and each
    // rounded corner a square of the radius.
    const auto plain = bounds.withTrimmedLeft(1).withTrimmedRight(1).withTrimmedTop(2).withTrimmedBottom(1);
    const int r = static_cast<int>(std::ceil(cornerRadius));
    const bool clearOfCorners = (clip.getY() >= bounds.getY() + r && clip.getBottom() <= bounds.getBottom() - r)
                                || (clip.getX() >= bounds.getX() + r && clip.getRight() <= bounds.getRight() - r);
    if (fill.isOpaque() && !clip.isEmpty() && plain.contains(clip) && clearOfCorners)
    {
        g.setColour(fill);
        g.fillRect(clip);
        return;
    }
    drawPanelBackground(g, bounds.toFloat(), fill, cornerRadius);
}
} // namespace mvs

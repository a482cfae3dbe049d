/*
 * Painting helpers that keep no state and draw straight into the given Graphics. The panel body
 * and the strip bar look at the clip first, so that small repaints stay cheap, while the badge is
 * drawn in full on each call.
 */
#include "ui/screen/common/PanelDrawing.h"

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
    // Rounded up, so a radius of 7.5 keeps 8 pixels clear.
    const int r = static_cast<int>(std::ceil(cornerRadius));
    // Being clear along one axis is enough. With bounds 200 x 100 at the origin and r = 8, a clip
    // over x 20 to 40 may start at y 2, while one at (2, 4) sized 10 x 10 touches a corner and
    // takes the full drawing.
    const bool clearOfCorners = (clip.getY() >= bounds.getY() + r && clip.getBottom() <= bounds.getBottom() - r)
                                || (clip.getX() >= bounds.getX() + r && clip.getRight() <= bounds.getRight() - r);
    // A translucent fill must blend as the full drawing does, so it never takes the shortcut.
    if (fill.isOpaque() && !clip.isEmpty() && plain.contains(clip) && clearOfCorners)
    {
        g.setColour(fill);
        g.fillRect(clip);
        return;
    }
    drawPanelBackground(g, bounds.toFloat(), fill, cornerRadius);
}

void drawStripTopBar(juce::Graphics& g, int stripWidth, juce::Colour colour)
{
    // A strip 100 wide gets a bar from x 10 to 90; below 20 the width stays at zero.
    const juce::Rectangle<float> bar { 10.0f, 0.0f, std::max(static_cast<float>(stripWidth) - 20.0f, 0.0f), 3.0f };
    if (!g.clipRegionIntersects(bar.getSmallestIntegerContainer()))
        return;
    g.setColour(colour);
    g.fillRoundedRectangle(bar, 1.5f);
}

void drawLayerBadge(juce::Graphics& g, juce::Rectangle<float> area, float inset, float cornerRadius, float fontFactor,
                    juce::Colour colour, const juce::String& number)
{
    // The width comes from the shorter side and the height from the area, so 40 x 30 with inset 3
    // gives a 24 x 24 badge.
    const float side = std::min(area.getWidth(), area.getHeight());
    const juce::Rectangle<float> badge { area.getX() + inset, area.getY() + inset, std::max(side - 2.0f * inset, 0.0f),
                                         std::max(area.getHeight() - 2.0f * inset, 0.0f) };
    g.setColour(colour);
    g.fillRoundedRectangle(badge, cornerRadius);
    g.setColour(juce::Colours::white);
    g.setFont(themeFont(badge.getHeight() * fontFactor, true));
    g.drawText(number, badge, juce::Justification::centred, true);
}
} // namespace mvs

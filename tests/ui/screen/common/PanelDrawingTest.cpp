#include "ui/screen/common/PanelDrawing.h"

#include "ui/controls/Theme.h"

#include "support/ComponentRig.h"

#include <gtest/gtest.h>

namespace mvs
{
// JUCE's renderer itself shades a clipped path's last column one level darker, hence the
// tolerance of 2 levels.
TEST(PanelBackground, PaintsUnderAnyClipTheSamePixelsAsTheFullPanel)
{
    const juce::Rectangle<int> panel { 0, 0, 100, 420 };
    const auto full = test::paintInto(100, 420, theme::window,
                                      [&](juce::Graphics& g) { drawPanelBackground(g, panel.toFloat(), theme::surface, 8.0f); });
    // A meter's rectangle inside, one touching the right edge, the top highlight and a corner.
    for (const auto& clip : { juce::Rectangle<int> { 80, 54, 14, 294 }, juce::Rectangle<int> { 80, 54, 20, 294 },
                              juce::Rectangle<int> { 20, 0, 40, 6 }, juce::Rectangle<int> { 90, 410, 10, 10 },
                              juce::Rectangle<int> { 1, 2, 98, 417 } })
    {
        const auto clipped = test::paintInto(100, 420, theme::window,
                                             [&](juce::Graphics& g)
                                             {
                                                 g.reduceClipRegion(clip);
                                                 drawPanelBackgroundForClip(g, panel, theme::surface, 8.0f);
                                             });
        int differing = 0;
        for (int y = clip.getY(); y < clip.getBottom(); ++y)
            for (int x = clip.getX(); x < clip.getRight(); ++x)
                differing += test::colourDistance(clipped.getPixelAt(x, y), full.getPixelAt(x, y)) > 2 ? 1 : 0;
        EXPECT_EQ(differing, 0) << clip.toString();
    }
}
} // namespace mvs

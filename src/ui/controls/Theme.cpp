/*
 * Supplies the layer palette, the theme and brand fonts, and two painted backgrounds used across
 * the interface. Theme text sizes pass through a factor from the current desktop scale, while the
 * embedded brand face keeps the height asked for.
 */
#include "ui/controls/Theme.h"

#include "ui/controls/EmbeddedResources.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>

namespace mvs
{
juce::Colour layerColour(int layerIndex)
{
    static const std::array<juce::Colour, 10> palette {
        juce::Colour(0xFFE8412E), juce::Colour(0xFF2F6BFF), juce::Colour(0xFF7A3CFF), juce::Colour(0xFF17B39A),
        juce::Colour(0xFFFF8A1F), juce::Colour(0xFFE5C22B), juce::Colour(0xFFFF5FA2), juce::Colour(0xFF36C3FF),
        juce::Colour(0xFF8FD13F), juce::Colour(0xFFA878FF),
    };
    // An index of -1 gives the first colour and 12 the last.
    return palette[static_cast<size_t>(juce::jlimit(0, 9, layerIndex))];
}

float themeFontScaleFor(float desktopScale)
{
    // Written as a negated comparison so that NaN also ends here; zero and negative scales must
    // not reach the division.
    if (!(desktopScale < 1.0f) || desktopScale <= 0.0f)
        return 1.0f;
    // A scale of 0.8 gives about 1.16, so 13 px becomes about 15. At 0.5 the power is about 1.57
    // and is cut to 1.35.
    return juce::jlimit(1.0f, 1.35f, std::pow(1.0f / desktopScale, 0.65f));
}

juce::Font themeFont(float height, bool bold)
{
    const float scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    const float h = juce::jmax(themeFontScaleFor(scale) * height, 1.0f);
    // The embedded body typeface directly, so texts look the same whichever look-and-feel
    // is the default at the time; the default sans-serif only if it cannot be made.
    if (auto typeface = resources::bodyTypeface(bold))
        return juce::Font(typeface).withHeight(h);
    return juce::Font(h, bold ? juce::Font::bold : juce::Font::plain);
}

juce::Font brandFont(float height)
{
    if (auto typeface = resources::brandTypeface())
        return juce::Font(typeface).withHeight(juce::jmax(height, 1.0f));
    // This fallback does go through the desktop factor, so its text may come out taller than the
    // brand face would.
    return themeFont(juce::jmax(height, 1.0f), true);
}

void drawPanelBackground(juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour fill, float cornerRadius)
{
    g.setColour(fill);
    g.fillRoundedRectangle(bounds, cornerRadius);

    g.setColour(theme::outlineDark);
    g.drawRoundedRectangle(bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax(bounds.getWidth() - 1.0f, 0.0f),
                           juce::jmax(bounds.getHeight() - 1.0f, 0.0f), cornerRadius, 1.0f);

    g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(9)));
    const float y = bounds.getY() + 1.0f;
    // Shortened by the corner radius on both sides to stay on the straight part of the top edge.
    g.drawLine(bounds.getX() + cornerRadius, y, bounds.getRight() - cornerRadius, y, 1.0f);
}

void drawBrandGradientBar(juce::Graphics& g, juce::Rectangle<float> bounds, bool vertical)
{
    // The gradient runs along one edge, so the colours change in the chosen direction only.
    const auto end = vertical ? bounds.getBottomLeft() : bounds.getTopRight();
    juce::ColourGradient gradient(theme::accent, bounds.getTopLeft(), theme::redOrange, end, false);
    gradient.addColour(0.5, theme::violet);
    g.setGradientFill(gradient);
    // Bars thinner than 4 px take the smaller radius, since 2 px would be more than half their
    // thickness.
    const float radius = (bounds.getWidth() < 4.0f || bounds.getHeight() < 4.0f) ? 1.0f : 2.0f;
    g.fillRoundedRectangle(bounds, radius);
}
} // namespace mvs

/*
 * Turns a layer index and a name into a repeatable seed, the seed into three wave parameters, and
 * those into a path of line segments.
 */
#include "ui/screen/layers/LayerWave.h"

#include <cmath>

namespace mvs
{
std::int32_t LayerWaveShape::seedFor(int layerIndex, const juce::String& name) noexcept
{
    // Unsigned arithmetic: the wrap is the intended result, not overflow.
    const auto sum = static_cast<std::uint32_t>(layerIndex) * 977u + static_cast<std::uint32_t>(name.hashCode());
    return static_cast<std::int32_t>(sum);
}

LayerWaveShape LayerWaveShape::forName(int layerIndex, const juce::String& name) noexcept
{
    // The order of the three draws is part of the result: swapping them would change every card's
    // wave.
    juce::Random random(static_cast<juce::int64>(seedFor(layerIndex, name)));
    LayerWaveShape shape;
    shape.phase = random.nextFloat() * 6.28f;
    shape.f1 = 1.0f + 2.0f * random.nextFloat();
    shape.f2 = 3.0f + 4.0f * random.nextFloat();
    return shape;
}

void LayerWaveShape::buildPath(juce::Path& path, juce::Rectangle<float> card) const
{
    path.clear();
    const float x0 = card.getX(), y0 = card.getY(), w = card.getWidth(), h = card.getHeight();
    for (int i = 0; i < numPoints; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(numPoints - 1);
        // 6.28 rather than 2 pi: the wave has always been drawn with it.
        const float swing = 0.6f * std::sin(t * f1 * 6.28f + phase) + 0.4f * std::sin(t * f2 * 6.28f);
        const float x = x0 + t * w;
        // The half sine over the card is zero at both ends, so the wave starts and ends at 0.6 of
        // the height. The swing stays within -1..1: on a card 100 high, y stays between 32 and 88.
        const float y = y0 + 0.6f * h - swing * std::sin(t * juce::MathConstants<float>::pi) * h * 0.28f;
        if (i == 0)
            path.startNewSubPath(x, y);
        else
            path.lineTo(x, y);
    }
}
} // namespace mvs

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace mvs
{
// The decorative wave of a layer's instrument card: drawn from the layer index and the
// instrument name alone, so the same instrument always shows the same wave in the same layer
// and another layer shows another wave for the same name.
struct LayerWaveShape
{
    float phase = 0.0f; // radians, 0..6.28
    float f1 = 1.0f;    // cycles over the card of the main sine, 1..3
    float f2 = 3.0f;    // cycles of the overtone, 3..7

    static constexpr int numPoints = 49;

    // layerIndex x 977 + the name's String::hashCode, wrapping at 32 bits.
    static std::int32_t seedFor(int layerIndex, const juce::String& name) noexcept;
    static LayerWaveShape forName(int layerIndex, const juce::String& name) noexcept;

    // Replaces `path` with the wave across `card` (49 points). Reusing one path keeps its
    // storage, so repainting a card allocates nothing here.
    void buildPath(juce::Path& path, juce::Rectangle<float> card) const;
};
} // namespace mvs

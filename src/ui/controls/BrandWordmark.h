#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

namespace mvs
{
// The brand's vector wordmark, drawn in any colour: the embedded SVG's one fill colour
// ("#000000") is replaced per requested colour, and each colour is parsed once and kept
// until shutdown. Message thread.
struct BrandWordmark
{
    // Parsed drawings by ARGB value. A failed parse is kept as an empty entry, never retried.
    class Cache : private juce::DeletedAtShutdown
    {
    public:
        Cache() = default;
        ~Cache() override;

        const juce::Drawable* drawableFor(juce::Colour colour);
        int parses() const { return parseCount; }

        JUCE_DECLARE_SINGLETON(Cache, false)

    private:
        std::map<juce::uint32, std::unique_ptr<juce::Drawable>> drawings;
        int parseCount = 0;
    };

    // The drawing in that colour (owned by the cache); null when the SVG is missing or bad.
    static const juce::Drawable* drawableFor(juce::Colour colour);

    // Fits the drawing's bounds into `area` with `placement`; nothing when it is unavailable.
    static void draw(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour,
                     juce::RectanglePlacement placement);

    // The width the wordmark takes at a height (the black drawing's aspect, 7.0 without one).
    static float widthForHeight(float height);

    // Width over height of a drawing's bounds; 7.0 for none or for a non-positive height.
    static float aspectOf(const juce::Drawable* drawing);

    // The SVG text with every "#000000" written as the colour (RRGGBB, upper case), parsed.
    static std::unique_ptr<juce::Drawable> parse(const juce::String& svgText, juce::Colour colour);
};
} // namespace mvs

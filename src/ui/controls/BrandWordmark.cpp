/*
 * Recolours and parses the embedded wordmark SVG, then fits the result into whatever area a caller
 * paints. Drawing and measuring both fetch their drawable through drawableFor(), which goes to the
 * singleton cache, and the cache calls parse() when it meets a new colour. The pointers handed out
 * stay the cache's property, so a caller must not delete one or keep it past shutdown.
 */
#include "ui/controls/BrandWordmark.h"

#include "ui/controls/EmbeddedResources.h"

namespace mvs
{
JUCE_IMPLEMENT_SINGLETON(BrandWordmark::Cache)

BrandWordmark::Cache::~Cache() { clearSingletonInstance(); }

const juce::Drawable* BrandWordmark::Cache::drawableFor(juce::Colour colour)
{
    const auto key = colour.getARGB();
    if (const auto found = drawings.find(key); found != drawings.end())
        return found->second.get();
    ++parseCount;
    auto& entry = drawings[key];
    // The map slot already exists at this point, so a null result stays in it and the lookup above
    // returns that null next time.
    entry = parse(resources::wordmarkSvg(), colour);
    return entry.get();
}

std::unique_ptr<juce::Drawable> BrandWordmark::parse(const juce::String& svgText, juce::Colour colour)
{
    if (svgText.isEmpty())
        return nullptr;
    // Alpha is left out of the text: 0xFF102030 is written as "#102030".
    const auto recoloured = svgText.replace("#000000", "#" + colour.toDisplayString(false));
    if (const auto xml = juce::parseXML(recoloured))
        return juce::Drawable::createFromSVG(*xml);
    return nullptr;
}

const juce::Drawable* BrandWordmark::drawableFor(juce::Colour colour)
{
    return Cache::getInstance()->drawableFor(colour);
}

void BrandWordmark::draw(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour,
                         juce::RectanglePlacement placement)
{
    const auto* drawing = drawableFor(colour);
    if (drawing == nullptr)
        return;
    // The drawing applies its own transform when it is drawn, so the fit has to start from the
    // transformed bounds.
    const auto bounds = drawing->getDrawableBounds().transformedBy(drawing->getTransform());
    if (bounds.isEmpty())
        return;
    drawing->draw(g, 1.0f, placement.getTransformToFit(bounds, area));
}

float BrandWordmark::aspectOf(const juce::Drawable* drawing)
{
    constexpr float fallback = 7.0f;
    if (drawing == nullptr)
        return fallback;
    const auto bounds = drawing->getDrawableBounds().transformedBy(drawing->getTransform());
    return bounds.getHeight() > 0.0f ? bounds.getWidth() / bounds.getHeight() : fallback;
}

float BrandWordmark::widthForHeight(float height)
{
    // Measured on the first call and kept, the fallback included: at 7.0, a height of 20 gives a
    // width of 140.
    static const float ratio = aspectOf(drawableFor(juce::Colour(0xFF000000)));
    return height * ratio;
}
} // namespace mvs

/*
 * Looks up data compiled into the binary by resource name and turns it into typefaces or text. Two
 * helpers do the lookups and report absent data as a null typeface or an empty string, so callers
 * have to handle both. Typefaces are kept in function statics, while text is built again on each
 * call.
 */
#include "ui/controls/EmbeddedResources.h"

#include <BinaryData.h>

namespace mvs::resources
{
namespace
{
// Resource names as juce_add_binary_data derives them from the files in resources/.
constexpr const char* brandTypefaceResource = "PoppinsBold_ttf";
constexpr const char* bodyRegularResource = "InterRegular_ttf";
constexpr const char* bodyBoldResource = "InterBold_ttf";
constexpr const char* wordmarkResource = "marvessa_svg";
constexpr const char* translationsResource = "translations_ptBR_txt";

juce::Typeface::Ptr makeTypeface(const char* resourceName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource(resourceName, size);
    if (data == nullptr || size <= 0)
        return nullptr;
    // A non-null pointer is not enough to accept the typeface, which is why its name is tested
    // next.
    auto typeface = juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
    // FreeType reports unreadable data as a typeface without a family name.
    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;
    return typeface;
}

juce::String resourceText(const char* resourceName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource(resourceName, size);
    if (data == nullptr || size <= 0)
        return {};
    // The length is passed explicitly, so the text does not depend on a terminating zero in the
    // data.
    return juce::String::fromUTF8(data, size);
}
} // namespace

juce::Typeface::Ptr brandTypeface()
{
    // A failed attempt is kept as well: a null typeface stays null for the rest of the run.
    static const juce::Typeface::Ptr typeface = makeTypeface(brandTypefaceResource);
    return typeface;
}

juce::Typeface::Ptr bodyTypeface(bool bold)
{
    // Both weights are made on the first call, whichever one it asks for.
    static const juce::Typeface::Ptr regular = makeTypeface(bodyRegularResource);
    static const juce::Typeface::Ptr boldFace = makeTypeface(bodyBoldResource);
    return bold ? boldFace : regular;
}

juce::String wordmarkSvg() { return resourceText(wordmarkResource); }

juce::String translationTableText() { return resourceText(translationsResource); }

void installTranslations()
{
    // The framework takes ownership of the raw pointer, so nothing here may keep or delete it.
    juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings(translationTableText(), false));
}
} // namespace mvs::resources

/*
 * Pins down the theme's colours, font scaling, embedded typefaces, translation table and the two
 * shared drawing helpers. Values are compared with literals, and drawings are painted over black
 * and sampled pixel by pixel. Two tests change state that belongs to the whole process, the
 * desktop scale and the current translations, and put it back at their end so that later tests are
 * not affected.
 */
#include "ui/controls/EmbeddedResources.h"
#include "ui/controls/Theme.h"

#include "support/ComponentRig.h"

#include <gtest/gtest.h>

namespace mvs
{
namespace
{
using test::colourDistance;
using test::paintInto;

TEST(Theme, ColoursAreOpaqueAndExact)
{
    // The alpha byte is part of each comparison, so a theme colour that became translucent fails
    // even if its red, green and blue stay the same.
    const std::pair<juce::Colour, juce::uint32> table[] = {
        { theme::red, 0xFFFF3B30 },       { theme::green, 0xFF3DDC84 },     { theme::surface, 0xFF11161C },
        { theme::accent, 0xFF2F6BFF },    { theme::panel, 0xFF171D25 },     { theme::window, 0xFF090C10 },
        { theme::violet, 0xFF7A3CFF },    { theme::outline, 0xFF2F3944 },   { theme::yellow, 0xFFE6D33A },
        { theme::text, 0xFFF3F5F8 },      { theme::outlineDark, 0xFF222A34 }, { theme::textDim, 0xFFB4BCC8 },
        { theme::textMuted, 0xFF7B8594 }, { theme::fillDark, 0xFF0C1015 },  { theme::brightGreen, 0xFF35E26A },
        { theme::redOrange, 0xFFFF4A2D },
    };
    for (const auto& [colour, argb] : table)
        EXPECT_EQ(colour.getARGB(), argb);
}

TEST(Theme, LayerPaletteIsClampedAtBothEnds)
{
    // The order matters as much as the colours, since a layer finds its colour by index. Indexes
    // outside 0 to 9 take the nearest end and do not wrap round: -1 gives the first colour, 10 and
    // 1000 the last.
    const juce::uint32 palette[] = { 0xFFE8412E, 0xFF2F6BFF, 0xFF7A3CFF, 0xFF17B39A, 0xFFFF8A1F,
                                     0xFFE5C22B, 0xFFFF5FA2, 0xFF36C3FF, 0xFF8FD13F, 0xFFA878FF };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(layerColour(i).getARGB(), palette[i]) << i;
    EXPECT_EQ(layerColour(-1).getARGB(), 0xFFE8412Eu);
    EXPECT_EQ(layerColour(10).getARGB(), 0xFFA878FFu);
    EXPECT_EQ(layerColour(1000).getARGB(), 0xFFA878FFu);
}

TEST(Theme, FontScaleEnlargesOnlyBelowFullScale)
{
    // The rows agree with the scale raised to -0.65 and capped at 1.35. A scale of 0.8 gives
    // 1.156, 0.63 just reaches the cap, and 0.5 would give about 1.57 but is held at 1.35. From
    // 1.0 upwards the factor stays 1.
    const std::pair<float, float> table[] = { { 1.0f, 1.0f }, { 1.5f, 1.0f }, { 0.8f, 1.1560f },
                                              { 0.5f, 1.35f }, { 0.63f, 1.35f } };
    for (const auto& [scale, factor] : table)
        EXPECT_NEAR(themeFontScaleFor(scale), factor, 0.002f) << scale;
}

TEST(Theme, ThemeFontFollowsTheDesktopScale)
{
    auto& desktop = juce::Desktop::getInstance();
    // The scale factor is shared by the whole process. The checks in the loop are EXPECTs, which
    // do not leave the test, so the restoring call below is reached even when a height is wrong.
    const float before = desktop.getGlobalScaleFactor();
    // These are 12 times the factors of the test above: 12 x 1.156 = 13.87 at a scale of 0.8 and
    // 12 x 1.35 = 16.2 at 0.5.
    const std::pair<float, float> table[] = { { 1.0f, 12.0f }, { 1.5f, 12.0f }, { 0.8f, 13.87f }, { 0.5f, 16.2f } };
    for (const auto& [scale, height] : table)
    {
        desktop.setGlobalScaleFactor(scale);
        EXPECT_NEAR(themeFont(12.0f, false).getHeight(), height, 0.01f) << scale;
    }
    desktop.setGlobalScaleFactor(before);
    // Heights below 1 are raised to 1, so a tiny or zero size still gives a usable font.
    EXPECT_FLOAT_EQ(themeFont(0.5f, true).getHeight(), 1.0f);
}

TEST(Theme, FontsUseTheEmbeddedTypefaces)
{
    // These are ASSERTs because two null pointers compare equal, so the checks below could pass
    // with no typeface loaded at all.
    ASSERT_NE(resources::bodyTypeface(false), nullptr);
    ASSERT_NE(resources::bodyTypeface(true), nullptr);
    ASSERT_NE(resources::brandTypeface(), nullptr);

    const auto plain = themeFont(13.0f, false);
    const auto bold = themeFont(13.0f, true);
    EXPECT_EQ(plain.getTypefacePtr(), resources::bodyTypeface(false));
    EXPECT_EQ(bold.getTypefacePtr(), resources::bodyTypeface(true));
    EXPECT_FALSE(plain.isBold());
    EXPECT_TRUE(bold.isBold());

    // The brand font has no weight argument: it comes out bold, keeps the height it is given and
    // has the same lower limit of 1.
    const auto brand = brandFont(20.0f);
    EXPECT_EQ(brand.getTypefaceName(), "Poppins");
    EXPECT_TRUE(brand.isBold());
    EXPECT_FLOAT_EQ(brand.getHeight(), 20.0f);
    EXPECT_FLOAT_EQ(brandFont(0.0f).getHeight(), 1.0f);
    // Bold text is wider than plain text of the same height: the two faces really differ.
    EXPECT_GT(bold.getStringWidthFloat("Marvessa"), plain.getStringWidthFloat("Marvessa"));
}

TEST(Theme, TranslationTableHoldsEveryPairInOrder)
{
    // The raw text is checked before it is installed, because a missing or reordered line is
    // easier to find here than through a failed translation.
    const auto text = resources::translationTableText();
    juce::StringArray lines;
    lines.addLines(text);
    lines.removeEmptyStrings();
    // Two header lines and 25 pairs make 27, which puts the last pair at index 26. A new
    // translation changes this count and possibly the last line.
    ASSERT_EQ(lines.size(), 27);
    EXPECT_EQ(lines[0], "language: pt-BR");
    EXPECT_EQ(lines[1], "countries: br pt");
    EXPECT_EQ(lines[2], "\"Output:\" = \"Saida:\"");
    EXPECT_EQ(lines[26], "\"Cancel\" = \"Cancelar\"");
    EXPECT_TRUE(text.endsWith("\n"));
    EXPECT_FALSE(text.containsChar('\r'));

    // Replaces the translations of the whole process; the translate calls below depend on it, and
    // the reset at the end of the test undoes it.
    resources::installTranslations();
    EXPECT_EQ(juce::translate("Audio buffer size:"), "Buffer:");
    EXPECT_EQ(juce::translate("<< none >>"), "<< nenhum >>");
    EXPECT_EQ(juce::translate("Show advanced settings..."), "Mostrar opcoes avancadas...");
    // Keys are case-sensitive.
    EXPECT_EQ(juce::translate("cancel"), "cancel");
    auto* mappings = juce::LocalisedStrings::getCurrentMappings();
    ASSERT_NE(mappings, nullptr);
    EXPECT_EQ(mappings->getLanguageName(), "pt-BR");
    // Passing null removes the table, so translate returns its keys unchanged again. JUCE owns the
    // installed table and deletes it here, so the pointer taken above must not be used after this
    // call.
    juce::LocalisedStrings::setCurrentMappings(nullptr);
}

// The panel covers x 10 to 89 and y 10 to 49. Column 10 and row 49 are therefore its outermost
// pixels, row 11 is the first one inside the outline, and (50, 30) is plain fill.
TEST(Theme, PanelBackgroundFillsOutlinesAndHighlights)
{
    const auto background = juce::Colours::black;
    const auto fill = theme::panel;
    const auto image = paintInto(100, 60, background, [&](juce::Graphics& g)
                                 { drawPanelBackground(g, { 10.0f, 10.0f, 80.0f, 40.0f }, fill, 6.0f); });
    EXPECT_LE(colourDistance(image.getPixelAt(50, 30), fill), 1);
    // The outline runs along the inset edge, 1 px, in the dark outline colour.
    EXPECT_LE(colourDistance(image.getPixelAt(10, 30), theme::outlineDark), 2);
    EXPECT_LE(colourDistance(image.getPixelAt(50, 49), theme::outlineDark), 2);
    // The highlight sits on the first row inside the outline, faintly lighter than the fill.
    const auto highlight = image.getPixelAt(50, 11);
    // The two checks work as a pair: the highlight must be brighter than the fill, but by no more
    // than a small distance, so neither a missing highlight nor a harsh one passes.
    EXPECT_GT(highlight.getBrightness(), fill.getBrightness());
    EXPECT_LE(colourDistance(highlight, fill), 10);
    // Outside the rounded corner nothing is painted.
    EXPECT_EQ(image.getPixelAt(10, 10), background.overlaidWith(juce::Colours::transparentBlack));

    // Narrower than a pixel: nothing to outline, and no fault.
    const auto thin = paintInto(10, 10, background, [&](juce::Graphics& g)
                                { drawPanelBackground(g, { 2.0f, 2.0f, 0.5f, 6.0f }, fill, 2.0f); });
    // The sample lies well to the right of the half-pixel panel, so it also shows that a
    // degenerate rectangle does not paint over its surroundings.
    EXPECT_EQ(thin.getPixelAt(8, 5), background);
}

TEST(Theme, BrandGradientBarRunsBlueVioletOrange)
{
    const auto background = juce::Colours::black;
    const auto vertical = paintInto(10, 200, background, [](juce::Graphics& g)
                                    { drawBrandGradientBar(g, { 0.0f, 0.0f, 10.0f, 200.0f }, true); });
    // The samples sit a few pixels in from the ends, where the blend has already begun. At 196 the
    // blue channel is still about 7 above that of the end colour, hence the wider tolerance of 12.
    // Violet is expected halfway, at 100 of 200.
    EXPECT_LE(colourDistance(vertical.getPixelAt(5, 3), theme::accent), 12);
    EXPECT_LE(colourDistance(vertical.getPixelAt(5, 100), theme::violet), 6);
    EXPECT_LE(colourDistance(vertical.getPixelAt(5, 196), theme::redOrange), 12);

    const auto horizontal = paintInto(200, 10, background, [](juce::Graphics& g)
                                      { drawBrandGradientBar(g, { 0.0f, 0.0f, 200.0f, 10.0f }, false); });
    EXPECT_LE(colourDistance(horizontal.getPixelAt(3, 5), theme::accent), 12);
    EXPECT_LE(colourDistance(horizontal.getPixelAt(100, 5), theme::violet), 6);
    EXPECT_LE(colourDistance(horizontal.getPixelAt(196, 5), theme::redOrange), 12);
    // The gradient runs along the bar only: one column is the same colour top to bottom.
    EXPECT_LE(colourDistance(horizontal.getPixelAt(100, 2), horizontal.getPixelAt(100, 8)), 1);
}

TEST(Theme, BrandGradientBarCornerRadiusFollowsItsThickness)
{
    // A corner pixel of a bar is covered less the rounder the corner: radius 2 from 4 px up,
    // radius 1 below.
    auto cornerCoverage = [](float width)
    {
        // Over black, the brightness of the corner pixel stands for how much of it the bar covers.
        // The bar is vertical, so its width is the thickness that decides the radius.
        const auto image = paintInto(20, 40, juce::Colours::black, [&](juce::Graphics& g)
                                     { drawBrandGradientBar(g, { 0.0f, 0.0f, width, 40.0f }, true); });
        return image.getPixelAt(0, 0).getBrightness();
    };
    // The reference shapes are filled with the accent, the colour the gradient starts with at this
    // corner, so any difference in brightness comes from the radius and not from the colour.
    const auto image3 = paintInto(20, 40, juce::Colours::black, [](juce::Graphics& g)
                                  { juce::Graphics::ScopedSaveState s(g); g.setColour(theme::accent);
                                    g.fillRoundedRectangle(0.0f, 0.0f, 3.0f, 40.0f, 1.0f); });
    const auto image4 = paintInto(20, 40, juce::Colours::black, [](juce::Graphics& g)
                                  { g.setColour(theme::accent); g.fillRoundedRectangle(0.0f, 0.0f, 4.0f, 40.0f, 2.0f); });
    EXPECT_NEAR(cornerCoverage(3.0f), image3.getPixelAt(0, 0).getBrightness(), 0.03f);
    EXPECT_NEAR(cornerCoverage(4.0f), image4.getPixelAt(0, 0).getBrightness(), 0.03f);
    // Guards against both widths using the same radius: the 3 px bar has the less rounded corner,
    // so its pixel must be brighter.
    EXPECT_GT(cornerCoverage(3.0f), cornerCoverage(4.0f));
}
} // namespace
} // namespace mvs

/*
 * Checks the brand drawing and the page header that uses it, first as numbers and then as painted
 * pixels. The wordmark tests follow the drawing from embedded SVG text through parsing in a
 * requested colour to a shared cache, and check the width to height ratio taken from its bounds.
 * Header layouts build on that ratio, so expected positions are computed from widthForHeight and
 * not written as fixed numbers. The painting tests ask layoutFor for the same size and form as the
 * painted header, then look for ink inside the rectangles it returns, so header and layout call
 * must agree on width, height and compact.
 */
#include "ui/controls/BrandWordmark.h"
#include "ui/controls/EmbeddedResources.h"
#include "ui/controls/HeaderComponent.h"
#include "ui/controls/Theme.h"

#include "support/ComponentRig.h"
#include "support/ScopedThemeLookAndFeel.h"

#include <gtest/gtest.h>

namespace mvs
{
namespace
{
using test::colourDistance;
using test::inkBounds;
using test::paintComponent;
using test::paintInto;

TEST(BrandWordmark, EmbeddedDrawingIsPathsInOneColour)
{
    const auto svg = resources::wordmarkSvg();
    ASSERT_TRUE(svg.isNotEmpty());
    EXPECT_FALSE(svg.contains("<text"));
    EXPECT_TRUE(svg.contains("fill=\"#000000\""));
    // No colour other than the one that is replaced.
    int hashes = 0;
    for (int i = svg.indexOfChar('#'); i >= 0; i = svg.indexOfChar(i + 1, '#'))
    {
        // Seven characters are the hash and six digits, so a shorthand such as "#000" followed by
        // a quote fails as well as a different colour does.
        EXPECT_EQ(svg.substring(i, i + 7), "#000000");
        ++hashes;
    }
    EXPECT_GE(hashes, 1);
}

TEST(BrandWordmark, EachColourIsParsedOnce)
{
    auto* cache = BrandWordmark::Cache::getInstance();
    // The cache is one instance shared by the whole process and other tests parse into it, so only
    // the increase is compared. Both colours have to be new to the cache, or the count would rise
    // by less than two.
    const int before = cache->parses();
    const juce::Colour first(0xFF1A2B3C), second(0xFFC3B2A1);
    const auto* a = BrandWordmark::drawableFor(first);
    const auto* b = BrandWordmark::drawableFor(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(cache->parses(), before + 2);
    // The same pointer comes back, so the drawable belongs to the cache and callers only borrow
    // it.
    EXPECT_EQ(BrandWordmark::drawableFor(first), a);
    EXPECT_EQ(BrandWordmark::drawableFor(second), b);
    juce::Image image(juce::Image::ARGB, 200, 50, true);
    juce::Graphics g(image);
    // Drawing has to go through the same cache: a parse inside draw would raise the count once
    // more.
    BrandWordmark::draw(g, { 0, 0, 200, 50 }, first, juce::RectanglePlacement::centred);
    EXPECT_EQ(cache->parses(), before + 2);
}

TEST(BrandWordmark, DrawsInTheRequestedColourOnly)
{
    for (auto colour : { theme::text, theme::red, juce::Colour(0xFF2F6BFF) })
    {
        const auto image = paintInto(600, 120, juce::Colours::black, [&](juce::Graphics& g)
                                     { BrandWordmark::draw(g, { 0, 0, 600, 120 }, colour, juce::RectanglePlacement::centred); });
        int solid = 0, foreign = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // A blended pixel's brightness divided by the full colour's tells how much of it
                // is covered. For 0xFF2F6BFF at half cover the pixel is about (24, 54, 128) with
                // brightness 0.5, and black mixed halfway with the colour gives the same, so the
                // distance is near 0. Another hue would miss by more than 12. The floor of 0.01
                // keeps the division valid for a black colour.
                const auto p = image.getPixelAt(x, y);
                if (colourDistance(p, colour) <= 2)
                    ++solid;
                // Edge pixels blend the colour with black: the same hue, never another.
                else if (p != juce::Colours::black
                         && colourDistance(p, juce::Colours::black.interpolatedWith(colour, p.getBrightness() / juce::jmax(colour.getBrightness(), 0.01f))) > 12)
                    ++foreign;
            }
        // The image has 72000 pixels, so this asks for under 6 % in the exact colour; it rules out
        // a blank picture, not a slightly different shape.
        EXPECT_GT(solid, 4000) << colour.toDisplayString(true);
        EXPECT_EQ(foreign, 0) << colour.toDisplayString(true);
    }
}

TEST(BrandWordmark, AspectComesFromTheDrawing)
{
    EXPECT_FLOAT_EQ(BrandWordmark::widthForHeight(0.0f), 0.0f);
    // Any colour would do here, since recolouring leaves the bounds alone.
    const auto* black = BrandWordmark::drawableFor(juce::Colour(0xFF000000));
    ASSERT_NE(black, nullptr);
    const auto bounds = black->getDrawableBounds();
    const float ratio = bounds.getWidth() / bounds.getHeight();
    EXPECT_GT(ratio, 3.0f); // a wide landscape mark
    EXPECT_LT(ratio, 7.0f);
    // 62 is the height of the mark in the full header; with a ratio between 3 and 7 it comes out
    // between 186 and 434 wide.
    EXPECT_FLOAT_EQ(BrandWordmark::widthForHeight(62.0f), 62.0f * ratio);
    EXPECT_FLOAT_EQ(BrandWordmark::aspectOf(black), ratio);
}

TEST(BrandWordmark, MissingOrBrokenDrawingFallsBack)
{
    // Without a drawing the ratio falls back to 7, and 7 * 62 = 434. The header can therefore
    // still be laid out.
    EXPECT_FLOAT_EQ(BrandWordmark::aspectOf(nullptr) * 62.0f, 434.0f);
    EXPECT_EQ(BrandWordmark::parse({}, theme::text), nullptr);
    EXPECT_EQ(BrandWordmark::parse("not xml at all", theme::text), nullptr);
    // A drawing without height.
    const auto flat = BrandWordmark::parse(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><path fill=\"#000000\" d=\"M0 5L10 5\"/></svg>",
        theme::text);
    // The path runs from (0, 5) to (10, 5), so its height is 0 and width divided by height has no
    // usable result; the fallback of 7 applies here too.
    EXPECT_FLOAT_EQ(BrandWordmark::aspectOf(flat.get()), 7.0f);
}

TEST(BrandWordmark, PlacementLeftTopFitsTheArea)
{
    // A height of 1 yields the bare ratio.
    const float ratio = BrandWordmark::widthForHeight(1.0f);
    const juce::Rectangle<float> area(20.0f, 10.0f, 500.0f, 62.0f); // wider than the mark at 62 high
    const auto image = paintInto(600, 100, juce::Colours::black, [&](juce::Graphics& g)
                                 { BrandWordmark::draw(g, area, juce::Colours::white,
                                                       juce::RectanglePlacement(juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop)); });
    // Height is the limit here: even at a ratio of 7 the mark would be 434 wide in an area of 500.
    // The spare width has to stay at the right, and the threshold of 60 leaves out the faintest
    // edge pixels.
    const auto ink = inkBounds(image, juce::Colours::black, 60);
    EXPECT_NEAR(ink.getX(), 20, 1);
    EXPECT_NEAR(ink.getY(), 10, 1);
    EXPECT_NEAR(ink.getHeight(), 62, 1);
    EXPECT_NEAR(ink.getWidth(), 62.0f * ratio, 2.0f);
}

TEST(HeaderComponent, FullFormLayoutAt1000By100)
{
    // The 80 px block is centred in the height, (100 - 80) / 2 = 10, which is the top of the mark.
    // The mark ends at 72 and the tagline follows 2 px lower, at 74.
    const auto layout = HeaderComponent::layoutFor(1000.0f, 100.0f, false);
    const float ww = BrandWordmark::widthForHeight(62.0f);
    EXPECT_FLOAT_EQ(layout.blockHeight, 80.0f);
    EXPECT_EQ(layout.wordmark, juce::Rectangle<float>(24.0f, 10.0f, ww, 62.0f));
    EXPECT_FLOAT_EQ(layout.tagline.getY(), 74.0f);
    EXPECT_FLOAT_EQ(layout.tagline.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ(layout.tagline.getWidth(), layout.blockWidth);
    // The gap is a fifth of the mark's height: 0.2 * 62 = 12.4. The compact form keeps the same
    // proportion.
    EXPECT_FLOAT_EQ(layout.word.getX(), 24.0f + ww + 12.4f);
    // "player" sits on the wordmark's baseline, 74 % down the mark.
    const auto font = brandFont(0.55f * 62.0f);
    EXPECT_NEAR(layout.word.getY() + font.getAscent(), 10.0f + 0.74f * 62.0f, 1e-3f);
    EXPECT_FLOAT_EQ(layout.word.getWidth(), font.getStringWidthFloat("player") + 2.0f);
    // The word column: 190 wide at the right margin, a 3-px bar, text 14 px beyond it.
    EXPECT_FLOAT_EQ(layout.spareWidth, 952.0f - layout.blockWidth);
    // The right margin is at 1000 - 24 = 976, so the column starts at 976 - 190 = 786 and the text
    // at 786 + 3 + 14 = 803, leaving 173. Four rows of 21 make the bar's 84, centred at (100 - 84)
    // / 2 = 8.
    EXPECT_EQ(layout.bar, juce::Rectangle<float>(786.0f, 8.0f, 3.0f, 84.0f));
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(layout.rows[i], juce::Rectangle<float>(803.0f, 8.0f + 21.0f * (float) i, 173.0f, 21.0f)) << i;
}

TEST(HeaderComponent, CompactFormIsCentredWithoutTaglineOrColumn)
{
    // The compact form has margins of 14 and a mark 34 high, centred at (60 - 34) / 2 = 13; the
    // gap before the word is 0.2 * 34 = 6.8.
    const auto layout = HeaderComponent::layoutFor(800.0f, 60.0f, true);
    EXPECT_FLOAT_EQ(layout.blockHeight, 34.0f);
    EXPECT_EQ(layout.wordmark, juce::Rectangle<float>(14.0f, 13.0f, BrandWordmark::widthForHeight(34.0f), 34.0f));
    EXPECT_FLOAT_EQ(layout.word.getX(), 14.0f + BrandWordmark::widthForHeight(34.0f) + 6.8f);
    EXPECT_TRUE(layout.tagline.isEmpty());
    EXPECT_TRUE(layout.bar.isEmpty());
}

TEST(HeaderComponent, NarrowWindowCentresTheBlockAndDropsTheColumn)
{
    const auto wide = HeaderComponent::layoutFor(1000.0f, 100.0f, false);
    const float bw = wide.blockWidth;
    const float w = bw - 40.0f; // available width w - 48 < bw
    // The available width is bw - 88, so the block starts at 24 - 44 = -20 and sticks out 20 px
    // beyond both window edges. It keeps its size and is not scaled down.
    const auto layout = HeaderComponent::layoutFor(w, 100.0f, false);
    EXPECT_FLOAT_EQ(layout.spareWidth, 0.0f);
    EXPECT_FLOAT_EQ(layout.wordmark.getX(), 24.0f + ((w - 48.0f) - bw) / 2.0f);
    EXPECT_LT(layout.wordmark.getX(), 24.0f);
    EXPECT_GT(layout.wordmark.getX() + bw, w - 24.0f); // overflows both margins
    EXPECT_FLOAT_EQ(layout.bar.getWidth(), 0.0f);
    for (const auto& row : layout.rows)
        EXPECT_FLOAT_EQ(row.getWidth(), 0.0f);

    // Below the margins alone: no available width at all.
    const auto tiny = HeaderComponent::layoutFor(30.0f, 100.0f, false);
    EXPECT_FLOAT_EQ(tiny.spareWidth, 0.0f);
    EXPECT_FLOAT_EQ(tiny.wordmark.getX(), 24.0f - bw / 2.0f);
}

// Ink of the header's own text colour within an area.
int textPixels(const juce::Image& image, juce::Rectangle<float> area, juce::Colour colour)
{
    // Rounding the area outwards keeps pixels that its fractional edges only partly cover. The
    // tolerance of 6 counts nearly pure colour, not blended edges.
    return test::countPixels(image, area.getSmallestIntegerContainer(), colour, 6);
}

TEST(HeaderComponent, PaintsEveryPartWhereItsLayoutSays)
{
    // Declared before the header so that it is in place when the header is built and is destroyed
    // after it.
    test::ScopedThemeLookAndFeel lnf;
    HeaderComponent header;
    header.setSize(1000, 100);
    const auto image = paintComponent(header);
    const auto layout = HeaderComponent::layoutFor(1000.0f, 100.0f, false);

    // Background: surface at the top, darker towards the bottom.
    EXPECT_LE(colourDistance(image.getPixelAt(5, 0), theme::surface), 2);
    // Both samples lie in the left margin, clear of the block that starts at 24, and row 96 is
    // still above the bottom line.
    EXPECT_LT(image.getPixelAt(5, 96).getBrightness(), image.getPixelAt(5, 2).getBrightness());
    // Bottom line: the brand gradient, blue at the left, orange at the right.
    EXPECT_LE(colourDistance(image.getPixelAt(4, 98), theme::accent), 14);
    // The middle is sampled at its exact place, so it gets a tighter tolerance than the ends,
    // which are read a few pixels along the gradient.
    EXPECT_LE(colourDistance(image.getPixelAt(500, 99), theme::violet), 6);
    EXPECT_LE(colourDistance(image.getPixelAt(995, 98), theme::redOrange), 14);

    // The wordmark's ink fills its area from the top-left; the text colour is exact inside.
    const auto markInk = inkBounds(image.getClippedImage(layout.wordmark.expanded(3).getSmallestIntegerContainer()),
                                   image.getPixelAt(20, 12), 60);
    // The clip reaches 3 px beyond the mark on every side, so ink that spills over its area makes
    // these sizes too large.
    EXPECT_NEAR(markInk.getHeight(), 62, 1);
    EXPECT_NEAR(markInk.getWidth(), layout.wordmark.getWidth(), 2);
    EXPECT_GT(textPixels(image, layout.wordmark, theme::text), 1500);
    EXPECT_GT(textPixels(image, layout.word, theme::text), 150);
    EXPECT_GT(textPixels(image, layout.tagline, theme::textDim), 40);
    for (const auto& row : layout.rows)
        EXPECT_GE(textPixels(image, row, theme::text), 10);
    // The column's bar, blue at its top.
    EXPECT_LE(colourDistance(image.getPixelAt(787, 12), theme::accent), 20);
    test::writePng(image, "header-1000x100");
}

TEST(HeaderComponent, CompactFormPaintsNeitherTaglineNorColumn)
{
    test::ScopedThemeLookAndFeel lnf;
    HeaderComponent header;
    header.compact = true;
    header.setSize(1000, 60);
    const auto image = paintComponent(header);
    const auto layout = HeaderComponent::layoutFor(1000.0f, 60.0f, true);
    // The mark is 34 high in place of 62, which leaves about 0.3 of its area, so the floor drops
    // from 1500 to 400.
    EXPECT_GT(textPixels(image, layout.wordmark, theme::text), 400);
    EXPECT_GT(textPixels(image, layout.word, theme::text), 60);
    // Right of the block, above the bottom line: only the background gradient.
    const auto right = juce::Rectangle<int>((int) layout.word.getRight() + 4, 0, 1000 - (int) layout.word.getRight() - 4, 58);
    // Looser tolerances than textPixels uses make an absence check stricter, because faint remains
    // of the column count as well.
    EXPECT_EQ(test::countPixels(image, right, theme::text, 60), 0);
    EXPECT_EQ(test::countPixels(image, right, theme::accent, 40), 0);
    test::writePng(image, "header-compact-1000x60");

    // Switching the form repaints a different picture at the same size.
    header.compact = false;
    header.setSize(1000, 100);
    // The tagline's area has ink again after the form is switched back, so nothing from the
    // compact state may stick.
    EXPECT_GT(textPixels(paintComponent(header), HeaderComponent::layoutFor(1000.0f, 100.0f, false).tagline, theme::textDim), 40);
}

TEST(HeaderComponent, SnapshotsAtTheMainScreenSizes)
{
    test::ScopedThemeLookAndFeel lnf;
    HeaderComponent header;
    const std::tuple<int, int, bool> sizes[] = { { 1536, 100, false }, { 1280, 100, false }, { 760, 100, false },
                                                 { 1024, 60, true }, { 600, 60, true } };
    // One header goes through all sizes, so the change to the compact form at the fourth entry is
    // covered too. The forms share one floor of 200 pixels, low enough for the smaller compact
    // mark.
    for (const auto& [w, h, compact] : sizes)
    {
        header.compact = compact;
        header.setSize(w, h);
        const auto image = paintComponent(header);
        test::writePng(image, "header-" + juce::String(w) + "x" + juce::String(h));
        const auto layout = HeaderComponent::layoutFor(static_cast<float>(w), static_cast<float>(h), compact);
        EXPECT_LE(colourDistance(image.getPixelAt(5, 0), theme::surface), 2) << w << "x" << h;
        EXPECT_GT(textPixels(image, layout.wordmark, theme::text), 200) << w << "x" << h;
    }
}
} // namespace
} // namespace mvs

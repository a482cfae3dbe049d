/*
 * Checks the icon set and the button that shows it, in two steps: first the geometry of the paths,
 * then the pixels they leave. The IconSet tests build paths with makeIconPath in a 24-unit box,
 * fit them to a square with iconTransform and draw them with drawIcon. The IconButton tests check
 * the layout numbers from layoutFor, then paint buttons off screen and compare single pixels or
 * ink extents with theme colours. Sample points are worked out by hand from those layout numbers,
 * so a change to the inset, icon size or stroke width moves them too.
 */
#include "ui/controls/IconButton.h"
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

// A pixel of a stroke (mostly covered) in the given colour, painted on a transparent image.
bool isInk(juce::Colour pixel, juce::Colour colour)
{
    // Alpha is tested first and then forced to 255, so the distance measures colour alone. 0xD0 is
    // 208 of 255, about 82% coverage, which rejects the thin antialiased edge of a stroke.
    return pixel.getAlpha() >= 0xD0 && colourDistance(pixel.withAlpha((juce::uint8) 255), colour) <= 3;
}

// A button painted over the window colour, as it sits on screen.
juce::Image paintOnWindow(IconButton& button, bool highlighted = false, bool down = false)
{
    // Calling paintButton directly lets a test choose the hover and press flags without any mouse
    // events.
    return paintInto(button.getWidth(), button.getHeight(), theme::window,
                     [&](juce::Graphics& g) { button.paintButton(g, highlighted, down); });
}

TEST(IconSet, EveryIconHasGeometryInsideItsBox)
{
    const juce::Rectangle<float> box(0.0f, 0.0f, 24.0f, 24.0f);
    for (int icon : icons::all)
    {
        const auto path = makeIconPath(icon);
        ASSERT_FALSE(path.isEmpty()) << icon;
        // Non-zero winding keeps overlapping parts of a shape filled. The gear's teeth overlap its
        // disc, and an even-odd fill would turn that overlap into a gap.
        EXPECT_TRUE(path.isUsingNonZeroWinding());
        EXPECT_TRUE(box.expanded(0.01f).contains(path.getBounds())) << icon;
    }
    // Numbers outside the set, including gaps between valid ones, give an empty path rather than a
    // fallback shape.
    for (int unknown : { -1, 1, 3, 9, 11, 19, 100 })
        EXPECT_TRUE(makeIconPath(unknown).isEmpty()) << unknown;
}

TEST(IconSet, ShapesFollowTheirTables)
{
    // The power arc leaves a gap at the top around the stem: the arc ends 0.6 rad each side
    // of straight up, so its highest points are 7.5 cos(0.6) above the centre.
    const auto power = makeIconPath(icons::power).getBounds();
    EXPECT_NEAR(power.getY(), 3.0f, 1e-3f); // the stem starts at y = 3
    // With a radius of 7.5, a bottom at 20 and a left edge at 4.5 put the arc's centre at (12,
    // 12.5). Its ends then lie near y = 12.5 - 6.19 = 6.31, so the top of 3 can only come from the
    // stem.
    EXPECT_NEAR(power.getBottom(), 20.0f, 0.05f);
    EXPECT_NEAR(power.getX(), 4.5f, 0.05f);

    const auto wave = makeIconPath(icons::wave).getBounds();
    EXPECT_NEAR(wave.getX(), 2.0f, 1e-4f);
    EXPECT_NEAR(wave.getRight(), 22.0f, 1e-4f);
    // These limits are one-sided: the wave must reach at least 5.8 either side of y = 12, and may
    // go further.
    EXPECT_LE(wave.getY(), 6.2f);
    EXPECT_GE(wave.getBottom(), 17.8f);

    const auto gear = makeIconPath(icons::gear).getBounds();
    EXPECT_NEAR(gear.getCentreX(), 12.0f, 0.01f);
    EXPECT_NEAR(gear.getY(), 1.0f, 0.01f); // the upright tooth reaches 11 above the centre

    const auto minus = makeIconPath(icons::minus).getBounds();
    // The bounds have no height at all, so code that scales an icon must not divide by its height
    // alone.
    EXPECT_EQ(minus, juce::Rectangle<float>(4.0f, 12.0f, 16.0f, 0.0f));
}

TEST(IconSet, IconsFillTheirSquareByTheirOwnBounds)
{
    const juce::Rectangle<float> area(10.0f, 10.0f, 40.0f, 40.0f);
    for (int icon : icons::all)
    {
        auto path = makeIconPath(icon);
        // The longer side sets the scale for both axes. The minus is 16 wide and 0 high, so it
        // grows by 40 / 16 = 2.5 and lands centred on y = 30.
        path.applyTransform(iconTransform(path, area));
        const auto b = path.getBounds();
        EXPECT_NEAR(b.getCentreX(), 30.0f, 0.01f) << icon;
        EXPECT_NEAR(b.getCentreY(), 30.0f, 0.01f) << icon;
        EXPECT_NEAR(juce::jmax(b.getWidth(), b.getHeight()), 40.0f, 0.01f) << icon;
    }
}

TEST(IconSet, MinusSpansTheWholeWidthCentredVertically)
{
    // The stroke width is in target pixels and does not grow with the icon. The line runs from 10
    // to 50 and its caps add 1 at each end, giving 9 to 51; a width scaled by 2.5 would be 5 and
    // break the height limit below.
    const auto image = paintInto(60, 60, juce::Colours::black, [](juce::Graphics& g)
                                 { drawIcon(g, icons::minus, { 10.0f, 10.0f, 40.0f, 40.0f }, juce::Colours::white, 2.0f); });
    const auto ink = inkBounds(image, juce::Colours::black, 60);
    EXPECT_NEAR(ink.getX(), 9, 1);
    EXPECT_NEAR(ink.getRight(), 51, 1);
    EXPECT_NEAR(ink.getCentreY(), 30, 1);
    EXPECT_LE(ink.getHeight(), 3);
}

TEST(IconSet, GearIsFilledWithAHoleAndAttachedTeeth)
{
    const auto image = paintInto(48, 48, juce::Colours::black, [](juce::Graphics& g)
                                 { drawIcon(g, icons::gear, { 0.0f, 0.0f, 48.0f, 48.0f }, juce::Colours::white, 1.8f); });
    // Pixels per icon unit, used to turn radii into sample points. A gear 22 units high gives
    // about 2.18, so a radius of 5.5 lands about 12 pixels from the centre.
    const float scale = 48.0f / makeIconPath(icons::gear).getBounds().getHeight();
    EXPECT_EQ(image.getPixelAt(24, 24), juce::Colours::black); // the hole
    // Filled ring between the hole (radius 3.5) and the disc's edge (8).
    EXPECT_EQ(image.getPixelAt(24 + (int) (5.5f * scale), 24), juce::Colours::white);
    // Where the upright tooth overlaps the disc (radius 6.5 to 8) there is no gap.
    for (float r : { 6.7f, 7.2f, 7.7f })
        EXPECT_EQ(image.getPixelAt(24, 24 - (int) (r * scale)), juce::Colours::white) << r;
    // Between two teeth, beyond the disc, nothing.
    const float between = juce::MathConstants<float>::pi / 8.0f;
    // Radius 10 is past the disc's edge but within the teeth's reach of 11, so a tooth at this
    // angle would show. At a scale of 2.18 the point is 8 pixels right of the centre and 20 above
    // it.
    EXPECT_EQ(image.getPixelAt(24 + (int) (10.0f * scale * std::sin(between)), 24 - (int) (10.0f * scale * std::cos(between))),
              juce::Colours::black);
}

TEST(IconButton, IconSizeFollowsTheButtonHeight)
{
    struct Case
    {
        float height, size;
    };
    // The size is the height less an inset of 6 at top and bottom, held between 0 and 20: 26 - 12
    // = 14, while 44 - 12 = 32 is capped to 20.
    const Case table[] = { { 44.0f, 20.0f }, { 32.0f, 20.0f }, { 26.0f, 14.0f }, { 12.0f, 0.0f }, { 8.0f, 0.0f } };
    for (const auto& c : table)
    {
        const auto plain = IconButton::layoutFor(100.0f, c.height, false);
        EXPECT_FLOAT_EQ(plain.icon.getWidth(), c.size) << c.height;
        EXPECT_FLOAT_EQ(plain.icon.getHeight(), c.size);
        EXPECT_FLOAT_EQ(plain.icon.getCentreX(), 50.0f);
        // Below a height of 12 the inset leaves nothing, but the empty area still starts at y = 6,
        // so the centre stays there instead of at half the height.
        EXPECT_FLOAT_EQ(plain.icon.getCentreY(), c.height < 12.0f ? 6.0f : c.height / 2.0f);
    }
    // With a caption the icon keeps a column of its size + 6 at the left.
    const auto captioned = IconButton::layoutFor(120.0f, 32.0f, true);
    // The inset leaves x from 6 to 114. The icon column takes 20 + 6 = 26 of it and centres the
    // icon, 3 in, at x = 9; the caption gets 32 to 114, which is 82 wide.
    EXPECT_EQ(captioned.icon, juce::Rectangle<float>(9.0f, 6.0f, 20.0f, 20.0f));
    EXPECT_EQ(captioned.caption, juce::Rectangle<float>(32.0f, 6.0f, 82.0f, 20.0f));
}

TEST(IconButton, PaintsAnIconOfTheLaidOutSize)
{
    IconButton button(icons::plus, {}, theme::green);
    // Flat leaves out the tile, so the ink bounds below measure the icon alone.
    button.flat = true;
    button.setSize(60, 44);
    const auto image = paintComponent(button);
    const auto ink = inkBounds(image, juce::Colours::transparentBlack, 60);
    // 20 px of icon plus the round caps of a 1.8-px stroke.
    EXPECT_NEAR(ink.getWidth(), 22, 1);
    EXPECT_NEAR(ink.getHeight(), 22, 1);
    EXPECT_NEAR(ink.getCentreX(), 30, 1);
    EXPECT_NEAR(ink.getCentreY(), 22, 1);
    EXPECT_TRUE(isInk(image.getPixelAt(30, 22), theme::text)); // default icon colour

    button.iconColour = theme::textMuted;
    EXPECT_TRUE(isInk(paintComponent(button).getPixelAt(30, 22), theme::textMuted));

    // A height of 10 gives an icon size of 0, and then nothing at all may be drawn.
    button.setSize(60, 10);
    EXPECT_TRUE(inkBounds(paintComponent(button), juce::Colours::transparentBlack, 10).isEmpty());
}

TEST(IconButton, ToggledTileShowsTheAccent)
{
    IconButton button(icons::plus, {}, theme::green);
    button.setSize(60, 44);
    button.setToggleState(true, juce::dontSendNotification);
    const auto image = paintOnWindow(button);
    // The expected colours are blended over the window colour because the tile and outline are
    // translucent: 0x2E is about 18% of the accent and 0xCC is 80%.
    const auto tile = theme::window.overlaidWith(theme::green.withAlpha((juce::uint8) 0x2E));
    const auto outline = theme::window.overlaidWith(theme::green.withAlpha((juce::uint8) 0xCC));
    EXPECT_LE(colourDistance(image.getPixelAt(10, 30), tile), 1); // faint tile
    EXPECT_LE(colourDistance(image.getPixelAt(30, 0), outline), 4); // strong outline
    EXPECT_LE(colourDistance(image.getPixelAt(30, 21), theme::green), 6); // green icon
    // The accent's own alpha carries to the icon.
    button.accent = theme::accent.withAlpha((juce::uint8) 0x80);
    const auto faint = paintOnWindow(button).getPixelAt(30, 21);
    EXPECT_LE(colourDistance(faint, tile.overlaidWith(button.accent)), 12);
}

TEST(IconButton, HoverAndPressBrightenOnlyTheFill)
{
    IconButton button(icons::gear, {}, theme::accent);
    button.setSize(60, 44);
    // The last row sets the precedence: a button both hovered and pressed takes the pressed fill,
    // not a mix of the two.
    const std::tuple<bool, bool, juce::Colour> table[] = {
        { false, false, theme::panel },
        { true, false, theme::panel.brighter(0.06f) },
        { false, true, theme::panel.brighter(0.15f) },
        { true, true, theme::panel.brighter(0.15f) },
    };
    for (const auto& [highlighted, down, fill] : table)
    {
        const auto image = paintOnWindow(button, highlighted, down);
        // The icon spans x = 20 to 40, so x = 5 samples bare fill, clear of the outline too.
        EXPECT_EQ(image.getPixelAt(5, 30), fill) << highlighted << down;
        EXPECT_EQ(image.getPixelAt(30, 0), theme::outline) << highlighted << down;
    }
}

TEST(IconButton, NoIconPaintsTheTileOnly)
{
    // 3 is not in the icon set, so its path is empty.
    IconButton button(3, {}, theme::accent);
    button.setSize(44, 44);
    const auto image = paintComponent(button);
    EXPECT_EQ(image.getPixelAt(22, 22), theme::panel);
    EXPECT_EQ(test::countPixels(image, { 6, 6, 32, 32 }, theme::panel, 0), 32 * 32);
}

TEST(IconButton, CaptionKeepsTheIconColumnAndEndsWithAnEllipsis)
{
    test::ScopedThemeLookAndFeel lnf;
    IconButton shortCaption(icons::folder, "Biblioteca", theme::accent);
    IconButton longCaption(icons::folder, "Biblioteca de instrumentos e timbres", theme::accent);
    EXPECT_EQ(longCaption.getName(), "Biblioteca de instrumentos e timbres");
    for (auto* b : { &shortCaption, &longCaption })
        b->setSize(120, 32);
    const auto a = paintComponent(shortCaption);
    const auto b = paintComponent(longCaption);
    // Same icon in the same place.
    for (int y = 6; y < 26; ++y)
        for (int x = 6; x < 32; ++x)
            ASSERT_EQ(a.getPixelAt(x, y), b.getPixelAt(x, y)) << x << "," << y;
    // The long caption is cut before the inset: nothing drawn in the last 6 px but the tile.
    const auto fill = b.getPixelAt(117, 16);
    // With a width of 120 the inset starts at 114. The block stops at 118 to stay off the outline,
    // and all 4 x 16 = 64 pixels must match the fill exactly.
    EXPECT_EQ(test::countPixels(b, { 114, 8, 4, 16 }, fill, 0), 64);
}

// Draws a sheet to look at and also checks it. The rows are plain at 44 pixels, toggled on in
// layer colours at 44, and plain at 32, with captioned buttons in a strip below.
TEST(IconButton, IconSetSheetForAPerson)
{
    test::ScopedThemeLookAndFeel lnf;
    constexpr int cell = 56;
    const int columns = static_cast<int>(std::size(icons::all));
    juce::Image sheet(juce::Image::ARGB, columns * cell + 8, 3 * cell + 64, true);
    juce::Graphics g(sheet);
    g.fillAll(theme::window);
    for (int i = 0; i < columns; ++i)
    {
        for (int row = 0; row < 3; ++row)
        {
            IconButton button(icons::all[i], {}, row == 1 ? layerColour(i % 10) : theme::green);
            button.setSize(row == 2 ? 32 : 44, row == 2 ? 32 : 44);
            button.setToggleState(row == 1, juce::dontSendNotification);
            // Must come before setOrigin, which adds to the current origin: without the restore at
            // the end of each pass, the offsets would pile up and push later buttons off the
            // sheet.
            juce::Graphics::ScopedSaveState state(g);
            g.setOrigin(8 + i * cell, 8 + row * cell);
            button.paintEntireComponent(g, true);
        }
    }
    IconButton captioned(icons::floppyDisk, "Salvar preset", theme::accent);
    captioned.setSize(150, 36);
    IconButton captionedOn(icons::sharp, "Transpor +2", theme::yellow);
    captionedOn.setSize(150, 36);
    captionedOn.setToggleState(true, juce::dontSendNotification);
    IconButton flat(icons::power, "Ligado", theme::brightGreen);
    flat.flat = true;
    flat.setSize(120, 36);
    int x = 8;
    for (auto* b : { &captioned, &captionedOn, &flat })
    {
        juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(x, 8 + 3 * cell + 10);
        b->paintEntireComponent(g, true);
        x += b->getWidth() + 12;
    }
    test::writePng(sheet, "icon-set");
    // Every icon of the set draws something on its plain tile, at 44 and at 32 pixels.
    for (int i = 0; i < columns; ++i)
    {
        // Only the first and third rows are counted. The toggled row's tinted tile differs from
        // the panel colour, so it would count as ink even with no icon.
        EXPECT_GT(test::inkPixels(sheet, { 8 + i * cell + 8, 8 + 8, 28, 28 }, theme::panel), 10) << "icon " << i;
        EXPECT_GT(test::inkPixels(sheet, { 8 + i * cell + 6, 8 + 2 * cell + 6, 20, 20 }, theme::panel), 6) << "small icon " << i;
    }
}
} // namespace
} // namespace mvs

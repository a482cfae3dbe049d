/*
 * Checks what MvsLookAndFeel hands to JUCE and what it paints: colours, fonts, switch geometry,
 * button and label drawing, and fader caps. Sizes are compared as plain numbers, while drawings go
 * into off-screen images that are sampled at chosen pixels. Some tests call the draw methods
 * directly with their own flags, others attach the look-and-feel to a widget and paint the whole
 * component. The sample points are worked out from the bounds set in the same test, so a changed
 * widget size needs new sample points as well.
 */
#include "ui/controls/EmbeddedResources.h"
#include "ui/controls/MvsLookAndFeel.h"
#include "ui/controls/Theme.h"

#include "support/ComponentRig.h"
#include "support/ScopedThemeLookAndFeel.h"

#include <gtest/gtest.h>

namespace mvs
{
namespace
{
using test::colourDistance;
using test::paintComponent;

// The expected values are literal ARGB words instead of theme constants, so a change to a theme
// colour that feeds one of these ids fails here too and has to be made in both places.
TEST(MvsLookAndFeel, MapsThemeColoursOntoJuceIds)
{
    using namespace juce;
    MvsLookAndFeel lnf;
    // The top byte is alpha. 0x992F6BFF is the accent blue at 153 of 255, or 60 %, and 0x662F6BFF
    // is the same blue at 102 of 255, or 40 %. The slider's text box outline has alpha 0, so no
    // frame shows around it.
    const std::pair<int, uint32> table[] = {
        { ResizableWindow::backgroundColourId, 0xFF090C10 },
        { Slider::textBoxTextColourId, 0xFFF3F5F8 },
        { Slider::textBoxOutlineColourId, 0x00000000 },
        { Label::textColourId, 0xFFF3F5F8 },
        { TextButton::buttonColourId, 0xFF171D25 },
        { TextButton::buttonOnColourId, 0xFF2F6BFF },
        { TextButton::textColourOffId, 0xFFF3F5F8 },
        { TextButton::textColourOnId, 0xFFF3F5F8 },
        { ComboBox::backgroundColourId, 0xFF0C1015 },
        { ComboBox::textColourId, 0xFFF3F5F8 },
        { ComboBox::outlineColourId, 0xFF222A34 },
        { ComboBox::arrowColourId, 0xFFB4BCC8 },
        { PopupMenu::backgroundColourId, 0xFF171D25 },
        { PopupMenu::textColourId, 0xFFF3F5F8 },
        { PopupMenu::highlightedBackgroundColourId, 0x992F6BFF },
        { PopupMenu::highlightedTextColourId, 0xFFF3F5F8 },
        { TextEditor::backgroundColourId, 0xFF0C1015 },
        { TextEditor::textColourId, 0xFFF3F5F8 },
        { TextEditor::outlineColourId, 0xFF222A34 },
        { TextEditor::focusedOutlineColourId, 0xFF2F6BFF },
        { TextEditor::highlightColourId, 0x662F6BFF },
        { ListBox::backgroundColourId, 0xFF0C1015 },
        { ScrollBar::thumbColourId, 0xFF2F3944 },
        { AlertWindow::backgroundColourId, 0xFF171D25 },
        { AlertWindow::textColourId, 0xFFF3F5F8 },
        { AlertWindow::outlineColourId, 0xFF222A34 },
        { ToggleButton::textColourId, 0xFFF3F5F8 },
        { ToggleButton::tickColourId, 0xFF35E26A },
        { sliderAccentColourId, 0xFF3DDC84 },
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports every wrong id, printed in
    // hex as JUCE writes its colour ids.
    for (const auto& [id, argb] : table)
        EXPECT_EQ(lnf.findColour(id).getARGB(), argb) << std::hex << id;
}

TEST(MvsLookAndFeel, DefaultSansSerifIsTheEmbeddedBodyTypeface)
{
    // A Font finds its typeface through the default look-and-feel, not through one that merely
    // exists as a local object, which is why this test uses the scoped helper.
    test::ScopedThemeLookAndFeel lnf;
    // The comparison is between typeface pointers. It holds only while bodyTypeface returns the
    // same object on each call, not an equal copy loaded again.
    EXPECT_EQ(juce::Font(14.0f).getTypefacePtr(), resources::bodyTypeface(false));
    EXPECT_EQ(juce::Font(14.0f, juce::Font::bold).getTypefacePtr(), resources::bodyTypeface(true));
    // Named typefaces are left to the system.
    EXPECT_NE(juce::Font("DejaVu Sans", 14.0f, juce::Font::plain).getTypefacePtr(), resources::bodyTypeface(false));
}

// These fonts and positions are asked for directly from the look-and-feel; nothing is painted, so
// the button and the combo box need no look-and-feel of their own.
TEST(MvsLookAndFeel, FontsOfButtonsMenusAndCombos)
{
    MvsLookAndFeel lnf;
    juce::TextButton button;
    juce::ComboBox box;
    // The button font is 0.45 of the button height, capped at 13: 20 gives 9.0, 28 gives 12.6, and
    // 40 would give 18 but stops at 13.
    const std::pair<int, float> buttonHeights[] = { { 20, 9.0f }, { 28, 12.6f }, { 40, 13.0f } };
    for (const auto& [h, height] : buttonHeights)
    {
        const auto font = lnf.getTextButtonFont(button, h);
        EXPECT_NEAR(font.getHeight(), height, 1e-4f) << h;
        EXPECT_TRUE(font.isBold());
    }
    EXPECT_FLOAT_EQ(lnf.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_FALSE(lnf.getPopupMenuFont().isBold());
    EXPECT_FLOAT_EQ(lnf.getComboBoxFont(box).getHeight(), 13.0f);
    // The radius of 12 is also the inset of the fader's travel at both ends, which the fader tests
    // below rely on. The temporary slider lives until the end of this statement, long enough for
    // the call.
    EXPECT_EQ(lnf.getSliderThumbRadius(*std::make_unique<juce::Slider>()), 12);

    // In a 120 x 28 box the text starts 8 px from the left and loses 1 px at the top and bottom.
    // Its width of 88 leaves 120 - 8 - 88 = 24 px on the right for the arrow.
    box.setBounds(0, 0, 120, 28);
    juce::Label label;
    lnf.positionComboBoxText(box, label);
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(8, 1, 88, 26));
    EXPECT_FLOAT_EQ(label.getFont().getHeight(), 13.0f);
}

// switchGeometry is static and works from a width and a height alone, so the numbers can be
// checked without a button or an image.
TEST(MvsLookAndFeel, SwitchSizesFollowTheButtonHeight)
{
    struct Case
    {
        float height, trackHeight, trackWidth, knob;
    };
    // The track is 4 px lower than the button but at most 22 high, its width is 1.9 times its
    // height, and the knob is 4 px smaller than the track. A height of 20 gives 16, 30.4 and 12;
    // heights of 26 and 60 both give the capped 22, 41.8 and 18.
    const Case table[] = { { 10.0f, 6.0f, 11.4f, 2.0f }, { 20.0f, 16.0f, 30.4f, 12.0f },
                           { 26.0f, 22.0f, 41.8f, 18.0f }, { 60.0f, 22.0f, 41.8f, 18.0f } };
    for (const auto& c : table)
    {
        const auto geometry = MvsLookAndFeel::switchGeometry(200.0f, c.height);
        EXPECT_NEAR(geometry.track.getHeight(), c.trackHeight, 1e-4f) << c.height;
        EXPECT_NEAR(geometry.track.getWidth(), c.trackWidth, 1e-4f) << c.height;
        // The track ends 2 px short of the button's right edge whatever its width, so switches of
        // equal width line up on the right.
        EXPECT_NEAR(geometry.track.getRight(), 198.0f, 1e-4f);
        EXPECT_NEAR(geometry.track.getCentreY(), c.height / 2.0f, 1e-4f);
        EXPECT_NEAR(geometry.knobDiameter, c.knob, 1e-4f);
    }
    // The caption stops short of the switch: 200 - 41 - 8 - 4 wide from x = 4.
    EXPECT_EQ(MvsLookAndFeel::switchGeometry(200.0f, 30.0f).caption, juce::Rectangle<float>(4.0f, 0.0f, 147.0f, 30.0f));
    // With a width of 30 the same sum gives 30 - 41 - 8 - 4 = -23. The caption width is clamped to
    // 0, so the text area does not become a negative rectangle.
    EXPECT_EQ(MvsLookAndFeel::switchGeometry(30.0f, 30.0f).caption.getWidth(), 0.0f);
}

// Each state is sampled at both knob positions: one must show the white knob and the other the
// bare track, so a knob drawn on the wrong side fails twice.
TEST(MvsLookAndFeel, SwitchPaintsItsKnobOnTheSideOfItsState)
{
    test::ScopedThemeLookAndFeel lnf;
    juce::ToggleButton toggle("Limiter");
    toggle.setBounds(0, 0, 200, 30);
    const auto track = MvsLookAndFeel::switchGeometry(200.0f, 30.0f).track; // x 156.2, y 4, 41.8 x 22
    const int knobY = 15;
    // The knob is 18 wide and sits 2 px inside the track, so its centre is 11 px from the track's
    // end. That gives x = 167 on the left and 198 - 11 = 187 on the right.
    const int leftKnobX = static_cast<int>(track.getX()) + 11;
    const int rightKnobX = static_cast<int>(track.getRight()) - 11;

    auto off = paintComponent(toggle);
    EXPECT_LE(colourDistance(off.getPixelAt(leftKnobX, knobY), juce::Colours::white), 4);
    EXPECT_LE(colourDistance(off.getPixelAt(rightKnobX, knobY), theme::fillDark), 4);

    toggle.setToggleState(true, juce::dontSendNotification);
    auto on = paintComponent(toggle);
    EXPECT_LE(colourDistance(on.getPixelAt(rightKnobX, knobY), juce::Colours::white), 4);
    // The track is expected in green with alpha 0xD9, 217 of 255, and not in solid green.
    EXPECT_LE(colourDistance(on.getPixelAt(leftKnobX, knobY), theme::brightGreen.withAlpha((juce::uint8) 0xD9)), 4);
    test::writePng(on, "lookandfeel-switch-on");
}

// drawButtonBackground is called directly, because the highlighted and pressed flags are arguments
// and so need no mouse.
TEST(MvsLookAndFeel, ToggledButtonUsesItsOnColourAndBrightensWhenPressed)
{
    MvsLookAndFeel lnf;
    juce::TextButton button("Salvar");
    button.setLookAndFeel(&lnf);
    button.setBounds(0, 0, 80, 30);
    button.setColour(juce::TextButton::buttonOnColourId, theme::accent);
    button.setToggleState(true, juce::dontSendNotification);

    // Red is passed as the background colour in every call. While the button is toggled on, red
    // must not show, since the on colour replaces it; once it is off, red must come through
    // unchanged.
    auto paintBackground = [&](bool highlighted, bool down)
    {
        juce::Image image(juce::Image::ARGB, 80, 30, true);
        juce::Graphics g(image);
        lnf.drawButtonBackground(g, button, juce::Colours::red, highlighted, down);
        return image;
    };
    const auto idle = paintBackground(false, false);
    // The sample lies well inside the button, away from the outline. Only the background is drawn
    // here, so no caption can cover it, and the colour can be compared exactly.
    EXPECT_EQ(idle.getPixelAt(40, 20), theme::accent);
    EXPECT_LE(colourDistance(idle.getPixelAt(0, 15), theme::accent.brighter(0.3f)), 70); // half-covered outline

    const auto down = paintBackground(false, true);
    const auto pressedFill = theme::accent.brighter(0.15f);
    EXPECT_EQ(down.getPixelAt(40, 20), pressedFill);
    // A second height in the same column must have the same colour, which shows that the fill is
    // flat and not a vertical gradient.
    EXPECT_EQ(down.getPixelAt(40, 15).getARGB(), pressedFill.getARGB());
    // The outline, drawn on the half-pixel line, takes the fill brightened by 0.3.
    const auto outlineSample = down.getPixelAt(40, 29);
    // The outline pixel may be only partly covered, so its alpha is set to 255 and the comparison
    // is left to the colour itself.
    EXPECT_LE(colourDistance(outlineSample.withAlpha((juce::uint8) 255), pressedFill.brighter(0.3f)), 3);

    const auto hover = paintBackground(true, false);
    // Hovering brightens the fill by 0.06, less than the 0.15 of a press, so the two states can be
    // told apart.
    EXPECT_EQ(hover.getPixelAt(40, 20), theme::accent.brighter(0.06f));

    button.setToggleState(false, juce::dontSendNotification);
    const auto offIdle = paintBackground(false, false);
    EXPECT_EQ(offIdle.getPixelAt(40, 20), juce::Colours::red);
    // When the button is off, the outline is the fixed theme colour and is not derived from the
    // fill; a brightened red here would mean that the toggled branch had been used.
    EXPECT_LE(colourDistance(offIdle.getPixelAt(40, 29).withAlpha((juce::uint8) 255), theme::outline), 3);
    button.setLookAndFeel(nullptr);
}

// The strongest alpha among the pixels of an image painted on a transparent background.
juce::uint8 maxAlpha(const juce::Image& image)
{
    // Antialiased edges have a lower alpha than the text colour, so the maximum is found at a
    // fully covered pixel and equals the alpha the text was drawn with. A blank image gives 0.
    juce::uint8 a = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            a = juce::jmax(a, image.getPixelAt(x, y).getAlpha());
    return a;
}

TEST(MvsLookAndFeel, DisabledButtonsAndLabelsDrawTextAtHalfAlpha)
{
    MvsLookAndFeel lnf;
    // Wide capitals leave some pixels fully covered at these font sizes. With thin letters the
    // maximum could stay below the text's real alpha.
    juce::TextButton button("MMMM");
    button.setBounds(0, 0, 120, 30);
    juce::Label label({}, "MMMM");
    label.setLookAndFeel(&lnf);
    label.setFont(themeFont(20.0f, true));
    label.setBounds(0, 0, 120, 30);

    // Each call paints into new, cleared images. Reusing them would keep the 255 of the enabled
    // pass and hide the fainter text of the disabled one.
    auto textAlpha = [&](bool enabled)
    {
        button.setEnabled(enabled);
        label.setEnabled(enabled);
        juce::Image buttonImage(juce::Image::ARGB, 120, 30, true);
        juce::Graphics bg(buttonImage);
        lnf.drawButtonText(bg, button, false, false);
        juce::Image labelImage(juce::Image::ARGB, 120, 30, true);
        juce::Graphics lg(labelImage);
        lnf.drawLabel(lg, label);
        return std::pair { maxAlpha(buttonImage), maxAlpha(labelImage) };
    };
    const auto enabled = textAlpha(true);
    const auto disabled = textAlpha(false);
    EXPECT_EQ(enabled.first, 255);
    EXPECT_EQ(enabled.second, 255);
    // Half of 255 is 127.5, and the tolerance of 2 leaves room for rounding in the blend.
    EXPECT_NEAR(disabled.first, 128, 2);
    EXPECT_NEAR(disabled.second, 128, 2);
    label.setLookAndFeel(nullptr);
}

// The label's own settings ask for squeezing, a red background and a red outline, and drawLabel
// must follow none of them.
TEST(MvsLookAndFeel, LabelIsNeverSqueezedAndIgnoresItsBackground)
{
    MvsLookAndFeel lnf;
    juce::Label label({}, "Um texto longo demais para caber aqui");
    label.setLookAndFeel(&lnf);
    label.setBounds(0, 0, 90, 20);
    label.setFont(themeFont(13.0f, false));
    label.setMinimumHorizontalScale(0.0f);
    label.setColour(juce::Label::backgroundColourId, juce::Colours::red);
    label.setColour(juce::Label::outlineColourId, juce::Colours::red);

    juce::Image drawn(juce::Image::ARGB, 90, 20, true);
    {
        juce::Graphics g(drawn);
        lnf.drawLabel(g, label);
    }
    // The reference picture is drawn on one line with a minimum horizontal scale of 1.0, so text
    // too long for the width is cut short and not narrowed. Font, border and justification are
    // read from the label, so the two pictures can differ only in how they are drawn.
    juce::Image expected(juce::Image::ARGB, 90, 20, true);
    {
        juce::Graphics g(expected);
        g.setColour(theme::text);
        g.setFont(label.getFont());
        g.drawFittedText(label.getText(), label.getBorderSize().subtractedFrom(label.getLocalBounds()),
                         label.getJustificationType(), 1, 1.0f);
    }
    // ASSERT stops at the first wrong pixel; with EXPECT a shifted text could report up to 90 x 20
    // = 1800 failures.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 90; ++x)
            ASSERT_EQ(drawn.getPixelAt(x, y), expected.getPixelAt(x, y)) << x << "," << y;
    EXPECT_EQ(drawn.getPixelAt(0, 0).getAlpha(), 0); // no background, no outline
    label.setLookAndFeel(nullptr);
}

// A fader-style slider on the look-and-feel, value in the middle of 0..1.
struct SliderRig
{
    // Without a text box the whole component is left to the slider, so sample points can be
    // counted from its edges. The value 0.5 puts the thumb in the middle.
    explicit SliderRig(juce::Slider::SliderStyle style, int w, int h)
    {
        slider.setLookAndFeel(&lnf);
        slider.setSliderStyle(style);
        slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange(0.0, 1.0);
        slider.setValue(0.5, juce::dontSendNotification);
        slider.setBounds(0, 0, w, h);
    }
    ~SliderRig() { slider.setLookAndFeel(nullptr); }

    // Declared before the slider, so it is destroyed after it and outlives its use there.
    MvsLookAndFeel lnf;
    juce::Slider slider;
};

// Width of the run of pixels on row y that differ from the row's left end.
int runWidth(const juce::Image& image, int y, juce::Colour background)
{
    // Differences of up to 6 count as background. The result spans from the first to the last
    // differing pixel, both included, and gaps between them count too: 7 to 32 gives 26. A row
    // without a difference gives 0.
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        if (colourDistance(image.getPixelAt(x, y), background) > 6)
        {
            if (first < 0)
                first = x;
            last = x;
        }
    return first < 0 ? 0 : last - first + 1;
}

// The width is checked twice, once in the painted pixels and once in faderCapBounds, so the
// drawing and the calculation cannot drift apart.
TEST(MvsLookAndFeel, VerticalFaderCapIsAtMost26Wide)
{
    const std::pair<int, int> table[] = { { 20, 20 }, { 26, 26 }, { 40, 26 }, { 60, 26 } };
    for (const auto& [width, capWidth] : table)
    {
        SliderRig rig(juce::Slider::LinearVertical, width, 200);
        const auto image = paintComponent(rig.slider);
        // Thumb at the middle of the travel (inset 12 at both ends): y = 100. Row 100 - 9
        // crosses the cap body above the accent line, clear of its rounded corners.
        EXPECT_EQ(runWidth(image, 91, juce::Colours::transparentBlack), capWidth) << width;
        // The arguments describe the travel, 12 to 188, not the component: 200 less 12 at each end
        // is 176. The cap is 34 high and centred on the thumb at 100, so it starts at 100 - 17 =
        // 83.
        const auto cap = MvsLookAndFeel::faderCapBounds(juce::Slider::LinearVertical, 0, 12, (float) width, 176, 100);
        EXPECT_FLOAT_EQ(cap.getWidth(), (float) capWidth);
        EXPECT_FLOAT_EQ(cap.getHeight(), 34.0f);
        EXPECT_FLOAT_EQ(cap.getY(), 83.0f);
    }
}

TEST(MvsLookAndFeel, HorizontalFaderCapIs22WideAndAtMost26High)
{
    const std::pair<int, int> table[] = { { 20, 20 }, { 40, 26 } };
    for (const auto& [height, capHeight] : table)
    {
        // The cap is centred on the thumb along the travel, 100 - 11 = 89, and on the slider's
        // height across it. In a slider 40 high the 26 px cap therefore runs from 7 to 33.
        const auto cap = MvsLookAndFeel::faderCapBounds(juce::Slider::LinearHorizontal, 12, 0, 176, (float) height, 100);
        EXPECT_FLOAT_EQ(cap.getWidth(), 22.0f);
        EXPECT_FLOAT_EQ(cap.getHeight(), (float) capHeight);
        EXPECT_FLOAT_EQ(cap.getX(), 89.0f);
        EXPECT_FLOAT_EQ(cap.getCentreY(), height / 2.0f);
    }
    SliderRig rig(juce::Slider::LinearHorizontal, 200, 40);
    const auto image = paintComponent(rig.slider);
    // The accent line stands upright in the middle of the cap, in the default green.
    EXPECT_EQ(image.getPixelAt(100, 20), theme::green);
}

TEST(MvsLookAndFeel, FaderAccentLineUsesTheSliderColourOrGreen)
{
    SliderRig rig(juce::Slider::LinearVertical, 40, 200);
    // Accent line: 3 px high, centred on the thumb (y 98.5 .. 101.5), x from cap left + 4.
    EXPECT_EQ(paintComponent(rig.slider).getPixelAt(20, 100), theme::green);

    // A colour set on the slider itself takes the place of the look-and-feel's default green.
    // Layer colour 3 differs clearly from green, so a missed lookup shows.
    rig.slider.setColour(sliderAccentColourId, layerColour(3));
    const auto image = paintComponent(rig.slider);
    EXPECT_EQ(image.getPixelAt(20, 100), layerColour(3));
    // Below the thumb the value bar shows the accent at alpha 0xD9 over the dark track.
    const auto value = image.getPixelAt(20, 170);
    // The cap covers y 83 to 117, so 170 lies below it in the value bar and 40 above it in the
    // empty part. The expected colour is blended by hand, since the bar lets the track show
    // through.
    EXPECT_LE(colourDistance(value, theme::fillDark.overlaidWith(layerColour(3).withAlpha((juce::uint8) 0xD9))), 3);
    // Above it, only the track.
    EXPECT_LE(colourDistance(image.getPixelAt(20, 40), theme::fillDark), 3);
}

TEST(MvsLookAndFeel, OtherSliderStylesAreDrawnAsLookAndFeelV4Does)
{
    for (auto style : { juce::Slider::LinearBar, juce::Slider::TwoValueHorizontal })
    {
        SliderRig ours(style, 200, 30);
        juce::LookAndFeel_V4 v4;
        juce::Slider reference;
        reference.setLookAndFeel(&v4);
        reference.setSliderStyle(style);
        reference.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        reference.setRange(0.0, 1.0);
        if (style == juce::Slider::TwoValueHorizontal)
        {
            // A two-value slider is placed by its minimum and maximum, so these are set apart from
            // each other to give both thumbs their own position.
            ours.slider.setMinAndMaxValues(0.2, 0.7, juce::dontSendNotification);
            reference.setMinAndMaxValues(0.2, 0.7, juce::dontSendNotification);
        }
        else
            reference.setValue(0.5, juce::dontSendNotification);
        reference.setBounds(0, 0, 200, 30);

        // Same drawing, except where V4 reads the thumb radius, which is ours (12) here.
        const auto a = paintComponent(ours.slider);
        juce::Image b(juce::Image::ARGB, 200, 30, true);
        {
            juce::Graphics g(b);
            auto layout = v4.getSliderLayout(ours.slider);
            const auto r = layout.sliderBounds;
            const auto range = ours.slider.getRange();
            // Maps a value linearly onto the slider's area: 0.2 in the range 0 to 1 lands a fifth
            // of the width in from the left edge.
            auto pos = [&](double v) { return (float) r.getX() + (float) ((v - range.getStart()) / range.getLength()) * (float) r.getWidth(); };
            // V4 only supplies the drawing code here. It is given our slider, so the colours it
            // looks up come from our look-and-feel and both pictures use the same palette.
            v4.drawLinearSlider(g, r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                                pos(ours.slider.getValue()), pos(ours.slider.getMinValue()), pos(ours.slider.getMaxValue()),
                                style, ours.slider);
        }
        // Differing pixels are counted and reported as one number for each style, with a colour
        // distance of up to 2 let through as rounding.
        int differing = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 200; ++x)
                differing += colourDistance(a.getPixelAt(x, y), b.getPixelAt(x, y)) > 2 ? 1 : 0;
        EXPECT_EQ(differing, 0) << style;
        reference.setLookAndFeel(nullptr);
    }
}

// Writes a picture of the widgets for someone to look at. The only automatic check is that each
// widget leaves visible marks, so a wrong colour or a shifted text has to be noticed by eye.
TEST(MvsLookAndFeel, WidgetGalleryForAPerson)
{
    test::ScopedThemeLookAndFeel lnf;
    // Declared before the widgets, so it is destroyed after them. It does not own its children;
    // each one removes itself from its parent when it is destroyed.
    juce::Component gallery;
    gallery.setSize(460, 260);
    juce::TextButton off("Biblioteca"), on("Ligado"), disabled("Desligado");
    on.setClickingTogglesState(true);
    on.setToggleState(true, juce::dontSendNotification);
    disabled.setEnabled(false);
    juce::ToggleButton switchOff("Limitador"), switchOn("Program Change");
    switchOn.setToggleState(true, juce::dontSendNotification);
    juce::ComboBox combo;
    combo.addItem("Todos", 1);
    combo.setSelectedId(1, juce::dontSendNotification);
    juce::TextEditor editor;
    editor.setText("Meu preset");
    juce::Slider vertical(juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    juce::Slider horizontal(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    vertical.setValue(7.0);
    vertical.setRange(0.0, 10.0);
    vertical.setValue(7.0);
    horizontal.setColour(sliderAccentColourId, layerColour(1));
    juce::Label caption({}, "VOLUME");
    caption.setFont(themeFont(12.0f, true));

    for (auto* c : std::initializer_list<juce::Component*> { &off, &on, &disabled, &switchOff, &switchOn, &combo,
                                                             &editor, &vertical, &horizontal, &caption })
        gallery.addAndMakeVisible(c);
    off.setBounds(10, 10, 110, 30);
    on.setBounds(130, 10, 110, 30);
    disabled.setBounds(250, 10, 110, 30);
    switchOff.setBounds(10, 50, 200, 30);
    switchOn.setBounds(220, 50, 200, 30);
    combo.setBounds(10, 90, 140, 28);
    editor.setBounds(160, 90, 200, 28);
    caption.setBounds(10, 130, 100, 20);
    horizontal.setBounds(10, 160, 340, 40);
    vertical.setBounds(380, 90, 40, 160);

    juce::Image image(juce::Image::ARGB, 460, 260, true);
    {
        juce::Graphics g(image);
        // The window colour goes down first because some widgets, such as the caption, paint no
        // background, and because the check below counts marks against this colour.
        g.fillAll(theme::window);
        gallery.paintEntireComponent(g, true);
    }
    test::writePng(image, "lookandfeel-gallery");
    // A child that was left out of the layout has empty bounds, holds no marks and fails here.
    for (auto* c : gallery.getChildren())
        EXPECT_GT(test::inkPixels(image, c->getBounds(), theme::window), 40) << c->getName() << " " << c->getBounds().toString();
}
} // namespace
} // namespace mvs

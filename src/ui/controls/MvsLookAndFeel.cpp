/*
 * Paints the standard widgets in the theme colours and supplies their fonts and geometry. The
 * constructor registers default colours, and the drawing methods read many of them back through
 * the widget, so one control can differ from the rest. Sizes that must agree in two places come
 * from shared helpers: the switch geometry, the fader cap bounds and the tooltip layout, which is
 * used once to measure and again to draw. Slider styles other than the two plain linear ones go to
 * the JUCE base class.
 */
#include "ui/controls/MvsLookAndFeel.h"

#include "ui/controls/EmbeddedResources.h"
#include "ui/controls/Theme.h"

namespace mvs
{
namespace
{
// A 1-px stroke is centred on its path, so the half-pixel inset keeps it whole and sharp: for a
// width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100. Sizes below 1 give
// an empty rectangle, not a negative one.
juce::Rectangle<float> insetRectangle(float w, float h)
{
    return { 0.5f, 0.5f, juce::jmax(w - 1.0f, 0.0f), juce::jmax(h - 1.0f, 0.0f) };
}

const juce::Colour capTop { 0xFF353D47 };
const juce::Colour capBottom { 0xFF161B21 };
constexpr float capLength = 34.0f; // along the travel of a vertical fader
constexpr float capThickness = 22.0f; // along the travel of a horizontal fader
} // namespace

// These are defaults: a setColour on a widget wins wherever the drawing below asks the widget
// through findColour. Colours taken straight from the theme, such as the switch track or the menu
// background, cannot be changed that way.
MvsLookAndFeel::MvsLookAndFeel()
{
    using namespace juce;
    setColour(ResizableWindow::backgroundColourId, theme::window);
    setColour(Slider::textBoxTextColourId, theme::text);
    // Fully transparent, so the value box of a slider shows no frame.
    setColour(Slider::textBoxOutlineColourId, Colour(0x00000000));
    setColour(Label::textColourId, theme::text);
    setColour(TextButton::buttonColourId, theme::panel);
    setColour(TextButton::buttonOnColourId, theme::accent);
    setColour(TextButton::textColourOffId, theme::text);
    setColour(TextButton::textColourOnId, theme::text);
    setColour(ComboBox::backgroundColourId, theme::fillDark);
    setColour(ComboBox::textColourId, theme::text);
    setColour(ComboBox::outlineColourId, theme::outlineDark);
    setColour(ComboBox::arrowColourId, theme::textDim);
    setColour(PopupMenu::backgroundColourId, theme::panel);
    setColour(PopupMenu::textColourId, theme::text);
    // The cast selects the byte overload of withAlpha; the float one expects 0 to 1. 0x99 is 153
    // of 255, or 60 % opacity.
    setColour(PopupMenu::highlightedBackgroundColourId, theme::accent.withAlpha(static_cast<uint8>(0x99)));
    setColour(PopupMenu::highlightedTextColourId, theme::text);
    setColour(TextEditor::backgroundColourId, theme::fillDark);
    setColour(TextEditor::textColourId, theme::text);
    setColour(TextEditor::outlineColourId, theme::outlineDark);
    setColour(TextEditor::focusedOutlineColourId, theme::accent);
    setColour(TextEditor::highlightColourId, theme::accent.withAlpha(static_cast<uint8>(0x66)));
    setColour(ListBox::backgroundColourId, theme::fillDark);
    setColour(ScrollBar::thumbColourId, theme::outline);
    setColour(AlertWindow::backgroundColourId, theme::panel);
    setColour(AlertWindow::textColourId, theme::text);
    setColour(AlertWindow::outlineColourId, theme::outlineDark);
    setColour(ToggleButton::textColourId, theme::text);
    setColour(ToggleButton::tickColourId, theme::brightGreen);
    // Not a JUCE id, so the base class has no colour for it. This entry is what a slider without
    // its own accent gets from findColour in drawLinearSlider.
    setColour(sliderAccentColourId, theme::green);

    // Faces resolved before this look-and-feel existed would otherwise stay cached under
    // the default sans-serif name.
    Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr MvsLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    // Fonts that name another typeface pass through untouched, and so does the default one when
    // the embedded typeface cannot be made.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        if (auto typeface = resources::bodyTypeface(font.isBold()))
            return typeface;
    return LookAndFeel_V4::getTypefaceForFont(font);
}

void MvsLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                          bool highlighted, bool down)
{
    const float w = static_cast<float>(button.getWidth());
    const float h = static_cast<float>(button.getHeight());
    const bool on = button.getToggleState();

    // The background passed in serves the off state alone; a button that is on takes its colour
    // from its own buttonOnColourId. Pressing or hovering then brightens whichever was chosen, and
    // pressing wins over hovering.
    auto base = on ? button.findColour(juce::TextButton::buttonOnColourId) : background;
    if (down)
        base = base.brighter(0.15f);
    else if (highlighted)
        base = base.brighter(0.06f);

    const auto r = insetRectangle(w, h);
    g.setColour(base);
    g.fillRoundedRectangle(r, 6.0f);
    // When on, the outline derives from the already brightened fill, so it follows hover and press
    // as well.
    g.setColour(on ? base.brighter(0.3f) : theme::outline);
    g.drawRoundedRectangle(r, 6.0f, 1.0f);

    g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(10)));
    // A faint light line just inside the top edge. It stops 5.5 px from each side, about where the
    // 6-px corners begin to curve.
    g.drawLine(5.5f, 1.5f, w - 5.5f, 1.5f, 1.0f);
}

juce::Font MvsLookAndFeel::getTextButtonFont(juce::TextButton& button, int buttonHeight)
{
    // A height of 24 gives 10.8, while a height of 40 gives 18 and is cut to 13 unless the
    // button's property allows more. The limit applies before themeFont enlarges the text for a
    // scaled-down desktop, so the final font can be taller than it.
    const float largest = static_cast<float>(button.getProperties().getWithDefault(maxTextHeightProperty, 13.0f));
    return themeFont(juce::jmin(static_cast<float>(buttonHeight) * 0.45f, largest), true);
}

void MvsLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const int w = button.getWidth();
    const int h = button.getHeight();
    g.setFont(getTextButtonFont(button, h));
    auto colour = button.findColour(button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId);
    if (!button.isEnabled())
        colour = colour.withMultipliedAlpha(0.5f);
    g.setColour(colour);
    // Leaves 4 px free on each side and keeps to one line; the clamp stops a button narrower than
    // 8 px from asking for a negative width.
    g.drawFittedText(button.getButtonText(), 4, 0, juce::jmax(w - 8, 0), h, juce::Justification::centred, 1);
}

// Puts the track at the right edge and the caption in what is left. For 120 x 30, s is min(26, 22)
// = 22, the track is 41.8 wide and starts at x 76.2, y 4, the knob is 18 across, and the caption
// runs from 4 to 71. A height of 4 or less yields a track height of zero or below, which
// drawToggleButton tests before painting.
MvsLookAndFeel::SwitchGeometry MvsLookAndFeel::switchGeometry(float w, float h)
{
    SwitchGeometry geometry;
    const float s = juce::jmin(h - 4.0f, 22.0f);
    const float tw = 1.9f * s;
    geometry.track = { w - 2.0f - tw, h / 2.0f - s / 2.0f, tw, s };
    geometry.knobDiameter = s - 4.0f;
    // The two clamps keep the caption width at zero when the button is too narrow to hold both
    // parts.
    const float captionWidth = juce::jmax(juce::jmax(w - std::trunc(tw) - 8.0f, 0.0f) - 4.0f, 0.0f);
    geometry.caption = { 4.0f, 0.0f, captionWidth, h };
    return geometry;
}

void MvsLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto geometry = switchGeometry(static_cast<float>(button.getWidth()), static_cast<float>(button.getHeight()));
    const auto& track = geometry.track;
    const bool on = button.getToggleState();
    const float s = track.getHeight();
    const float radius = s / 2.0f;

    if (s > 0.0f)
    {
        g.setColour(on ? theme::brightGreen.withAlpha(static_cast<juce::uint8>(0xD9)) : theme::fillDark);
        g.fillRoundedRectangle(track, radius);
        g.setColour(theme::outlineDark);
        g.drawRoundedRectangle(track, radius, 1.0f);

        const float d = geometry.knobDiameter;
        // The knob rests 2 px inside either end of the track: with the track at 76.2, 41.8 wide,
        // and a knob of 18, its left edge is at 78.2 when off and 98 when on.
        const float knobX = on ? track.getX() + track.getWidth() - d - 2.0f : track.getX() + 2.0f;
        // The knob is 4 px smaller than the track, so at button heights up to 8 nothing of it is
        // left to draw.
        if (d > 0.0f)
        {
            g.setColour(juce::Colours::white);
            g.fillEllipse(knobX, track.getY() + 2.0f, d, d);
        }
    }

    // Outside the size test above, so a button too low for a switch still shows its caption.
    g.setColour(button.findColour(juce::ToggleButton::textColourId));
    g.setFont(themeFont(13.0f, true));
    g.drawText(button.getButtonText(), geometry.caption, juce::Justification::centredLeft, true);
}

void MvsLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour(editor.findColour(juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 6.0f);
}

void MvsLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child component of the editor.
    const bool focused = editor.hasKeyboardFocus(true);
    g.setColour(editor.findColour(focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    // The radius must match that of fillTextEditorBackground, or the fill would show past the
    // corners of the outline.
    g.drawRoundedRectangle(insetRectangle(static_cast<float>(width), static_cast<float>(height)), 6.0f, 1.0f);
}

void MvsLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.fillAll(theme::panel);
    g.setColour(theme::outline);
    g.drawRect(0, 0, width, height, 1);
}

juce::Font MvsLookAndFeel::getPopupMenuFont() { return themeFont(14.0f, false); }

namespace
{
constexpr float tooltipFontHeight = 13.0f;
constexpr int tooltipPadding = 8;

// Both getTooltipBounds and drawTooltip lay the text out here, so the lines wrap in the window
// exactly as they were measured. Balanced line lengths avoid a long first line followed by a
// single leftover word.
juce::TextLayout tooltipLayout(const juce::String& text)
{
    juce::AttributedString s;
    s.setJustification(juce::Justification::centredLeft);
    s.append(text, themeFont(tooltipFontHeight, false), theme::text);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths(s, static_cast<float>(MvsLookAndFeel::maxTooltipWidth));
    return layout;
}
} // namespace

juce::Rectangle<int> MvsLookAndFeel::getTooltipBounds(const juce::String& text, juce::Point<int> screenPosition,
                                                      juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout(text);
    // Rounding up keeps a fractional text size from being cut off. A layout of 100.3 x 15.2 gives
    // 101 + 16 = 117 wide and 16 + 16 - 2 = 30 high; the 2 taken off leaves 7 px above and below,
    // which is the inset drawTooltip uses.
    const int w = static_cast<int>(std::ceil(layout.getWidth())) + 2 * tooltipPadding;
    const int h = static_cast<int>(std::ceil(layout.getHeight())) + 2 * tooltipPadding - 2;
    // Below and right of the pointer, or above and left of it where the area ends.
    const int x = screenPosition.x > parentArea.getCentreX() ? screenPosition.x - (w + 12) : screenPosition.x + 16;
    // The side depends on which half of the area holds the pointer. With an area of 0 to 1000, a
    // pointer at x 800 and a width of 117, the tip starts at 671 and ends 12 px short of the
    // pointer. The final constraint handles tips that would still stick out.
    const int y = screenPosition.y > parentArea.getCentreY() ? screenPosition.y - (h + 8) : screenPosition.y + 20;
    return juce::Rectangle<int>(x, y, w, h).constrainedWithin(parentArea);
}

void MvsLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto bounds = juce::Rectangle<int>(width, height).toFloat();
    g.setColour(theme::panel);
    g.fillRoundedRectangle(bounds, 6.0f);
    g.setColour(theme::outline);
    g.drawRoundedRectangle(bounds.reduced(0.5f), 6.0f, 1.0f);
    // The insets of 8 and 7 px must stay equal to the padding added in getTooltipBounds, or the
    // text would have less room than was measured.
    tooltipLayout(text).draw(g, bounds.reduced(static_cast<float>(tooltipPadding), static_cast<float>(tooltipPadding) - 1.0f));
}

void MvsLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                  juce::ComboBox& box)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const auto r = insetRectangle(w, h);
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(r, 6.0f);
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle(r, 6.0f, 1.0f);

    // An open V, 8 px wide and ending 12 px from the right edge: in a 120 x 24 box its points are
    // (100, 10), (104, 14.5) and (108, 10).
    juce::Path chevron;
    chevron.startNewSubPath(w - 20.0f, h / 2.0f - 2.0f);
    chevron.lineTo(w - 16.0f, h / 2.0f + 2.5f);
    chevron.lineTo(w - 12.0f, h / 2.0f - 2.0f);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId));
    g.strokePath(chevron, juce::PathStrokeType(1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font MvsLookAndFeel::getComboBoxFont(juce::ComboBox&) { return themeFont(13.0f, false); }

void MvsLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The label ends 24 px before the right edge, 4 px short of the chevron that drawComboBox
    // starts at 20, so long text cannot run under it.
    label.setBounds(8, 1, box.getWidth() - 32, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

void MvsLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    auto colour = label.findColour(juce::Label::textColourId);
    if (!label.isEnabled())
        colour = colour.withMultipliedAlpha(0.5f);
    const auto font = label.getFont();
    const auto area = label.getBorderSize().subtractedFrom(label.getLocalBounds());
    // As many whole lines as the height holds, and at least one: a label 40 px high with a 13-px
    // font gets three. The full height is counted, not the area inside the border.
    const int maxLines = juce::jmax(1, static_cast<int>(static_cast<float>(label.getHeight()) / font.getHeight()));
    // A label scale of 0 means that none was set. It becomes 1 here, so the text is not squeezed
    // horizontally unless the label asks for it.
    const float minScale = label.getMinimumHorizontalScale() > 0.0f ? label.getMinimumHorizontalScale() : 1.0f;

    g.setColour(colour);
    g.setFont(font);
    g.drawFittedText(label.getText(), area, label.getJustificationType(), maxLines, minScale);
}

// Centres the cap on sliderPos along the travel and on the slider across it. A vertical slider at
// x 0, 40 wide, with position 100 gets a cap at (7, 83) of 26 x 34. Styles other than
// LinearVertical are treated as horizontal.
juce::Rectangle<float> MvsLookAndFeel::faderCapBounds(juce::Slider::SliderStyle style, float x, float y, float width,
                                                      float height, float sliderPos)
{
    if (style == juce::Slider::LinearVertical)
    {
        const float cw = juce::jmin(26.0f, width);
        return { x + width / 2.0f - cw / 2.0f, sliderPos - capLength / 2.0f, cw, capLength };
    }
    const float ch = juce::jmin(26.0f, height);
    return { sliderPos - capThickness / 2.0f, y + height / 2.0f - ch / 2.0f, capThickness, ch };
}

void MvsLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                      juce::Slider& slider)
{
    // The accent is looked up on each paint, so a new slider colour takes effect at the next
    // repaint. The minimum and maximum positions matter to the base class alone, for styles with
    // more than one thumb.
    if (style == juce::Slider::LinearVertical)
        drawVerticalFader(g, x, y, width, height, sliderPos, slider.findColour(sliderAccentColourId));
    else if (style == juce::Slider::LinearHorizontal)
        drawHorizontalFader(g, x, y, width, height, sliderPos, slider.findColour(sliderAccentColourId));
    else
        LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

// Painted from back to front: track, accent fill, shadow, cap, cap edge, then the marks. Each
// layer partly covers the one before, so the order must stay.
void MvsLookAndFeel::drawVerticalFader(juce::Graphics& g, int xi, int yi, int width, int height, float sliderPos,
                                       juce::Colour accent)
{
    const float x = static_cast<float>(xi);
    const float y = static_cast<float>(yi);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float cx = x + w / 2.0f;

    const juce::Rectangle<float> track(cx - 3.0f, y, 6.0f, h);
    g.setColour(theme::fillDark);
    g.fillRoundedRectangle(track, 3.0f);
    g.setColour(theme::outlineDark);
    g.drawRoundedRectangle(track, 3.0f, 1.0f);

    g.setColour(accent.withAlpha(static_cast<juce::uint8>(0xD9)));
    // The low end is at the bottom, so the fill runs from the position down to the end of the
    // track: with y 10, height 200 and position 60 it is 150 long.
    g.fillRoundedRectangle(cx - 1.5f, sliderPos, 3.0f, y + h - sliderPos, 1.5f);

    const auto cap = faderCapBounds(juce::Slider::LinearVertical, x, y, w, h, sliderPos);
    const float cl = cap.getX();
    const float ct = cap.getY();
    const float cw = cap.getWidth();

    g.setColour(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x80)));
    // The shadow is the cap's shape moved down 2 px; once the cap is painted over it, a strip
    // along the lower edge remains visible.
    g.fillRoundedRectangle(cl, ct + 2.0f, cw, capLength, 4.0f);
    // Gradient points are in the coordinates of the graphics context, not relative to the cap, so
    // they are rebuilt from the cap position on each paint.
    g.setGradientFill(juce::ColourGradient(capTop, cl, ct, capBottom, cl, ct + capLength, false));
    g.fillRoundedRectangle(cap, 4.0f);
    g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x14)));
    g.drawRoundedRectangle(cl + 0.5f, ct + 0.5f, juce::jmax(cw - 1.0f, 0.0f), capLength - 1.0f, 4.0f, 1.0f);

    g.setColour(accent);
    // 17 is half of capLength, which puts the middle of this accent bar exactly on sliderPos. This
    // offset and the two groove offsets below are written out and must follow any change of
    // capLength.
    g.fillRoundedRectangle(cl + 4.0f, ct + 17.0f - 1.5f, cw - 8.0f, 3.0f, 1.5f);

    g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x59)));
    // The grooves cover 11 to 12 and 22 to 23 below the cap top, leaving 5 px between each of them
    // and the centre at 17.
    g.fillRect(cl + 5.0f, ct + 11.0f, cw - 10.0f, 1.0f);
    g.fillRect(cl + 5.0f, ct + 22.0f, cw - 10.0f, 1.0f);
}

// The same layers as the vertical fader, with the low end at the left and no grooves on the cap.
void MvsLookAndFeel::drawHorizontalFader(juce::Graphics& g, int xi, int yi, int width, int height, float sliderPos,
                                         juce::Colour accent)
{
    const float x = static_cast<float>(xi);
    const float y = static_cast<float>(yi);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float cy = y + h / 2.0f;

    const juce::Rectangle<float> track(x, cy - 3.0f, w, 6.0f);
    g.setColour(theme::fillDark);
    g.fillRoundedRectangle(track, 3.0f);
    g.setColour(theme::outlineDark);
    g.drawRoundedRectangle(track, 3.0f, 1.0f);

    g.setColour(accent.withAlpha(static_cast<juce::uint8>(0xD9)));
    // Grows from the left end to the position, where the cap covers its tip.
    g.fillRoundedRectangle(x, cy - 1.5f, sliderPos - x, 3.0f, 1.5f);

    const auto cap = faderCapBounds(juce::Slider::LinearHorizontal, x, y, w, h, sliderPos);
    const float cl = cap.getX();
    const float ct = cap.getY();
    const float ch = cap.getHeight();

    g.setColour(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x80)));
    g.fillRoundedRectangle(cl, ct + 2.0f, capThickness, ch, 4.0f);
    // The shading still runs from top to bottom, across the travel, so the light appears to come
    // from above on both kinds of fader.
    g.setGradientFill(juce::ColourGradient(capTop, cl, ct, capBottom, cl, ct + ch, false));
    g.fillRoundedRectangle(cap, 4.0f);
    g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x14)));
    g.drawRoundedRectangle(cl + 0.5f, ct + 0.5f, capThickness - 1.0f, juce::jmax(ch - 1.0f, 0.0f), 4.0f, 1.0f);

    g.setColour(accent);
    // 9.5 plus half the bar's width of 3 is 11, half of capThickness, so the bar's centre marks
    // sliderPos.
    g.fillRoundedRectangle(cl + 9.5f, ct + 4.0f, 3.0f, ch - 8.0f, 1.5f);
}

// JUCE's slider layout keeps this distance free at each end of a linear slider, so the value also
// determines the length of the travel and the track.
int MvsLookAndFeel::getSliderThumbRadius(juce::Slider&) { return 12; }
} // namespace mvs

/*
 * Paints a button from its toggle, hover and press state: the tile first unless flat, then the
 * caption, then the icon on top. Positions come from layoutFor, which depends only on the size and
 * on whether there is a caption.
 */
#include "ui/controls/IconButton.h"

#include "ui/controls/Theme.h"

namespace mvs
{
IconButton::IconButton(int iconNumber, const juce::String& text, juce::Colour accentColour)
    : juce::Button(text), icon(iconNumber), accent(accentColour)
{
    setButtonText(text);
}

IconButton::Layout IconButton::layoutFor(float w, float h, bool withCaption)
{
    constexpr float inset = 6.0f;
    const float aw = juce::jmax(w - 2.0f * inset, 0.0f);
    const float ah = juce::jmax(h - 2.0f * inset, 0.0f);
    // The icon shrinks with the height and reaches zero at 12 pixels or less, where paintButton
    // skips it.
    const float s = juce::jmin(20.0f, ah);
    const float top = inset + (ah - s) / 2.0f;

    Layout layout;
    if (withCaption)
    {
        // At 120 x 32 the column is 26 wide, the icon starts at x = 9 and the caption at 32 with
        // 82 left.
        const float column = juce::jmin(aw, s + 6.0f);
        layout.icon = { inset + (column - s) / 2.0f, top, s, s };
        layout.caption = { column + inset, inset, aw - column, ah };
    }
    else
        layout.icon = { inset + (aw - s) / 2.0f, top, s, s };
    return layout;
}

void IconButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const bool on = getToggleState();

    if (!flat)
    {
        // The half-pixel inset keeps the 1-pixel outline wholly inside the button.
        const juce::Rectangle<float> tile(0.5f, 0.5f, juce::jmax(w - 1.0f, 0.0f), juce::jmax(h - 1.0f, 0.0f));
        auto fill = on ? accent.withAlpha(static_cast<juce::uint8>(0x2E)) : theme::panel;
        // Pressed is tested first, as a pressed button is usually under the mouse too.
        if (down)
            fill = fill.brighter(0.15f);
        else if (highlighted)
            fill = fill.brighter(0.06f);
        g.setColour(fill);
        g.fillRoundedRectangle(tile, 6.0f);
        g.setColour(on ? accent.withAlpha(static_cast<juce::uint8>(0xCC)) : theme::outline);
        g.drawRoundedRectangle(tile, 6.0f, 1.0f);
    }

    // The accent wins while toggled on, even over a custom icon colour.
    juce::Colour colour = on ? accent : (iconColour.getAlpha() == 0 ? theme::text : iconColour);
    const auto text = getButtonText();
    const auto layout = layoutFor(w, h, text.isNotEmpty());
    if (text.isNotEmpty())
    {
        g.setColour(colour);
        g.setFont(themeFont(12.5f, true));
        g.drawText(text, layout.caption, juce::Justification::centredLeft, true);
    }
    if (layout.icon.getWidth() > 0.0f)
        drawIcon(g, icon, layout.icon, colour, 1.8f);
}
} // namespace mvs

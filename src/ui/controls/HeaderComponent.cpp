/*
 * Computes the header's geometry from its size and form, draws it into an image at physical
 * resolution, and copies that image on later paints. paint compares the stored image with the
 * current size, scale and form, and calls paintPicture only on a difference. paintPicture takes
 * its rectangles from layoutFor, which reads no component state, and works in logical units under
 * the scale set by paint.
 */
#include "ui/controls/HeaderComponent.h"

#include "ui/controls/BrandWordmark.h"
#include "ui/controls/Theme.h"

namespace mvs
{
const juce::String HeaderComponent::word { "player" };
const juce::String HeaderComponent::tagline { "TECLADO SAMPLEADO PARA O PALCO" };
const std::array<juce::String, 4> HeaderComponent::columnWords { "MARVESSA", "CAMADAS", "PADS", "AO VIVO" };

HeaderComponent::HeaderComponent()
{
    // Neither the header nor its children take clicks, so these reach whatever lies behind.
    setInterceptsMouseClicks(false, false);
    // An opaque component must cover its whole area, because JUCE does not paint what is behind
    // it. The full-size gradient in paintPicture does that.
    setOpaque(true);
}

HeaderComponent::Layout HeaderComponent::layoutFor(float w, float h, bool compact)
{
    Layout layout;
    const float H = compact ? 34.0f : 62.0f;
    const float m = compact ? 14.0f : 24.0f;
    const float gap = compact ? 6.8f : 12.4f;
    layout.wordmarkHeight = H;

    const float aw = juce::jmax(w - 2.0f * m, 0.0f);
    const float ww = BrandWordmark::widthForHeight(H);
    const auto font = brandFont(0.55f * H);
    // The 2 extra pixels are slack over the measured width, since drawText may shorten text that
    // does not fit.
    const float pw = font.getStringWidthFloat(word) + 2.0f;
    const float bw = ww + gap + pw;
    const float bh = compact ? H : H + 18.0f;
    // The wordmark block claims the width first; the word column gets only the rest, which cannot
    // be negative.
    const float uw = juce::jmin(bw, aw);
    const float sw = aw - uw;
    const float top = (juce::jmax(h, 0.0f) - bh) / 2.0f;
    // Equals the margin when the block fits. Otherwise the excess hangs over equally on both
    // sides: a block of 260 in 200 available, with margin 24, starts at -6.
    const float left = m + (uw - bw) / 2.0f;

    layout.blockWidth = bw;
    layout.blockHeight = bh;
    layout.spareWidth = sw;
    layout.wordmark = { left, top, juce::jmax(ww, 0.0f), H };
    // Subtracting the ascent puts the text's baseline 0.74 of the wordmark height below its top,
    // about 45.9 for a height of 62.
    layout.word = { left + ww + gap, top + 0.74f * H - font.getAscent(), pw, font.getHeight() };
    if (compact)
        return layout;

    layout.tagline = { left, top + H + 2.0f, bw, 14.0f };
    const float columnWidth = juce::jmax(juce::jmin(sw, 190.0f), 0.0f);
    const float columnHeight = juce::jmax(h - 16.0f, 0.0f);
    // The column is at most 190 wide and ends at the right margin.
    const float columnLeft = w - m - juce::jmin(sw, 190.0f);
    const float barWidth = juce::jmin(columnWidth, 3.0f);
    layout.bar = { columnLeft, 8.0f, barWidth, columnHeight };
    // As space shrinks the text goes first, then the indent, then the bar: 190 splits into 3, 14
    // and 173, while 10 splits into 3, 7 and 0.
    const float indent = juce::jmin(columnWidth - barWidth, 14.0f);
    const float textLeft = columnLeft + barWidth + indent;
    const float textWidth = columnWidth - barWidth - indent;
    const float rowHeight = columnHeight / 4.0f;
    for (size_t i = 0; i < layout.rows.size(); ++i)
        layout.rows[i] = { textLeft, 8.0f + static_cast<float>(i) * rowHeight, textWidth, rowHeight };
    return layout;
}

void HeaderComponent::paintPicture(juce::Graphics& g) const
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());

    g.setGradientFill(juce::ColourGradient(theme::surface, 0.0f, 0.0f, theme::window, 0.0f, h, false));
    g.fillRect(0.0f, 0.0f, w, h);
    drawBrandGradientBar(g, { 0.0f, h - 2.0f, w, 2.0f }, false);

    const auto layout = layoutFor(w, h, compact);
    BrandWordmark::draw(g, layout.wordmark, theme::text,
                        juce::RectanglePlacement(juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop));

    g.setColour(theme::text);
    g.setFont(brandFont(0.55f * layout.wordmarkHeight));
    g.drawText(word, layout.word, juce::Justification::centredLeft, true);

    if (compact)
        return;

    g.setColour(theme::textDim);
    g.setFont(themeFont(10.5f, false).withExtraKerningFactor(0.34f));
    g.drawText(tagline, layout.tagline, juce::Justification::centred, true);

    if (layout.bar.getWidth() > 0.0f)
        drawBrandGradientBar(g, layout.bar, true);
    g.setColour(theme::text);
    g.setFont(themeFont(12.0f, false).withExtraKerningFactor(0.3f));
    for (size_t i = 0; i < layout.rows.size(); ++i)
        if (layout.rows[i].getWidth() > 0.0f)
            g.drawText(columnWords[i], layout.rows[i], juce::Justification::centredLeft, true);
}

void HeaderComponent::paint(juce::Graphics& g)
{
    // The image is sized in physical pixels to stay sharp: 400 x 80 at scale 1.5 becomes 600 x
    // 120.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int pw = juce::jmax(1, juce::roundToInt(static_cast<float>(getWidth()) * scale));
    const int ph = juce::jmax(1, juce::roundToInt(static_cast<float>(getHeight()) * scale));
    // The form is a plain public field without a setter, so a change to it is only noticed here,
    // at the next paint.
    if (picture.isNull() || picture.getWidth() != pw || picture.getHeight() != ph || pictureScale != scale
        || pictureCompact != compact)
    {
        // The pixels are not cleared at creation, so paintPicture must begin by filling the whole
        // area.
        picture = juce::Image(juce::Image::RGB, pw, ph, false);
        juce::Graphics pictureGraphics(picture);
        pictureGraphics.addTransform(juce::AffineTransform::scale(scale));
        paintPicture(pictureGraphics);
        pictureScale = scale;
        pictureCompact = compact;
    }
    // At other scales the inverse transform cancels the context's own scale, so image pixels map
    // one to one onto display pixels.
    if (scale == 1.0f)
        g.drawImageAt(picture, 0, 0);
    else
        g.drawImageTransformed(picture, juce::AffineTransform::scale(1.0f / scale));
}
} // namespace mvs

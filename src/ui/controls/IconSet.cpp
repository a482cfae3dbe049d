/*
 * Builds each icon as a path from fixed coordinates, fits it into a target rectangle and paints
 * it. drawIcon runs the chain: makeIconPath gives the geometry, iconTransform places it, and the
 * result is filled or stroked. An unknown number yields an empty path, which ends the chain before
 * anything is drawn. Icons are scaled by their own bounds and not by the design box, so a small
 * shape fills the area as much as a large one.
 */
#include "ui/controls/IconSet.h"

#include <cmath>

namespace mvs
{
namespace
{
// Needs at least one point, as the first is read unchecked. The line stays open unless the caller
// closes it.
void addPolyline(juce::Path& p, std::initializer_list<juce::Point<float>> points)
{
    auto it = points.begin();
    p.startNewSubPath(*it);
    for (++it; it != points.end(); ++it)
        p.lineTo(*it);
}

void addGear(juce::Path& p)
{
    // Built around the origin, then moved to the centre of the box. The teeth and the disc
    // wind the same way, so where they overlap stays filled; the centre circle is traced the
    // other way round and leaves a hole.
    juce::Path gear;
    // Eight teeth at steps of 45 degrees. Each reaches from radius 11 in to 6.5, overlapping the
    // disc of radius 8 so that no gap shows at the joint.
    for (int k = 0; k < 8; ++k)
    {
        juce::Path tooth;
        tooth.addRectangle(-1.7f, -11.0f, 3.4f, 4.5f);
        tooth.applyTransform(juce::AffineTransform::rotation(static_cast<float>(k) * juce::MathConstants<float>::pi / 4.0f));
        gear.addPath(tooth);
    }
    gear.addEllipse(-8.0f, -8.0f, 16.0f, 16.0f);
    // Running from a full turn down to zero reverses the direction, which is what makes this
    // circle a hole under non-zero winding.
    gear.addCentredArc(0.0f, 0.0f, 3.5f, 3.5f, 0.0f, juce::MathConstants<float>::twoPi, 0.0f, true);
    gear.closeSubPath();
    gear.applyTransform(juce::AffineTransform::translation(12.0f, 12.0f));
    p.addPath(gear);
}
} // namespace

juce::Path makeIconPath(int icon)
{
    juce::Path p;
    // Even-odd filling would turn the overlaps of the gear's teeth and disc into holes.
    p.setUsingNonZeroWinding(true);
    switch (icon)
    {
        case icons::folder:
            addPolyline(p, { { 2, 6 }, { 9, 6 }, { 11, 8 }, { 22, 8 }, { 22, 20 }, { 2, 20 } });
            // Closing acts on the current sub-path, so it has to come before the dividing line is
            // started.
            p.closeSubPath();
            addPolyline(p, { { 2, 11 }, { 22, 11 } });
            break;
        case icons::floppyDisk:
            p.addRoundedRectangle(3.0f, 3.0f, 18.0f, 18.0f, 2.0f);
            p.addRectangle(7.0f, 3.0f, 10.0f, 6.0f);
            p.addRectangle(7.0f, 13.0f, 10.0f, 8.0f);
            break;
        case icons::gear:
            addGear(p);
            break;
        case icons::power:
            // JUCE measures arc angles clockwise from the top, so this leaves an opening of 1.2
            // radians there for the upright line.
            p.addCentredArc(12.0f, 12.5f, 7.5f, 7.5f, 0.0f, 0.6f, juce::MathConstants<float>::twoPi - 0.6f, true);
            addPolyline(p, { { 12, 3 }, { 12, 11 } });
            break;
        case icons::circleSlash:
            p.addEllipse(4.0f, 4.0f, 16.0f, 16.0f);
            addPolyline(p, { { 7, 17 }, { 17, 7 } });
            break;
        case icons::chevronLeft:
            addPolyline(p, { { 15, 5 }, { 8, 12 }, { 15, 19 } });
            break;
        case icons::chevronRight:
            addPolyline(p, { { 9, 5 }, { 16, 12 }, { 9, 19 } });
            break;
        case icons::cross:
            addPolyline(p, { { 6, 6 }, { 18, 18 } });
            addPolyline(p, { { 18, 6 }, { 6, 18 } });
            break;
        case icons::plus:
            addPolyline(p, { { 12, 4 }, { 12, 20 } });
            addPolyline(p, { { 4, 12 }, { 20, 12 } });
            break;
        case icons::minus:
            // This path has no height, so iconTransform takes its straight-line route.
            addPolyline(p, { { 4, 12 }, { 20, 12 } });
            break;
        case icons::keyboard:
            p.addRoundedRectangle(2.0f, 5.0f, 20.0f, 14.0f, 1.5f);
            addPolyline(p, { { 8, 5 }, { 8, 19 } });
            addPolyline(p, { { 14, 5 }, { 14, 19 } });
            for (float x : { 6.0f, 12.0f, 18.0f })
                p.addRectangle(x - 1.4f, 5.0f, 2.8f, 8.0f);
            break;
        case icons::plug:
            p.addRoundedRectangle(7.0f, 9.0f, 10.0f, 8.0f, 1.5f);
            addPolyline(p, { { 9.5f, 9 }, { 9.5f, 4 } });
            addPolyline(p, { { 14.5f, 9 }, { 14.5f, 4 } });
            addPolyline(p, { { 12, 17 }, { 12, 21 } });
            break;
        case icons::wave:
            p.startNewSubPath(2.0f, 12.0f);
            // Samples 21 points from x = 2 to 22, the first repeating the start. The angle ends at
            // 12.4 radians, just under two full waves, and the minus sign makes the curve rise
            // first because y grows downwards.
            for (int i = 0; i <= 20; ++i)
                p.lineTo(static_cast<float>(i + 2), 12.0f - 6.0f * std::sin(0.62f * static_cast<float>(i)));
            break;
        case icons::sliderBars:
            addPolyline(p, { { 6, 3 }, { 6, 21 } });
            addPolyline(p, { { 12, 3 }, { 12, 21 } });
            addPolyline(p, { { 18, 3 }, { 18, 21 } });
            addPolyline(p, { { 3, 8 }, { 9, 8 } });
            addPolyline(p, { { 9, 15 }, { 15, 15 } });
            addPolyline(p, { { 15, 7 }, { 21, 7 } });
            break;
        case icons::sharp:
            addPolyline(p, { { 9, 3 }, { 7, 21 } });
            addPolyline(p, { { 16, 3 }, { 14, 21 } });
            addPolyline(p, { { 4, 9 }, { 19, 7 } });
            addPolyline(p, { { 4, 16 }, { 19, 14 } });
            break;
        default:
            break;
    }
    return p;
}

juce::AffineTransform iconTransform(const juce::Path& path, juce::Rectangle<float> area)
{
    const auto bounds = path.getBounds();
    // Fitting divides by both the width and the height, so it is used only when neither is zero. A
    // chevron of 7 x 14 in a 20 x 20 area becomes 10 x 20.
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        return path.getTransformToScaleToFit(area, true, juce::Justification::centred);

    // A straight line has no extent across: scale it by its length to the area's side.
    const float extent = juce::jmax(bounds.getWidth(), bounds.getHeight());
    // An empty path or a single point has no length to divide by and gets the identity transform.
    if (extent <= 0.0f)
        return {};
    const float scale = (bounds.getWidth() > 0.0f ? area.getWidth() : area.getHeight()) / extent;
    // The centre moves to the origin before scaling; scaling first would also multiply the line's
    // offset and misplace it.
    return juce::AffineTransform::translation(-bounds.getCentreX(), -bounds.getCentreY())
        .scaled(scale)
        .translated(area.getCentreX(), area.getCentreY());
}

void drawIcon(juce::Graphics& g, int icon, juce::Rectangle<float> area, juce::Colour colour, float strokeWidth)
{
    auto path = makeIconPath(icon);
    if (path.isEmpty())
        return;
    // Transforming before stroking keeps the line thickness independent of the icon's scale. The
    // fit ignores that thickness, so a stroke of 1.8 can reach 0.9 beyond the area.
    path.applyTransform(iconTransform(path, area));
    g.setColour(colour);
    if (icon == icons::gear)
        g.fillPath(path);
    else
        g.strokePath(path, juce::PathStrokeType(strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace mvs

#pragma once

#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>

namespace mvs::test
{
// Paints a component (and its children) into an image at scale 1, as it would appear on
// screen; works without a window.
inline juce::Image paintComponent(juce::Component& component)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

// Paints into an image through a custom drawing function, on an opaque background, for
// testing free drawing functions.
template <typename Draw>
juce::Image paintInto(int width, int height, juce::Colour background, Draw&& draw)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.fillAll(background);
    draw(g);
    return image;
}

inline juce::Colour pixelAt(const juce::Image& image, int x, int y) { return image.getPixelAt(x, y); }

// Largest difference of the four channels, 0..255.
inline int colourDistance(juce::Colour a, juce::Colour b)
{
    const int dr = std::abs(a.getRed() - b.getRed());
    const int dg = std::abs(a.getGreen() - b.getGreen());
    const int db = std::abs(a.getBlue() - b.getBlue());
    const int da = std::abs(a.getAlpha() - b.getAlpha());
    return juce::jmax(juce::jmax(dr, dg), juce::jmax(db, da));
}

// What a colour looks like when painted at its alpha over an opaque background.
inline juce::Colour over(juce::Colour background, juce::Colour paint) { return background.overlaidWith(paint); }

// Counts the pixels within tolerance of a colour inside an area of the image.
inline int countPixels(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8)
{
    int n = 0;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colourDistance(image.getPixelAt(x, y), colour) <= tolerance)
                ++n;
    return n;
}

// Counts the pixels inside an area that differ from a colour by more than the tolerance: what was
// drawn over it.
inline int inkPixels(const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, int tolerance = 24)
{
    area = area.getIntersection(image.getBounds());
    return area.getWidth() * area.getHeight() - countPixels(image, area, background, tolerance);
}

// Counts what a part draws over a flat background, in a picture of one of its ancestors.
inline int inkOfPart(const juce::Image& picture, juce::Component& ancestor, juce::Component& part, juce::Colour background,
                     int tolerance = 24)
{
    return inkPixels(picture, ancestor.getLocalArea(&part, part.getLocalBounds()), background, tolerance);
}

// Bounds of the pixels that differ from the background by more than the tolerance.
inline juce::Rectangle<int> inkBounds(const juce::Image& image, juce::Colour background, int tolerance = 24)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (colourDistance(image.getPixelAt(x, y), background) > tolerance)
            {
                left = juce::jmin(left, x);
                top = juce::jmin(top, y);
                right = juce::jmax(right, x);
                bottom = juce::jmax(bottom, y);
            }
    if (right < 0)
        return {};
    return { left, top, right - left + 1, bottom - top + 1 };
}

// Where images for a person to look at go: <build>/snapshots.
inline juce::File snapshotFolder()
{
    juce::File folder(MVS_SNAPSHOT_DIR);
    folder.createDirectory();
    return folder;
}

// Writes an image as <build>/snapshots/<name>.png and names the file in the test output.
inline juce::File writePng(const juce::Image& image, const juce::String& name)
{
    const auto file = snapshotFolder().getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    if (stream.openedOk() && png.writeImageToStream(image, stream))
        std::cout << "snapshot: " << file.getFullPathName() << std::endl;
    return file;
}

inline juce::File writeSnapshot(juce::Component& component, const juce::String& name)
{
    return writePng(paintComponent(component), name);
}

// A mouse event as JUCE would deliver it to `component`, at a position in its coordinates.
inline juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position,
                                     juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                     juce::Point<float> downPosition = {}, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now, 1,
                            dragged);
}
} // namespace mvs::test

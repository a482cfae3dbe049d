/*
 * Turns vertical drags into a position from 0 to 1, draws it and reports it as a MIDI number. A
 * press stops any running glide and notes the starting position, drags move relative to that
 * position, and a release starts the timer when this is a pitch wheel. Drags and timer ticks both
 * go through setValue, which clamps, stores, notifies and repaints.
 */
#include "ui/controls/WheelComponent.h"

#include <algorithm>
#include <cmath>

namespace mvs
{
namespace
{
const juce::Colour labelColour { 0xFF8A94A3 };
const juce::Colour trackFill { 0xFF10151B };
const juce::Colour trackOutline { 0xFF2A313B };
const juce::Colour band { 0xBF3DDC84 };
const juce::Colour ridge { 0xFF222932 };
} // namespace

WheelComponent::WheelComponent(int wheelKind, const juce::String& wheelLabel)
    : kind(wheelKind), label(wheelLabel)
{
    value = kind == pitchWheel ? 0.5f : 0.0f;
    dragStartValue = value;
    setComponentID(wheelLabel);
}

WheelComponent::~WheelComponent()
{
    stopTimer();
}

int WheelComponent::midiValue() const noexcept
{
    // For the centre, 0.5 * 16383 is 8191.5, which lround takes away from zero to 8192.
    if (kind == pitchWheel)
        return static_cast<int>(std::clamp(std::lround(value * 16383.0f), 0L, 16383L));
    return static_cast<int>(std::clamp(std::lround(value * 127.0f), 0L, 127L));
}

void WheelComponent::setValue(float newValue, bool notify)
{
    newValue = std::clamp(newValue, 0.0f, 1.0f);
    // An owner that keeps sending the same position causes neither a callback nor a repaint.
    if (std::abs(newValue - value) < 0.0001f)
        return;
    value = newValue;
    if (notify && onValueChange)
        onValueChange(midiValue());
    repaint();
}

void WheelComponent::mouseDown(const juce::MouseEvent& e)
{
    if (dragging)
        return;
    dragSource = e.source.getIndex();
    // Read afresh at the press, so a wheel caught halfway through its glide carries on from that
    // spot without a jump.
    dragStartValue = value;
    dragging = true;
    stopTimer();
}

void WheelComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (!dragging || e.source.getIndex() != dragSource)
        return;
    const int dy = e.getDistanceFromDragStartY();
    // At a height of 224 the full travel is 200 pixels, so a drag 50 pixels up (dy = -50) adds
    // 0.25. The floor of 20 keeps the divisor positive in a very short component.
    setValue(dragStartValue - static_cast<float>(dy) / static_cast<float>(std::max(getHeight() - 24, 20)), true);
}

void WheelComponent::mouseUp(const juce::MouseEvent& e)
{
    if (!dragging || e.source.getIndex() != dragSource)
        return;
    dragging = false;
    dragSource = -1;
    if (kind == pitchWheel)
        startTimer(springBackMs);
}

void WheelComponent::timerCallback()
{
    // Each tick closes 35 % of the distance and sends it, so the sound glides home;
    // the last tick lands exactly on the centre (8192).
    const float v = value + (0.5f - value) * 0.35f;
    // The distance only shrinks by a factor of 0.65 and would never reach zero by itself. From 1.0
    // it runs 0.325, 0.211 and so on, and the 13th tick falls below 0.002 and snaps.
    if (std::abs(v - 0.5f) < 0.002f)
    {
        setValue(0.5f, true);
        stopTimer();
        return;
    }
    // The step here is at least about 0.001, above setValue's threshold, so the glide cannot stall
    // before it arrives.
    setValue(v, true);
}

void WheelComponent::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float lh = std::min(h, 16.0f);

    g.setColour(labelColour);
    g.setFont(juce::Font(11.0f, juce::Font::bold));
    g.drawText(label, juce::Rectangle<float>(0.0f, 0.0f, w, lh), juce::Justification::centred, true);

    const float tw = std::max(w - 12.0f, 0.0f);
    const float th = std::max(h - lh - 8.0f, 0.0f);
    const juce::Rectangle<float> track(6.0f, lh + 4.0f, tw, th);
    g.setColour(trackFill);
    g.fillRoundedRectangle(track, 6.0f);
    g.setColour(trackOutline);
    g.drawRoundedRectangle(track, 6.0f, 1.0f);
    const float bottom = lh + 4.0f + th;

    const float ref = kind == pitchWheel ? bottom - th * 0.5f : bottom;
    const float lv = bottom - th * value;
    g.setColour(band);
    // The level may lie above or below the reference line, so the smaller y is the top and the
    // height is the absolute difference.
    g.fillRect(juce::Rectangle<float>(10.0f, std::min(lv, ref), tw - 8.0f, std::abs(ref - lv)));

    if (tw - 2.0f > 14.0f)
    {
        g.setColour(ridge);
        for (float y = lh + 10.0f; y < bottom - 4.0f; y += 8.0f)
            g.fillRect(juce::Rectangle<float>(14.0f, std::trunc(y), tw - 16.0f, 1.0f));
    }

    g.setColour(juce::Colours::white);
    g.fillRoundedRectangle(9.0f, lv - 2.0f, tw - 6.0f, 4.0f, 2.0f);
}
} // namespace mvs

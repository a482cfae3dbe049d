/*
 * Turns linear levels into positions on a decibel scale at each timer tick, applies the rise, fall
 * and peak hold, and paints the result as green, yellow and red segments. The per-channel state is
 * written in tick and read through litSegments and peakSegment both there and in paint, so the
 * repaint test matches what is drawn.
 */
#include "ui/controls/LevelMeterComponent.h"

#include "engine/PeakMeter.h"
#include "ui/controls/AllocationFreeShapes.h"
#include "ui/controls/Theme.h"

#include <cmath>

namespace mvs
{
// At least one segment is kept, because tick and paint divide by the count.
LevelMeterComponent::LevelMeterComponent(const std::atomic<float>* levelsToShow, int channelCount, int segmentCount)
    : levels(levelsToShow), channels(juce::jlimit(1, 2, channelCount)), segments(juce::jmax(1, segmentCount))
{
    setInterceptsMouseClicks(false, false);
    startTimer(periodMs); // for the meter's whole life, also while hidden
}

LevelMeterComponent::LevelMeterComponent(const PeakMeter& meter, int channelCount, int segmentCount)
    : LevelMeterComponent(meter.levelData(), channelCount, segmentCount)
{
}

LevelMeterComponent::~LevelMeterComponent() { stopTimer(); }

float LevelMeterComponent::normalise(float x)
{
    // Zero and negative input skip the logarithm and land on the floor. A level of 0.1 is -20 dB,
    // which becomes 40 / 60 = 0.67.
    const float dB = x > 0.0f ? juce::jmax(20.0f * std::log10(x), -60.0f) : -60.0f;
    return juce::jlimit(0.0f, 1.0f, (dB + 60.0f) / 60.0f);
}

int LevelMeterComponent::litSegments(int channel) const
{
    return static_cast<int>(std::lround(static_cast<float>(segments) * getDisplayLevel(channel)));
}

int LevelMeterComponent::peakSegment(int channel) const
{
    // Index of the topmost segment the peak reaches: with 20 segments a peak of 0.9 gives 18 - 1 =
    // 17, and a peak of 0 gives -1.
    return static_cast<int>(std::lround(static_cast<float>(segments) * getPeakLevel(channel))) - 1;
}

bool LevelMeterComponent::tick()
{
    bool changed = false;
    // Half a segment: a smaller peak rounds to no segment, so it is set to zero instead of
    // shrinking by a factor forever.
    const float peakFloor = 0.5f / static_cast<float>(segments);
    for (int i = 0; i < channels; ++i)
    {
        auto& ch = state[static_cast<size_t>(i)];
        const int litBefore = litSegments(i);
        const int peakBefore = peakSegment(i);

        // Without a source the meter reads silence and falls to empty.
        const float x = levels == nullptr ? 0.0f : levels[channels == 1 ? 0 : i].load(std::memory_order_relaxed);
        const float target = normalise(x);
        // A rise is taken at once; a fall goes 1.0, 0.85, 0.7225 and so on, but not below the new
        // level.
        ch.display = target > ch.display ? target : juce::jmax(ch.display * fallPerTick, target);
        // Only a higher level restarts the hold, so the peak first sinks on the 31st tick without
        // one, after about a second. Once it has sunk below a steady level, the next tick lifts it
        // back and holds it again.
        if (target > ch.peak)
        {
            ch.peak = target;
            ch.heldFor = 0;
        }
        else if (++ch.heldFor > holdTicks)
            ch.peak *= peakSinkPerTick;
        if (ch.peak < peakFloor)
            ch.peak = 0.0f;

        // Only what is drawn counts: the lit segments and the peak segment.
        changed = changed || litSegments(i) != litBefore || peakSegment(i) != peakBefore;
    }
    return changed;
}

void LevelMeterComponent::timerCallback()
{
    if (tick())
        repaint();
}

void LevelMeterComponent::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    fillRoundedRectangleWithoutAllocating(g, { 0.0f, 0.0f, w, h }, 3.0f, theme::fillDark);

    const float along = h - 4.0f;
    // Two columns share the width minus a gap of 2: at width 20 each is 9 thick and draws 6,
    // starting at 1.5 and 12.5.
    const float thickness = (w - 2.0f * static_cast<float>(channels - 1)) / static_cast<float>(channels);
    const float segmentLength = along / static_cast<float>(segments);
    // The gap between segments is given up before a segment gets thinner than 1.
    const float drawnLength = juce::jmax(segmentLength - 1.5f, 1.0f);
    const float drawnWidth = thickness - 3.0f;
    if (drawnWidth <= 0.0f || along <= 0.0f)
        return;

    // Unlit segments are their colour at alpha 0x1F over the meter's own background; drawn
    // as that opaque mixture, so the allocation-free fill stays seamless.
    const auto dim = [](juce::Colour c) { return theme::fillDark.overlaidWith(c.withAlpha(static_cast<juce::uint8>(0x1F))); };
    const juce::Colour lit[] = { theme::brightGreen, theme::yellow, theme::red };
    const juce::Colour unlit[] = { dim(theme::brightGreen), dim(theme::yellow), dim(theme::red) };

    for (int c = 0; c < channels; ++c)
    {
        const float columnStart = static_cast<float>(c) * (thickness + 2.0f) + 1.5f;
        const int litCount = litSegments(c);
        const int peak = peakSegment(c);
        for (int s = 0; s < segments; ++s)
        {
            const float position = static_cast<float>(s) / static_cast<float>(segments);
            // With 20 segments, 0 to 14 are green, 15 to 18 yellow and 19 red.
            const int band = position > 0.9f ? 2 : (position > 0.72f ? 1 : 0);
            const bool isLit = s < litCount || s == peak;
            // Segment 0 is the lowest, so the row is counted from the other end.
            const juce::Rectangle<float> r(columnStart, static_cast<float>(segments - 1 - s) * segmentLength + 2.5f,
                                           drawnWidth, drawnLength);
            fillRoundedRectangleWithoutAllocating(g, r, 1.0f, isLit ? lit[band] : unlit[band]);
        }
    }
}
} // namespace mvs

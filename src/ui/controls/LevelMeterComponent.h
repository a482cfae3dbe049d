#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

namespace mvs
{
class PeakMeter;

// The segmented peak meter of the layer rows, mixer strips and master section: polls one or
// two linear peak levels that the audio thread publishes, shows them on a 60 dB scale with an
// instant rise, a smoothed fall and a held peak, and repaints only when what it shows
// changed. Message thread; the levels are read relaxed, without a lock.
class LevelMeterComponent : public juce::Component, private juce::Timer
{
public:
    static constexpr int periodMs = 33;
    static constexpr int holdTicks = 30;        // the peak stays this many ticks, then sinks
    static constexpr float fallPerTick = 0.85f; // display level factor while falling
    static constexpr float peakSinkPerTick = 0.95f;

    // `levels` points at the first of `channels` consecutive levels (1.0 = full scale), owned
    // by the engine, which outlives the meter. Channels are clamped to 1..2.
    LevelMeterComponent(const std::atomic<float>* levels, int channels, int segments);
    // The first `channels` levels of an engine meter.
    LevelMeterComponent(const PeakMeter& meter, int channels, int segments);
    ~LevelMeterComponent() override;

    void paint(juce::Graphics& g) override;

    // One poll of the levels, as the timer does it; true when the picture changed (the timer
    // then repaints the meter).
    bool tick();

    int getChannels() const { return channels; }
    int getSegments() const { return segments; }
    float getDisplayLevel(int channel) const { return state[static_cast<size_t>(channel)].display; }
    float getPeakLevel(int channel) const { return state[static_cast<size_t>(channel)].peak; }
    // What paint shows of a channel: the number of lit segments and the peak segment (-1 none).
    int litSegments(int channel) const;
    int peakSegment(int channel) const;

    // A level in 0..1 on the meter's scale: -60 dBFS and below give 0, full scale 1.
    static float normalise(float linearLevel);

private:
    void timerCallback() override;

    struct Channel
    {
        float display = 0.0f;
        float peak = 0.0f;
        int heldFor = 0;
    };

    const std::atomic<float>* levels;
    int channels;
    int segments;
    std::array<Channel, 2> state {};
};
} // namespace mvs

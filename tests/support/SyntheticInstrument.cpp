/*
 * Builds sample, region and instrument objects in memory, so a test needs no instrument file.
 * makeLoopedSine shows the whole path: a sine is written through makeSample, a region is given
 * loop points, and makeInstrument moves both into a shared instrument and finalises its regions
 * last.
 */
#include "support/SyntheticInstrument.h"

#include <algorithm>
#include <cmath>

namespace mvs::test
{
Sample makeSample(int frames, int channels, bool isFloat, double sampleRate,
                  const std::function<double(int frame, int channel)>& value)
{
    Sample s;
    s.name = "synthetic";
    s.sampleRate = sampleRate;
    s.allocate(isFloat, channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const double v = value(i, c);
            // Channels lie one after another, not interleaved: with 100 frames, frame 5 of channel
            // 1 is element 105. Widening before the multiplication keeps long samples from
            // overflowing int.
            const auto index = static_cast<size_t>(c) * static_cast<size_t>(frames) + static_cast<size_t>(i);
            // Float values are stored unclamped; 16-bit ones are rounded and then limited, so
            // 40000 becomes 32767 instead of wrapping.
            if (isFloat)
                s.floatData[index] = static_cast<float>(v);
            else
                s.int16Data[index] = static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
        }
    return s;
}

Sample makeSineSample(int frames, double periodFrames, double amplitude, double sampleRate)
{
    return makeSample(frames, 1, false, sampleRate, [=](int i, int) {
        return amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * i / periodFrames);
    });
}

Region makeRegion(int sampleIndex)
{
    Region r;
    r.sampleIndex = sampleIndex;
    return r;
}

std::shared_ptr<Instrument> makeInstrument(std::vector<Sample> samples, std::vector<Region> regions)
{
    auto inst = std::make_shared<Instrument>();
    inst->name = "synthetic";
    inst->samples = std::move(samples);
    inst->regions = std::move(regions);
    inst->finalizeRegions();
    return inst;
}

std::shared_ptr<Instrument> makeLoopedSine(int frames, double periodFrames, double amplitude, double sampleRate)
{
    auto region = makeRegion();
    region.loopStart = 0;
    region.loopEnd = frames;
    region.loopMode = LoopMode::continuous;
    return makeInstrument({ makeSineSample(frames, periodFrames, amplitude, sampleRate) }, { region });
}
} // namespace mvs::test

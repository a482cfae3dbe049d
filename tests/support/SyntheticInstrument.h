#pragma once

#include "engine/Instrument.h"

#include <functional>
#include <memory>
#include <vector>

namespace mvs::test
{
// Sample data made by a test: value(frame, channel) gives each element (int16 range for
// 16-bit samples, any float for float samples).
Sample makeSample(int frames, int channels, bool isFloat, double sampleRate,
                  const std::function<double(int frame, int channel)>& value);

// A mono 16-bit sine of the given period in frames and peak amplitude (in int16 units).
Sample makeSineSample(int frames, double periodFrames, double amplitude = 16000.0, double sampleRate = 48000.0);

// A region over sample 0 covering every key and velocity, root 60, no loop.
Region makeRegion(int sampleIndex = 0);

// An instrument of these samples and regions, finalised the way every reader finalises.
std::shared_ptr<Instrument> makeInstrument(std::vector<Sample> samples, std::vector<Region> regions);

// A sine (makeSineSample) looped continuously over its whole length in one region over every
// key, so held notes sound for as long as they are held; seamless when the length is a whole
// number of periods.
std::shared_ptr<Instrument> makeLoopedSine(int frames, double periodFrames, double amplitude = 16000.0,
                                           double sampleRate = 48000.0);
} // namespace mvs::test

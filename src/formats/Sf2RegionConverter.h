#pragma once

#include "engine/Instrument.h"
#include "formats/Sf2File.h"
#include "formats/Sf2Zone.h"

namespace mvs
{
// Turns one instrument zone (its global zone already applied) under one preset zone (its
// global zone applied too) into a region playing sample header `header`. Instrument values
// are taken; preset values are added only for the generators that allow it. Key and
// velocity ranges and the sample index are the caller's. Needs header.end - header.start >= 2.
Region sf2ZoneToRegion(const Sf2Zone& instrumentZone, const Sf2Zone& presetZone, const Sf2File::SampleHeader& header);
} // namespace mvs

/*
 * Merges an instrument zone, a preset zone and a sample header into one playable region.
 * Generators are read through a small helper that either takes the instrument's value alone or
 * adds the preset's value and clamps the sum. Positions are turned from the header's absolute
 * frames into frames counted from the sample's own start, and are clamped in order so that each
 * end lies after its start. The remaining steps turn SoundFont units (cents, timecents, centibels,
 * tenths of a percent) into the hertz, seconds, decibels and ratios that the region stores.
 */
#include "formats/Sf2RegionConverter.h"

#include <algorithm>
#include <cmath>

namespace mvs
{
namespace
{
using namespace Sf2Generator;

class ZoneValues
{
public:
    ZoneValues(const Sf2Zone& instrumentZone, const Sf2Zone& presetZone) : inst(instrumentZone), preset(presetZone) {}

    // The instrument's value only: offsets, loop mode, exclusive class, root key.
    std::int64_t own(int oper, int fallback = 0) const { return inst.valueOr(oper, fallback); }

    // The instrument's value plus the preset's, clamped after the sum.
    int added(int oper, int fallback, int low, int high) const
    {
        // The fallback applies to the instrument level only, and an absent preset generator adds
        // nothing. With fallback 13500, no instrument value and a preset value of -1200, the sum
        // is 12300 before clamping.
        int v = inst.valueOr(oper, fallback);
        if (preset.has(oper))
            v += preset.value(oper);
        return std::clamp(v, low, high);
    }

    // -12000 is both the fallback and the floor, so a preset value can only lengthen a stage the
    // instrument leaves out.
    float seconds(int oper, int high) const { return timecentsToSeconds(added(oper, -12000, -12000, high)); }
    float keynum(int oper) const { return static_cast<float>(added(oper, 0, -1200, 1200)); }

private:
    // References, not copies: both zones must outlive this object.
    const Sf2Zone& inst;
    const Sf2Zone& preset;
};
} // namespace

Region sf2ZoneToRegion(const Sf2Zone& instrumentZone, const Sf2Zone& presetZone, const Sf2File::SampleHeader& h)
{
    const ZoneValues v(instrumentZone, presetZone);
    const std::int64_t len = static_cast<std::int64_t>(h.end) - static_cast<std::int64_t>(h.start);
    const std::int64_t headerStart = h.start;
    constexpr std::int64_t coarse = 32768;

    Region r;
    // One coarse step is 32768 frames, so coarse 1 with fine 100 starts at frame 32868. Stopping
    // at len - 1 keeps the lower bound of the next clamp, start + 1, within len; std::clamp needs
    // its bounds in order.
    r.start = std::clamp(v.own(startAddrsCoarseOffset) * coarse + v.own(startAddrsOffset), std::int64_t { 0 }, len - 1);
    r.end = std::clamp(len + v.own(endAddrsCoarseOffset) * coarse + v.own(endAddrsOffset), r.start + 1, len);
    r.loopStart = std::clamp(static_cast<std::int64_t>(h.startLoop) - headerStart + v.own(startloopAddrsCoarseOffset) * coarse
                                 + v.own(startloopAddrsOffset),
                             std::int64_t { 0 }, len - 1);
    r.loopEnd = std::clamp(static_cast<std::int64_t>(h.endLoop) - headerStart + v.own(endloopAddrsCoarseOffset) * coarse
                               + v.own(endloopAddrsOffset),
                           r.loopStart + 1, len);

    const int fc = v.added(initialFilterFc, 13500, 1500, 1 << 20);
    // Cents count from 8.176 Hz: 6900 gives 8.176 * 2^5.75, about 440 Hz. From 13500 up the filter
    // counts as open and gets a fixed 20000 Hz.
    r.cutoff = fc >= 13500 ? 20000.0f : static_cast<float>(8.176 * std::exp2(fc / 1200.0));
    r.resonanceDb = static_cast<float>(v.added(initialFilterQ, 0, 0, 960)) / 10.0f;
    r.filterEnvDepth = static_cast<float>(v.added(modEnvToFilterFc, 0, -12000, 12000));

    float pan = static_cast<float>(v.added(Sf2Generator::pan, 0, -500, 500)) / 500.0f;
    // A stereo half is shifted to its side before the final clamp: a left sample with generator
    // 250 gives 0.5 - 1 = -0.5.
    if ((h.sampleType & Sf2File::leftSampleBit) != 0)
        pan -= 1.0f;
    if ((h.sampleType & Sf2File::rightSampleBit) != 0)
        pan += 1.0f;
    r.pan = std::clamp(pan, -1.0f, 1.0f);

    r.filterEnv.delay = v.seconds(delayModEnv, 5000);
    r.filterEnv.attack = v.seconds(attackModEnv, 8000);
    r.filterEnv.hold = v.seconds(holdModEnv, 5000);
    r.filterEnv.decay = v.seconds(decayModEnv, 8000);
    // The generator is a drop from full level in tenths of a percent, so 250 gives 0.75.
    r.filterEnv.sustain = 1.0f - static_cast<float>(v.added(sustainModEnv, 0, 0, 1000)) / 1000.0f;
    r.filterEnv.release = v.seconds(releaseModEnv, 8000);
    r.filterEnv.keynumToHold = v.keynum(keynumToModEnvHold);
    r.filterEnv.keynumToDecay = v.keynum(keynumToModEnvDecay);
    r.filterEnv.decayMode = 0;

    r.ampEnv.delay = v.seconds(delayVolEnv, 5000);
    r.ampEnv.attack = v.seconds(attackVolEnv, 8000);
    r.ampEnv.hold = v.seconds(holdVolEnv, 5000);
    r.ampEnv.decay = v.seconds(decayVolEnv, 8000);
    // Sustain is an attenuation in centibels.
    r.ampEnv.sustain = static_cast<float>(std::pow(10.0, -v.added(sustainVolEnv, 0, 0, 1440) / 200.0));
    r.ampEnv.release = v.seconds(releaseVolEnv, 8000);
    r.ampEnv.keynumToHold = v.keynum(keynumToVolEnvHold);
    r.ampEnv.keynumToDecay = v.keynum(keynumToVolEnvDecay);
    r.ampEnv.decayMode = 0;

    r.volumeDb = -0.1f * static_cast<float>(v.added(initialAttenuation, 0, 0, 1440));
    // Everything is summed in cents: coarse 2, correction -5 and fine 10 give 205.
    r.tune = static_cast<float>(v.added(coarseTune, 0, -120, 120) * 100 + h.pitchCorrection + v.added(fineTune, 0, -99, 99));

    switch (v.own(sampleModes) & 3)
    {
        case 1: r.loopMode = LoopMode::continuous; break;
        case 3: r.loopMode = LoopMode::sustain; break;
        default: r.loopMode = LoopMode::none; break;
    }
    // The clamps above can leave a loop of a single frame, which is played without looping.
    if (r.loopMode != LoopMode::none && r.loopEnd - r.loopStart < 2)
        r.loopMode = LoopMode::none;

    r.keytrack = v.added(scaleTuning, 100, 0, 1200);
    r.group = static_cast<std::uint32_t>(v.own(exclusiveClass));
    r.offBy = r.group;

    const auto rootOverride = v.own(overridingRootKey, -1);
    // An absent override reads as -1 and falls through to the header's pitch, where values above
    // 127 become key 60.
    if (rootOverride >= 0 && rootOverride <= 127)
        r.rootKey = static_cast<std::int32_t>(rootOverride);
    else
        r.rootKey = h.originalPitch > 127 ? 60 : h.originalPitch;

    r.ampVelTrack = 100.0f;
    return r;
}
} // namespace mvs

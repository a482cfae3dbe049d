/*
 * Plays one note of a sampled instrument by moving a fractional position through the sample data,
 * interpolating, filtering when needed and applying the amplitude envelope. start must succeed
 * first; it fixes the gains and the base step. updateIncrement and updateFilter bring in the
 * controls between renders, because a render holds step and coefficients constant. Unfiltered
 * voices run chunk by chunk in renderData, while filtered ones go through renderFiltered, where
 * several voices can share one filter call. The active flag drops when the amplitude envelope
 * finishes or a one-shot runs out. renderReference follows the same path one sample at a time.
 */
#include "engine/Voice.h"

#include <algorithm>
#include <cmath>

namespace mvs
{
namespace
{
// Samples computed ahead on the stack: amplitude levels and interpolated values.
constexpr int chunkSize = 128;
} // namespace

// Returns false before touching any member, so a refused start leaves the voice as it was. On
// success the voice keeps raw pointers to the instrument, the region and the sample, which must
// therefore stay alive and in place while it plays.
bool Voice::start(const Instrument* newInstrument, const Region* newRegion, int newNote, int newVelocity,
                  int newChannel, double outputSampleRate, const VoiceControls& controls,
                  std::uint32_t newOrder) noexcept
{
    if (newInstrument == nullptr || newRegion == nullptr || newRegion->sampleIndex < 0
        || static_cast<size_t>(newRegion->sampleIndex) >= newInstrument->samples.size())
        return false;
    const Sample& s = newInstrument->samples[static_cast<size_t>(newRegion->sampleIndex)];
    // Interpolation needs at least two frames to move between.
    if (s.frames < 2)
        return false;

    instrument = newInstrument;
    region = newRegion;
    sample = &s;
    note = newNote;
    velocity = newVelocity;
    channel = newChannel;
    order = newOrder;
    sampleRate = outputSampleRate;
    releasing = old = sustained = false;

    const Region& r = *newRegion;
    startFrame = r.start;
    // An end below 1 means the whole sample. Both end and loopEnd are exclusive: the last frames
    // read are end - 1 and loopEnd - 1.
    end = r.end < 1 ? s.frames : r.end;
    loopStart = r.loopStart;
    loopEnd = r.loopEnd;
    // A loop shorter than two frames is ignored, which also keeps the loop length used as a
    // divisor in fetch and in the position wrap above zero.
    looping = r.loopMode != LoopMode::none && loopEnd - loopStart >= 2;
    position = static_cast<double>(startFrame);

    // Velocity acts as a square law blended in by the tracking amount. Velocity 64 gives v * v =
    // 0.254, so full tracking yields a gain of 0.254, 50 percent yields 0.627 and zero tracking
    // yields 1.
    const double track = std::clamp(r.ampVelTrack / 100.0, -1.0, 1.0);
    const double v = std::clamp(newVelocity, 1, 127) / 127.0;
    const double velocityGain = std::clamp((v * v - 1.0) * track + 1.0, 0.0, 1.0);
    // Volumes of -60 dB and below become true silence rather than a tiny gain.
    const double gain = (r.volumeDb > -60.0f ? std::pow(10.0, r.volumeDb * 0.05) : 0.0) * velocityGain;

    // Constant-power panning: the angle runs from 0 to pi/2, so the squares of the two gains keep
    // the same sum. Centre gives 0.707 on both sides, and hard left gives 1 and 0.
    const double p = std::clamp(static_cast<double>(r.pan), -1.0, 1.0);
    const double x = (p + 1.0) * juce::MathConstants<double>::pi / 4.0;
    gainLeft = static_cast<float>(std::cos(x) * gain);
    gainRight = static_cast<float>(std::sin(x) * gain);

    // Source frames per output sample. With full key tracking and no tuning, a note 12 keys above
    // the root doubles the step; a 48000 Hz sample played at 44100 Hz multiplies it by a further
    // 1.088.
    baseIncrement = std::exp2((newNote - r.rootKey) * (r.keytrack / 100.0) / 12.0) * (s.sampleRate / outputSampleRate)
                    * std::exp2(r.tune / 1200.0);

    // A release control above its 0.01 s minimum overrides the region. At the minimum the region's
    // own release applies, except that one under 0.05 s is replaced by 0.3 s. The threshold sits
    // slightly above 0.01 so that float rounding of the minimum does not count as an override.
    float releaseChoice;
    if (controls.release > 0.01001f)
        releaseChoice = std::clamp(controls.release, 0.01f, 10.0f);
    else
        releaseChoice = r.ampEnv.release < 0.05f ? 0.3f : r.ampEnv.release;

    ampEnvelope.start(r.ampEnv, outputSampleRate, releaseChoice, newNote);
    filterEnvelope.start(r.filterEnv, outputSampleRate, -1.0f, newNote);

    increment = controls.pitchFactor * baseIncrement * controls.bend;
    bandLeft = lowLeft = bandRight = lowRight = 0.0f;
    filterActive = filterReset = false;
    // No cutoff from zero upwards lies within 0.5 Hz of -1, so the first updateFilter that needs
    // the filter computes its coefficients.
    lastCutoff = -1.0f;
    active = true;
    // Comes last because it reads the region, the sample rate, the filter envelope's level and the
    // flags set above.
    updateFilter(controls);
    return true;
}

// Both envelopes move to their release together. A sustain loop opens here, so playback runs on
// from the current position towards the end of the region; other loop modes keep looping while the
// envelope fades.
void Voice::release() noexcept
{
    ampEnvelope.release();
    filterEnvelope.release();
    if (looping && region != nullptr && region->loopMode == LoopMode::sustain)
        looping = false;
}

// Fades the voice with forcedReleaseTime in place of the release time chosen at start.
void Voice::forceRelease() noexcept
{
    release();
    // Must follow release() and precede enterStage: the stage is entered again with the new time
    // in place, even if the voice was already releasing. A finished envelope is not revived.
    ampEnvelope.releaseTime = forcedReleaseTime;
    if (ampEnvelope.stage != Envelope::Stage::Done)
        ampEnvelope.enterStage(Envelope::Stage::Release);
    releasing = true;
}

// Stops at once with no fade, so a voice that is still loud is cut off in mid-waveform.
void Voice::kill() noexcept
{
    ampEnvelope.level = 0.0;
    ampEnvelope.stage = Envelope::Stage::Done;
    active = false;
}

// Changes only the step and leaves the position alone, so the pitch moves without a jump in the
// waveform.
void Voice::updateIncrement(const VoiceControls& controls) noexcept
{
    increment = baseIncrement * controls.pitchFactor * controls.bend;
}

// Chooses the cutoff for the next render and recomputes the coefficients only when it has moved
// enough. The filter envelope has no audible effect unless this is called between renders.
void Voice::updateFilter(const VoiceControls& controls) noexcept
{
    if (region == nullptr)
        return;
    double cutoff = region->cutoff;
    // The depth is in cents: 1200 at envelope level 1 doubles the cutoff, and -1200 halves it.
    if (region->filterEnvDepth != 0.0f)
        cutoff *= std::exp2(region->filterEnvDepth * filterEnvelope.level / 1200.0);
    // The control can only darken the note, since the lower of the two cutoffs wins.
    const double fc = std::min(static_cast<double>(controls.cutoff), cutoff);

    // At 44100 Hz the 19000 Hz limit decides, as 0.45 of the rate is 19845 Hz; at 32000 Hz the
    // second limit decides, at 14400 Hz.
    const bool needed = fc < 19000.0 && fc < 0.45 * sampleRate;
    if (!needed && !filterActive)
        return; // once on, the filter stays on for the rest of the note

    // lastCutoff changes only when the coefficients do, so slow drift adds up until it passes 0.5
    // Hz and is never lost.
    if (std::abs(fc - lastCutoff) > 0.5)
    {
        const double resonance = std::clamp(static_cast<double>(region->resonanceDb), 0.0, 40.0);
        // Coefficients of a state-variable low-pass. The clamp to 0.45 of the rate keeps the
        // tangent's argument below pi/2, where it would blow up.
        const double gg = std::tan(juce::MathConstants<double>::pi * std::clamp(fc, 10.0, 0.45 * sampleRate) / sampleRate);
        // The inverse of Q: 0 dB gives Q 0.7071 and k 1.414, a response without a peak, while the
        // 40 dB limit gives k of about 0.014, still above zero and thus stable.
        const double kk = 1.0 / (std::pow(10.0, resonance / 20.0) * 0.7071);
        const double aa1 = 1.0 / (1.0 + gg * (gg + kk));
        const double aa2 = gg * aa1;
        const double aa3 = gg * aa2;
        g = static_cast<float>(gg);
        k = static_cast<float>(kk);
        a1 = static_cast<float>(aa1);
        a2 = static_cast<float>(aa2);
        a3 = static_cast<float>(aa3);
        lastCutoff = static_cast<float>(fc);
    }
    // Only the step from off to on asks for a reset. Later cutoff changes keep the filter
    // memories, because clearing them in mid-note would click.
    if (!filterActive)
        filterReset = true;
    filterActive = true;
}

// Moves the envelope on by a whole render at once. With zero depth its level never reaches the
// cutoff, so the work is skipped.
void Voice::advanceFilterEnvelope(int numSamples) noexcept
{
    if (region != nullptr && region->filterEnvDepth != 0.0f)
        filterEnvelope.advance(numSamples);
}

void Voice::render(float* outLeft, float* outRight, int numSamples, const VoiceKernels& kernels) noexcept
{
    if (!active || sample == nullptr || numSamples < 1)
        return;
    const Sample& s = *sample;
    // Channels lie one after the other, so the right one begins s.frames after the left. Mono
    // passes the left pointer twice, and channels beyond the second are not read.
    const bool stereo = s.channels >= 2;
    if (s.isFloat)
    {
        const float* left = s.floatData.data();
        renderFloat(left, stereo ? left + s.frames : left, stereo, 1.0f, outLeft, outRight, numSamples, kernels);
    }
    else
    {
        const std::int16_t* left = s.int16();
        renderInt16(left, stereo ? left + s.frames : left, stereo, 1.0f / 32768.0f, outLeft, outRight, numSamples,
                    kernels);
    }
}

namespace
{
// These two overloads let the interpolateData template reach the right kernel by sample type
// alone. A null right pointer means mono.
inline void interpolateRun(const VoiceKernels& k, const std::int16_t* left, const std::int16_t* right,
                           std::int64_t frames, double p, double inc, float* yLeft, float* yRight, int n) noexcept
{
    k.interpolateInt16(left, right, frames, p, inc, yLeft, yRight, n);
}

inline void interpolateRun(const VoiceKernels& k, const float* left, const float* right, std::int64_t frames,
                           double p, double inc, float* yLeft, float* yRight, int n) noexcept
{
    k.interpolateFloat(left, right, frames, p, inc, yLeft, yRight, n);
}

// Asks for the cache lines of [from, to], at most 48 of them (a high note skips through
// its data: the lines beyond would be evicted before their turn).
template <typename T>
inline void prefetchFrames(const T* from, const T* to) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    // The limit is 3072 bytes, which is 1536 frames of 16-bit data or 768 of float.
    constexpr std::ptrdiff_t line = 64, maxLines = 48;
    const auto* first = reinterpret_cast<const char*>(from);
    const auto* last = reinterpret_cast<const char*>(to);
    if (last - first > line * maxLines)
        last = first + line * maxLines;
    for (const char* p = first; p < last; p += line)
        __builtin_prefetch(p);
    // The loop stops short of last, whose line may not have been requested yet when the range does
    // not start on a line boundary.
    __builtin_prefetch(last);
#else
    (void) from;
    (void) to;
#endif
}

// A chunk of an unfiltered voice: levels and interpolated values.
struct PlainRender
{
    alignas(32) float amp[chunkSize];
    alignas(32) float yLeft[chunkSize];
    alignas(32) float yRight[chunkSize];
};
} // namespace

// Reads one frame for the interpolation window, whose neighbours may fall outside the playable
// range. In a loop from 100 to 110, index 111 reads frame 101; the modulo also covers loops
// shorter than the overshoot. Elsewhere the nearest edge frame is repeated.
template <typename T>
float Voice::fetch(const T* data, std::int64_t j) const noexcept
{
    if (looping)
    {
        if (j >= loopEnd)
            j = loopStart + (j - loopEnd) % (loopEnd - loopStart);
        else if (j < startFrame)
            j = startFrame;
    }
    else
    {
        j = std::clamp(j, startFrame, end - 1);
    }
    return static_cast<float>(data[j]);
}

// Writes up to count interpolated values in the data's own units and stores the new position. It
// returns fewer than count only when a one-shot reaches its end, and active is then false. Long
// inner stretches go to the kernels, and samples near an edge go through fetch.
template <typename T>
int Voice::interpolateData(const VoiceKernels& kernels, const T* left, const T* right, float* yLeft, float* yRight,
                           int count) noexcept
{
    const bool stereo = yRight != nullptr;
    // Positions whose window [i - 1, i + 2] lies inside [firstFrame, lastFrame] with a frame
    // to spare on each side go to the kernels in runs; the margin absorbs any difference in
    // rounding between the bound computed here and the positions the kernels compute.
    const std::int64_t lastFrame = (looping ? loopEnd : end) - 1;
    const std::int64_t directFrom = startFrame + 2;
    // With a loop end of 1000, lastFrame is 999 and directTo is 996, so the widest window ends at
    // frame 998.
    const std::int64_t directTo = lastFrame - 3;
    const double wrapAt = static_cast<double>(loopEnd);
    const double stopAt = static_cast<double>(end - 1);
    const double loopLength = static_cast<double>(loopEnd - loopStart);
    const double loopBase = static_cast<double>(loopStart);
    const double inc = increment;
    const std::int64_t frames = sample->frames; // of each channel's data
    double pos = position;

    int n = 0;
    while (n < count)
    {
        const auto i = static_cast<std::int64_t>(pos);
        if (i >= directFrom && i <= directTo)
        {
            // The run: samples k with pos + k x inc below directTo + 1, the last one checked.
            int m = count - n;
            // From position 10 with step 1.5 and directTo 20, room is 7.33 and m becomes 8; the
            // eighth position is 20.5, still on frame 20. The comparison is made in double, so a
            // huge room is never converted to int.
            const double room = (static_cast<double>(directTo + 1) - pos) / inc;
            if (room < static_cast<double>(m))
                m = std::max(1, static_cast<int>(std::ceil(room)));
            // Rounding in the division can let the last sample land one frame too far. The first
            // sample was checked above, so m never needs to drop below 1.
            while (m > 1 && static_cast<std::int64_t>(pos + static_cast<double>(m - 1) * inc) > directTo)
                --m;
            // Every cache line of the run requested at once: the lines arrive together
            // rather than one miss after another inside the kernel's gathers.
            const auto lastIndex = static_cast<std::int64_t>(pos + static_cast<double>(m - 1) * inc) + 2;
            prefetchFrames(left + i - 1, left + lastIndex);
            if (stereo)
                prefetchFrames(right + i - 1, right + lastIndex);
            interpolateRun(kernels, left, stereo ? right : nullptr, frames, pos, inc, yLeft + n,
                           stereo ? yRight + n : nullptr, m);
            pos += static_cast<double>(m) * inc;
            n += m;
        }
        else
        {
            // Near the start, the loop seam or the last frame the samples are made one by one,
            // with fetch supplying the neighbours that a kernel would read from beyond the edge.
            const auto f = static_cast<float>(pos - static_cast<double>(i));
            yLeft[n] = catmullRom(fetch(left, i - 1), fetch(left, i), fetch(left, i + 1), fetch(left, i + 2), f);
            if (stereo)
                yRight[n] = catmullRom(fetch(right, i - 1), fetch(right, i), fetch(right, i + 1), fetch(right, i + 2), f);
            pos += inc;
            ++n;
        }
        // Within a run positions only rise and stay below the loop end and the last frame,
        // so only the position after it can wrap or stop.
        if (looping)
        {
            // The remainder handles a step longer than the loop and keeps the fraction. In a loop
            // from 100 to 104, position 109.5 becomes 101.5.
            if (pos >= wrapAt)
                pos = std::fmod(pos - loopBase, loopLength) + loopBase;
        }
        else if (pos >= stopAt)
        {
            // The sample just computed is already in n, so the caller still mixes it.
            active = false;
            break;
        }
    }
    position = pos;
    if (active && count > 0)
    {
        // Ask now for the frames of the next two chunks: by the time this voice renders
        // again (after the pool's other voices, or in the next block) they are in cache.
        // Sample data of big instruments lives far outside the cache, and a miss inside
        // the kernels stalls all eight lanes.
        const auto from = std::max<std::int64_t>(static_cast<std::int64_t>(pos) - 1, 0);
        // The extra 3 frames cover the window's reach of two frames past the position, and the
        // minimum keeps the range inside the channel's data.
        const auto to = std::min<std::int64_t>(static_cast<std::int64_t>(pos + 2.0 * chunkSize * inc) + 3, frames - 1);
        if (to > from)
        {
            prefetchFrames(left + from, left + to);
            if (stereo)
                prefetchFrames(right + from, right + to);
        }
    }
    return n;
}

// Leaves 16-bit data unscaled; renderFiltered brings it to full scale through the gains it takes
// from dataScale().
int Voice::interpolate(const VoiceKernels& kernels, float* yLeft, float* yRight, int count) noexcept
{
    const Sample& s = *sample;
    const bool stereo = s.channels >= 2;
    if (s.isFloat)
    {
        const float* d = s.floatData.data();
        return interpolateData(kernels, d, stereo ? d + s.frames : d, yLeft, stereo ? yRight : nullptr, count);
    }
    const std::int16_t* d = s.int16();
    return interpolateData(kernels, d, stereo ? d + s.frames : d, yLeft, stereo ? yRight : nullptr, count);
}

// Handles both sample types. Each chunk runs the envelope first, because its count of audible
// samples limits how many values are worth interpolating.
template <typename T>
void Voice::renderData(const T* left, const T* right, bool stereo, float scale, float* outLeft, float* outRight,
                       int numSamples, const VoiceKernels& kernels) noexcept
{
    if (!active || numSamples < 1)
        return;
    // Returns before the code below, as renderFiltered advances the filter envelope itself;
    // falling through would advance it twice.
    if (filterActive)
    {
        Voice* self = this;
        renderFiltered(&self, 1, outLeft, outRight, numSamples, kernels);
        return;
    }
    PlainRender buffers;
    // Folding the sample scale into the gains converts 16-bit data in the same multiplication.
    const float gl = gainLeft * scale, gr = gainRight * scale;
    int done = 0;
    while (done < numSamples)
    {
        const int chunk = std::min(chunkSize, numSamples - done);
        const int audible = ampEnvelope.render(buffers.amp, chunk);
        const int got = interpolateData(kernels, left, right, buffers.yLeft, stereo ? buffers.yRight : nullptr, audible);
        kernels.accumulate(buffers.yLeft, stereo ? buffers.yRight : buffers.yLeft, buffers.amp, gl, gr,
                           outLeft + done, outRight + done, got);
        // Counts the samples really produced, so the filter envelope below advances no further
        // than the sound did.
        done += got;
        if (!active)
            break; // a one-shot ran out
        if (audible < chunk)
        {
            active = false; // the amplitude envelope finished
            break;
        }
    }
    advanceFilterEnvelope(done);
}

void Voice::renderInt16(const std::int16_t* left, const std::int16_t* right, bool stereo, float scale,
                        float* outLeft, float* outRight, int numSamples, const VoiceKernels& kernels) noexcept
{
    renderData(left, right, stereo, scale, outLeft, outRight, numSamples, kernels);
}

void Voice::renderFloat(const float* left, const float* right, bool stereo, float scale, float* outLeft,
                        float* outRight, int numSamples, const VoiceKernels& kernels) noexcept
{
    renderData(left, right, stereo, scale, outLeft, outRight, numSamples, kernels);
}

// Renders up to maxFilterLanes filtered voices together, one lane per channel, so that one kernel
// call filters them all. The caller keeps the group's lanes within kernels.filterLanes and has
// called updateFilter for each voice. The filter memories are copied into lanes, carried from
// chunk to chunk and written back at the end.
void Voice::renderFiltered(Voice* const* group, int count, float* outLeft, float* outRight, int numSamples,
                           const VoiceKernels& kernels) noexcept
{
    constexpr int maxLanes = VoiceKernels::maxFilterLanes;
    alignas(32) float lanes[maxLanes][chunkSize];
    alignas(32) float amp[maxLanes][chunkSize];
    float* lanePointers[maxLanes];
    float c1[maxLanes] = {}, c2[maxLanes] = {}, c3[maxLanes] = {}, band[maxLanes] = {}, low[maxLanes] = {};
    int firstLane[maxLanes];
    int produced[maxLanes];
    bool sounding[maxLanes];
    float gl[maxLanes], gr[maxLanes];

    const int laneCount = std::min(kernels.filterLanes, maxLanes);
    int used = 0;
    jassert(count >= 1);
    count = std::min(count, maxLanes);
    for (int v = 0; v < count; ++v)
    {
        const Voice& voice = *group[v];
        // A stereo voice takes two neighbouring lanes. Stereo, mono and stereo start at lanes 0, 2
        // and 3 and use 5 in all.
        firstLane[v] = used;
        // Kept apart from active, which may drop in the middle of a chunk whose last samples still
        // have to be filtered and mixed.
        sounding[v] = voice.active;
        gl[v] = voice.gainLeft * voice.dataScale();
        gr[v] = voice.gainRight * voice.dataScale();
        jassert(used + voice.filterLanes() <= laneCount); // the caller's grouping
        for (int c = 0; c < voice.filterLanes() && used < laneCount; ++c, ++used)
        {
            c1[used] = voice.a1;
            c2[used] = voice.a2;
            c3[used] = voice.a3;
            band[used] = c == 0 ? voice.bandLeft : voice.bandRight;
            low[used] = c == 0 ? voice.lowLeft : voice.lowRight;
        }
    }
    for (int l = 0; l < laneCount; ++l)
        lanePointers[l] = lanes[l];
    // Unused lanes of the last group filter silence with zero coefficients: they stay at zero.
    const int lanesPerGroup = std::max(kernels.filterGroup, 1);
    // Rounds up to whole kernel groups: 5 used lanes in groups of 4 make 8, if the kernel has that
    // many.
    const int filtered = std::min(laneCount, (used + lanesPerGroup - 1) / lanesPerGroup * lanesPerGroup);
    for (int l = used; l < filtered; ++l)
        std::fill(lanes[l], lanes[l] + chunkSize, 0.0f);

    int done = 0;
    while (done < numSamples)
    {
        const int chunk = std::min(chunkSize, numSamples - done);
        bool any = false;
        for (int v = 0; v < count; ++v)
        {
            Voice& voice = *group[v];
            const int lane = firstLane[v];
            const bool stereo = voice.filterLanes() == 2;
            produced[v] = 0;
            if (sounding[v])
            {
                // The levels are stored per voice rather than per lane, since both channels share
                // one envelope.
                const int audible = voice.ampEnvelope.render(amp[v], chunk);
                produced[v] = voice.interpolate(kernels, lanes[lane], stereo ? lanes[lane + 1] : nullptr, audible);
                // Waits for a real sample, because the reset copies the lane's first value.
                if (voice.filterReset && produced[v] > 0)
                {
                    // The filter starts from its first input: no step from silence.
                    for (int c = 0; c < (stereo ? 2 : 1); ++c)
                    {
                        // A low state equal to the input and a band state of zero are the filter's
                        // resting point for a constant signal.
                        low[lane + c] = lanes[lane + c][0];
                        band[lane + c] = 0.0f;
                    }
                    voice.filterReset = false;
                }
                if (audible < chunk)
                    voice.active = false;
            }
            // The kernel filters the full chunk, so whatever a voice did not produce is silenced;
            // otherwise values left from the previous chunk would enter its filter.
            for (int c = 0; c < (stereo ? 2 : 1); ++c)
                std::fill(lanes[lane + c] + produced[v], lanes[lane + c] + chunk, 0.0f);
            any = any || produced[v] > 0;
        }
        // Once no voice produces anything, the rest of the block can hold no sound.
        if (!any)
            break;
        kernels.lowPass(lanePointers, c1, c2, c3, band, low, used, chunk);
        for (int v = 0; v < count; ++v)
        {
            if (produced[v] == 0)
                continue;
            const int lane = firstLane[v];
            const float* right = group[v]->filterLanes() == 2 ? lanes[lane + 1] : lanes[lane];
            // The envelope is applied after the filter, so it also fades any resonant ringing, and
            // only the produced samples are mixed.
            kernels.accumulate(lanes[lane], right, amp[v], gl[v], gr[v], outLeft + done, outRight + done, produced[v]);
        }
        for (int v = 0; v < count; ++v)
        {
            if (sounding[v] && !group[v]->active)
            {
                // Its filter state no longer matters; a silent lane keeps the rest finite.
                sounding[v] = false;
                const int lane = firstLane[v];
                for (int c = 0; c < group[v]->filterLanes(); ++c)
                {
                    c1[lane + c] = c2[lane + c] = c3[lane + c] = 0.0f;
                    band[lane + c] = low[lane + c] = 0.0f;
                }
            }
        }
        // A voice still active produced the whole chunk, so done is exact for each voice that is
        // written back below.
        done += chunk;
    }

    for (int v = 0; v < count; ++v)
    {
        Voice& voice = *group[v];
        // A finished voice needs neither its filter memories nor its envelope again.
        if (!voice.active)
            continue;
        const int lane = firstLane[v];
        const bool stereo = voice.filterLanes() == 2;
        voice.bandLeft = band[lane];
        voice.lowLeft = low[lane];
        // A mono voice copies its single lane to the right-hand state, so both sides stay equal,
        // as they do in renderReference.
        voice.bandRight = band[stereo ? lane + 1 : lane];
        voice.lowRight = low[stereo ? lane + 1 : lane];
        voice.advanceFilterEnvelope(done);
    }
}

// Uses no kernels and adds each sample straight to the outputs, sharing fetch and the stored
// filter state with the chunked path. Like render, it leaves the coefficients alone.
void Voice::renderReference(float* outLeft, float* outRight, int numSamples) noexcept
{
    if (!active || sample == nullptr)
        return;
    const Sample& s = *sample;
    const bool stereo = s.channels >= 2;
    const bool isFloat = s.isFloat;
    const float scale = isFloat ? 1.0f : 1.0f / 32768.0f;
    const float* floatLeft = s.floatData.data();
    const std::int16_t* intLeft = s.int16();

    auto read = [&](int channelIndex, std::int64_t j) {
        const std::int64_t offset = stereo && channelIndex == 1 ? s.frames : 0;
        return isFloat ? fetch(floatLeft + offset, j) : fetch(intLeft + offset, j);
    };

    for (int n = 0; n < numSamples; ++n)
    {
        const float amp = ampEnvelope.step();
        filterEnvelope.step();
        // Checked after the step and before any output, so the sample on which the envelope
        // finishes is not heard.
        if (ampEnvelope.stage == Envelope::Stage::Done)
        {
            active = false;
            return;
        }

        // The cast truncates, which equals rounding down for a position of zero or more, so the
        // fraction stays in 0 to 1.
        const auto i = static_cast<std::int64_t>(position);
        const auto f = static_cast<float>(position - static_cast<double>(i));
        float yL = catmullRom(read(0, i - 1), read(0, i), read(0, i + 1), read(0, i + 2), f);
        float yR = stereo ? catmullRom(read(1, i - 1), read(1, i), read(1, i + 1), read(1, i + 2), f) : yL;

        if (filterActive)
        {
            if (filterReset)
            {
                lowLeft = yL;
                lowRight = yR;
                bandLeft = bandRight = 0.0f;
                filterReset = false;
            }
            // Mono filters the same value on both sides, which keeps the two states identical.
            yL = lowPassTick(yL, bandLeft, lowLeft, a1, a2, a3);
            yR = lowPassTick(yR, bandRight, lowRight, a1, a2, a3);
        }

        outLeft[n] += amp * yL * scale * gainLeft;
        outRight[n] += amp * yR * scale * gainRight;

        // The position moves only after the output is written, so the first sample heard is the
        // start frame itself.
        position += increment;
        if (looping && position >= static_cast<double>(loopEnd))
        {
            position = std::fmod(position - static_cast<double>(loopStart), static_cast<double>(loopEnd - loopStart))
                       + static_cast<double>(loopStart);
        }
        else if (!looping && position >= static_cast<double>(end - 1))
        {
            active = false;
            return;
        }
    }
}
} // namespace mvs

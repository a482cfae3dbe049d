#include "engine/Voice.h"

#include <algorithm>
#include <cmath>

namespace mvs
{
namespace
{
constexpr int chunkSize = 64; // samples of amplitude envelope computed ahead, on the stack

inline float catmullRom(float sm1, float s0, float s1, float s2, float f) noexcept
{
    const float c0 = s0;
    const float c1 = (s1 - sm1) * 0.5f;
    const float c2 = sm1 - 2.5f * s0 + 2.0f * s1 - 0.5f * s2;
    const float c3 = 1.5f * (s0 - s1) + 0.5f * (s2 - sm1);
    return ((c3 * f + c2) * f + c1) * f + c0;
}

// Trapezoidal state-variable low-pass, one channel.
inline float lowPassTick(float x, float& band, float& low, float a1, float a2, float a3) noexcept
{
    const float d = x - low;
    const float nb = a1 * band + a2 * d;
    const float nl = low + a2 * band + a3 * d;
    band = 2.0f * nb - band;
    low = 2.0f * nl - low;
    return nl;
}
} // namespace

bool Voice::start(const Instrument* newInstrument, const Region* newRegion, int newNote, int newVelocity,
                  int newChannel, double outputSampleRate, const VoiceControls& controls,
                  std::uint32_t newOrder) noexcept
{
    if (newInstrument == nullptr || newRegion == nullptr || newRegion->sampleIndex < 0
        || static_cast<size_t>(newRegion->sampleIndex) >= newInstrument->samples.size())
        return false;
    const Sample& s = newInstrument->samples[static_cast<size_t>(newRegion->sampleIndex)];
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
    end = r.end < 1 ? s.frames : r.end;
    loopStart = r.loopStart;
    loopEnd = r.loopEnd;
    looping = r.loopMode != LoopMode::none && loopEnd - loopStart >= 2;
    position = static_cast<double>(startFrame);

    const double track = std::clamp(r.ampVelTrack / 100.0, -1.0, 1.0);
    const double v = std::clamp(newVelocity, 1, 127) / 127.0;
    const double velocityGain = std::clamp((v * v - 1.0) * track + 1.0, 0.0, 1.0);
    const double gain = (r.volumeDb > -60.0f ? std::pow(10.0, r.volumeDb * 0.05) : 0.0) * velocityGain;

    const double p = std::clamp(static_cast<double>(r.pan), -1.0, 1.0);
    const double x = (p + 1.0) * juce::MathConstants<double>::pi / 4.0;
    gainLeft = static_cast<float>(std::cos(x) * gain);
    gainRight = static_cast<float>(std::sin(x) * gain);

    baseIncrement = std::exp2((newNote - r.rootKey) * (r.keytrack / 100.0) / 12.0) * (s.sampleRate / outputSampleRate)
                    * std::exp2(r.tune / 1200.0);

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
    lastCutoff = -1.0f;
    active = true;
    updateFilter(controls);
    return true;
}

void Voice::release() noexcept
{
    ampEnvelope.release();
    filterEnvelope.release();
    if (looping && region != nullptr && region->loopMode == LoopMode::sustain)
        looping = false;
}

void Voice::forceRelease() noexcept
{
    release();
    ampEnvelope.releaseTime = forcedReleaseTime;
    if (ampEnvelope.stage != Envelope::Stage::Done)
        ampEnvelope.enterStage(Envelope::Stage::Release);
    releasing = true;
}

void Voice::kill() noexcept
{
    ampEnvelope.level = 0.0f;
    ampEnvelope.stage = Envelope::Stage::Done;
    active = false;
}

void Voice::updateIncrement(const VoiceControls& controls) noexcept
{
    increment = baseIncrement * controls.pitchFactor * controls.bend;
}

void Voice::updateFilter(const VoiceControls& controls) noexcept
{
    if (region == nullptr)
        return;
    double cutoff = region->cutoff;
    if (region->filterEnvDepth != 0.0f)
        cutoff *= std::exp2(region->filterEnvDepth * filterEnvelope.level / 1200.0);
    const double fc = std::min(static_cast<double>(controls.cutoff), cutoff);

    const bool needed = fc < 19000.0 && fc < 0.45 * sampleRate;
    if (!needed && !filterActive)
        return; // once on, the filter stays on for the rest of the note

    if (std::abs(fc - lastCutoff) > 0.5)
    {
        const double resonance = std::clamp(static_cast<double>(region->resonanceDb), 0.0, 40.0);
        const double gg = std::tan(juce::MathConstants<double>::pi * std::clamp(fc, 10.0, 0.45 * sampleRate) / sampleRate);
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
    if (!filterActive)
        filterReset = true;
    filterActive = true;
}

void Voice::render(float* outLeft, float* outRight, int numSamples) noexcept
{
    if (!active || sample == nullptr || numSamples < 1)
        return;
    const Sample& s = *sample;
    const bool stereo = s.channels >= 2;
    if (s.isFloat)
    {
        const float* left = s.floatData.data();
        renderFloat(left, stereo ? left + s.frames : left, stereo, 1.0f, outLeft, outRight, numSamples);
    }
    else
    {
        const std::int16_t* left = s.int16();
        renderInt16(left, stereo ? left + s.frames : left, stereo, 1.0f / 32768.0f, outLeft, outRight, numSamples);
    }
}

void Voice::renderInt16(const std::int16_t* left, const std::int16_t* right, bool stereo, float scale,
                        float* outLeft, float* outRight, int numSamples) noexcept
{
    renderData(left, right, stereo, scale, outLeft, outRight, numSamples);
}

void Voice::renderFloat(const float* left, const float* right, bool stereo, float scale, float* outLeft,
                        float* outRight, int numSamples) noexcept
{
    renderData(left, right, stereo, scale, outLeft, outRight, numSamples);
}

template <typename T>
void Voice::renderData(const T* left, const T* right, bool stereo, float scale, float* outLeft, float* outRight,
                       int numSamples) noexcept
{
    // The amplitude envelope runs a chunk ahead into a stack buffer; the filter envelope only
    // matters at the next filter update, so it is advanced in bulk. A voice that stops inside
    // a chunk leaves its envelopes further on than the per-sample order would, which nothing
    // reads: a stopped voice is restarted from scratch.
    float amp[chunkSize];
    int done = 0;
    while (done < numSamples)
    {
        const int chunk = std::min(chunkSize, numSamples - done);
        const int audible = ampEnvelope.render(amp, chunk);
        filterEnvelope.advance(audible);

        int rendered;
        float* l = outLeft + done;
        float* r = outRight + done;
        if (stereo)
        {
            if (looping)
                rendered = filterActive ? renderSpan<T, true, true, true>(left, right, scale, amp, l, r, audible)
                                        : renderSpan<T, true, true, false>(left, right, scale, amp, l, r, audible);
            else
                rendered = filterActive ? renderSpan<T, true, false, true>(left, right, scale, amp, l, r, audible)
                                        : renderSpan<T, true, false, false>(left, right, scale, amp, l, r, audible);
        }
        else
        {
            if (looping)
                rendered = filterActive ? renderSpan<T, false, true, true>(left, right, scale, amp, l, r, audible)
                                        : renderSpan<T, false, true, false>(left, right, scale, amp, l, r, audible);
            else
                rendered = filterActive ? renderSpan<T, false, false, true>(left, right, scale, amp, l, r, audible)
                                        : renderSpan<T, false, false, false>(left, right, scale, amp, l, r, audible);
        }

        if (!active)
            return; // a one-shot ran out
        if (audible < chunk || rendered < audible)
        {
            active = false; // the amplitude envelope finished
            return;
        }
        done += chunk;
    }
}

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

template <typename T, bool Stereo, bool Looping, bool Filter>
int Voice::renderSpan(const T* left, const T* right, float scale, const float* amp, float* outLeft,
                      float* outRight, int count) noexcept
{
    // Frames [directFrom, directTo) need no fetch rule: the whole 4-frame window lies inside.
    const std::int64_t directFrom = startFrame + 1;
    const std::int64_t directTo = (Looping ? loopEnd : end) - 2;
    const double wrapAt = static_cast<double>(loopEnd);
    const double stopAt = static_cast<double>(end - 1);
    const double loopLength = static_cast<double>(loopEnd - loopStart);
    const double loopBase = static_cast<double>(loopStart);
    const float gl = gainLeft, gr = gainRight;
    const float fa1 = a1, fa2 = a2, fa3 = a3;
    float bl = bandLeft, ll = lowLeft, br = bandRight, lr = lowRight;
    double pos = position;
    const double inc = increment;

    int n = 0;
    for (; n < count; ++n)
    {
        const auto i = static_cast<std::int64_t>(pos);
        const auto f = static_cast<float>(pos - static_cast<double>(i));
        float yL, yR;
        if (i >= directFrom && i < directTo)
        {
            const T* p = left + i;
            yL = catmullRom(static_cast<float>(p[-1]), static_cast<float>(p[0]), static_cast<float>(p[1]),
                            static_cast<float>(p[2]), f);
            if constexpr (Stereo)
            {
                const T* q = right + i;
                yR = catmullRom(static_cast<float>(q[-1]), static_cast<float>(q[0]), static_cast<float>(q[1]),
                                static_cast<float>(q[2]), f);
            }
        }
        else
        {
            yL = catmullRom(fetch(left, i - 1), fetch(left, i), fetch(left, i + 1), fetch(left, i + 2), f);
            if constexpr (Stereo)
                yR = catmullRom(fetch(right, i - 1), fetch(right, i), fetch(right, i + 1), fetch(right, i + 2), f);
        }

        if constexpr (Filter)
        {
            if (filterReset)
            {
                ll = yL;
                lr = Stereo ? yR : yL;
                bl = br = 0.0f;
                filterReset = false;
            }
            yL = lowPassTick(yL, bl, ll, fa1, fa2, fa3);
            if constexpr (Stereo)
                yR = lowPassTick(yR, br, lr, fa1, fa2, fa3);
        }

        if constexpr (Stereo)
        {
            outLeft[n] += amp[n] * yL * scale * gl;
            outRight[n] += amp[n] * yR * scale * gr;
        }
        else
        {
            // Mono: both sides read the same value, and both filter states stay equal.
            const float v = amp[n] * yL * scale;
            outLeft[n] += v * gl;
            outRight[n] += v * gr;
        }

        pos += inc;
        if constexpr (Looping)
        {
            if (pos >= wrapAt)
                pos = std::fmod(pos - loopBase, loopLength) + loopBase;
        }
        else if (pos >= stopAt)
        {
            active = false;
            ++n;
            break;
        }
    }

    position = pos;
    if constexpr (Filter)
    {
        bandLeft = bl;
        lowLeft = ll;
        bandRight = Stereo ? br : bl;
        lowRight = Stereo ? lr : ll;
    }
    return n;
}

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
        if (ampEnvelope.stage == Envelope::Stage::Done)
        {
            active = false;
            return;
        }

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
            yL = lowPassTick(yL, bandLeft, lowLeft, a1, a2, a3);
            yR = lowPassTick(yR, bandRight, lowRight, a1, a2, a3);
        }

        outLeft[n] += amp * yL * scale * gainLeft;
        outRight[n] += amp * yR * scale * gainRight;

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

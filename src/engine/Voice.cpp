#include "engine/Voice.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

// The fast renderers must equal the per-sample reference bit for bit: never fuse a
// multiply and an add into one rounding, whatever the target machine offers.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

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

namespace
{
#if defined(__SSE2__)
// Four consecutive elements as floats, converted exactly as static_cast<float> would.
inline __m128 loadWindow(const std::int16_t* p) noexcept
{
    const __m128i raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16));
}

inline __m128 loadWindow(const float* p) noexcept { return _mm_loadu_ps(p); }

// Catmull-Rom for four output samples at once; lane for lane the same operations in the
// same order as catmullRom(), so every result is identical to the scalar one.
template <typename T>
inline __m128 catmullRom4(const T* data, const std::int64_t* index, __m128 f) noexcept
{
    __m128 sm1 = loadWindow(data + index[0] - 1);
    __m128 s0 = loadWindow(data + index[1] - 1);
    __m128 s1 = loadWindow(data + index[2] - 1);
    __m128 s2 = loadWindow(data + index[3] - 1);
    _MM_TRANSPOSE4_PS(sm1, s0, s1, s2);
    const __m128 c1 = _mm_mul_ps(_mm_sub_ps(s1, sm1), _mm_set1_ps(0.5f));
    const __m128 c2 = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(sm1, _mm_mul_ps(_mm_set1_ps(2.5f), s0)),
                                            _mm_mul_ps(_mm_set1_ps(2.0f), s1)),
                                 _mm_mul_ps(_mm_set1_ps(0.5f), s2));
    const __m128 c3 = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.5f), _mm_sub_ps(s0, s1)),
                                 _mm_mul_ps(_mm_set1_ps(0.5f), _mm_sub_ps(s2, sm1)));
    __m128 y = _mm_add_ps(_mm_mul_ps(c3, f), c2);
    y = _mm_add_ps(_mm_mul_ps(y, f), c1);
    return _mm_add_ps(_mm_mul_ps(y, f), s0);
}
#endif
} // namespace

template <typename T, bool Stereo, bool Looping>
int Voice::interpolate(const T* left, const T* right, float* yLeft, float* yRight, int count) noexcept
{
    // Positions whose whole 4-frame window lies in [directFrom - 1, directTo + 1] need no
    // fetch rule and take the 4-wide path.
    const std::int64_t directFrom = startFrame + 1;
    const std::int64_t directTo = (Looping ? loopEnd : end) - 2;
    const double wrapAt = static_cast<double>(loopEnd);
    const double stopAt = static_cast<double>(end - 1);
    const double loopLength = static_cast<double>(loopEnd - loopStart);
    const double loopBase = static_cast<double>(loopStart);
    const double inc = increment;
    double pos = position;

    int n = 0;
    while (n < count)
    {
#if defined(__SSE2__)
        if (n + 4 <= count)
        {
            // Positions advance one addition at a time, exactly as sample by sample.
            const double p1 = pos + inc, p2 = p1 + inc, p3 = p2 + inc;
            const std::int64_t index[4] = { static_cast<std::int64_t>(pos), static_cast<std::int64_t>(p1),
                                            static_cast<std::int64_t>(p2), static_cast<std::int64_t>(p3) };
            if (index[0] >= directFrom && index[3] < directTo && index[3] >= directFrom && index[0] < directTo)
            {
                const __m128 f = _mm_set_ps(static_cast<float>(p3 - static_cast<double>(index[3])),
                                            static_cast<float>(p2 - static_cast<double>(index[2])),
                                            static_cast<float>(p1 - static_cast<double>(index[1])),
                                            static_cast<float>(pos - static_cast<double>(index[0])));
                _mm_storeu_ps(yLeft + n, catmullRom4(left, index, f));
                if constexpr (Stereo)
                    _mm_storeu_ps(yRight + n, catmullRom4(right, index, f));
                n += 4;
                // p1..p3 lie below directTo, so only the last step can wrap or stop.
                pos = p3 + inc;
                if constexpr (Looping)
                {
                    if (pos >= wrapAt)
                        pos = std::fmod(pos - loopBase, loopLength) + loopBase;
                }
                else if (pos >= stopAt)
                {
                    active = false;
                    break;
                }
                continue;
            }
        }
#endif
        const auto i = static_cast<std::int64_t>(pos);
        const auto f = static_cast<float>(pos - static_cast<double>(i));
        if (i >= directFrom && i < directTo)
        {
            const T* p = left + i;
            yLeft[n] = catmullRom(static_cast<float>(p[-1]), static_cast<float>(p[0]), static_cast<float>(p[1]),
                                  static_cast<float>(p[2]), f);
            if constexpr (Stereo)
            {
                const T* q = right + i;
                yRight[n] = catmullRom(static_cast<float>(q[-1]), static_cast<float>(q[0]), static_cast<float>(q[1]),
                                       static_cast<float>(q[2]), f);
            }
        }
        else
        {
            yLeft[n] = catmullRom(fetch(left, i - 1), fetch(left, i), fetch(left, i + 1), fetch(left, i + 2), f);
            if constexpr (Stereo)
                yRight[n] = catmullRom(fetch(right, i - 1), fetch(right, i), fetch(right, i + 1), fetch(right, i + 2), f);
        }
        ++n;
        pos += inc;
        if constexpr (Looping)
        {
            if (pos >= wrapAt)
                pos = std::fmod(pos - loopBase, loopLength) + loopBase;
        }
        else if (pos >= stopAt)
        {
            active = false;
            break;
        }
    }
    position = pos;
    return n;
}

template <typename T, bool Stereo, bool Looping, bool Filter>
int Voice::renderSpan(const T* left, const T* right, float scale, const float* amp, float* outLeft,
                      float* outRight, int count) noexcept
{
    alignas(16) float yLeft[chunkSize];
    alignas(16) float yRight[Stereo ? chunkSize : 1];
    const float gl = gainLeft, gr = gainRight;

    if constexpr (Filter)
    {
        // The filter is one long dependency chain per channel. Interpolating a few samples
        // ahead of it, in the same loop, lets the processor run that work in the chain's
        // shadow.
        constexpr int group = 16;
        const float fa1 = a1, fa2 = a2, fa3 = a3;
        float bl = bandLeft, ll = lowLeft, br = bandRight, lr = lowRight;
        int n = 0;
        while (n < count)
        {
            const int want = std::min(group, count - n);
            const int got = interpolate<T, Stereo, Looping>(left, right, yLeft + n, yRight + (Stereo ? n : 0), want);
            if (filterReset && got > 0)
            {
                ll = yLeft[n];
                lr = Stereo ? yRight[n] : yLeft[n];
                bl = br = 0.0f;
                filterReset = false;
            }
            for (int j = n; j < n + got; ++j)
            {
                const float fl = lowPassTick(yLeft[j], bl, ll, fa1, fa2, fa3);
                if constexpr (Stereo)
                {
                    const float fr = lowPassTick(yRight[j], br, lr, fa1, fa2, fa3);
                    outLeft[j] += amp[j] * fl * scale * gl;
                    outRight[j] += amp[j] * fr * scale * gr;
                }
                else
                {
                    // Mono: both sides read the same value, and both filter states stay equal.
                    const float v = amp[j] * fl * scale;
                    outLeft[j] += v * gl;
                    outRight[j] += v * gr;
                }
            }
            n += got;
            if (!active)
                break; // a one-shot ran out
        }
        bandLeft = bl;
        lowLeft = ll;
        bandRight = Stereo ? br : bl;
        lowRight = Stereo ? lr : ll;
        return n;
    }
    else
    {
        const int n = interpolate<T, Stereo, Looping>(left, right, yLeft, yRight, count);
        int j = 0;
#if defined(__SSE2__)
        const __m128 vs = _mm_set1_ps(scale), vl = _mm_set1_ps(gl), vr = _mm_set1_ps(gr);
        for (; j + 4 <= n; j += 4)
        {
            const __m128 a = _mm_loadu_ps(amp + j);
            const __m128 yl = _mm_loadu_ps(yLeft + j);
            const __m128 yr = Stereo ? _mm_loadu_ps(yRight + j) : yl;
            _mm_storeu_ps(outLeft + j, _mm_add_ps(_mm_loadu_ps(outLeft + j),
                                                  _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(a, yl), vs), vl)));
            _mm_storeu_ps(outRight + j, _mm_add_ps(_mm_loadu_ps(outRight + j),
                                                   _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(a, yr), vs), vr)));
        }
#endif
        for (; j < n; ++j)
        {
            const float yr = Stereo ? yRight[j] : yLeft[j];
            outLeft[j] += amp[j] * yLeft[j] * scale * gl;
            outRight[j] += amp[j] * yr * scale * gr;
        }
        return n;
    }
}

int Voice::interpolateMono(float* y, int count) noexcept
{
    const Sample& s = *sample;
    if (s.isFloat)
    {
        const float* d = s.floatData.data();
        return looping ? interpolate<float, false, true>(d, d, y, y, count)
                       : interpolate<float, false, false>(d, d, y, y, count);
    }
    const std::int16_t* d = s.int16();
    return looping ? interpolate<std::int16_t, false, true>(d, d, y, y, count)
                   : interpolate<std::int16_t, false, false>(d, d, y, y, count);
}

template <int N>
void Voice::renderFilteredMonoGroup(Voice* const* group, float* outLeft, float* outRight, int numSamples) noexcept
{
    alignas(16) float amp[N][chunkSize];
    alignas(16) float y[N][chunkSize];
    float scale[N], gl[N], gr[N], c1[N], c2[N], c3[N], band[N], low[N];
    int got[N];
    for (int k = 0; k < N; ++k)
    {
        const Voice& v = *group[k];
        scale[k] = v.dataScale();
        gl[k] = v.gainLeft;
        gr[k] = v.gainRight;
        c1[k] = v.a1;
        c2[k] = v.a2;
        c3[k] = v.a3;
    }

    int done = 0;
    while (done < numSamples)
    {
        const int chunk = std::min(chunkSize, numSamples - done);
        int both = chunk, longest = 0;
        bool anyEnded = false;
        for (int k = 0; k < N; ++k)
        {
            Voice& v = *group[k];
            const int audible = v.ampEnvelope.render(amp[k], chunk);
            v.filterEnvelope.advance(audible);
            got[k] = v.interpolateMono(y[k], audible);
            if (audible < chunk)
                v.active = false;
            anyEnded = anyEnded || !v.active;
            both = std::min(both, got[k]);
            longest = std::max(longest, got[k]);

            band[k] = v.bandLeft;
            low[k] = v.lowLeft;
            if (v.filterReset && got[k] > 0)
            {
                low[k] = y[k][0];
                band[k] = 0.0f;
                v.filterReset = false;
            }
        }

        // Per output sample the voices add in group (pool) order, as one by one would.
        float* l = outLeft + done;
        float* r = outRight + done;
        int j = 0;
        for (; j < both; ++j)
        {
            for (int k = 0; k < N; ++k)
            {
                const float v = amp[k][j] * lowPassTick(y[k][j], band[k], low[k], c1[k], c2[k], c3[k]) * scale[k];
                l[j] += v * gl[k];
                r[j] += v * gr[k];
            }
        }
        for (; j < longest; ++j)
        {
            for (int k = 0; k < N; ++k)
            {
                if (j >= got[k])
                    continue;
                const float v = amp[k][j] * lowPassTick(y[k][j], band[k], low[k], c1[k], c2[k], c3[k]) * scale[k];
                l[j] += v * gl[k];
                r[j] += v * gr[k];
            }
        }
        for (int k = 0; k < N; ++k)
        {
            Voice& v = *group[k];
            v.bandLeft = v.bandRight = band[k];
            v.lowLeft = v.lowRight = low[k];
        }

        done += chunk;
        if (anyEnded)
        {
            // Some finished inside this chunk; the rest go on one by one, still in order.
            for (int k = 0; k < N; ++k)
                if (group[k]->active && done < numSamples)
                    group[k]->render(outLeft + done, outRight + done, numSamples - done);
            return;
        }
    }
}

template void Voice::renderFilteredMonoGroup<2>(Voice* const*, float*, float*, int) noexcept;
template void Voice::renderFilteredMonoGroup<3>(Voice* const*, float*, float*, int) noexcept;
template void Voice::renderFilteredMonoGroup<4>(Voice* const*, float*, float*, int) noexcept;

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

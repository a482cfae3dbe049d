/*
 * Provides the inner loops for playing samples, in a portable form (SSE2 or plain C++) and an AVX2
 * form with FMA, each gathered in a table of function pointers. Interpolation turns a read
 * position and rate into float buffers, the low-pass filters such buffers in place, and
 * accumulation scales them by amplitude and gain and adds them to the output. The loops do no
 * bounds checks on their windows: the caller keeps the frames from i - 1 to i + 2 around each read
 * position readable. Filter state lives in the caller's band and low arrays, so successive calls
 * continue one another. best() picks the table once, from what the processor supports.
 */
#include "engine/VoiceKernels.h"

#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
// GCC and Clang on x86 only, because the AVX2 path needs their target attribute and
// __builtin_cpu_supports. Elsewhere the path is left out and avx2() returns nullptr.
#define MVS_VOICE_KERNELS_AVX2 1
#include <immintrin.h>
// Lets single functions use AVX2 and FMA while the rest of the file keeps the build's base target.
// A function using these intrinsics needs the mark, and may run only after the processor check in
// avx2().
#define MVS_AVX2 __attribute__((target("avx2,fma")))
#endif

namespace mvs
{
namespace
{
// Output n of a block, computed on its own. It also finishes the samples left over by the vector
// loops.
template <typename T>
inline float interpolateAt(const T* data, double position, double increment, int n) noexcept
{
    // Multiplying by n instead of adding increment repeatedly keeps rounding errors from building
    // up over the block. With position 10.25, increment 1.5 and n = 3, p is 14.75: frames 13 to 16
    // are read with fraction 0.75.
    const double p = position + static_cast<double>(n) * increment;
    // The cast truncates toward zero, which equals rounding down only for positions at or above 0;
    // w[-1] further needs i to be at least 1 unless a frame lies before data.
    const auto i = static_cast<std::int64_t>(p);
    const T* w = data + i;
    return catmullRom(static_cast<float>(w[-1]), static_cast<float>(w[0]), static_cast<float>(w[1]),
                      static_cast<float>(w[2]), static_cast<float>(p - static_cast<double>(i)));
}

// Runs one lane after another over samples from to count - 1, in place. It starts from the state
// in band and low, so it can take over where a vector loop stopped.
void lowPassScalar(float* const* lanes, const float* a1, const float* a2, const float* a3, float* band, float* low,
                   int lanesCount, int from, int count) noexcept
{
    for (int k = 0; k < lanesCount; ++k)
    {
        // Local copies keep the state out of memory during the loop; they must be written back
        // afterwards or the next block would start from stale state.
        float b = band[k], l = low[k];
        float* x = lanes[k];
        for (int n = from; n < count; ++n)
            x[n] = lowPassTick(x[n], b, l, a1[k], a2[k], a3[k]);
        band[k] = b;
        low[k] = l;
    }
}

// ---- Portable: SSE2 where the target has it (every x86-64), plain C++ elsewhere ----

#if defined(__SSE2__)
inline __m128 loadWindow(const std::int16_t* p) noexcept
{
    // Loads exactly four frames. SSE2 has no widening with sign, so each 16-bit value is doubled
    // into both halves of 32 bits and shifted down arithmetically: -2 becomes 0xFFFEFFFE, then -2
    // again.
    const __m128i raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16));
}

inline __m128 loadWindow(const float* p) noexcept { return _mm_loadu_ps(p); }
#endif

// Fills y[0] to y[count - 1] from one channel; nothing is written when count is 0.
template <typename T>
void interpolatePortable(const T* data, double position, double increment, float* y, int count) noexcept
{
    int n = 0;
#if defined(__SSE2__)
    const __m128 half = _mm_set1_ps(0.5f), two = _mm_set1_ps(2.0f), twoHalf = _mm_set1_ps(2.5f),
                 oneHalf = _mm_set1_ps(1.5f);
    for (; n + 4 <= count; n += 4)
    {
        std::int64_t index[4];
        float frac[4];
        for (int k = 0; k < 4; ++k)
        {
            // Positions stay in double and only the fraction is narrowed to float, as a float
            // cannot hold a fraction at large frame numbers: 10000000.25 would become 10000000.
            const double p = position + static_cast<double>(n + k) * increment;
            index[k] = static_cast<std::int64_t>(p);
            frac[k] = static_cast<float>(p - static_cast<double>(index[k]));
        }
        // At this point each register holds the whole window of one output, not what its name
        // says. The transpose turns them into one tap across four outputs, and from there on the
        // names fit.
        __m128 sm1 = loadWindow(data + index[0] - 1);
        __m128 s0 = loadWindow(data + index[1] - 1);
        __m128 s1 = loadWindow(data + index[2] - 1);
        __m128 s2 = loadWindow(data + index[3] - 1);
        _MM_TRANSPOSE4_PS(sm1, s0, s1, s2);
        const __m128 f = _mm_loadu_ps(frac);
        // Catmull-Rom coefficients of the cubic through s0 at f = 0 and s1 at f = 1; sm1 and s2
        // only shape the slopes.
        const __m128 c1 = _mm_mul_ps(_mm_sub_ps(s1, sm1), half);
        const __m128 c2 = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(sm1, _mm_mul_ps(twoHalf, s0)), _mm_mul_ps(two, s1)),
                                     _mm_mul_ps(half, s2));
        const __m128 c3 = _mm_add_ps(_mm_mul_ps(oneHalf, _mm_sub_ps(s0, s1)), _mm_mul_ps(half, _mm_sub_ps(s2, sm1)));
        // Horner form, ((c3 f + c2) f + c1) f + s0. For taps 0, 0, 1, 1 and f = 0.5, the
        // coefficients are c1 = 0.5, c2 = 1.5, c3 = -1, and v goes 1, 1, 0.5.
        __m128 v = _mm_add_ps(_mm_mul_ps(c3, f), c2);
        v = _mm_add_ps(_mm_mul_ps(v, f), c1);
        _mm_storeu_ps(y + n, _mm_add_ps(_mm_mul_ps(v, f), s0));
    }
#endif
    // Takes the last one to three samples, or the whole block without SSE2. n carries on, so the
    // positions do too.
    for (; n < count; ++n)
        y[n] = interpolateAt(data, position, increment, n);
}

// The unnamed argument is the frame count that the AVX2 form needs for its wide loads; windows
// here load just their four frames. A null right means mono, and yRight is then left untouched.
void interpolateInt16Portable(const std::int16_t* left, const std::int16_t* right, std::int64_t, double position,
                              double increment, float* yLeft, float* yRight, int count)
{
    interpolatePortable(left, position, increment, yLeft, count);
    if (right != nullptr)
        interpolatePortable(right, position, increment, yRight, count);
}

void interpolateFloatPortable(const float* left, const float* right, std::int64_t, double position, double increment,
                              float* yLeft, float* yRight, int count)
{
    interpolatePortable(left, position, increment, yLeft, count);
    if (right != nullptr)
        interpolatePortable(right, position, increment, yRight, count);
}

// Adds to the output instead of replacing it, so voices mix by successive calls. yRight is read
// even for mono material, so the caller must pass a readable buffer there.
void accumulatePortable(const float* yLeft, const float* yRight, const float* amp, float gainLeft, float gainRight,
                        float* outLeft, float* outRight, int count)
{
    for (int n = 0; n < count; ++n)
    {
        outLeft[n] += yLeft[n] * amp[n] * gainLeft;
        outRight[n] += yRight[n] * amp[n] * gainRight;
    }
}

// Two groups of four, the most lanes lowPassPortable can filter in one call.
constexpr int portableLanes = 8;

// Filters 4 * Groups lanes in place. Unused lanes are loaded, filtered and stored like the others,
// so their buffers, coefficients and state entries must exist as well.
template <int Groups>
void lowPassPortableGroups(float* const* lanes, const float* a1, const float* a2, const float* a3, float* band,
                           float* low, int count) noexcept
{
    int n = 0;
#if defined(__SSE2__)
    // Two groups of four chains, four samples at a time: transposed so that one register
    // holds one sample of four chains, and the two groups' dependency chains overlap.
    __m128 c1[Groups], c2[Groups], c3[Groups], b[Groups], l[Groups];
    for (int g = 0; g < Groups; ++g)
    {
        c1[g] = _mm_loadu_ps(a1 + 4 * g);
        c2[g] = _mm_loadu_ps(a2 + 4 * g);
        c3[g] = _mm_loadu_ps(a3 + 4 * g);
        b[g] = _mm_loadu_ps(band + 4 * g);
        l[g] = _mm_loadu_ps(low + 4 * g);
    }
    const __m128 two = _mm_set1_ps(2.0f);
    for (; n + 4 <= count; n += 4)
    {
        __m128 x[Groups][4];
        for (int g = 0; g < Groups; ++g)
        {
            for (int k = 0; k < 4; ++k)
                x[g][k] = _mm_loadu_ps(lanes[4 * g + k] + n);
            _MM_TRANSPOSE4_PS(x[g][0], x[g][1], x[g][2], x[g][3]);
        }
        // Samples go in the outer loop because each needs the state left by the one before. The
        // groups are independent, so alternating between them gives the processor work while one
        // group's result is still pending.
        for (int j = 0; j < 4; ++j)
            for (int g = 0; g < Groups; ++g)
            {
                // Both new values are computed from the old b and l before either is overwritten.
                // With coefficients 0.5, 0.25, 0.125, zero state and input 1: nb = 0.25, nl =
                // 0.125, and the stored state becomes b = 0.5, l = 0.25. The output is nl, not the
                // stored l.
                const __m128 d = _mm_sub_ps(x[g][j], l[g]);
                const __m128 nb = _mm_add_ps(_mm_mul_ps(c1[g], b[g]), _mm_mul_ps(c2[g], d));
                const __m128 nl = _mm_add_ps(_mm_add_ps(l[g], _mm_mul_ps(c2[g], b[g])), _mm_mul_ps(c3[g], d));
                b[g] = _mm_sub_ps(_mm_mul_ps(two, nb), b[g]);
                l[g] = _mm_sub_ps(_mm_mul_ps(two, nl), l[g]);
                x[g][j] = nl;
            }
        for (int g = 0; g < Groups; ++g)
        {
            // A transpose undoes itself, so the same step brings the filtered samples back into
            // lane order.
            _MM_TRANSPOSE4_PS(x[g][0], x[g][1], x[g][2], x[g][3]);
            for (int k = 0; k < 4; ++k)
                _mm_storeu_ps(lanes[4 * g + k] + n, x[g][k]);
        }
    }
    // The state must reach memory before the scalar tail, which reads it from band and low.
    for (int g = 0; g < Groups; ++g)
    {
        _mm_storeu_ps(band + 4 * g, b[g]);
        _mm_storeu_ps(low + 4 * g, l[g]);
    }
#endif
    // With count = 10 the vector loop covers samples 0 to 7 and this covers 8 and 9, for padding
    // lanes too. Without SSE2, n is still 0 and it does everything.
    lowPassScalar(lanes, a1, a2, a3, band, low, 4 * Groups, n, count);
}

void lowPassPortable(float* const* lanes, const float* a1, const float* a2, const float* a3, float* band, float* low,
                     int usedLanes, int count)
{
    // Rounds up to whole groups: three lanes run as four, five as eight. usedLanes must not exceed
    // portableLanes, since further lanes would be skipped.
    if (usedLanes <= 4)
        lowPassPortableGroups<1>(lanes, a1, a2, a3, band, low, count);
    else
        lowPassPortableGroups<2>(lanes, a1, a2, a3, band, low, count);
}

const VoiceKernels portableKernels { "portable", portableLanes, 4, interpolateInt16Portable, interpolateFloatPortable,
                                     accumulatePortable, lowPassPortable };

// ---- AVX2 with FMA: eight samples per register, windows gathered ----

#if defined(MVS_VOICE_KERNELS_AVX2)
MVS_AVX2 inline __m256 catmullRom8(__m256 sm1, __m256 s0, __m256 s1, __m256 s2, __m256 f) noexcept
{
    // The same cubic as in interpolatePortable. Fused operations round once instead of twice, so
    // the last bits can differ between the two tables.
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 c1 = _mm256_mul_ps(_mm256_sub_ps(s1, sm1), half);
    // fnmadd gives sm1 - 2.5 s0 and fmsub gives 2 s1 - 0.5 s2; their sum is the quadratic
    // coefficient.
    const __m256 c2 = _mm256_add_ps(_mm256_fnmadd_ps(_mm256_set1_ps(2.5f), s0, sm1),
                                    _mm256_fmsub_ps(_mm256_set1_ps(2.0f), s1, _mm256_mul_ps(half, s2)));
    const __m256 c3 = _mm256_fmadd_ps(_mm256_set1_ps(1.5f), _mm256_sub_ps(s0, s1), _mm256_mul_ps(half, _mm256_sub_ps(s2, sm1)));
    return _mm256_fmadd_ps(_mm256_fmadd_ps(_mm256_fmadd_ps(c3, f, c2), f, c1), f, s0);
}

// Eight read positions: their integer frames and fractions.
struct Positions8
{
    // Frame numbers are 32 bits wide here, as the gathers take them, so positions must stay below
    // 2^31 frames.
    __m256i index;
    __m256 fraction;
};

// A register holds four doubles, so eight outputs take two halves; nLow and nHigh carry their
// sample numbers within the block.
MVS_AVX2 inline Positions8 positions8(__m256d position, __m256d increment, __m256d nLow, __m256d nHigh) noexcept
{
    const __m256d pLow = _mm256_add_pd(position, _mm256_mul_pd(nLow, increment));
    const __m256d pHigh = _mm256_add_pd(position, _mm256_mul_pd(nHigh, increment));
    const __m128i iLow = _mm256_cvttpd_epi32(pLow);
    const __m128i iHigh = _mm256_cvttpd_epi32(pHigh);
    const __m128 fLow = _mm256_cvtpd_ps(_mm256_sub_pd(pLow, _mm256_cvtepi32_pd(iLow)));
    const __m128 fHigh = _mm256_cvtpd_ps(_mm256_sub_pd(pHigh, _mm256_cvtepi32_pd(iHigh)));
    return { _mm256_setr_m128i(iLow, iHigh), _mm256_setr_m128(fLow, fHigh) };
}

// The four taps of eight windows out of sixteen consecutive frames a (frames 0..7) and b
// (8..15) that start one frame before the first window: tap t of output k is frame r[k] + t.
struct Taps8
{
    __m256 sm1, s0, s1, s2;
};

// The permute looks only at the low three bits of j, so both halves are permuted and the right one
// is chosen per output. j = 10 selects element 2 of b, which is frame 10.
MVS_AVX2 inline __m256 pick16(__m256 a, __m256 b, __m256i j) noexcept
{
    const __m256 inHigh = _mm256_castsi256_ps(_mm256_cmpgt_epi32(j, _mm256_set1_epi32(7)));
    return _mm256_blendv_ps(_mm256_permutevar8x32_ps(a, j), _mm256_permutevar8x32_ps(b, j), inHigh);
}

MVS_AVX2 inline Taps8 taps16(__m256 a, __m256 b, __m256i r) noexcept
{
    // r may be at most 12, so that the last tap, r + 3, is still within the sixteen frames.
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i r1 = _mm256_add_epi32(r, one), r2 = _mm256_add_epi32(r1, one), r3 = _mm256_add_epi32(r2, one);
    return { pick16(a, b, r), pick16(a, b, r1), pick16(a, b, r2), pick16(a, b, r3) };
}

// Eight outputs whose windows all fit in sixteen frames from the first window's start, and
// those frames inside the data: one load and permutes instead of gathers.
MVS_AVX2 inline bool fitsSixteen(const Positions8& at, std::int64_t frames, int& first) noexcept
{
    // Looking at the first and last index is enough only because positions do not decrease within
    // a block, which takes an increment of 0 or more.
    first = _mm256_cvtsi256_si32(at.index);
    const int last = _mm256_extract_epi32(at.index, 7);
    // The load covers frames first - 1 to first + 14, hence first + 15 <= frames; a distance of 12
    // puts the last tap on the sixteenth frame. At increment 1.5 eight outputs span 10 or 11
    // frames and fit; at 2.0 they span 14 and are gathered.
    return last - first <= 12 && static_cast<std::int64_t>(first) + 15 <= frames;
}

MVS_AVX2 inline Taps8 int16Taps(const std::int16_t* data, const Positions8& at, bool contiguous, int first) noexcept
{
    if (contiguous)
    {
        const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + first - 1));
        const __m256 a = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(raw)));
        const __m256 b = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(raw, 1)));
        return taps16(a, b, _mm256_sub_epi32(at.index, _mm256_set1_epi32(first)));
    }
    // 32 bits from frame i - 1 hold frames i - 1 and i; from frame i + 1, frames i + 1 and i + 2.
    const auto* base = reinterpret_cast<const int*>(data);
    const __m256i one = _mm256_set1_epi32(1);
    // Scale 2 makes the indices count 16-bit frames although 32 bits are fetched. Reads end at
    // frame i + 2, no further than the window itself.
    const __m256i lo = _mm256_i32gather_epi32(base, _mm256_sub_epi32(at.index, one), 2);
    const __m256i hi = _mm256_i32gather_epi32(base, _mm256_add_epi32(at.index, one), 2);
    // The earlier frame is in the low half: shifting up and back down extends its sign, while one
    // shift down extracts the later frame. 0xFFFE0003 gives 3 and -2.
    return { _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(lo, 16), 16)),
             _mm256_cvtepi32_ps(_mm256_srai_epi32(lo, 16)),
             _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(hi, 16), 16)),
             _mm256_cvtepi32_ps(_mm256_srai_epi32(hi, 16)) };
}

MVS_AVX2 inline Taps8 floatTaps(const float* data, const Positions8& at, bool contiguous, int first) noexcept
{
    // Two adjacent loads make up the sixteen frames, from first - 1 to first + 6 and from first +
    // 7 to first + 14.
    if (contiguous)
        return taps16(_mm256_loadu_ps(data + first - 1), _mm256_loadu_ps(data + first + 7),
                      _mm256_sub_epi32(at.index, _mm256_set1_epi32(first)));
    const __m256i one = _mm256_set1_epi32(1), two = _mm256_set1_epi32(2);
    return { _mm256_i32gather_ps(data, _mm256_sub_epi32(at.index, one), 4), _mm256_i32gather_ps(data, at.index, 4),
             _mm256_i32gather_ps(data, _mm256_add_epi32(at.index, one), 4),
             _mm256_i32gather_ps(data, _mm256_add_epi32(at.index, two), 4) };
}

// Both channels share the positions; each gets its own windows.
template <typename T, bool Stereo>
MVS_AVX2 void interpolateAvx2(const T* left, const T* right, std::int64_t frames, double position, double increment,
                              float* yLeft, float* yRight, int count) noexcept
{
    const __m256d p = _mm256_set1_pd(position), inc = _mm256_set1_pd(increment), eight = _mm256_set1_pd(8.0);
    // Sample numbers are kept as doubles and advanced by 8, which is exact, so positions come from
    // a product as in interpolateAt and do not drift.
    __m256d nLow = _mm256_setr_pd(0, 1, 2, 3), nHigh = _mm256_setr_pd(4, 5, 6, 7);
    int n = 0;
    for (; n + 8 <= count; n += 8)
    {
        const Positions8 at = positions8(p, inc, nLow, nHigh);
        int first = 0;
        // Decided anew for each eight outputs, since a block near the end of the data may have to
        // gather where earlier ones did not. One answer serves both channels, so right must have
        // as many frames as left.
        const bool contiguous = fitsSixteen(at, frames, first);
        Taps8 t;
        if constexpr (std::is_same_v<T, float>)
            t = floatTaps(left, at, contiguous, first);
        else
            t = int16Taps(left, at, contiguous, first);
        _mm256_storeu_ps(yLeft + n, catmullRom8(t.sm1, t.s0, t.s1, t.s2, at.fraction));
        if constexpr (Stereo)
        {
            if constexpr (std::is_same_v<T, float>)
                t = floatTaps(right, at, contiguous, first);
            else
                t = int16Taps(right, at, contiguous, first);
            _mm256_storeu_ps(yRight + n, catmullRom8(t.sm1, t.s0, t.s1, t.s2, at.fraction));
        }
        nLow = _mm256_add_pd(nLow, eight);
        nHigh = _mm256_add_pd(nHigh, eight);
    }
    // Up to seven remaining samples, at the same positions the vector loop would have used.
    for (; n < count; ++n)
    {
        yLeft[n] = interpolateAt(left, position, increment, n);
        if constexpr (Stereo)
            yRight[n] = interpolateAt(right, position, increment, n);
    }
}

MVS_AVX2 void interpolateInt16Avx2(const std::int16_t* left, const std::int16_t* right, std::int64_t frames,
                                   double position, double increment, float* yLeft, float* yRight, int count)
{
    // The test for a second channel is made once per call and becomes a template argument, so the
    // loop carries no branch for it.
    if (right != nullptr)
        interpolateAvx2<std::int16_t, true>(left, right, frames, position, increment, yLeft, yRight, count);
    else
        interpolateAvx2<std::int16_t, false>(left, nullptr, frames, position, increment, yLeft, nullptr, count);
}

MVS_AVX2 void interpolateFloatAvx2(const float* left, const float* right, std::int64_t frames, double position,
                                   double increment, float* yLeft, float* yRight, int count)
{
    if (right != nullptr)
        interpolateAvx2<float, true>(left, right, frames, position, increment, yLeft, yRight, count);
    else
        interpolateAvx2<float, false>(left, nullptr, frames, position, increment, yLeft, nullptr, count);
}

MVS_AVX2 void accumulateAvx2(const float* yLeft, const float* yRight, const float* amp, float gainLeft,
                             float gainRight, float* outLeft, float* outRight, int count)
{
    const __m256 gl = _mm256_set1_ps(gainLeft), gr = _mm256_set1_ps(gainRight);
    int n = 0;
    for (; n + 8 <= count; n += 8)
    {
        const __m256 a = _mm256_loadu_ps(amp + n);
        // Computes y * amp * gain + out with the final product and sum fused; the scalar tail
        // below applies the factors in the same order.
        _mm256_storeu_ps(outLeft + n, _mm256_fmadd_ps(_mm256_mul_ps(_mm256_loadu_ps(yLeft + n), a), gl,
                                                      _mm256_loadu_ps(outLeft + n)));
        _mm256_storeu_ps(outRight + n, _mm256_fmadd_ps(_mm256_mul_ps(_mm256_loadu_ps(yRight + n), a), gr,
                                                       _mm256_loadu_ps(outRight + n)));
    }
    for (; n < count; ++n)
    {
        outLeft[n] += yLeft[n] * amp[n] * gainLeft;
        outRight[n] += yRight[n] * amp[n] * gainRight;
    }
}

// Transposes eight rows of eight in place; applying it twice restores the input.
MVS_AVX2 inline void transpose8(__m256* r) noexcept
{
    // Unpack and shuffle work within 128-bit halves. With rows a to h, t0 is a0 b0 a1 b1 | a4 b4
    // a5 b5, and u0 becomes a0 b0 c0 d0 | a4 b4 c4 d4.
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    // Joins matching halves across registers: 0x20 takes the low ones, giving a0 to h0, and 0x31
    // the high ones, giving a4 to h4 in r[4].
    r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

constexpr int avx2Lanes = 16;

// As in lowPassPortableGroups, all 8 * Groups lanes must have valid buffers, coefficients and
// state, used or not.
template <int Groups>
MVS_AVX2 void lowPassAvx2Groups(float* const* lanes, const float* a1, const float* a2, const float* a3, float* band,
                                float* low, int count) noexcept
{
    // Two groups of eight chains, eight samples at a time, transposed so that one register
    // holds one sample of eight chains; the two groups' dependency chains overlap.
    __m256 c1[Groups], c2[Groups], c3[Groups], b[Groups], l[Groups];
    for (int g = 0; g < Groups; ++g)
    {
        c1[g] = _mm256_loadu_ps(a1 + 8 * g);
        c2[g] = _mm256_loadu_ps(a2 + 8 * g);
        c3[g] = _mm256_loadu_ps(a3 + 8 * g);
        b[g] = _mm256_loadu_ps(band + 8 * g);
        l[g] = _mm256_loadu_ps(low + 8 * g);
    }
    const __m256 two = _mm256_set1_ps(2.0f);
    int n = 0;
    for (; n + 8 <= count; n += 8)
    {
        __m256 x[Groups][8];
        for (int g = 0; g < Groups; ++g)
        {
            for (int k = 0; k < 8; ++k)
                x[g][k] = _mm256_loadu_ps(lanes[8 * g + k] + n);
            transpose8(x[g]);
        }
        for (int j = 0; j < 8; ++j)
            for (int g = 0; g < Groups; ++g)
            {
                // nb and nl both depend on the old state, so b and l change only after the two are
                // known.
                const __m256 d = _mm256_sub_ps(x[g][j], l[g]);
                const __m256 nb = _mm256_fmadd_ps(c1[g], b[g], _mm256_mul_ps(c2[g], d));
                const __m256 nl = _mm256_fmadd_ps(c3[g], d, _mm256_fmadd_ps(c2[g], b[g], l[g]));
                b[g] = _mm256_fmsub_ps(two, nb, b[g]);
                l[g] = _mm256_fmsub_ps(two, nl, l[g]);
                x[g][j] = nl;
            }
        for (int g = 0; g < Groups; ++g)
        {
            transpose8(x[g]);
            for (int k = 0; k < 8; ++k)
                _mm256_storeu_ps(lanes[8 * g + k] + n, x[g][k]);
        }
    }
    // Written back before lowPassScalar, which continues from memory: with count = 20 it takes
    // samples 16 to 19.
    for (int g = 0; g < Groups; ++g)
    {
        _mm256_storeu_ps(band + 8 * g, b[g]);
        _mm256_storeu_ps(low + 8 * g, l[g]);
    }
    lowPassScalar(lanes, a1, a2, a3, band, low, 8 * Groups, n, count);
}

MVS_AVX2 void lowPassAvx2(float* const* lanes, const float* a1, const float* a2, const float* a3, float* band,
                          float* low, int usedLanes, int count)
{
    // Nine lanes already cost the same as sixteen, while eight or fewer need a single group. The
    // limit is avx2Lanes.
    if (usedLanes <= 8)
        lowPassAvx2Groups<1>(lanes, a1, a2, a3, band, low, count);
    else
        lowPassAvx2Groups<2>(lanes, a1, a2, a3, band, low, count);
}

// Holding these function pointers is harmless on any processor; calling them is not, so the table
// is handed out only through the check in avx2().
const VoiceKernels avx2Kernels { "avx2", avx2Lanes, 8, interpolateInt16Avx2, interpolateFloatAvx2, accumulateAvx2,
                                 lowPassAvx2 };
#endif
} // namespace

const VoiceKernels& VoiceKernels::portable() noexcept
{
    return portableKernels;
}

const VoiceKernels* VoiceKernels::avx2() noexcept
{
#if defined(MVS_VOICE_KERNELS_AVX2)
    // FMA is a separate processor feature from AVX2, and the kernels use both. The static keeps
    // the answer, so the processor is queried only on the first call.
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return supported ? &avx2Kernels : nullptr;
#else
    return nullptr;
#endif
}

const VoiceKernels& VoiceKernels::best() noexcept
{
    // Chosen on the first call and kept for the life of the program. The portable table is the
    // fallback, so callers need no null check here, unlike with avx2().
    static const VoiceKernels& chosen = avx2() != nullptr ? *avx2() : portable();
    return chosen;
}
} // namespace mvs

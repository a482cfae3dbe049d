/*
 * Computes the reverb in short blocks, running each stage over a whole block before the next.
 * prepare must come before process: it scales the lengths, sizes the lines and finds how long a
 * block may be before reads would need samples not yet written. process cuts a call into such
 * blocks; processBlock takes the mono sum through predelay, low-pass and diffusers into both tank
 * halves, then sums the taps. Filter memories, the right half's last output and the oscillator
 * phases carry over between calls.
 */
#include "engine/PlateReverb.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mvs
{
namespace
{
// Reference lengths at 29761 Hz, in the order of PlateReverb::Line (predelay excluded).
constexpr int referenceLength[PlateReverb::numLines] = {
    0, 142, 107, 379, 277, 672, 4453, 1800, 3720, 908, 4217, 2656, 3163
};
// Only the index ties this table, tapLine and the Tap enum together, so a reordering must be made
// in all three.
constexpr int referenceTap[] = { 266, 2974, 1913, 1996, 1990, 187, 1066,
                                 353, 3627, 1228, 2673, 2111, 335, 121 };
// The line each tap reads, in the order of PlateReverb::Tap.
constexpr PlateReverb::Line tapLine[] = { PlateReverb::lineK, PlateReverb::lineK, PlateReverb::lineH, PlateReverb::lineL,
                                          PlateReverb::lineI, PlateReverb::lineF, PlateReverb::lineJ, PlateReverb::lineI,
                                          PlateReverb::lineI, PlateReverb::lineF, PlateReverb::lineJ, PlateReverb::lineK,
                                          PlateReverb::lineH, PlateReverb::lineL };
constexpr int minimumLineSize = 4;
constexpr double leftRateHz = 0.93;
constexpr double rightRateHz = 1.07;
} // namespace

PlateReverb::PlateReverb() = default;

// Rounds to the nearest sample, with 2 as the least. At 44100 Hz scale is about 1.4818, so 142
// becomes 210 and 672 becomes 996.
int PlateReverb::scaled(int length) const noexcept
{
    return juce::jmax(static_cast<int>(std::lround(scale * static_cast<float>(length))), 2);
}

void PlateReverb::prepare(double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    scale = static_cast<float>(sampleRate / referenceRate);
    excursion = 16.0f * scale;

    // Room for the swing beyond the nominal delay: at 44100 Hz excursion is about 23.7, so lineE
    // gets 996 + 33 = 1029 places, while its deepest interpolated read is 1020.
    const int modulatedExtra = static_cast<int>(excursion) + 10;
    for (int i = lineA; i < numLines; ++i)
    {
        const int d = scaled(referenceLength[i]);
        delayLength[i] = d;
        int size = 0;
        switch (i)
        {
            case lineE: case lineG: size = modulatedExtra + d; break;
            case lineI: case lineJ: case lineK: case lineL: size = d + 4; break;
            default: size = d + 6; break; // the allpasses A to D, F and H
        }
        lines[i].resize(juce::jmax(size, minimumLineSize));
    }
    delayLength[predelayLine] = 0;
    lines[predelayLine].resize(juce::jmax(2 + static_cast<int>(0.11 * sampleRate), minimumLineSize));

    for (int t = 0; t < numTaps; ++t)
        tapLength[t] = scaled(referenceTap[t]);

    // Reads inside a block must reach back before it, and taps must not reach round to a
    // place the block writes after their sample.
    blockLimit = maxBlock;
    for (int i = lineA; i < numLines; ++i)
    {
        const bool modulated = i == lineE || i == lineG;
        // The swing can bring a modulated read closer than the nominal delay, so that much comes
        // off. At 8000 Hz lineB, at 29 samples, sets the limit.
        blockLimit = juce::jmin(blockLimit, delayLength[i] - (modulated ? static_cast<int>(excursion) + 2 : 0));
    }
    for (int t = 0; t < numTaps; ++t)
        blockLimit = juce::jmin(blockLimit, lines[tapLine[t]].size() - tapLength[t]);
    blockLimit = juce::jmax(blockLimit, 1);
    clear();
}

// The oscillator phases are kept, so the modulation carries on from where it was.
void PlateReverb::clear() noexcept
{
    for (auto& line : lines)
        line.clear();
    bandwidthState = 0.0f;
    leftDampState = rightDampState = 0.0f;
    leftOut = rightOut = 0.0f;
}

// Truncates to whole samples. The least is 1 because processBlock reads the predelay line before
// it pushes the block, so a delay of 0 would ask for input not yet stored.
int PlateReverb::getPredelaySamples() const noexcept
{
    const int p = static_cast<int>(predelayMs * 0.001 * sampleRate);
    return p >= 1 ? juce::jmin(p, lines[predelayLine].size() - 2) : 1;
}

void PlateReverb::readDelayed(Line line, float* out, int n) const noexcept
{
    lines[line].forEachRead(delayLength[line], 0, n, [out](int i, float v) { out[i] = v; });
}

// The first tap of a sum overwrites out, so out needs no clearing, and ignores sign. Both tank
// halves must have advanced their lines by these n samples beforehand.
void PlateReverb::tap(Line line, Tap t, float* out, int n, float sign, bool first) const noexcept
{
    // Sample i's taps read after its own push: i + 1 - n pushes from the block's end.
    if (first)
        lines[line].forEachRead(tapLength[t], 1 - n, n, [out](int i, float v) { out[i] = v; });
    else
        lines[line].forEachRead(tapLength[t], 1 - n, n, [out, sign](int i, float v) { out[i] += sign * v; });
}

// Stores x + k v and returns v - k times the stored value. With k = 0.75 an impulse of 1 gives
// -0.75 at once and 1 - 0.5625 = 0.4375 one delay later. The line's own write index moves only at
// the final skip, so r and w track the places until then.
void PlateReverb::allpass(Line line, float* io, float k, int n) noexcept
{
    DelayLine& l = lines[line];
    float* buffer = l.data();
    const int size = l.size();
    int r = l.indexAt(delayLength[line], 0);
    int w = l.getWriteIndex();
    for (int i = 0; i < n;)
    {
        // A run in which neither the read nor the write place wraps.
        const int run = std::min({ n - i, size - r, size - w });
        const float* from = buffer + r;
        float* to = buffer + w;
        float* x = io + i;
        for (int j = 0; j < run; ++j)
        {
            const float v = from[j];
            const float written = x[j] + k * v;
            to[j] = written;
            x[j] = v - k * written;
        }
        // For size 216, r = 206, w = 200 and n = 64 the runs are 10 (r wraps), 6 (w wraps) and 48.
        i += run;
        r = r + run == size ? 0 : r + run;
        w = w + run == size ? 0 : w + run;
    }
    l.skip(n);
}

void PlateReverb::modulatedAllpass(Line line, float* io, const float* modulationSamples, int n) noexcept
{
    constexpr float k = 0.7f;
    DelayLine& l = lines[line];
    float* buffer = l.data();
    const auto base = static_cast<float>(delayLength[line]);
    int w = l.getWriteIndex();
    for (int i = 0; i < n; ++i)
    {
        // Interpolates between two neighbouring samples so that the delay glides: 996 - 10.25 =
        // 985.75 takes a quarter of the sample at 985 and three quarters of the one at 986.
        const float d = base + modulationSamples[i];
        const int whole = static_cast<int>(d);
        const float f = d - static_cast<float>(whole);
        const float e0 = buffer[l.indexAt(whole, i)];
        const float e1 = buffer[l.indexAt(whole + 1, i)];
        const float v = e0 + (e1 - e0) * f;
        const float x = io[i] + k * v;
        buffer[w] = x;
        io[i] = v - k * x;
        if (++w == l.size())
            w = 0;
    }
    l.skip(n);
}

// fromFirstDelay must be read before this call, which pushes new samples into that delay. g
// applies twice per half, so a trip round both halves is scaled by g to the fourth, about 0.32 at
// 0.75. dampState is a reference because the low-pass continues into the next block.
void PlateReverb::tankHalf(const HalfLines& half, const float* u, const float* feed, const float* modulationSamples,
                           const float* fromFirstDelay, float& dampState, float g, float dampingAmount, int n) noexcept
{
    float x[maxBlock];
    for (int i = 0; i < n; ++i)
        x[i] = u[i] + g * feed[i];
    modulatedAllpass(half.modulated, x, modulationSamples, n);
    lines[half.firstDelay].push(x, n);
    for (int i = 0; i < n; ++i)
    {
        dampState = dampingAmount * dampState + (1.0f - dampingAmount) * fromFirstDelay[i];
        x[i] = g * dampState;
    }
    allpass(half.allpass, x, 0.5f, n);
    lines[half.secondDelay].push(x, n);
}

void PlateReverb::process(const float* inLeft, const float* inRight, float* outLeft,
                          float* outRight, int numSamples) noexcept
{
    const int p = getPredelaySamples();
    const double leftInc = leftRateHz / sampleRate;
    const double rightInc = rightRateHz / sampleRate;
    constexpr double twoPi = 2.0 * std::numbers::pi;

    // The oscillators as rotating phasors: sample k of this call is at phase + k x increment,
    // one complex multiply on from the previous sample instead of a sin each. They start
    // exactly from the stored phases on every call, so rounding cannot build up.
    const double leftStep = twoPi * leftInc, rightStep = twoPi * rightInc;
    const double leftCos = std::cos(leftStep), leftSin = std::sin(leftStep);
    const double rightCos = std::cos(rightStep), rightSin = std::sin(rightStep);
    double sinL = std::sin(twoPi * phaseLeft), cosL = std::cos(twoPi * phaseLeft);
    double sinR = std::sin(twoPi * phaseRight), cosR = std::cos(twoPi * phaseRight);

    // The predelay is also read a whole block at a time, so a block may not be longer than p: 1 ms
    // at 44100 Hz gives blocks of at most 44.
    const int block = juce::jlimit(1, maxBlock, juce::jmin(blockLimit, p));
    for (int start = 0; start < numSamples; start += block)
        processBlock(inLeft + start, inRight + start, outLeft + start, outRight + start,
                     juce::jmin(block, numSamples - start), p, sinL, cosL, sinR, cosR, leftCos, leftSin, rightCos,
                     rightSin);

    if (numSamples > 0)
    {
        // Keeps the phases within one cycle so that they stay precise however long the reverb
        // runs.
        phaseLeft += numSamples * leftInc;
        phaseLeft -= std::floor(phaseLeft);
        phaseRight += numSamples * rightInc;
        phaseRight -= std::floor(phaseRight);
    }
}

void PlateReverb::processBlock(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n,
                               int predelay, double& sinL, double& cosL, double& sinR, double& cosR, double leftCos,
                               double leftSin, double rightCos, double rightSin) noexcept
{
    // The cap keeps the gain round the tank below one, so the tail dies away.
    const float g = juce::jlimit(0.0f, 0.98f, decay);
    const float dampingAmount = juce::jlimit(0.0f, 1.0f, damping);
    const float beta = juce::jlimit(0.0f, 1.0f, bandwidth);
    // At most the excursion that prepare allowed for in the line sizes and the block limit.
    const float swing = juce::jlimit(0.0f, 1.0f, modulation) * excursion;

    // The local arrays hold maxBlock samples, and an n of 0 would index fromJ and fromL at -1
    // below.
    if (n < 1 || n > maxBlock)
        return;
    float u[maxBlock], pre[maxBlock], mL[maxBlock], mR[maxBlock];
    float fromI[maxBlock], fromJ[maxBlock], fromK[maxBlock], fromL[maxBlock];

    for (int i = 0; i < n; ++i)
        u[i] = (inLeft[i] + inRight[i]) * 0.5f;
    lines[predelayLine].forEachRead(predelay, 0, n, [&pre](int i, float v) { pre[i] = v; });
    lines[predelayLine].push(u, n);

    for (int i = 0; i < n; ++i)
    {
        bandwidthState = beta * pre[i] + (1.0f - beta) * bandwidthState;
        u[i] = bandwidthState;
    }
    allpass(lineA, u, 0.75f, n);
    allpass(lineB, u, 0.75f, n);
    allpass(lineC, u, 0.625f, n);
    allpass(lineD, u, 0.625f, n);

    for (int i = 0; i < n; ++i)
    {
        // Rotating before use puts the first sample one step past the stored phase and the last
        // one exactly on the phase process stores afterwards, so calls join without a repeated
        // step. The new sine waits in a temporary because the cosine needs the old one.
        const double nextSinL = sinL * leftCos + cosL * leftSin;
        cosL = cosL * leftCos - sinL * leftSin;
        sinL = nextSinL;
        const double nextSinR = sinR * rightCos + cosR * rightSin;
        cosR = cosR * rightCos - sinR * rightSin;
        sinR = nextSinR;
        mL[i] = static_cast<float>(sinL) * swing;
        mR[i] = static_cast<float>(sinR) * swing;
    }

    // What the plain delays return in this block was written before it.
    readDelayed(lineI, fromI, n);
    readDelayed(lineJ, fromJ, n);
    readDelayed(lineK, fromK, n);
    readDelayed(lineL, fromL, n);

    // Left half, fed by the right half's output of the previous sample; right half, fed by
    // the left half's output of this sample.
    float feed[maxBlock];
    // For n = 4 the feed is rightOut, fromL[0], fromL[1], fromL[2]; fromL[3] is kept in rightOut
    // for the next block.
    feed[0] = rightOut;
    std::copy(fromL, fromL + n - 1, feed + 1);
    tankHalf({ lineE, lineI, lineF, lineJ }, u, feed, mL, fromI, leftDampState, g, dampingAmount, n);
    leftOut = fromJ[n - 1];
    tankHalf({ lineG, lineK, lineH, lineL }, u, fromJ, mR, fromK, rightDampState, g, dampingAmount, n);
    rightOut = fromL[n - 1];

    // The block's inputs have all been read by now, so the outputs may share their buffers.
    tap(lineK, tapK266, outLeft, n, 1.0f, true);
    tap(lineK, tapK2974, outLeft, n, 1.0f, false);
    tap(lineH, tapH1913, outLeft, n, -1.0f, false);
    tap(lineL, tapL1996, outLeft, n, 1.0f, false);
    tap(lineI, tapI1990, outLeft, n, -1.0f, false);
    tap(lineF, tapF187, outLeft, n, -1.0f, false);
    tap(lineJ, tapJ1066, outLeft, n, -1.0f, false);
    tap(lineI, tapI353, outRight, n, 1.0f, true);
    tap(lineI, tapI3627, outRight, n, 1.0f, false);
    tap(lineF, tapF1228, outRight, n, -1.0f, false);
    tap(lineJ, tapJ2673, outRight, n, 1.0f, false);
    tap(lineK, tapK2111, outRight, n, -1.0f, false);
    tap(lineH, tapH335, outRight, n, -1.0f, false);
    tap(lineL, tapL121, outRight, n, -1.0f, false);
    for (int i = 0; i < n; ++i)
    {
        outLeft[i] *= 0.6f;
        outRight[i] *= 0.6f;
    }
}
} // namespace mvs

/*
 * Makes a random variation of a preset, working on a copy. The draws come from one generator
 * passed by value, so equal inputs and generator state give an equal result, and adding or moving
 * a draw changes what a seed produces. The amount, capped at 1, widens the spread around fixed
 * centres. The layer count is drawn first, then the layers in order, then the master.
 */
#include "storage/RandomPreset.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mvs
{
namespace
{
float clampTo(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Each call is one generator step; the order of calls is part of the result for a seed.
struct Draws
{
    juce::Random& random;

    float u() { return random.nextFloat(); }
    // Maps the draw from 0..1 to -1..1, the upper end excluded.
    float s() { return 2.0f * u() - 1.0f; }
    int index(int n) { return random.nextInt(n); }
    bool coin() { return random.nextBool(); }
};

int drawLayerCount(Draws& d, const RandomPresetOptions& options)
{
    // 64-bit so that extreme bounds cannot overflow; the span is what one draw can cover.
    const juce::int64 span = std::max<juce::int64>((juce::int64) options.maxLayers - options.minLayers + 1, 1);
    const auto drawn = (juce::int64) options.minLayers
                       + d.index((int) std::min<juce::int64>(span, std::numeric_limits<int>::max()));
    return (int) juce::jlimit<juce::int64>(1, Preset::numLayers, drawn);
}
} // namespace

Preset randomisePreset(const Preset& current, const std::vector<InstrumentCandidate>& candidates,
                       const RandomPresetOptions& options, juce::Random random)
{
    Preset p = current;
    // "Not above zero" also covers a NaN amount, which would otherwise spread NaN everywhere.
    if (!(options.amount > 0.0f))
        return p;
    const float a = std::min(options.amount, 1.0f);

    Draws d { random };
    const int n = drawLayerCount(d, options);

    const int numCandidates = (int) candidates.size();
    // Holds the indices of candidates not yet used, so no candidate repeats until each has had a
    // turn.
    std::vector<int> pool;
    for (int k = 0; k < numCandidates; ++k)
        pool.push_back(k);

    for (int i = 0; i < Preset::numLayers; ++i)
    {
        auto& l = p.layers[(size_t) i];
        const bool first = i == 0;

        l.solo = false;
        l.mute = false;
        // Layers from n on are switched off and keep their instrument, but still get new settings
        // and use up draws.
        l.enabled = i < n;

        if (options.pickInstruments && numCandidates > 0 && i < n)
        {
            // With 3 candidates and 5 layers, the fourth layer finds the pool empty and refills
            // it.
            if (pool.empty())
                for (int k = 0; k < numCandidates; ++k)
                    pool.push_back(k);
            const int k = d.index((int) pool.size());
            const auto& c = candidates[(size_t) pool[(size_t) k]];
            // c refers into candidates, not into the pool, so it stays valid after this erase.
            pool.erase(pool.begin() + k);
            l.file = c.file;
            l.presetIndex = c.presetIndex;
            l.bank = c.bank;
            l.program = c.program;
            l.instrumentName = c.instrumentName;
        }

        // Later layers sit lower: layer 1 centres on -8 dB and layer 5 on -16. Layer 9 centres on
        // -24, which the clamp below raises to -18.
        const float centre = first ? 0.0f : -6.0f - 2.0f * (float) i;
        l.volumeDb = clampTo(centre + 4.0f * a * d.s(), -18.0f, 0.0f);
        l.pan = 0.0f;

        if (first)
            l.cutoffHz = 20000.0f;
        else
            l.cutoffHz = std::exp(clampTo(std::log(8000.0f) + 1.2f * a * d.s(), std::log(1500.0f), std::log(20000.0f)));

        l.reverb = clampTo(25.0f + 20.0f * a * d.s(), 0.0f, 60.0f);

        // The chance of a delay grows with the amount, up to 35 percent. The second draw happens
        // just when the delay is on, so the number of draws varies.
        if (d.u() < 0.35f * a)
            l.delay = clampTo(15.0f + 12.0f * a * d.s(), 0.0f, 40.0f);
        else
            l.delay = 0.0f;

        l.releaseSec = std::exp(clampTo(std::log(0.4f) + a * d.s(), std::log(0.1f), std::log(2.5f)));

        l.tune = 0.0f;
        // The tests short-circuit, so the first layer and amounts up to 0.6 use no draw here. The
        // shift is a whole octave either way.
        if (!first && a > 0.6f && d.u() < 0.25f)
            l.tune = d.coin() ? 12.0f : -12.0f;

        if (first)
        {
            l.chorus = 0.0f;
            l.comp = clampTo(20.0f + 10.0f * a * d.s(), 0.0f, 40.0f);
            l.lowDb = 0.0f;
        }
        else
        {
            if (d.u() < 0.4f * a)
                l.chorus = clampTo(30.0f + 15.0f * a * d.s(), 10.0f, 60.0f);
            else
                l.chorus = 0.0f;
            l.comp = 0.0f;
            // The outer factor also shrinks the -2 dB offset: an amount of 0.5 gives -1.5 to -0.5
            // dB, and 1 gives -4 to 0.
            l.lowDb = a * clampTo(2.0f * a * d.s() - 2.0f, -6.0f, 2.0f);
        }

        l.midDb = a * clampTo(1.5f * a * d.s(), -4.0f, 3.0f);

        if (first)
            l.highDb = a * clampTo(1.0f + a * d.s(), 0.0f, 3.0f);
        else
            l.highDb = a * clampTo(2.0f * a * d.s() - 1.0f, -6.0f, 2.0f);
    }

    // The master is drawn after the layers, so this option does not alter the layers a seed gives.
    if (options.randomiseMaster)
    {
        p.master.reverb = clampTo(25.0f + 15.0f * a * d.s(), 5.0f, 50.0f);
        p.master.delay = clampTo(10.0f + 10.0f * a * d.s(), 0.0f, 30.0f);
    }

    // displayName prefers the description, so clearing it lets the newly picked instruments show
    // instead.
    p.description = {};
    return p;
}
} // namespace mvs

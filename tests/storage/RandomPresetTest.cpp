/*
 * Drives mvs::randomisePreset with a fixed preset, generated candidates and explicit seeds, so a
 * failure repeats exactly. The helpers build inputs whose old and new values are easy to tell
 * apart. Most tests then check what holds for a whole series of seeds, such as ranges, counts and
 * kept fields. The last one instead replays the random draws beside the function and compares
 * exact values, so it depends on the order and number of draws.
 */
#include "storage/RandomPreset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using mvs::InstrumentCandidate;
using mvs::Preset;
using mvs::RandomPresetOptions;

namespace
{
// The values are chosen to show what happens to them. Pan 33, solo and mute must be reset, while
// autoPan, tremolo and vibe must survive. Preset indices start at 100, clear of the candidates' 0
// to 4, so a kept instrument can't pass for a dealt one.
Preset makeCurrent()
{
    Preset p;
    p.name = "Current";
    p.description = "will be cleared";
    p.layerCount = 6;
    for (int i = 0; i < Preset::numLayers; ++i)
    {
        auto& l = p.layers[(size_t) i];
        l.file.path = "/old/" + juce::String(i) + ".sf2";
        l.instrumentName = "Old " + juce::String(i);
        l.presetIndex = 100 + i;
        l.pan = 33.0f;
        l.solo = true;
        l.mute = true;
        l.autoPan = 11.0f + (float) i;
        l.autoPanRate = 2.5f;
        l.tremolo = 12.0f;
        l.tremoloRate = 7.0f;
        l.vibe = 13.0f;
        l.vibeRate = 4.0f;
        l.midiChannel = i + 1;
    }
    p.master.volumeDb = -4.0f;
    p.master.delayTime = 600.0f;
    p.master.limiter = false;
    return p;
}

// presetIndex equals the position in the list, which lets a test go from a layer back to its
// candidate. Candidate 2, for instance, has bank 12 and program 22.
std::vector<InstrumentCandidate> makeCandidates(int count)
{
    std::vector<InstrumentCandidate> list;
    for (int k = 0; k < count; ++k)
    {
        InstrumentCandidate c;
        c.file.path = "/new/" + juce::String(k) + ".sfz";
        c.file.fileName = juce::String(k) + ".sfz";
        c.presetIndex = k;
        c.bank = 10 + k;
        c.program = 20 + k;
        c.instrumentName = "New " + juce::String(k);
        list.push_back(c);
    }
    return list;
}

RandomPresetOptions options(float amount, int minLayers = 2, int maxLayers = 4, bool pick = true, bool master = false)
{
    RandomPresetOptions o;
    o.amount = amount;
    o.minLayers = minLayers;
    o.maxLayers = maxLayers;
    o.pickInstruments = pick;
    o.randomiseMaster = master;
    return o;
}

// Counts the enabled layers and checks that they have no gap: n equals i only while every earlier
// layer was enabled. With layers 0, 1 and 3 on, n is 2 when i is 3, and the check fails. The count
// is still returned, as EXPECT_EQ doesn't stop the test.
int enabledCount(const Preset& p)
{
    int n = 0;
    for (int i = 0; i < Preset::numLayers; ++i)
    {
        if (p.layers[(size_t) i].enabled)
        {
            EXPECT_EQ(n, i) << "enabled layers must be a prefix";
            ++n;
        }
    }
    return n;
}
} // namespace

TEST(RandomPreset, NoAmountMeansNoChange)
{
    const auto current = makeCurrent();
    // NaN compares false with every number, so a plain "amount <= 0" test would let it through. It
    // has to count as no amount too.
    for (float amount : { 0.0f, -1.0f, std::nanf("") })
    {
        juce::Random random(7);
        // Wide layer limits, instrument picking and the master are all switched on, so a run that
        // did draw would have much to change.
        const auto result = mvs::randomisePreset(current, makeCandidates(3), options(amount, 1, 10, true, true), random);
        EXPECT_TRUE(result == current) << amount;
        // The description has to survive here, whereas a run with a positive amount empties it.
        EXPECT_EQ(result.description, current.description);
        EXPECT_EQ(random.nextInt(), juce::Random(7).nextInt()); // the caller's generator is untouched
    }
}

TEST(RandomPreset, SameSeedSameResultAndAmountCapsAtOne)
{
    const auto current = makeCurrent();
    const auto candidates = makeCandidates(4);
    for (juce::int64 seed : { 1LL, 42LL, 1700000000000LL })
    {
        const auto a = mvs::randomisePreset(current, candidates, options(0.35f), juce::Random(seed));
        const auto b = mvs::randomisePreset(current, candidates, options(0.35f), juce::Random(seed));
        EXPECT_TRUE(a == b);
        // The master is included, so the cap at 1 has to hold for its draws as well as for the
        // layers.
        const auto one = mvs::randomisePreset(current, candidates, options(1.0f, 2, 4, true, true), juce::Random(seed));
        const auto two = mvs::randomisePreset(current, candidates, options(2.0f, 2, 4, true, true), juce::Random(seed));
        EXPECT_TRUE(one == two);
    }
    // Guards the equalities above, which a function that ignored its seed would also satisfy.
    const auto s1 = mvs::randomisePreset(current, candidates, options(0.35f), juce::Random(1));
    const auto s2 = mvs::randomisePreset(current, candidates, options(0.35f), juce::Random(2));
    EXPECT_FALSE(s1 == s2);
}

TEST(RandomPreset, NumberOfSwitchedOnLayers)
{
    // Expected counts stay within 1 to 10 whatever the limits say. A maximum below the minimum
    // yields the minimum, so 5 and 3 give 5, while 9 and 14 can give only 9 or 10.
    struct Case { int minLayers, maxLayers; std::set<int> allowed; };
    const Case cases[] = {
        { 2, 4, { 2, 3, 4 } },
        { 5, 3, { 5 } },
        { -3, 0, { 1 } },
        { 9, 14, { 9, 10 } },
        { 1, 10, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } },
        { std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), { 1, 10 } },
    };
    const auto current = makeCurrent();
    for (const auto& c : cases)
    {
        std::set<int> seen;
        // With ten possible counts, 400 seeds leave next to no chance of one not turning up, which
        // the comparison of seen with allowed relies on.
        for (int k = 0; k < 400; ++k)
        {
            // Seeds like the wall-clock milliseconds the caller uses: the generator's first
            // output for a tiny seed is tiny, which would always pick the lowest count.
            const juce::int64 seed = 1766000000000LL + 7919LL * k;
            const auto p = mvs::randomisePreset(current, {}, options(0.35f, c.minLayers, c.maxLayers), juce::Random(seed));
            const int n = enabledCount(p);
            EXPECT_TRUE(c.allowed.count(n) == 1) << c.minLayers << ".." << c.maxLayers << " gave " << n;
            seen.insert(n);
            // layerCount is separate from the number of enabled layers: it stays at 6 whichever
            // count was drawn.
            EXPECT_EQ(p.layerCount, current.layerCount);
        }
        // For the full int range only membership in the allowed set is checked, not that both 1
        // and 10 occur.
        if (c.minLayers != std::numeric_limits<int>::min())
        {
            EXPECT_EQ(seen, c.allowed) << c.minLayers << ".." << c.maxLayers;
        }
    }
}

TEST(RandomPreset, CandidatesAreDealtWithoutRepeatUntilThePoolEmpties)
{
    const auto current = makeCurrent();
    const auto candidates = makeCandidates(3);
    for (juce::int64 seed = 1766000000000LL; seed < 1766000000000LL + 50 * 977; seed += 977)
    {
        // Equal limits force four layers onto three candidates, so the fourth layer has to draw
        // from a pool that has already been emptied once.
        const auto p = mvs::randomisePreset(current, candidates, options(0.5f, 4, 4), juce::Random(seed));
        std::set<int> firstThree;
        for (int i = 0; i < 3; ++i)
        {
            const auto& l = p.layers[(size_t) i];
            firstThree.insert(l.presetIndex);
            const auto& c = candidates[(size_t) l.presetIndex];
            EXPECT_EQ(l.file, c.file);
            EXPECT_EQ(l.bank, c.bank);
            EXPECT_EQ(l.program, c.program);
            EXPECT_EQ(l.instrumentName, c.instrumentName);
        }
        // A set drops duplicates, so a size of three proves that each candidate was dealt once to
        // the first three layers.
        EXPECT_EQ(firstThree.size(), 3u);
        // The fourth layer may repeat any candidate, but it must have received one: its old file
        // was under /old/ and its old index was 103.
        EXPECT_TRUE(p.layers[3].presetIndex >= 0 && p.layers[3].presetIndex < 3);
        EXPECT_TRUE(p.layers[3].file.path.startsWith("/new/"));
        // Layers past the enabled count receive no instrument and keep the one they had.
        for (size_t i = 4; i < 10; ++i)
        {
            EXPECT_EQ(p.layers[i].file, current.layers[i].file);
            EXPECT_EQ(p.layers[i].presetIndex, current.layers[i].presetIndex);
        }
    }
}

TEST(RandomPreset, WithoutInstrumentsEveryLayerKeepsItsOwnButSettingsAreDrawn)
{
    const auto current = makeCurrent();
    const auto noCandidates = mvs::randomisePreset(current, {}, options(0.8f), juce::Random(3));
    const auto notPicking = mvs::randomisePreset(current, makeCandidates(5), options(0.8f, 2, 4, false), juce::Random(3));
    for (const auto* p : { &noCandidates, &notPicking })
    {
        for (size_t i = 0; i < 10; ++i)
        {
            EXPECT_EQ(p->layers[i].file, current.layers[i].file);
            EXPECT_EQ(p->layers[i].instrumentName, current.layers[i].instrumentName);
            EXPECT_EQ(p->layers[i].presetIndex, current.layers[i].presetIndex);
        }
        // Layer 2 may be switched off here, since the count can be 2, yet its settings must still
        // have been drawn.
        EXPECT_NE(p->layers[2].volumeDb, current.layers[2].volumeDb);
        EXPECT_NE(p->layers[0].reverb, current.layers[0].reverb);
    }
    // With no instrument draws the two runs consume the same numbers.
    EXPECT_TRUE(noCandidates == notPicking);
}

TEST(RandomPreset, FixedValuesRangesAndUntouchedFields)
{
    const auto current = makeCurrent();
    const auto candidates = makeCandidates(2);
    // Collected over all seeds and amounts, because a single run may well transpose nothing.
    bool sawTranspose = false;
    for (float amount : { 0.1f, 0.5f, 1.0f })
    {
        for (juce::int64 seed = 1766000000000LL; seed < 1766000000000LL + 200 * 131; seed += 131)
        {
            const auto p = mvs::randomisePreset(current, candidates, options(amount, 1, 10), juce::Random(seed));
            SCOPED_TRACE(testing::Message() << "amount " << amount << " seed " << seed);
            EXPECT_EQ(p.name, current.name);
            EXPECT_TRUE(p.description.isEmpty());
            EXPECT_EQ(p.layerCount, current.layerCount);
            EXPECT_EQ(p.master.volumeDb, current.master.volumeDb);
            EXPECT_EQ(p.master.delayTime, current.master.delayTime);
            EXPECT_EQ(p.master.reverb, current.master.reverb); // master not asked for
            EXPECT_EQ(p.master.limiter, current.master.limiter);

            // The first layer keeps a full-range sound: cutoff, tune, chorus and low band are
            // fixed, and it alone may get compression.
            const auto& first = p.layers[0];
            EXPECT_EQ(first.cutoffHz, 20000.0f);
            EXPECT_EQ(first.tune, 0.0f);
            EXPECT_EQ(first.chorus, 0.0f);
            EXPECT_EQ(first.lowDb, 0.0f);
            EXPECT_GE(first.comp, 0.0f);
            EXPECT_LE(first.comp, 40.0f);
            EXPECT_GE(first.highDb, 0.0f);

            // Visits all ten layers, whatever count was drawn, so disabled layers have to obey the
            // same ranges and resets.
            for (size_t i = 0; i < 10; ++i)
            {
                const auto& l = p.layers[i];
                const auto& was = current.layers[i];
                EXPECT_EQ(l.pan, 0.0f);
                EXPECT_FALSE(l.solo);
                EXPECT_FALSE(l.mute);
                EXPECT_EQ(l.autoPan, was.autoPan);
                EXPECT_EQ(l.autoPanRate, was.autoPanRate);
                EXPECT_EQ(l.tremolo, was.tremolo);
                EXPECT_EQ(l.tremoloRate, was.tremoloRate);
                EXPECT_EQ(l.vibe, was.vibe);
                EXPECT_EQ(l.vibeRate, was.vibeRate);
                EXPECT_EQ(l.midiChannel, was.midiChannel);
                EXPECT_GE(l.volumeDb, -18.0f);
                EXPECT_LE(l.volumeDb, 0.0f);
                EXPECT_GE(l.reverb, 0.0f);
                EXPECT_LE(l.reverb, 60.0f);
                EXPECT_GE(l.delay, 0.0f);
                EXPECT_LE(l.delay, 40.0f);
                // Release and cutoff are drawn as logarithms, and exp(log(x)) can round slightly
                // past x, hence the small relative tolerance on their limits.
                EXPECT_GE(l.releaseSec, 0.1f * 0.9999f);
                EXPECT_LE(l.releaseSec, 2.5f * 1.0001f);
                if (i > 0)
                {
                    EXPECT_EQ(l.comp, 0.0f);
                    EXPECT_GE(l.cutoffHz, 1500.0f * 0.9999f);
                    EXPECT_LE(l.cutoffHz, 20000.0f * 1.0001f);
                    // Chorus is either off or at least 10; nothing between may occur.
                    EXPECT_TRUE(l.chorus == 0.0f || (l.chorus >= 10.0f && l.chorus <= 60.0f));
                    EXPECT_TRUE(l.tune == 0.0f || l.tune == 12.0f || l.tune == -12.0f);
                    // Transposition needs an amount above 0.6, so only the runs at 1.0 can set
                    // sawTranspose.
                    if (amount <= 0.6f)
                    {
                        EXPECT_EQ(l.tune, 0.0f);
                    }
                    sawTranspose = sawTranspose || l.tune != 0.0f;
                }
            }
        }
    }
    EXPECT_TRUE(sawTranspose);

    const auto withMaster = mvs::randomisePreset(current, {}, options(1.0f, 2, 4, true, true), juce::Random(9));
    EXPECT_GE(withMaster.master.reverb, 5.0f);
    EXPECT_LE(withMaster.master.reverb, 50.0f);
    EXPECT_GE(withMaster.master.delay, 0.0f);
    EXPECT_LE(withMaster.master.delay, 30.0f);
    EXPECT_EQ(withMaster.master.chorus, current.master.chorus);
}

// Replays the documented draw sequence for the first two layers, so a change in the order of
// draws (which would change every stored seed's result) is caught.
TEST(RandomPreset, DrawOrderForTheFirstLayers)
{
    const float a = 1.0f;
    for (juce::int64 seed : { 5LL, 123456789LL, 1766000012345LL, 1766000099999LL, 1766123456789LL })
    {
        SCOPED_TRACE(seed);
        // Equal limits fix the count at 3, and the empty candidate list removes the instrument
        // draws, which the replay below leaves out.
        const auto p = mvs::randomisePreset(makeCurrent(), {}, options(a, 3, 3), juce::Random(seed));
        // Runs in step with the function's own generator. Each expectation must use up as many
        // numbers as the function did, or every later one fails as well.
        juce::Random r(seed);
        // Maps a draw from [0, 1) to [-1, 1) and uses up one number per call.
        auto s = [&r] { return 2.0f * r.nextFloat() - 1.0f; };
        auto clampTo = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };

        // The result can only be 0, but the call still advances the generator, so it can't be left
        // out.
        EXPECT_EQ(r.nextInt(1), 0); // the layer-count draw, over a single value

        const auto& l0 = p.layers[0];
        // The ceiling is 0 dB, so positive draws are cut off: s = 0.5 gives 2, limited to 0, while
        // s = -0.5 gives -2 dB.
        EXPECT_FLOAT_EQ(l0.volumeDb, clampTo(4.0f * a * s(), -18.0f, 0.0f));
        EXPECT_FLOAT_EQ(l0.reverb, clampTo(25.0f + 20.0f * a * s(), 0.0f, 60.0f));
        // The chance draw always happens, the value draw only when it succeeds, so the numbers
        // used vary with the seed.
        if (r.nextFloat() < 0.35f * a)
            EXPECT_FLOAT_EQ(l0.delay, clampTo(15.0f + 12.0f * a * s(), 0.0f, 40.0f));
        else
            EXPECT_EQ(l0.delay, 0.0f);
        // The spread is a factor around 0.4 s: at a = 1 it runs from about 0.147 to 1.087 s,
        // inside the limits.
        EXPECT_FLOAT_EQ(l0.releaseSec, std::exp(clampTo(std::log(0.4f) + a * s(), std::log(0.1f), std::log(2.5f))));
        EXPECT_FLOAT_EQ(l0.comp, clampTo(20.0f + 10.0f * a * s(), 0.0f, 40.0f));
        // The amount counts twice, inside the limit and outside. With s = 1, a = 1 gives 1.5 dB
        // but a = 0.5 gives 0.375 dB.
        EXPECT_FLOAT_EQ(l0.midDb, a * clampTo(1.5f * a * s(), -4.0f, 3.0f));
        EXPECT_FLOAT_EQ(l0.highDb, a * clampTo(1.0f + a * s(), 0.0f, 3.0f));

        const auto& l1 = p.layers[1];
        EXPECT_FLOAT_EQ(l1.volumeDb, clampTo(-8.0f + 4.0f * a * s(), -18.0f, 0.0f));
        // The upper limit does take effect here: s = 1 would give about 26560 Hz and is held at
        // 20000, while s = -1 gives about 2410 Hz.
        EXPECT_FLOAT_EQ(l1.cutoffHz, std::exp(clampTo(std::log(8000.0f) + 1.2f * a * s(), std::log(1500.0f), std::log(20000.0f))));
        EXPECT_FLOAT_EQ(l1.reverb, clampTo(25.0f + 20.0f * a * s(), 0.0f, 60.0f));
        if (r.nextFloat() < 0.35f * a)
            EXPECT_FLOAT_EQ(l1.delay, clampTo(15.0f + 12.0f * a * s(), 0.0f, 40.0f));
        else
            EXPECT_EQ(l1.delay, 0.0f);
        EXPECT_FLOAT_EQ(l1.releaseSec, std::exp(clampTo(std::log(0.4f) + a * s(), std::log(0.1f), std::log(2.5f))));
        // Unlike the delay and chorus chances, this one isn't scaled by the amount. A hit uses a
        // further draw for the direction.
        if (r.nextFloat() < 0.25f)
            EXPECT_EQ(l1.tune, r.nextBool() ? 12.0f : -12.0f);
        else
            EXPECT_EQ(l1.tune, 0.0f);
        if (r.nextFloat() < 0.4f * a)
            EXPECT_FLOAT_EQ(l1.chorus, clampTo(30.0f + 15.0f * a * s(), 10.0f, 60.0f));
        else
            EXPECT_EQ(l1.chorus, 0.0f);
        EXPECT_FLOAT_EQ(l1.lowDb, a * clampTo(2.0f * a * s() - 2.0f, -6.0f, 2.0f));
        EXPECT_FLOAT_EQ(l1.midDb, a * clampTo(1.5f * a * s(), -4.0f, 3.0f));
        EXPECT_FLOAT_EQ(l1.highDb, a * clampTo(2.0f * a * s() - 1.0f, -6.0f, 2.0f));
    }
}

/*
 * Checks the rules behind two indicator lights and the shape of a layer's wave, all without
 * building a component. The two light tests run tables of named cases: a case changes fresh
 * settings through a small function and compares the answer with the expected light. The wave
 * tests follow one chain, from a layer index and name to a seed, from the seed to a phase and two
 * frequencies, and from those to a path inside a card.
 */
#include "ui/screen/layers/LayerEffects.h"
#include "ui/screen/layers/LayerWave.h"
#include "ui/screen/master/MasterChanges.h"

#include <gtest/gtest.h>

#include <functional>

namespace mvs
{
namespace
{
// The function changes default settings in place. It is kept as a std::function so that generic
// lambdas of different types fit into one table.
struct ThresholdCase
{
    const char* what;
    std::function<void(AudioEngine::LayerSettings&)> set;
    bool lit;
};
} // namespace

TEST(LayerEffects, ResetValuesAreDarkAndEachThresholdLightsJustPastItsEdge)
{
    // Untouched settings must be dark; the table below relies on it, as a case changes just the
    // fields it names.
    AudioEngine::LayerSettings reset;
    EXPECT_FALSE(layerHasActiveEffects(reset));

    // Edge values themselves stay dark, so the comparisons are strict: pan 0.5 is dark and -0.51
    // lit, which also shows that the sign does not matter. Cutoff works downwards: 19600 is dark
    // and 19599 already lit. When a threshold moves, both of its neighbouring cases have to move
    // with it.
    const ThresholdCase cases[] = {
        { "pan 0.5", [](auto& s) { s.pan = 0.5f; }, false },
        { "pan -0.51", [](auto& s) { s.pan = -0.51f; }, true },
        { "tune 1", [](auto& s) { s.tune = 1.0f; }, true },
        { "tune -1", [](auto& s) { s.tune = -1.0f; }, true },
        { "reverb 0.25", [](auto& s) { s.reverb = 0.25f; }, false },
        { "reverb 0.3", [](auto& s) { s.reverb = 0.3f; }, true },
        { "delay 0.3", [](auto& s) { s.delay = 0.3f; }, true },
        { "chorus 0.3", [](auto& s) { s.chorus = 0.3f; }, true },
        { "comp 0.3", [](auto& s) { s.comp = 0.3f; }, true },
        { "release 0.014", [](auto& s) { s.release = 0.014f; }, false },
        { "release 0.016", [](auto& s) { s.release = 0.016f; }, true },
        { "low 0.05", [](auto& s) { s.low = 0.05f; }, false },
        { "low -0.06", [](auto& s) { s.low = -0.06f; }, true },
        { "mid 0.06", [](auto& s) { s.mid = 0.06f; }, true },
        { "high 0.06", [](auto& s) { s.high = 0.06f; }, true },
        { "cutoff 19600", [](auto& s) { s.cutoff = 19600.0f; }, false },
        { "cutoff 19599", [](auto& s) { s.cutoff = 19599.0f; }, true },
        { "autopan 0.3", [](auto& s) { s.autopan = 0.3f; }, true },
        { "tremolo 0.3", [](auto& s) { s.tremolo = 0.3f; }, true },
        { "vibe 0.3", [](auto& s) { s.vibe = 0.3f; }, true },
        // What the button never looks at.
        { "volume -20", [](auto& s) { s.volume = -20.0f; }, false },
        { "rates", [](auto& s) { s.autopanRate = 8.0f; s.tremoloRate = 9.0f; s.vibeRate = 0.2f; }, false },
        { "switches and channel", [](auto& s) { s.enabled = false; s.solo = true; s.mute = true; s.midiChannel = 5; }, false },
    };
    for (const auto& c : cases)
    {
        // New settings for each case, so a value that lights the button cannot leak into the next
        // one.
        AudioEngine::LayerSettings s;
        c.set(s);
        EXPECT_EQ(layerHasActiveEffects(s), c.lit) << c.what;
    }
}

TEST(MasterChanges, DefaultsAreDarkAndEachThresholdLightsJustPastItsEdge)
{
    // Defaults are the dark reference here, as reset values are for a layer.
    AudioEngine::MasterSettings defaults;
    EXPECT_FALSE(masterHasChanges(defaults));
    // Distance counts in both directions: reverb is dark at 50.25 but lit at 49.7. The tolerance
    // differs by field, since a delay time of 381 is dark and 381.5 lit, while a tail of 2510 is
    // dark and 2520 lit. The last case sets three fields at once to show that none of them counts.
    const struct
    {
        const char* what;
        std::function<void(AudioEngine::MasterSettings&)> set;
        bool lit;
    } cases[] = {
        { "low 0.05", [](auto& s) { s.low = 0.05f; }, false },
        { "low 0.06", [](auto& s) { s.low = 0.06f; }, true },
        { "mid -0.06", [](auto& s) { s.mid = -0.06f; }, true },
        { "high 0.06", [](auto& s) { s.high = 0.06f; }, true },
        { "reverb 50.25", [](auto& s) { s.reverb = 50.25f; }, false },
        { "reverb 49.7", [](auto& s) { s.reverb = 49.7f; }, true },
        { "delay 50.3", [](auto& s) { s.delay = 50.3f; }, true },
        { "delay time 381", [](auto& s) { s.delayTime = 381.0f; }, false },
        { "delay time 381.5", [](auto& s) { s.delayTime = 381.5f; }, true },
        { "tail 2510", [](auto& s) { s.delayTail = 2510.0f; }, false },
        { "tail 2520", [](auto& s) { s.delayTail = 2520.0f; }, true },
        { "volume, chorus, limiter", [](auto& s) { s.volume = -12.0f; s.chorus = 10.0f; s.limiter = false; }, false },
    };
    for (const auto& c : cases)
    {
        // Starts from the defaults again, so the result depends on this case alone.
        AudioEngine::MasterSettings s;
        c.set(s);
        EXPECT_EQ(masterHasChanges(s), c.lit) << c.what;
    }
}

TEST(LayerWave, SeedsAndShapesForVazioMatchTheWorkedNumbers)
{
    // The hash multiplies by 31 and adds the next character: 86, 2763, 85775, 2659130, 82433141.
    // Pinning it shows at once whether a failure below comes from the hash or from the seed.
    EXPECT_EQ(juce::String("Vazio").hashCode(), 82433141);
    EXPECT_EQ(LayerWaveShape::seedFor(0, "Vazio"), 82433141);
    // Each layer index adds 977 to the hash: 82433141 + 977 = 82434118. Two layers with the same
    // name therefore get different waves.
    EXPECT_EQ(LayerWaveShape::seedFor(1, "Vazio"), 82434118);

    const auto first = LayerWaveShape::forName(0, "Vazio");
    // The expected values are written to five decimals, so the tolerance is half a unit of the
    // last one.
    EXPECT_NEAR(first.phase, 2.95625f, 5.0e-6f);
    EXPECT_NEAR(first.f1, 1.55584f, 5.0e-6f);
    EXPECT_NEAR(first.f2, 6.67014f, 5.0e-6f);
    const auto second = LayerWaveShape::forName(1, "Vazio");
    EXPECT_NEAR(second.phase, 3.50589f, 5.0e-6f);
    EXPECT_NEAR(second.f1, 1.86688f, 5.0e-6f);
    EXPECT_NEAR(second.f2, 4.09064f, 5.0e-6f);
}

TEST(LayerWave, SeedWrapsAt32BitsForLongNamesAndHighLayers)
{
    // A long name in any script: the hash wraps, the seed wraps with it, never overflows.
    juce::String name;
    // Enough characters to push the hash far beyond 32 bits, many of them outside ASCII.
    for (int i = 0; i < 500; ++i)
        name << juce::String::fromUTF8("Órgão 管風琴 オルガン ");
    const auto hash = static_cast<std::uint32_t>(name.hashCode());
    // Compared as unsigned, where wrapping is well defined, while signed overflow would not be.
    // Layer 9 adds 9 * 977 = 8793, modulo 2 to the 32nd.
    EXPECT_EQ(static_cast<std::uint32_t>(LayerWaveShape::seedFor(9, name)), hash + 9u * 977u);
    // A wrapped seed may be negative as a signed number, yet the results must stay in their
    // ranges, with the lower end included and the upper one excluded.
    const auto shape = LayerWaveShape::forName(9, name);
    EXPECT_GE(shape.phase, 0.0f);
    EXPECT_LT(shape.phase, 6.28f);
    EXPECT_GE(shape.f1, 1.0f);
    EXPECT_LT(shape.f1, 3.0f);
    EXPECT_GE(shape.f2, 3.0f);
    EXPECT_LT(shape.f2, 7.0f);
}

TEST(LayerWave, PathSpansTheCardAndStaysInsideIt)
{
    const juce::Rectangle<float> card { 10.0f, 60.0f, 177.0f, 92.0f };
    // One path is reused for all names, so buildPath() has to clear it first. Lines left over from
    // earlier names would show up in the count at the end.
    juce::Path path;
    for (const auto* name : { "Vazio", "Grand Piano", "" })
    {
        LayerWaveShape::forName(3, name).buildPath(path, card);
        const auto bounds = path.getBounds();
        EXPECT_FLOAT_EQ(bounds.getX(), card.getX()) << name;
        EXPECT_FLOAT_EQ(bounds.getRight(), card.getRight()) << name;
        // The swing is at most 0.28 of the height around 0.6 of it.
        EXPECT_GE(bounds.getY(), card.getY() + 0.32f * card.getHeight() - 0.01f) << name;
        // For this card the wave stays between 60 + 0.32 * 92 = 89.44 and 60 + 0.88 * 92 = 140.96,
        // with 0.01 of slack for rounding.
        EXPECT_LE(bounds.getBottom(), card.getY() + 0.88f * card.getHeight() + 0.01f) << name;
    }
    // Both ends sit at 0.6 of the height: sin(0) and sin(pi) silence the swing there.
    juce::Path::Iterator it(path);
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.elementType, juce::Path::Iterator::startNewSubPath);
    // 60 + 0.6 * 92 = 115.2, the height at which the curve starts.
    EXPECT_NEAR(it.y1, card.getY() + 0.6f * card.getHeight(), 1.0e-3f);
    int lines = 0;
    while (it.next())
        lines += it.elementType == juce::Path::Iterator::lineTo ? 1 : 0;
    // The first point opens the sub-path and the others are joined by lines, so there is one line
    // fewer than there are points.
    EXPECT_EQ(lines, LayerWaveShape::numPoints - 1);
}
} // namespace mvs

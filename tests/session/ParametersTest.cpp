/*
 * Pins down the parameter set that hosts see: order, ids, names, ranges, defaults, value curves
 * and displayed texts. Two tables hold the expected layout, and expectParameter compares one table
 * row with one live parameter of a freshly built processor. The handle test then ties the named
 * pointers to the same positions, so the order of the tables, the parameter list and the handle
 * walk must agree. The remaining tests work in plain units and convert to and from the normalised
 * 0 to 1 scale that JUCE passes to hosts.
 */
#include "session/ParameterHandles.h"
#include "session/ParameterTexts.h"

#include "support/BareProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
using mvs::test::BareProcessor;

// Gives null for a null pointer or a parameter without a range, which expectParameter turns into a
// test failure.
juce::RangedAudioParameter* ranged(juce::AudioProcessorParameter* p)
{
    return dynamic_cast<juce::RangedAudioParameter*>(p);
}

// JUCE's array returns null for an index out of range, so a bad index gives an empty id instead of
// a crash.
juce::String idAt(const BareProcessor& p, int index)
{
    auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(p.getParameters()[index]);
    return withId != nullptr ? withId->paramID : juce::String();
}

// Names the JUCE class expected, not the step size: pan moves in whole steps yet is continuous,
// while tune is an integer parameter.
enum class Kind { continuous, integer, toggle };

// One expected parameter of a layer, with limits and default in plain units. An interval of 0
// means that values are not snapped to steps, as for cutoff and release. The suffix and name are
// completed with the layer number by layerParamId and layerParamName.
struct LayerRow
{
    const char* suffix;
    const char* name;
    Kind kind;
    float min, max, interval, defaultValue;
    const char* label;
};

// The per-layer table, in creation order.
const LayerRow layerRows[] = {
    { "volume", "Volume", Kind::continuous, -60, 6, 0.1f, 0, "dB" },
    { "pan", "Pan", Kind::continuous, -100, 100, 1, 0, "" },
    { "tune", "Tune", Kind::integer, -24, 24, 1, 0, "st" },
    { "reverb", "Reverb", Kind::continuous, 0, 100, 1, 0, "" },
    { "delay", "Delay", Kind::continuous, 0, 100, 1, 0, "" },
    { "cutoff", "Cutoff", Kind::continuous, 20, 20000, 0, 20000, "" },
    { "release", "Release", Kind::continuous, 0.01f, 10, 0, 0.01f, "" },
    { "chorus", "Chorus", Kind::continuous, 0, 100, 1, 0, "" },
    { "autopan", "Auto-Pan", Kind::continuous, 0, 100, 1, 0, "" },
    { "autopan_rate", "Auto-Pan Rate", Kind::continuous, 0.05f, 8, 0.01f, 1, "" },
    { "tremolo", "Tremolo", Kind::continuous, 0, 100, 1, 0, "" },
    { "tremolo_rate", "Tremolo Rate", Kind::continuous, 0.1f, 12, 0.01f, 5, "" },
    { "vibe", "Vibe", Kind::continuous, 0, 100, 1, 0, "" },
    { "vibe_rate", "Vibe Rate", Kind::continuous, 0.1f, 8, 0.01f, 3, "" },
    { "comp", "Comp", Kind::continuous, 0, 100, 1, 0, "" },
    { "low", "Low", Kind::continuous, -12, 12, 0.1f, 0, "dB" },
    { "mid", "Mid", Kind::continuous, -12, 12, 0.1f, 0, "dB" },
    { "high", "High", Kind::continuous, -12, 12, 0.1f, 0, "dB" },
    { "enabled", "On", Kind::toggle, 0, 1, 1, 1, "" },
    { "solo", "Solo", Kind::toggle, 0, 1, 1, 0, "" },
    { "mute", "Mute", Kind::toggle, 0, 1, 1, 0, "" },
    { "midich", "MIDI Channel", Kind::integer, 0, 16, 1, 0, "" },
};

// Like LayerRow, but id and name are complete because these parameters exist once.
struct MasterRow
{
    const char* id;
    const char* name;
    Kind kind;
    float min, max, interval, defaultValue;
    const char* label;
};

// Row order is host order: row 0 sits at position 220, right after the layers, and row 12 at 232.
const MasterRow masterRows[] = {
    { "master_volume", "Master Volume", Kind::continuous, -60, 6, 0.1f, 0, "dB" },
    { "master_low", "Master Low", Kind::continuous, -12, 12, 0.1f, 0, "dB" },
    { "master_mid", "Master Mid", Kind::continuous, -12, 12, 0.1f, 0, "dB" },
    { "master_high", "Master High", Kind::continuous, -12, 12, 0.1f, 0, "dB" },
    { "master_reverb", "Master Reverb", Kind::continuous, 0, 100, 1, 50, "" },
    { "master_delay", "Master Delay", Kind::continuous, 0, 100, 1, 50, "" },
    { "master_delay_time", "Master Delay Time", Kind::continuous, 40, 1200, 1, 380, "" },
    { "master_delay_tail", "Master Delay Tail", Kind::continuous, 500, 8000, 10, 2500, "" },
    { "master_chorus", "Master Chorus", Kind::continuous, 0, 100, 1, 100, "" },
    { "master_limiter", "Master Limiter", Kind::toggle, 0, 1, 1, 1, "" },
    { "transpose", "Transpose", Kind::integer, -12, 12, 1, 0, "st" },
    { "pads_volume", "Pads Volume", Kind::continuous, -40, 6, 0.1f, -6, "dB" },
    { "pads_on", "Pads On", Kind::toggle, 0, 1, 1, 0, "" },
};

// Compares one parameter with its expected row. The failed assertion on a null pointer leaves only
// this function, so the caller carries on with the next row.
void expectParameter(juce::AudioProcessorParameter* p, const juce::String& id, const juce::String& name, Kind kind,
                     float min, float max, float interval, float defaultValue, const juce::String& label)
{
    // Adds the id to failure messages, since the same checks run for 233 parameters.
    SCOPED_TRACE(id.toStdString());
    auto* r = ranged(p);
    ASSERT_NE(r, nullptr);
    // Hosts and saved sessions recognise a parameter by its id, so a changed id breaks existing
    // automation.
    EXPECT_EQ(r->paramID, id);
    EXPECT_EQ(r->getVersionHint(), 1);
    // The 100 is a maximum length, large enough that no name in the tables is cut.
    EXPECT_EQ(r->getName(100), name);
    EXPECT_EQ(r->getLabel(), label);
    EXPECT_TRUE(r->isAutomatable());
    EXPECT_FALSE(r->isMetaParameter());
    EXPECT_FALSE(r->isOrientationInverted());
    EXPECT_EQ(r->getCategory(), juce::AudioProcessorParameter::genericParameter);

    // The range alone cannot tell the classes apart, so the dynamic type is checked.
    switch (kind)
    {
        case Kind::continuous: EXPECT_NE(dynamic_cast<juce::AudioParameterFloat*>(p), nullptr); break;
        case Kind::integer: EXPECT_NE(dynamic_cast<juce::AudioParameterInt*>(p), nullptr); break;
        case Kind::toggle: EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(p), nullptr); break;
    }

    const auto& range = r->getNormalisableRange();
    EXPECT_FLOAT_EQ(range.start, min);
    EXPECT_FLOAT_EQ(range.end, max);
    EXPECT_FLOAT_EQ(range.interval, interval);
    // Default and current value are stored normalised and must be converted back first. For a
    // layer's volume about 0.788 becomes 0 dB; the tolerance absorbs the rounding of the curve.
    EXPECT_NEAR(r->convertFrom0to1(r->getDefaultValue()), defaultValue, 1e-4f);
    EXPECT_NEAR(r->convertFrom0to1(r->getValue()), defaultValue, 1e-4f);
}
} // namespace

// Ten layers of 22 parameters and 13 global ones make 233. The position of a layer parameter is
// layer * 22 + row, so the last one is 9 * 22 + 21 = 219. Inserting a parameter anywhere but at
// the end shifts those after it.
TEST(Parameters, CreatesEveryParameterInHostOrder)
{
    BareProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ(params.size(), 233);
    ASSERT_EQ(mvs::ParameterHandles::numParameters, 233);

    for (int layer = 0; layer < 10; ++layer)
        for (int k = 0; k < 22; ++k)
        {
            const auto& row = layerRows[k];
            expectParameter(params[layer * 22 + k], mvs::layerParamId(layer, row.suffix),
                            mvs::layerParamName(layer, row.name), row.kind, row.min, row.max, row.interval,
                            row.defaultValue, row.label);
        }

    for (int k = 0; k < 13; ++k)
    {
        const auto& row = masterRows[k];
        expectParameter(params[220 + k], row.id, row.name, row.kind, row.min, row.max, row.interval,
                        row.defaultValue, row.label);
    }

    // The loop takes its expected ids and names from the same helpers that may have built the
    // parameters, so a few are spelled out here. Layer indices start at 0 but the visible numbers
    // start at 1.
    EXPECT_EQ(idAt(p, 0), "layer1_volume");
    EXPECT_EQ(params[0]->getName(100), "Layer 1 Volume");
    EXPECT_EQ(idAt(p, 21), "layer1_midich");
    EXPECT_EQ(idAt(p, 22), "layer2_volume");
    EXPECT_EQ(idAt(p, 219), "layer10_midich");
    EXPECT_EQ(idAt(p, 220), "master_volume");
    EXPECT_EQ(idAt(p, 232), "pads_on");
    EXPECT_EQ(mvs::layerParamName(2, "Auto-Pan Rate"), "Layer 3 Auto-Pan Rate");
}

// Checks that each named handle points at the parameter in its own position, and that
// default-constructed handles are null.
TEST(Parameters, HandlesPointAtTheParametersInOrder)
{
    const mvs::ParameterHandles empty;
    BareProcessor p;
    const auto& params = p.getParameters();

    std::vector<juce::AudioProcessorParameter*> fromHandles, fromEmpty;
    // Lists the handles in table order. The casts bring the different parameter classes to one
    // pointer type, which the braced list needs. A new parameter has to be added here at the same
    // place as in the tables.
    auto collect = [](const mvs::ParameterHandles& h, std::vector<juce::AudioProcessorParameter*>& out)
    {
        for (const auto& l : h.layers)
            for (juce::AudioProcessorParameter* q : { (juce::AudioProcessorParameter*) l.volume, (juce::AudioProcessorParameter*) l.pan,
                                                      (juce::AudioProcessorParameter*) l.tune, (juce::AudioProcessorParameter*) l.reverb,
                                                      (juce::AudioProcessorParameter*) l.delay, (juce::AudioProcessorParameter*) l.cutoff,
                                                      (juce::AudioProcessorParameter*) l.release, (juce::AudioProcessorParameter*) l.chorus,
                                                      (juce::AudioProcessorParameter*) l.autopan, (juce::AudioProcessorParameter*) l.autopanRate,
                                                      (juce::AudioProcessorParameter*) l.tremolo, (juce::AudioProcessorParameter*) l.tremoloRate,
                                                      (juce::AudioProcessorParameter*) l.vibe, (juce::AudioProcessorParameter*) l.vibeRate,
                                                      (juce::AudioProcessorParameter*) l.comp, (juce::AudioProcessorParameter*) l.low,
                                                      (juce::AudioProcessorParameter*) l.mid, (juce::AudioProcessorParameter*) l.high,
                                                      (juce::AudioProcessorParameter*) l.enabled, (juce::AudioProcessorParameter*) l.solo,
                                                      (juce::AudioProcessorParameter*) l.mute, (juce::AudioProcessorParameter*) l.midiChannel })
                out.push_back(q);
        for (juce::AudioProcessorParameter* q : { (juce::AudioProcessorParameter*) h.masterVolume, (juce::AudioProcessorParameter*) h.masterLow,
                                                  (juce::AudioProcessorParameter*) h.masterMid, (juce::AudioProcessorParameter*) h.masterHigh,
                                                  (juce::AudioProcessorParameter*) h.masterReverb, (juce::AudioProcessorParameter*) h.masterDelay,
                                                  (juce::AudioProcessorParameter*) h.masterDelayTime, (juce::AudioProcessorParameter*) h.masterDelayTail,
                                                  (juce::AudioProcessorParameter*) h.masterChorus, (juce::AudioProcessorParameter*) h.masterLimiter,
                                                  (juce::AudioProcessorParameter*) h.transpose, (juce::AudioProcessorParameter*) h.padsVolume,
                                                  (juce::AudioProcessorParameter*) h.padsOn })
            out.push_back(q);
    };
    collect(p.handles, fromHandles);
    collect(empty, fromEmpty);

    // Stops before the indexing if a handle was left out of the walk.
    ASSERT_EQ(fromHandles.size(), 233u);
    for (size_t i = 0; i < fromHandles.size(); ++i)
    {
        EXPECT_EQ(fromEmpty[i], nullptr);
        EXPECT_EQ(fromHandles[i], params[(int) i]) << "position " << i;
    }
}

// Checks the curves at their ends and at chosen points between. A skewed range maps to ((value -
// min) / (max - min)) ^ skew: for volume 0 dB, (60 / 66) ^ 2.5 = 0.788. The logarithmic ranges
// have their middle at the geometric mean: sqrt(20 * 20000) = 632.456 for cutoff and sqrt(0.01 *
// 10) = 0.316228 for release.
TEST(Parameters, NormalisedMappings)
{
    BareProcessor p;
    const auto& l = p.handles.layers[4];
    const auto& h = p.handles;

    // The tolerance is per case because some expected values are rounded to three digits while the
    // range ends must be nearly exact.
    struct Case { juce::RangedAudioParameter* param; float value; float normalised; float tolerance; };
    const Case cases[] = {
        { l.volume, 0.0f, 0.788f, 0.001f },       // skew 2.5
        { l.volume, -6.0f, 0.606f, 0.001f },
        { l.volume, -60.0f, 0.0f, 1e-6f },
        { l.cutoff, 20.0f, 0.0f, 1e-6f },          // logarithmic
        { l.cutoff, 632.456f, 0.5f, 1e-4f },
        { l.cutoff, 20000.0f, 1.0f, 1e-6f },
        { l.release, 0.01f, 0.0f, 1e-6f },
        { l.release, 0.316228f, 0.5f, 1e-4f },
        { l.release, 10.0f, 1.0f, 1e-6f },
        { l.autopanRate, 2.0f, std::pow(1.95f / 7.95f, 0.4f), 1e-5f }, // skew 0.4
        { h.masterDelayTime, 380.0f, 0.5f, 1e-4f },
        { h.masterDelayTail, 2500.0f, 0.5f, 1e-4f },
        { l.pan, 0.0f, 0.5f, 1e-6f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.param->convertTo0to1(c.value), c.normalised, c.tolerance) << c.param->paramID << " " << c.value;

    // The opposite direction uses separate conversion code, so the midpoints are checked again
    // from 0.5.
    EXPECT_NEAR(l.cutoff->convertFrom0to1(0.5f), 632.456f, 0.01f);
    EXPECT_NEAR(l.release->convertFrom0to1(0.5f), 0.316228f, 1e-5f);
    EXPECT_NEAR(l.autopanRate->getNormalisableRange().skew, 0.4f, 1e-6f);
    EXPECT_NEAR(l.volume->getNormalisableRange().skew, 2.5f, 1e-6f);
    // The skew follows from placing 380 at the middle: (380 - 40) / (1200 - 40) = 0.2931, and ln
    // 0.5 / ln 0.2931 = 0.5648. For the tail, (2500 - 500) / 7500 gives 0.5244 in the same way.
    EXPECT_NEAR(h.masterDelayTime->getNormalisableRange().skew, 0.5648f, 1e-4f);
    EXPECT_NEAR(h.masterDelayTail->getNormalisableRange().skew, 0.5244f, 1e-4f);
    // Out-of-range plain values never produce NaN in the logarithmic mapping.
    EXPECT_FLOAT_EQ(l.cutoff->convertTo0to1(-5.0f), 0.0f);
    // The logarithm of 0 would be minus infinity, so the input has to be limited to the range
    // first.
    EXPECT_FLOAT_EQ(l.release->convertTo0to1(0.0f), 0.0f);
}

// Written values are rounded to the nearest step and limited to the range: 2504 with a step of 10
// becomes 2500, and a volume of 10 becomes 6. Cutoff has no step, so 5 is only raised to the
// minimum of 20.
TEST(Parameters, StepsSnapPlainValues)
{
    BareProcessor p;
    auto& l = p.handles.layers[0];
    struct Case { juce::RangedAudioParameter* param; float written; float expected; };
    const Case cases[] = {
        { l.pan, 12.4f, 12.0f },
        { l.reverb, 35.6f, 36.0f },
        { l.volume, 1.234f, 1.2f },
        { l.volume, 10.0f, 6.0f },
        { l.tune, 2.6f, 3.0f },
        { l.midiChannel, 20.0f, 16.0f },
        { p.handles.masterDelayTime, 380.4f, 380.0f },
        { p.handles.masterDelayTail, 2504.0f, 2500.0f },
        { l.cutoff, 5.0f, 20.0f },
    };
    for (const auto& c : cases)
    {
        // Snapping happens in plain units, before the conversion, because setValueNotifyingHost
        // takes a normalised value.
        c.param->setValueNotifyingHost(c.param->convertTo0to1(c.param->getNormalisableRange().snapToLegalValue(c.written)));
        EXPECT_NEAR(c.param->convertFrom0to1(c.param->getValue()), c.expected, 1e-3f) << c.param->paramID;
    }
}

TEST(Parameters, ValueTextFunctions)
{
    struct Case { juce::String (*fn)(float, int); float value; const char* text; };
    const Case cases[] = {
        { mvs::decibelText, -60.0f, "-inf dB" },
        { mvs::decibelText, -59.99f, "-inf dB" },
        { mvs::decibelText, -59.9f, "-59.9 dB" },
        { mvs::decibelText, 0.0f, "0.0 dB" },
        { mvs::decibelText, -6.0f, "-6.0 dB" },
        { mvs::decibelText, 6.0f, "6.0 dB" },
        { mvs::panText, -0.4f, "C" },
        { mvs::panText, 0.49f, "C" },
        { mvs::panText, 0.0f, "C" },
        { mvs::panText, -1.0f, "L1" },
        { mvs::panText, -50.0f, "L50" },
        { mvs::panText, 100.0f, "R100" },
        { mvs::panText, 33.7f, "R33" },
        { mvs::percentText, 35.0f, "35 %" },
        { mvs::percentText, 99.9f, "99 %" },
        { mvs::percentText, 0.0f, "0 %" },
        { mvs::releaseText, 0.01f, "AUTO" },
        { mvs::releaseText, 0.0101f, "10 ms" },
        { mvs::releaseText, 0.999f, "999 ms" },
        { mvs::releaseText, 1.0f, "1.00 s" },
        { mvs::releaseText, 10.0f, "10.00 s" },
        { mvs::timeText, 0.25f, "250 ms" },
        { mvs::timeText, 1.5f, "1.50 s" },
        { mvs::frequencyText, 999.9f, "999 Hz" },
        { mvs::frequencyText, 1000.0f, "1.00 kHz" },
        { mvs::frequencyText, 20000.0f, "20.00 kHz" },
        { mvs::frequencyText, 632.46f, "632 Hz" },
        { mvs::frequencyText, 20.0f, "20 Hz" },
        { mvs::rateText, 0.05f, "0.05 Hz" },
        { mvs::rateText, 0.99f, "0.99 Hz" },
        { mvs::rateText, 1.0f, "1.0 Hz" },
        { mvs::rateText, 5.0f, "5.0 Hz" },
        { mvs::rateText, 12.0f, "12.0 Hz" },
        { mvs::delayTimeText, 380.0f, "380 ms" },
        { mvs::delayTimeText, 40.4f, "40 ms" },
        { mvs::delayTimeText, 1199.6f, "1200 ms" },
        { mvs::delayTailText, 2500.0f, "2.5 s" },
        { mvs::delayTailText, 500.0f, "0.5 s" },
        { mvs::delayTailText, 8000.0f, "8.0 s" },
    };
    // The 3 is passed as the length argument, yet longer texts such as "20.00 kHz" are expected
    // whole.
    for (const auto& c : cases)
        EXPECT_EQ(c.fn(c.value, 3), juce::String(c.text)) << c.value << " -> " << c.text;

    EXPECT_EQ(mvs::midiChannelText(0, 1), "Todos");
    EXPECT_EQ(mvs::midiChannelText(1, 1), "1");
    EXPECT_EQ(mvs::midiChannelText(16, 1), "16");
}

// Checks that each parameter is wired to the right text function, going through getText as a host
// would. The tone bands and the pads volume show a bare number, unlike the layer and master
// volumes, which include dB.
TEST(Parameters, ParametersShowTheirValueTexts)
{
    BareProcessor p;
    const auto& l = p.handles.layers[2];
    const auto& h = p.handles;
    struct Case { juce::RangedAudioParameter* param; float value; const char* text; };
    const Case cases[] = {
        { l.volume, -60.0f, "-inf dB" },
        { l.volume, 0.0f, "0.0 dB" },
        { l.pan, -50.0f, "L50" },
        { l.tune, -7.0f, "-7" },
        { l.reverb, 35.0f, "35 %" },
        { l.cutoff, 20000.0f, "20.00 kHz" },
        { l.cutoff, 1000.0f, "1.00 kHz" },
        { l.release, 0.01f, "AUTO" },
        { l.release, 1.0f, "1.00 s" },
        { l.autopanRate, 1.0f, "1.0 Hz" },
        { l.tremoloRate, 0.5f, "0.50 Hz" },
        { l.low, -3.5f, "-3.5" },
        { l.high, 12.0f, "12.0" },
        { l.midiChannel, 0.0f, "Todos" },
        { l.midiChannel, 16.0f, "16" },
        { h.masterVolume, -60.0f, "-inf dB" },
        { h.masterDelayTime, 380.0f, "380 ms" },
        { h.masterDelayTail, 2500.0f, "2.5 s" },
        { h.masterChorus, 100.0f, "100 %" },
        { h.transpose, 12.0f, "12" },
        { h.padsVolume, -6.0f, "-6.0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.param->getText(c.param->convertTo0to1(c.value), 0), juce::String(c.text)) << c.param->paramID;

    // Typed values go through the framework's parser: the number at the start of the text.
    auto fromText = [](juce::AudioProcessorParameter* param, const char* text) { return param->getValueForText(text); };
    // The unit is ignored and the number is normalised: 35 in a range of 0 to 100 gives 0.35.
    EXPECT_NEAR(fromText(l.reverb, "35 %"), 0.35f, 1e-6f);
    EXPECT_NEAR(fromText(l.volume, "-6.0 dB"), l.volume->convertTo0to1(-6.0f), 1e-6f);
    // Here (5 + 12) / 24 gives about 0.708.
    EXPECT_NEAR(fromText(h.transpose, "5"), h.transpose->convertTo0to1(5.0f), 1e-6f);

    // Switches use the framework's words; the exact words are the framework's, only the two states matter.
    juce::AudioProcessorParameter* enabled = l.enabled;
    // Held as base class pointers because JUCE's bool parameter overrides getText as private.
    juce::AudioProcessorParameter* padsOn = h.padsOn;
    EXPECT_NE(enabled->getText(1.0f, 0), enabled->getText(0.0f, 0));
    EXPECT_EQ(enabled->getText(1.0f, 0), padsOn->getText(1.0f, 0));
}

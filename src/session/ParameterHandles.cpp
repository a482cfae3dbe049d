/*
 * Creates the layer and master parameters, registers them with the processor and returns raw
 * pointers to them for direct access. createAndAddParameters runs a Builder through the layers and
 * then the global controls; the Builder attaches label, text function and id, and gives the
 * processor ownership. The returned handles are therefore valid only while the processor lives.
 * Ids come from layerParamId, which MidiLearn also uses to name its targets, so a changed suffix
 * here breaks learned mappings as well as stored states.
 */
#include "session/ParameterHandles.h"

#include "session/ParameterTexts.h"

#include <cmath>
#include <memory>

namespace mvs
{
namespace
{
using FloatText = juce::String (*)(float, int);

// Every id carries version hint 1: hosts and stored states identify parameters by it.
juce::ParameterID idFor(const juce::String& id)
{
    return juce::ParameterID(id, 1);
}

// The skew bends the travel despite the even steps: above 1 it gives more of it to the top of the
// range, below 1 to the bottom. With -60..6 and skew 2.5, the halfway position is 0.5^(1/2.5) =
// 0.758 of the span, about -10 dB, and 0 dB sits near 0.79.
juce::NormalisableRange<float> linearRange(float min, float max, float step, float skew = 1.0f)
{
    return juce::NormalisableRange<float>(min, max, step, skew);
}

juce::NormalisableRange<float> centredRange(float min, float max, float step, float centre)
{
    juce::NormalisableRange<float> range(min, max, step);
    // The skew is derived so that the centre value falls at position 0.5: for 40..1200 with centre
    // 380, the lower half of the travel covers 340 units and the upper half 820.
    range.setSkewForCentre(centre);
    return range;
}

// Adds each parameter to the processor the moment it is made, so creation order is host order.
class Builder
{
public:
    explicit Builder(juce::AudioProcessor& p) : processor(p) {}

    juce::AudioParameterFloat* addFloat(const juce::String& id, const juce::String& name,
                                        juce::NormalisableRange<float> range, float defaultValue,
                                        const juce::String& label, FloatText text)
    {
        auto attributes = juce::AudioParameterFloatAttributes().withLabel(label);
        // Without a text function the framework formats the number itself.
        if (text != nullptr)
            attributes = attributes.withStringFromValueFunction(text);
        return add(std::make_unique<juce::AudioParameterFloat>(idFor(id), name, range, defaultValue, attributes));
    }

    juce::AudioParameterInt* addInt(const juce::String& id, const juce::String& name, int min, int max,
                                    int defaultValue, const juce::String& label,
                                    juce::String (*text)(int, int) = nullptr)
    {
        auto attributes = juce::AudioParameterIntAttributes().withLabel(label);
        if (text != nullptr)
            attributes = attributes.withStringFromValueFunction(text);
        return add(std::make_unique<juce::AudioParameterInt>(idFor(id), name, min, max, defaultValue, attributes));
    }

    juce::AudioParameterBool* addBool(const juce::String& id, const juce::String& name, bool defaultValue)
    {
        return add(std::make_unique<juce::AudioParameterBool>(idFor(id), name, defaultValue));
    }

private:
    template <typename Parameter>
    Parameter* add(std::unique_ptr<Parameter> parameter)
    {
        // The plain pointer is kept before release gives the object up. The processor deletes its
        // parameters, so the unique_ptr must let go or the object would be deleted twice.
        auto* raw = parameter.get();
        processor.addParameter(parameter.release());
        return raw;
    }

    juce::AudioProcessor& processor;
};

// The order of these calls is the order the host sees. Each layer adds 22 parameters, so on a
// processor that had none, layer index 1 starts at parameter index 22, and inserting one here
// shifts those that follow.
void addLayer(Builder& b, int i, ParameterHandles::Layer& l)
{
    auto id = [i](const char* suffix) { return layerParamId(i, suffix); };
    auto name = [i](const char* n) { return layerParamName(i, n); };

    l.volume = b.addFloat(id("volume"), name("Volume"), linearRange(-60.0f, 6.0f, 0.1f, 2.5f), 0.0f, "dB", decibelText);
    l.pan = b.addFloat(id("pan"), name("Pan"), linearRange(-100.0f, 100.0f, 1.0f), 0.0f, {}, panText);
    l.tune = b.addInt(id("tune"), name("Tune"), -24, 24, 0, "st");
    l.reverb = b.addFloat(id("reverb"), name("Reverb"), linearRange(0.0f, 100.0f, 1.0f), 0.0f, {}, percentText);
    l.delay = b.addFloat(id("delay"), name("Delay"), linearRange(0.0f, 100.0f, 1.0f), 0.0f, {}, percentText);
    // The default is the top of the range, while the release below starts at the bottom of its
    // own.
    l.cutoff = b.addFloat(id("cutoff"), name("Cutoff"), logRange(20.0f, 20000.0f), 20000.0f, {}, frequencyText);
    l.release = b.addFloat(id("release"), name("Release"), logRange(0.01f, 10.0f), 0.01f, {}, releaseText);
    l.chorus = b.addFloat(id("chorus"), name("Chorus"), linearRange(0.0f, 100.0f, 1.0f), 0.0f, {}, percentText);
    l.autopan = b.addFloat(id("autopan"), name("Auto-Pan"), linearRange(0.0f, 100.0f, 1.0f), 0.0f, {}, percentText);
    // A skew of 0.4 favours slow rates: halfway gives 0.5^2.5 = 0.177 of the span, about 1.46.
    l.autopanRate = b.addFloat(id("autopan_rate"), name("Auto-Pan Rate"), linearRange(0.05f, 8.0f, 0.01f, 0.4f), 1.0f, {}, rateText);
    l.tremolo = b.addFloat(id("tremolo"), name("Tremolo"), linearRange(0.0f, 100.0f, 1.0f), 0.0f, {}, percentText);
    l.tremoloRate = b.addFloat(id("tremolo_rate"), name("Tremolo Rate"), linearRange(0.1f, 12.0f, 0.01f, 0.4f), 5.0f, {}, rateText);
    l.vibe = b.addFloat(id("vibe"), name("Vibe"), linearRange(0.0f, 100.0f, 1.0f), 0.0f, {}, percentText);
    l.vibeRate = b.addFloat(id("vibe_rate"), name("Vibe Rate"), linearRange(0.1f, 8.0f, 0.01f, 0.4f), 3.0f, {}, rateText);
    l.comp = b.addFloat(id("comp"), name("Comp"), linearRange(0.0f, 100.0f, 1.0f), 0.0f, {}, percentText);
    l.low = b.addFloat(id("low"), name("Low"), linearRange(-12.0f, 12.0f, 0.1f), 0.0f, "dB", nullptr);
    l.mid = b.addFloat(id("mid"), name("Mid"), linearRange(-12.0f, 12.0f, 0.1f), 0.0f, "dB", nullptr);
    l.high = b.addFloat(id("high"), name("High"), linearRange(-12.0f, 12.0f, 0.1f), 0.0f, "dB", nullptr);
    l.enabled = b.addBool(id("enabled"), name("On"), true);
    l.solo = b.addBool(id("solo"), name("Solo"), false);
    l.mute = b.addBool(id("mute"), name("Mute"), false);
    l.midiChannel = b.addInt(id("midich"), name("MIDI Channel"), 0, 16, 0, {}, midiChannelText);
}
} // namespace

juce::String layerParamId(int layerIndex, const juce::String& suffix)
{
    // Indexes count from 0 but ids from 1: index 0 with "volume" gives "layer1_volume". Stored
    // mappings depend on this exact spelling.
    return "layer" + juce::String(layerIndex + 1) + "_" + suffix;
}

juce::String layerParamName(int layerIndex, const juce::String& name)
{
    return "Layer " + juce::String(layerIndex + 1) + " " + name;
}

// Equal travel multiplies the value by an equal factor: for 20..20000 the halfway position gives
// 20 * sqrt(1000), about 632. The minimum must be above zero and different from the maximum, or
// the division and the logarithms break down. No step is set, so values are not rounded.
juce::NormalisableRange<float> logRange(float min, float max)
{
    // Values outside the range are clamped first so that ln never sees zero or a negative.
    return juce::NormalisableRange<float>(
        min, max,
        [](float start, float end, float proportion) { return start * std::pow(end / start, proportion); },
        [](float start, float end, float value)
        { return std::log(juce::jlimit(start, end, value) / start) / std::log(end / start); });
}

ParameterHandles createAndAddParameters(juce::AudioProcessor& processor)
{
    ParameterHandles h;
    Builder b(processor);

    // The layers go in before the global parameters, so a change in the number of layers moves the
    // host index of everything below.
    for (int i = 0; i < ParameterHandles::numLayers; ++i)
        addLayer(b, i, h.layers[(size_t) i]);

    h.masterVolume = b.addFloat("master_volume", "Master Volume", linearRange(-60.0f, 6.0f, 0.1f, 2.5f), 0.0f, "dB", decibelText);
    h.masterLow = b.addFloat("master_low", "Master Low", linearRange(-12.0f, 12.0f, 0.1f), 0.0f, "dB", nullptr);
    h.masterMid = b.addFloat("master_mid", "Master Mid", linearRange(-12.0f, 12.0f, 0.1f), 0.0f, "dB", nullptr);
    h.masterHigh = b.addFloat("master_high", "Master High", linearRange(-12.0f, 12.0f, 0.1f), 0.0f, "dB", nullptr);
    h.masterReverb = b.addFloat("master_reverb", "Master Reverb", linearRange(0.0f, 100.0f, 1.0f), 50.0f, {}, percentText);
    h.masterDelay = b.addFloat("master_delay", "Master Delay", linearRange(0.0f, 100.0f, 1.0f), 50.0f, {}, percentText);
    // The default equals the centre, so the control starts at the middle of its travel; the same
    // holds for the tail below.
    h.masterDelayTime = b.addFloat("master_delay_time", "Master Delay Time", centredRange(40.0f, 1200.0f, 1.0f, 380.0f),
                                   380.0f, {}, delayTimeText);
    h.masterDelayTail = b.addFloat("master_delay_tail", "Master Delay Tail", centredRange(500.0f, 8000.0f, 10.0f, 2500.0f),
                                   2500.0f, {}, delayTailText);
    h.masterChorus = b.addFloat("master_chorus", "Master Chorus", linearRange(0.0f, 100.0f, 1.0f), 100.0f, {}, percentText);
    h.masterLimiter = b.addBool("master_limiter", "Master Limiter", true);
    h.transpose = b.addInt("transpose", "Transpose", -12, 12, 0, "st");
    h.padsVolume = b.addFloat("pads_volume", "Pads Volume", linearRange(-40.0f, 6.0f, 0.1f), -6.0f, "dB", nullptr);
    h.padsOn = b.addBool("pads_on", "Pads On", false);
    return h;
}
} // namespace mvs

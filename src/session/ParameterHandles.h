#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace mvs
{
// Non-owning, typed pointers to every parameter of the processor. The processor owns the
// parameters for its whole life; a default-constructed record holds only null pointers.
struct ParameterHandles
{
    // One layer's parameters, in the order in which they are created (and numbered by hosts).
    struct Layer
    {
        juce::AudioParameterFloat* volume = nullptr;
        juce::AudioParameterFloat* pan = nullptr;
        juce::AudioParameterInt* tune = nullptr;
        juce::AudioParameterFloat* reverb = nullptr;
        juce::AudioParameterFloat* delay = nullptr;
        juce::AudioParameterFloat* cutoff = nullptr;
        juce::AudioParameterFloat* release = nullptr;
        juce::AudioParameterFloat* chorus = nullptr;
        juce::AudioParameterFloat* autopan = nullptr;
        juce::AudioParameterFloat* autopanRate = nullptr;
        juce::AudioParameterFloat* tremolo = nullptr;
        juce::AudioParameterFloat* tremoloRate = nullptr;
        juce::AudioParameterFloat* vibe = nullptr;
        juce::AudioParameterFloat* vibeRate = nullptr;
        juce::AudioParameterFloat* comp = nullptr;
        juce::AudioParameterFloat* low = nullptr;
        juce::AudioParameterFloat* mid = nullptr;
        juce::AudioParameterFloat* high = nullptr;
        juce::AudioParameterBool* enabled = nullptr;
        juce::AudioParameterBool* solo = nullptr;
        juce::AudioParameterBool* mute = nullptr;
        juce::AudioParameterInt* midiChannel = nullptr;
    };

    static constexpr int numLayers = 10;
    static constexpr int parametersPerLayer = 22;
    static constexpr int numParameters = numLayers * parametersPerLayer + 13;

    std::array<Layer, numLayers> layers {};

    juce::AudioParameterFloat* masterVolume = nullptr;
    juce::AudioParameterFloat* masterLow = nullptr;
    juce::AudioParameterFloat* masterMid = nullptr;
    juce::AudioParameterFloat* masterHigh = nullptr;
    juce::AudioParameterFloat* masterReverb = nullptr;
    juce::AudioParameterFloat* masterDelay = nullptr;
    juce::AudioParameterFloat* masterDelayTime = nullptr;
    juce::AudioParameterFloat* masterDelayTail = nullptr;
    juce::AudioParameterFloat* masterChorus = nullptr;
    juce::AudioParameterBool* masterLimiter = nullptr;
    juce::AudioParameterInt* transpose = nullptr;
    juce::AudioParameterFloat* padsVolume = nullptr;
    juce::AudioParameterBool* padsOn = nullptr;
};

// Creates the whole parameter set in its fixed order (layer 1's 22 parameters, ..., layer 10's,
// then the master set, transpose and the pads) and adds each to the processor, which owns them.
// Called once, from the processor's constructor.
ParameterHandles createAndAddParameters(juce::AudioProcessor& processor);

// "layer3_cutoff" for layer index 2; MIDI learn builds its target ids the same way.
juce::String layerParamId(int layerIndex, const juce::String& suffix);
// "Layer 3 Cutoff" for layer index 2.
juce::String layerParamName(int layerIndex, const juce::String& name);

// A logarithmic mapping over min..max (normalised = ln(v / min) / ln(max / min)), no step.
juce::NormalisableRange<float> logRange(float min, float max);
} // namespace mvs

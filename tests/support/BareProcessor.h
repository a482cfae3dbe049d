/*
 * A silent stand-alone processor that registers the parameter set on construction and keeps the
 * returned handles for tests, with its audio, program and state callbacks empty or fixed.
 */
#pragma once

#include "session/ParameterHandles.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace mvs::test
{
// The smallest processor that can own the parameter set; the real one adds the engine.
class BareProcessor : public juce::AudioProcessor
{
public:
    // Done in the body, where the AudioProcessor base is already complete and can take parameters.
    BareProcessor() { handles = mvs::createAndAddParameters(*this); }

    const juce::String getName() const override { return "bare"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    // JUCE advises reporting at least one program, as some hosts cope badly with none.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    // Saving and restoring through these two callbacks carries no parameter values.
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    mvs::ParameterHandles handles;
};
} // namespace mvs::test

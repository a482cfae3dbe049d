#pragma once

#include "engine/AudioEngine.h"
#include "session/ControllerQueue.h"
#include "session/LayerIdentities.h"
#include "session/ParameterHandles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace mvs
{
struct Preset;

// The system's audio processor: owns the parameters, the engine and the queue that carries
// incoming control and program changes from the audio thread to MIDI learn. Every block it
// copies the parameters into the engine, lets the engine render and queues the block's
// controller messages.
//
// Threads: processBlock (with syncParametersToEngine and pushControllerMessage) runs on the
// audio thread and never allocates or locks; prepareToPlay and releaseResources run while no
// block is processed; everything else belongs to the message thread.
class PlayerProcessor : public juce::AudioProcessor
{
public:
    PlayerProcessor();
    ~PlayerProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // Copies the current parameter values into the engine's records. Audio thread at every
    // block start; also the message thread (construction, state restore, preset application,
    // layer reset), whose callers read the records right after it returns. Both threads
    // store the same plain values into relaxed atomics, so neither needs a lock.
    void syncParametersToEngine() noexcept;

    // The setup the state stores: the parameters and each layer's instrument identity, read
    // from the engine on the message thread and from the identity snapshot on any other.
    Preset captureSession() const;

    // Audio thread only. False when 511 messages are waiting: the message is dropped.
    bool pushControllerMessage(const ControllerMessage& message) noexcept;

    // Called by the state restore with the restored session; set and emptied by the
    // session controller. Message thread.
    std::function<void(const Preset&)> onSessionRestored;
    ParameterHandles params;
    AudioEngine engine;
    // Read only by MIDI learn's timer on the message thread.
    ControllerQueue controllerQueue;
    // Each layer's instrument identity, for state requests made off the message thread; the
    // session controller writes it with every hand-over to the engine.
    LayerIdentities layerIdentities;

private:
    void queueControllerMessages(const juce::MidiBuffer& midi) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PlayerProcessor)
};
} // namespace mvs

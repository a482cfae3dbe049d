/*
 * Builds the session objects for a test, drives them and observes them. SessionRig wires the
 * processor, settings, presets, library and controller over a temporary folder; its wait methods
 * run the message loop until the layer slots reach a state, and its render methods call the
 * processor directly and return the peak. writeSoundFont() makes files to load, and SlotRecorder
 * keeps a history of the slots.
 */
#pragma once

#include "files/AppSettings.h"
#include "files/FileReference.h"
#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "storage/LibraryManager.h"
#include "storage/PresetManager.h"
#include "support/LogCapture.h"
#include "support/Sf2Writer.h"
#include "support/TestPaths.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace mvs::test
{
// A parameter's normalised value (the typed parameters hide getValue).
inline float normalisedValue(const juce::AudioProcessorParameter& parameter) { return parameter.getValue(); }

// A SoundFont with one preset per name, each on its own program of bank 0 (program = position)
// and all playing the writer's looping sine.
inline juce::File writeSoundFont(const juce::File& file, const std::vector<std::string>& presetNames)
{
    auto writer = Sf2Writer::singleSample();
    // Copied, not referenced, because the preset that holds the zones is cleared next.
    const auto zones = writer.presets[0].zones;
    writer.presets.clear();
    for (size_t i = 0; i < presetNames.size(); ++i)
        writer.presets.push_back({ presetNames[i], 0, static_cast<int>(i), zones });
    // save() only replaces the file's data, so the folder has to exist first.
    file.getParentDirectory().createDirectory();
    return writer.save(file);
}

// The real session objects over a temporary folder: processor (prepared, 44.1 kHz), settings,
// preset folder, library and the controller, destroyed in the owners' order.
struct SessionRig
{
    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;

    // Declared first and so destroyed last, after the objects whose files lie in it.
    TempFolder folder;
    std::unique_ptr<PlayerProcessor> processor;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<PresetManager> presets;
    std::unique_ptr<LibraryManager> library;
    std::unique_ptr<SessionController> controller;

    SessionRig()
    {
        processor = std::make_unique<PlayerProcessor>();
        processor->prepareToPlay(sampleRate, blockSize);
        settings = std::make_unique<AppSettings>(folder.child("settings.json"));
        presets = std::make_unique<PresetManager>(folder.child("Presets"));
        controller = std::make_unique<SessionController>(*processor, *presets, *settings);
        library = std::make_unique<LibraryManager>(folder.child("library.json"));
        // The controller gets a plain pointer; the rig keeps ownership.
        controller->library = library.get();
    }

    ~SessionRig()
    {
        // The controller goes first because it was handed the other objects.
        controller.reset();
        library.reset();
        presets.reset();
        settings.reset();
        processor.reset();
    }

    juce::File child(const juce::String& relativePath) const { return folder.child(relativePath); }

    SessionController& session() { return *controller; }
    // The index is not checked, so layer must lie between 0 and numLayers - 1.
    const LayerSlot& slot(int layer) const { return controller->layerSlots[static_cast<size_t>(layer)]; }

    // Call it on the message thread, as it dispatches messages. The state is tested before the
    // first dispatch, so a slot already in it returns true at once; a timeout returns false.
    bool waitForLayer(int layer, LayerSlot::State state, int timeoutMs = 10000)
    {
        return pumpMessagesUntil([&] { return slot(layer).state == state; }, timeoutMs);
    }

    bool waitUntilNoLayerLoading(int timeoutMs = 10000)
    {
        return pumpMessagesUntil(
            [&]
            {
                for (const auto& s : controller->layerSlots)
                    if (s.state == LayerSlot::State::loading)
                        return false;
                return true;
            },
            timeoutMs);
    }

    // Renders blocks with the given MIDI in the first one; returns the output's peak.
    float render(int blocks, const juce::MidiBuffer& firstBlockMidi = {})
    {
        juce::ScopedNoDenormals noDenormals;
        juce::AudioBuffer<float> buffer(2, blockSize);
        float peak = 0.0f;
        for (int i = 0; i < blocks; ++i)
        {
            // Each block gets a MIDI buffer of its own, so the given events play once and nothing
            // left behind by processBlock() carries over.
            juce::MidiBuffer midi;
            if (i == 0)
                midi = firstBlockMidi;
            buffer.clear();
            processor->processBlock(buffer, midi);
            // The peak spans both channels and all blocks: 8 blocks are 4096 frames, about 93 ms
            // at 44.1 kHz.
            peak = std::max(peak, buffer.getMagnitude(0, blockSize));
        }
        return peak;
    }

    float playNote(int channel, int note, int blocks = 8)
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(channel, note, (juce::uint8) 100), 0);
        const auto peak = render(blocks, midi);
        // Ends the note in one further block, whose level is not part of the returned peak.
        juce::MidiBuffer off;
        off.addEvent(juce::MidiMessage::allNotesOff(channel), 0);
        render(1, off);
        return peak;
    }
};

// Records every layer slot at each change message, to prove what a layer never showed.
class SlotRecorder : public juce::ChangeListener
{
public:
    // The controller must outlive the recorder, whose destructor still unregisters from it.
    explicit SlotRecorder(SessionController& controllerToWatch) : controller(controllerToWatch)
    {
        controller.addChangeListener(this);
    }
    ~SlotRecorder() override { controller.removeChangeListener(this); }

    // JUCE merges change messages sent before the loop delivers them, so a state that came and
    // went between two deliveries is not recorded. Each list in seen gains one copied slot per
    // message.
    void changeListenerCallback(juce::ChangeBroadcaster*) override
    {
        ++messages;
        for (size_t i = 0; i < seen.size(); ++i)
            seen[i].push_back(controller.layerSlots[i]);
    }

    bool everLoaded(int layer, const juce::String& instrumentName) const
    {
        // State and name must match in the same snapshot.
        for (const auto& s : seen[static_cast<size_t>(layer)])
            if (s.state == LayerSlot::State::loaded && s.instrumentName == instrumentName)
                return true;
        return false;
    }

    int messages = 0;
    std::array<std::vector<LayerSlot>, SessionController::numLayers> seen;

private:
    SessionController& controller;
};
} // namespace mvs::test

#pragma once

#include "PluginHostPaths.h"
#include "support/MessagePump.h"
#include "support/Sf2Writer.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace mvs::test
{
// What a host does with the built bundle, through JUCE's own VST3 hosting. The plug-in runs its
// own message thread, so everything it carries out "on the message thread" happens there, after
// the host's call has returned: tests wait for it with a generous deadline while the host's loop
// runs.
class HostRig
{
public:
    static juce::File bundle() { return juce::File(MVS_VST3_BUNDLE); }
    static juce::File appDataFolder()
    {
        return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile("Marvessa/Player");
    }
    static juce::File presetsFolder() { return appDataFolder().getChildFile("Presets"); }

    // Pumps the host's message loop until the condition holds; false after the deadline.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
    {
        return pumpMessagesUntil(condition, timeoutMs);
    }

    juce::PluginDescription describe()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile(found, bundle().getFullPathName());
        if (found.size() != 1)
            ADD_FAILURE() << "the bundle offers " << found.size() << " plug-ins";
        return found.isEmpty() ? juce::PluginDescription() : *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> create(double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription(describe(), sampleRate, blockSize, error);
        if (instance == nullptr)
            ADD_FAILURE() << "no instance: " << error;
        return instance;
    }

    // A stored preset whose first layer plays the SoundFont's first preset.
    static juce::File writePreset(const juce::String& name, const juce::File& soundFont)
    {
        presetsFolder().createDirectory();
        auto file = presetsFolder().getChildFile(name + ".mvspreset");
        const auto path = soundFont.getFullPathName().replace("\\", "\\\\").replace("\"", "\\\"");
        file.replaceWithText("{\"format\": \"mvs-preset\", \"version\": 1, \"name\": \"" + name
                             + "\", \"layerCount\": 1, \"layers\": [{\"file\": {\"path\": \"" + path + "\", \"fileName\": \""
                             + soundFont.getFileName() + "\"}, \"presetIndex\": 0, \"instrumentName\": \"Tone\"}]}");
        return file;
    }

    // A looping sine instrument, made by the test.
    static juce::File writeSoundFont()
    {
        auto file = appDataFolder().getSiblingFile("fixtures").getChildFile("tone.sf2");
        file.getParentDirectory().createDirectory();
        return Sf2Writer::singleSample().save(file);
    }

    static void writeSettings(const juce::String& valuesJson)
    {
        appDataFolder().createDirectory();
        appDataFolder().getChildFile("settings.json").replaceWithText("{\"values\": " + valuesJson + "}");
    }

    static juce::AudioProcessorParameter* parameter(juce::AudioProcessor& processor, const juce::String& name)
    {
        for (auto* p : processor.getParameters())
            if (p->getName(100) == name)
                return p;
        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }

    // Renders blocks with a held note in the first; the peak of all of them.
    static float renderNote(juce::AudioProcessor& processor, int blockSize, int blocks, int note = 60)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        float peak = 0.0f;
        for (int i = 0; i < blocks; ++i)
        {
            juce::MidiBuffer midi;
            if (i == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(110)), 0);
            buffer.clear();
            processor.processBlock(buffer, midi);
            peak = std::max(peak, buffer.getMagnitude(0, blockSize));
        }
        juce::MidiBuffer off;
        off.addEvent(juce::MidiMessage::allNotesOff(1), 0);
        buffer.clear();
        processor.processBlock(buffer, off);
        return peak;
    }

    // Plays notes until one sounds: the instrument loads on the plug-in's own threads.
    static bool waitForSound(juce::AudioProcessor& processor, int blockSize)
    {
        return waitUntil([&] { return renderNote(processor, blockSize, 4) > 0.01f; });
    }

    // The bytes the plug-in's component handed over inside the host's state, and back.
    static juce::MemoryBlock componentState(const juce::MemoryBlock& hostState)
    {
        juce::MemoryBlock bytes;
        if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize())))
            if (auto* component = xml->getChildByName("IComponent"))
                bytes.fromBase64Encoding(component->getAllSubText());
        return bytes;
    }

    static juce::MemoryBlock hostStateFor(const juce::MemoryBlock& componentBytes)
    {
        juce::XmlElement state("VST3PluginState");
        state.createNewChildElement("IComponent")->addTextElement(componentBytes.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary(state, result);
        return result;
    }

    juce::VST3PluginFormat format;
};
} // namespace mvs::test

#include "HostRig.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>
#include <thread>
#include <vector>

using mvs::test::HostRig;

namespace
{
constexpr int blockSize = 512;

class PluginHost : public ::testing::Test
{
protected:
    // Each test starts from an empty application-data folder, as a first start would.
    void SetUp() override { HostRig::appDataFolder().getParentDirectory().getParentDirectory().getChildFile("Marvessa").deleteRecursively(); }

    // The three stored presets' names in the preset folder's (case-blind) order, all on the tone.
    void storeThreePresets()
    {
        const auto tone = HostRig::writeSoundFont();
        HostRig::writePreset("beta", tone);
        HostRig::writePreset("Alpha", tone);
        HostRig::writePreset("Gamma", tone);
    }

    static float value(juce::AudioProcessor& processor, const juce::String& name)
    {
        auto* p = HostRig::parameter(processor, name);
        return p == nullptr ? -1.0f : p->getValue();
    }

    // Sets a parameter as a host's automation does (processor and controller both hear it).
    static void setValue(juce::AudioProcessor& processor, const juce::String& name, float normalised)
    {
        if (auto* p = HostRig::parameter(processor, name))
            p->setValueNotifyingHost(normalised);
    }

    // The plug-in's own parameter values, as its state holds them (the host's cache of a value it
    // set keeps what it sent, not the step the parameter snapped to).
    static juce::NamedValueSet paramsOf(juce::AudioProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        const auto component = HostRig::componentState(state);
        const auto tree = juce::ValueTree::readFromData(component.getData(), component.getSize());
        juce::NamedValueSet values;
        const auto params = tree.getChildWithName("params");
        for (int i = 0; i < params.getNumProperties(); ++i)
            values.set(params.getPropertyName(i), params.getProperty(params.getPropertyName(i)));
        return values;
    }

    static void expectSameValues(const juce::NamedValueSet& expected, const juce::NamedValueSet& actual)
    {
        ASSERT_EQ(expected.size(), actual.size());
        for (const auto& entry : expected)
            EXPECT_NEAR(static_cast<double>(entry.value), static_cast<double>(actual[entry.name]), 1.0e-6)
                << entry.name.toString();
    }

    // A whole state of the plug-in's own: every parameter down to the last one ("pads_on").
    static bool hasOwnState(juce::AudioProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        const auto component = HostRig::componentState(state);
        const auto tree = juce::ValueTree::readFromData(component.getData(), component.getSize());
        return tree.hasType("MVSState") && tree.getChildWithName("params").hasProperty("pads_on");
    }

    HostRig rig;
};

TEST_F(PluginHost, DescribesItselfAsAStereoInstrument)
{
    const auto d = rig.describe();
    EXPECT_EQ(d.name, "Marvessa Player");
    EXPECT_EQ(d.manufacturerName, "Marvessa");
    EXPECT_EQ(d.version, "1.1.0");
    EXPECT_EQ(d.category, "Instrument|Synth|Sampler");
    EXPECT_EQ(d.pluginFormatName, "VST3");
    EXPECT_TRUE(d.isInstrument);
    EXPECT_EQ(d.numInputChannels, 0);
    EXPECT_EQ(d.numOutputChannels, 2);

    auto instance = rig.create();
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->acceptsMidi());
    EXPECT_FALSE(instance->producesMidi());
    EXPECT_TRUE(instance->hasEditor());

    // One output bus, stereo by default, that takes mono too.
    ASSERT_EQ(instance->getBusCount(false), 1);
    auto mono = instance->getBusesLayout();
    mono.getChannelSet(false, 0) = juce::AudioChannelSet::mono();
    EXPECT_TRUE(instance->setBusesLayout(mono));
    EXPECT_EQ(instance->getMainBusNumOutputChannels(), 1);
}

// The host's window holds the plug-in's view: the main screen at the stored size, within the
// plug-in's limits, which the plug-in stores again when the window closes.
TEST_F(PluginHost, EditorOpensAtTheStoredSizeAndRemembersItsLastSize)
{
    auto instance = rig.create();
    ASSERT_NE(instance, nullptr);
    const auto settingsFile = HostRig::appDataFolder().getChildFile("settings.json");
    const auto storedSize = [&] {
        const auto values = juce::JSON::parse(settingsFile)["values"];
        return juce::Point<int>(static_cast<int>(values["plugin.editorWidth"]), static_cast<int>(values["plugin.editorHeight"]));
    };

    for (const auto expected : { juce::Point<int>(1280, 800), juce::Point<int>(1400, 900) })
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditor());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getWidth(), expected.x);
        EXPECT_EQ(editor->getHeight(), expected.y);
        editor->addToDesktop(0);
        editor->setVisible(true);
        HostRig::waitUntil([] { return false; }, 300); // the view attaches and paints
        if (expected.x == 1280)
        {
            // The plug-in's limits hold for the host's window too.
            editor->setSize(300, 200);
            EXPECT_EQ(editor->getWidth(), 900);
            EXPECT_EQ(editor->getHeight(), 600);
            editor->setSize(5000, 5000);
            EXPECT_EQ(editor->getWidth(), 4096);
            EXPECT_EQ(editor->getHeight(), 4096);
            editor->setSize(1400, 900);
            EXPECT_TRUE(HostRig::waitUntil([&] { return editor->getWidth() == 1400; }, 2000));
        }
        editor.reset();
        EXPECT_TRUE(HostRig::waitUntil([&] { return storedSize() == juce::Point<int>(1400, 900); }))
            << storedSize().toString();
    }
}

TEST_F(PluginHost, Offers128ProgramsNamedAfterTheStoredPresets)
{
    storeThreePresets();
    auto instance = rig.create();
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->getNumPrograms(), 128);
    EXPECT_EQ(instance->getProgramName(0), "Alpha");
    EXPECT_EQ(instance->getProgramName(1), "beta");
    EXPECT_EQ(instance->getProgramName(2), "Gamma");
    for (int i = 3; i < 128; ++i)
        EXPECT_EQ(instance->getProgramName(i), "-") << i;
    // A new session is no stored preset: the host shows the first free slot, so program 0 is a change.
    EXPECT_EQ(instance->getCurrentProgram(), 3);

    instance->setCurrentProgram(0);
    EXPECT_TRUE(HostRig::waitUntil([&] { return instance->getCurrentProgram() == 0; }));
    instance->setCurrentProgram(2);
    EXPECT_TRUE(HostRig::waitUntil([&] { return instance->getCurrentProgram() == 2; }));
}

TEST_F(PluginHost, WithoutStoredPresetsEveryProgramIsADash)
{
    auto instance = rig.create();
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->getNumPrograms(), 128);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(instance->getProgramName(i), "-") << i;
    EXPECT_EQ(instance->getCurrentProgram(), 0);
}

TEST_F(PluginHost, ProgramChangesObeyTheProgramChangeSwitch)
{
    storeThreePresets();
    HostRig::writeSettings("{\"midi.programChange\": false}");
    auto source = rig.create();
    ASSERT_NE(source, nullptr);
    setValue(*source, "Master Chorus", 0.3f);
    juce::MemoryBlock marker;
    source->getStateInformation(marker);

    auto instance = rig.create();
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(48000.0, blockSize);
    instance->setCurrentProgram(1);
    // The plug-in's message thread takes its work in order: once this later restore has run,
    // the program change before it has been decided.
    instance->setStateInformation(marker.getData(), static_cast<int>(marker.getSize()));
    ASSERT_TRUE(HostRig::waitUntil([&] { return std::abs(value(*instance, "Master Chorus") - 0.3f) < 1.0e-4f; }));
    EXPECT_EQ(instance->getCurrentProgram(), 3);
    EXPECT_EQ(HostRig::renderNote(*instance, blockSize, 4), 0.0f);
}

TEST_F(PluginHost, NoteSoundsFromAProgramAndFromItsRestoredState)
{
    storeThreePresets();
    auto first = rig.create();
    ASSERT_NE(first, nullptr);
    first->prepareToPlay(48000.0, blockSize);
    EXPECT_EQ(HostRig::renderNote(*first, blockSize, 4), 0.0f) << "a new session has no instrument";

    first->setCurrentProgram(0);
    ASSERT_TRUE(HostRig::waitForSound(*first, blockSize));

    // The session travels in the state: a fresh instance loads the same instrument.
    juce::MemoryBlock state;
    first->getStateInformation(state);
    auto second = rig.create();
    ASSERT_NE(second, nullptr);
    second->prepareToPlay(48000.0, blockSize);
    second->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_TRUE(HostRig::waitForSound(*second, blockSize));
}

TEST_F(PluginHost, StateRoundTripsEveryParameterIntoAFreshInstance)
{
    auto first = rig.create();
    ASSERT_NE(first, nullptr);
    struct Change
    {
        const char* name;
        const char* id;
        float normalised;
    };
    const std::array<Change, 5> changes { { { "Layer 1 Volume", "layer1_volume", 0.25f },
                                            { "Layer 3 Pan", "layer3_pan", 0.8f },
                                            { "Master Reverb", "master_reverb", 0.1f },
                                            { "Transpose", "transpose", 19.0f / 24.0f },
                                            { "Pads Volume", "pads_volume", 0.5f } } };
    for (const auto& change : changes)
        setValue(*first, change.name, change.normalised);

    juce::MemoryBlock state;
    first->getStateInformation(state);
    auto second = rig.create();
    ASSERT_NE(second, nullptr);
    const auto expected = paramsOf(*first);
    ASSERT_EQ(expected.size(), 233);
    second->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    // Read back at once on the host's thread, no message handled in between: the plug-in's own
    // values and the host's view of them.
    expectSameValues(expected, paramsOf(*second));
    for (const auto& change : changes)
        EXPECT_NEAR(value(*second, change.name), static_cast<double>(expected[change.id]), 1.0e-6) << change.name;
}

TEST_F(PluginHost, ProgramChangeThenAParameterChangeEndWithTheHostsValue)
{
    storeThreePresets();
    auto instance = rig.create();
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(48000.0, blockSize);
    setValue(*instance, "Master Reverb", 0.9f);
    setValue(*instance, "Master Delay", 0.9f);
    setValue(*instance, "Layer 1 Volume", 0.1f);

    // First-bar automation: the program, then at once a value of the host's own.
    instance->setCurrentProgram(1);
    EXPECT_EQ(instance->getCurrentProgram(), 1);
    const auto preset = paramsOf(*instance);
    EXPECT_NE(static_cast<double>(preset["master_reverb"]), 0.9) << "the preset's own values are in place";
    EXPECT_NE(static_cast<double>(preset["layer1_volume"]), 0.1);
    // The host learns the program's values from the plug-in's own thread, in parameter order
    // (the master delay after the reverb). This host relays what it learns that way on its next
    // timer tick, over anything it has set since; asking for the state relays it at once, so the
    // host's own change comes after that.
    const auto presetDelay = static_cast<float>(static_cast<double>(preset["master_delay"]));
    ASSERT_TRUE(HostRig::waitUntil([&] { return std::abs(value(*instance, "Master Delay") - presetDelay) < 1.0e-6f; }));
    paramsOf(*instance);
    setValue(*instance, "Master Reverb", 0.25f);
    EXPECT_NEAR(static_cast<double>(paramsOf(*instance)["master_reverb"]), 0.25, 1.0e-6);

    // Once the program's instrument plays, the host's value is still the one that holds.
    ASSERT_TRUE(HostRig::waitForSound(*instance, blockSize));
    EXPECT_NEAR(static_cast<double>(paramsOf(*instance)["master_reverb"]), 0.25, 1.0e-6);
    EXPECT_NEAR(value(*instance, "Master Reverb"), 0.25f, 1.0e-6f);
    EXPECT_EQ(instance->getCurrentProgram(), 1);
}

TEST_F(PluginHost, ReopenedSessionKeepsItsProgramAndTweaks)
{
    storeThreePresets();
    auto first = rig.create();
    ASSERT_NE(first, nullptr);
    first->prepareToPlay(48000.0, blockSize);
    first->setCurrentProgram(2);
    ASSERT_TRUE(HostRig::waitForSound(*first, blockSize));
    setValue(*first, "Transpose", 17.0f / 24.0f);
    setValue(*first, "Master Reverb", 0.05f);
    const auto tweaked = paramsOf(*first);
    juce::MemoryBlock state;
    first->getStateInformation(state);

    // A host reopening the project restores the state, then selects the program it remembers.
    auto second = rig.create();
    ASSERT_NE(second, nullptr);
    second->prepareToPlay(48000.0, blockSize);
    second->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(second->getCurrentProgram(), 2);
    second->setCurrentProgram(2);
    expectSameValues(tweaked, paramsOf(*second));
    ASSERT_TRUE(HostRig::waitForSound(*second, blockSize));
    expectSameValues(tweaked, paramsOf(*second));
    EXPECT_EQ(second->getCurrentProgram(), 2);
}

// The process's standard error while it lives, read back when it ends (each test runs in a
// process of its own, so nothing else writes there meanwhile).
class StandardErrorCapture
{
public:
    StandardErrorCapture() : file(juce::File::createTempFile(".stderr"))
    {
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }

    ~StandardErrorCapture()
    {
        restore();
        file.deleteFile();
    }

    juce::String finish()
    {
        restore();
        return file.loadFileAsString();
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        std::cerr.flush();
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        saved = -1;
    }

    juce::File file;
    int saved = -1;
};

TEST_F(PluginHost, ReleasePluginWritesNothingToTheHostsStandardError)
{
#ifndef NDEBUG
    GTEST_SKIP() << "a debug plug-in keeps its log lines on standard error";
#endif
    storeThreePresets();
    StandardErrorCapture capture;
    {
        auto instance = rig.create();
        ASSERT_NE(instance, nullptr);
        instance->prepareToPlay(48000.0, blockSize);
        instance->setCurrentProgram(0);
        // The load writes its phase and result lines as it hands the instrument over.
        ASSERT_TRUE(HostRig::waitForSound(*instance, blockSize));
    }
    const auto written = capture.finish();
    EXPECT_FALSE(written.contains("MVS ")) << written;
}

TEST_F(PluginHost, ForgedPrivateDataTrailersChangeNothing)
{
    auto instance = rig.create();
    ASSERT_NE(instance, nullptr);
    setValue(*instance, "Master Volume", 0.2f);
    const auto before = paramsOf(*instance);
    juce::MemoryBlock good;
    instance->getStateInformation(good);
    const auto component = HostRig::componentState(good);
    const juce::String marker("JUCEPrivateData");
    const auto markerSize = static_cast<size_t>(marker.length());
    ASSERT_GT(component.getSize(), markerSize + 8);
    ASSERT_EQ(juce::String::fromUTF8(static_cast<const char*>(component.getData()) + component.getSize() - markerSize,
                                     static_cast<int>(markerSize)),
              marker);

    // The 8 bytes before the marker are the trailer's size, little-endian.
    const auto withSize = [&](juce::uint64 size)
    {
        auto forged = component;
        auto* at = static_cast<char*>(forged.getData()) + forged.getSize() - markerSize - sizeof(size);
        const auto little = juce::ByteOrder::swapIfBigEndian(size);
        std::memcpy(at, &little, sizeof(little));
        return forged;
    };
    std::vector<std::pair<juce::String, juce::MemoryBlock>> cases {
        { "1 GiB", withSize(juce::uint64 { 1 } << 30) },
        { "4 GiB + 8", withSize((juce::uint64 { 1 } << 32) + 8) },
        { "2^63 - 1", withSize(~juce::uint64 { 0 } >> 1) },
        { "all ones", withSize(~juce::uint64 { 0 }) },
        { "one byte more than there is", withSize(component.getSize() - markerSize - 16 + 1) },
    };
    // Random payloads behind the marker, each with a random size word.
    juce::Random generator(20261227);
    for (int i = 0; i < 6; ++i)
    {
        juce::MemoryBlock forged(static_cast<size_t>(generator.nextInt({ 0, 200 })) + 8);
        generator.fillBitsRandomly(forged.getData(), forged.getSize());
        forged.append(marker.toRawUTF8(), markerSize);
        cases.emplace_back("random trailer " + juce::String(i), forged);
    }

    for (const auto& [label, bytes] : cases)
    {
        SCOPED_TRACE(label.toStdString());
        const auto hostState = HostRig::hostStateFor(bytes);
        instance->setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
        expectSameValues(before, paramsOf(*instance));
    }

    // Still whole: a good state is taken afterwards.
    setValue(*instance, "Master Volume", 0.9f);
    instance->setStateInformation(good.getData(), static_cast<int>(good.getSize()));
    expectSameValues(before, paramsOf(*instance));
}

TEST_F(PluginHost, StateAskedRightAfterADeferredRestoreIsTheRestoredOne)
{
    auto source = rig.create();
    ASSERT_NE(source, nullptr);
    setValue(*source, "Master Chorus", 0.3f);
    juce::MemoryBlock restored;
    source->getStateInformation(restored);

    auto target = rig.create();
    ASSERT_NE(target, nullptr);
    target->setStateInformation(restored.getData(), static_cast<int>(restored.getSize()));
    // Whether or not the plug-in's message thread has run the restore yet, an undo snapshot or an
    // immediate save taken now must hold the restored session, never the one it replaces.
    juce::MemoryBlock saved;
    target->getStateInformation(saved);
    const auto savedTree = juce::ValueTree::readFromData(HostRig::componentState(saved).getData(),
                                                         HostRig::componentState(saved).getSize());
    const auto params = savedTree.getChildWithName("params");
    ASSERT_TRUE(params.isValid());
    EXPECT_NEAR(static_cast<double>(params.getProperty("master_chorus")), 0.3, 1.0e-4);
}

TEST_F(PluginHost, BadStateBytesChangeNothing)
{
    auto instance = rig.create();
    ASSERT_NE(instance, nullptr);
    setValue(*instance, "Transpose", 17.0f / 24.0f);
    setValue(*instance, "Master Volume", 0.2f);
    const auto before = paramsOf(*instance);

    juce::MemoryBlock good;
    instance->getStateInformation(good);
    const auto component = HostRig::componentState(good);
    ASSERT_GT(component.getSize(), 64u);

    juce::MemoryBlock random(4096);
    juce::Random generator(20240611);
    generator.fillBitsRandomly(random.getData(), random.getSize());
    juce::MemoryBlock otherPlugin;
    {
        juce::MemoryOutputStream out(otherPlugin, false);
        juce::ValueTree other("OtherSynthState");
        other.setProperty("version", 2, nullptr);
        other.appendChild(juce::ValueTree("params"), nullptr);
        other.getChildWithName("params").setProperty("master_volume", 1.0, nullptr);
        other.writeToStream(out);
    }
    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "random bytes", random },
        { "another plug-in's tree", otherPlugin },
        { "the first half of a real state", juce::MemoryBlock(component.getData(), component.getSize() / 2) },
        { "a real state without its first byte", juce::MemoryBlock(component.begin() + 1, component.getSize() - 1) },
        { "one byte", juce::MemoryBlock(component.getData(), 1) },
    };

    for (const auto& [label, bytes] : cases)
    {
        SCOPED_TRACE(label);
        const auto hostState = HostRig::hostStateFor(bytes);
        instance->setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
        // While the restore waits, the host is handed back the bytes it gave; once the plug-in's
        // message thread has dealt with them it describes itself again.
        ASSERT_TRUE(HostRig::waitUntil([&] { return hasOwnState(*instance); }));
        expectSameValues(before, paramsOf(*instance));
    }

    // Still whole: a good state is taken afterwards.
    setValue(*instance, "Master Volume", 0.9f);
    instance->setStateInformation(good.getData(), static_cast<int>(good.getSize()));
    EXPECT_TRUE(HostRig::waitUntil([&] { return hasOwnState(*instance) && paramsOf(*instance) == before; }));
}

TEST_F(PluginHost, StateOfANewerVersionRestoresWhatItKnows)
{
    auto instance = rig.create();
    ASSERT_NE(instance, nullptr);
    juce::MemoryBlock state;
    instance->getStateInformation(state);
    const auto component = HostRig::componentState(state);
    auto tree = juce::ValueTree::readFromData(component.getData(), component.getSize());
    ASSERT_EQ(tree.getType().toString(), "MVSState");

    // A later version may add members and parameters this one does not know.
    tree.setProperty("version", 7, nullptr);
    tree.setProperty("futureSetting", "x", nullptr);
    tree.appendChild(juce::ValueTree("futureChild"), nullptr);
    tree.getChildWithName("params").setProperty("layer11_volume", 0.5, nullptr);
    tree.getChildWithName("params").setProperty("master_delay", 0.75, nullptr);
    juce::MemoryBlock newer;
    {
        juce::MemoryOutputStream out(newer, false);
        tree.writeToStream(out);
    }
    const auto hostState = HostRig::hostStateFor(newer);
    instance->setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
    EXPECT_TRUE(HostRig::waitUntil([&] { return std::abs(value(*instance, "Master Delay") - 0.75f) < 1.0e-4f; }));
}

TEST_F(PluginHost, BlockSizeAndRateChangesAndEmptyBlocksKeepSoundFinite)
{
    storeThreePresets();
    auto instance = rig.create(44100.0, 1024);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(44100.0, 1024);
    instance->setCurrentProgram(0);
    ASSERT_TRUE(HostRig::waitForSound(*instance, 1024));

    struct Setup
    {
        double rate;
        int maxBlock;
        std::vector<int> blocks;
    };
    const std::vector<Setup> setups { { 96000.0, 64, { 64, 1, 0, 63, 17 } },
                                      { 22050.0, 4096, { 4096, 0, 333, 4096 } },
                                      { 48000.0, 480, { 480, 0, 0, 7, 480 } } };
    for (const auto& setup : setups)
    {
        SCOPED_TRACE(setup.rate);
        instance->releaseResources();
        instance->prepareToPlay(setup.rate, setup.maxBlock);
        float peak = 0.0f;
        bool finite = true;
        for (int round = 0; round < 20; ++round)
        {
            for (size_t i = 0; i < setup.blocks.size(); ++i)
            {
                juce::AudioBuffer<float> buffer(2, setup.blocks[i]);
                buffer.clear();
                juce::MidiBuffer midi;
                if (round == 0 && i == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 67, static_cast<juce::uint8>(100)), 0);
                instance->processBlock(buffer, midi);
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    for (int s = 0; s < buffer.getNumSamples(); ++s)
                        finite = finite && std::isfinite(buffer.getSample(c, s));
                if (buffer.getNumSamples() > 0)
                    peak = std::max(peak, buffer.getMagnitude(0, buffer.getNumSamples()));
            }
        }
        EXPECT_TRUE(finite);
        EXPECT_GT(peak, 0.01f);
    }
}

TEST_F(PluginHost, DeclinesDoublePrecisionAndSurvivesAHostThatAsksAnyway)
{
    auto instance = rig.create();
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->supportsDoublePrecisionProcessing());

    // A careless host: the plug-in refuses the 64-bit setup and must still not fault.
    instance->setProcessingPrecision(juce::AudioProcessor::doublePrecision);
    instance->prepareToPlay(48000.0, blockSize);
    juce::AudioBuffer<double> buffer(2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
    for (int i = 0; i < 8; ++i)
        instance->processBlock(buffer, midi);
    instance->releaseResources();
    instance->setProcessingPrecision(juce::AudioProcessor::singlePrecision);
    instance->prepareToPlay(48000.0, blockSize);
    EXPECT_EQ(HostRig::renderNote(*instance, blockSize, 2), 0.0f);
}

TEST_F(PluginHost, InstancesReleasedWithWorkPostedLeaveNothingBehind)
{
    storeThreePresets();
    auto keep = rig.create();
    ASSERT_NE(keep, nullptr);
    juce::MemoryBlock state;
    keep->getStateInformation(state);

    for (int i = 0; i < 12; ++i)
    {
        auto doomed = rig.create();
        ASSERT_NE(doomed, nullptr);
        doomed->prepareToPlay(48000.0, blockSize);
        doomed->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        doomed->setCurrentProgram(i % 3);
        HostRig::renderNote(*doomed, blockSize, 1);
        doomed.reset(); // its restore and program change may still be waiting
    }
    // The survivor still works, and the posted work of the released ones found nobody.
    keep->prepareToPlay(48000.0, blockSize);
    keep->setCurrentProgram(1);
    EXPECT_TRUE(HostRig::waitForSound(*keep, blockSize));
}

// Host threads call in while the plug-in's message thread works.
class PluginHostConcurrency : public PluginHost
{
};

TEST_F(PluginHostConcurrency, RestoreFromAnotherThreadIsInPlaceWhenItReturns)
{
    storeThreePresets();
    auto source = rig.create();
    ASSERT_NE(source, nullptr);
    setValue(*source, "Master Delay Tail", 0.9f);
    juce::MemoryBlock state;
    source->getStateInformation(state);
    const auto expected = paramsOf(*source);

    auto instance = rig.create();
    ASSERT_NE(instance, nullptr);
    std::atomic<bool> done { false };
    juce::NamedValueSet readBack;
    // The host's setter locks the host's message thread, so this thread runs its loop meanwhile.
    std::thread worker(
        [&]
        {
            instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
            readBack = paramsOf(*instance);
            done = true;
        });
    ASSERT_TRUE(HostRig::waitUntil([&] { return done.load(); }));
    worker.join();
    expectSameValues(expected, readBack);
    expectSameValues(expected, paramsOf(*instance));
}

TEST_F(PluginHostConcurrency, EightInstancesRenderAtOnce)
{
    storeThreePresets();
    constexpr int count = 8;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < count; ++i)
    {
        instances.push_back(rig.create());
        ASSERT_NE(instances.back(), nullptr);
        instances.back()->prepareToPlay(48000.0, blockSize);
        instances.back()->setCurrentProgram(i % 3);
    }
    for (auto& instance : instances)
        ASSERT_TRUE(HostRig::waitForSound(*instance, blockSize));

    std::array<float, count> peaks {};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] { peaks[static_cast<size_t>(i)] = HostRig::renderNote(*instances[static_cast<size_t>(i)], blockSize, 200, 48 + i); });
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < count; ++i)
        EXPECT_GT(peaks[static_cast<size_t>(i)], 0.01f) << i;
}
} // namespace

/*
 * Checks how a PlayerProcessor turns itself into bytes for the host and takes such bytes back. The
 * helpers either capture a state with stateOf or build one by hand as a ValueTree and encode it,
 * and normalisedValues gives the snapshot to compare before and after a restore. The
 * ProcessorState cases drive a bare processor and watch onSessionRestored through RestoreWatch.
 * The ProcessorStateConcurrency cases use a SessionRig, whose instruments load in the background,
 * so they wait for the layers before looking at them.
 */
#include "engine/Instrument.h"
#include "session/PlayerProcessor.h"
#include "session/ProcessorState.h"
#include "session/SessionController.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using mvs::FileReference;
using mvs::LayerSlot;
using mvs::PlayerProcessor;
using mvs::Preset;
using mvs::test::SessionRig;
using mvs::test::writeSoundFont;

// Values come out in getParameters order, so two snapshots can be compared index by index, even
// between two processors.
std::vector<float> normalisedValues(const PlayerProcessor& processor)
{
    std::vector<float> values;
    for (const auto* parameter : processor.getParameters())
        values.push_back(parameter->getValue());
    return values;
}

// Every parameter moved to a legal value of its own (switches and steps snapped, as a host or
// the screens would leave them).
void scrambleParameters(PlayerProcessor& processor, int seed)
{
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    juce::Random random(seed);
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        // ASSERT_NE leaves only this helper, not the calling test, and needs the helper to return
        // void.
        ASSERT_NE(ranged, nullptr);
        // The trip to real units and back does the snapping: on a two-state switch a random 0.3
        // becomes the real value 0 and goes back as 0. An unsnapped 0.3 might not survive a save
        // and restore unchanged.
        ranged->setValueNotifyingHost(ranged->convertTo0to1(ranged->convertFrom0to1(random.nextFloat())));
    }
}

juce::MemoryBlock stateOf(PlayerProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

// Serialises a hand-made tree in the same binary form that juce::ValueTree::readFromData reads, so
// a test can hand the processor states it would never write itself.
juce::MemoryBlock encode(const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    tree.writeToStream(out);
    // The stream grows the block ahead of what is written, and the flush trims it to the real
    // length. It must come before the return, while the stream still exists, or the state could
    // carry stray bytes at its end.
    out.flush();
    return block;
}

// Records what the processor hands on after a restore: how often it called, and the last preset it
// passed.
struct RestoreWatch
{
    int calls = 0;
    Preset last;
    void attach(PlayerProcessor& processor)
    {
        // The handler keeps a pointer to this watch, so the watch must stay alive and in place for
        // as long as restores can happen. Assigning it also replaces a handler set earlier.
        processor.onSessionRestored = [this](const Preset& p)
        {
            ++calls;
            last = p;
        };
    }
};

// Expects a parameter that carries an ID, because the result of the cast is used without a check.
juce::String paramId(const juce::AudioProcessorParameter* parameter)
{
    return dynamic_cast<const juce::AudioProcessorParameterWithID*>(parameter)->paramID;
}
} // namespace

TEST(ProcessorState, WritesVersionParamsAndSession)
{
    PlayerProcessor processor;
    const auto bytes = stateOf(processor);
    const auto tree = juce::ValueTree::readFromData(bytes.getData(), bytes.getSize());
    ASSERT_TRUE(tree.hasType("MVSState"));
    EXPECT_EQ(tree.getProperty("version"), juce::var(2));
    // juce::var compares across types, so the equality above would also accept a 2 stored in
    // another form. The stored type is therefore checked on its own.
    EXPECT_TRUE(tree.getProperty("version").isInt());
    ASSERT_EQ(tree.getNumChildren(), 1);
    const auto params = tree.getChild(0);
    EXPECT_TRUE(params.hasType("params"));
    ASSERT_EQ(params.getNumProperties(), processor.getParameters().size());
    // The line above compares the state only with the processor itself and would still hold after
    // a parameter was added or dropped. The literal makes such a change show up here, and it has
    // to be updated along with the parameter list.
    EXPECT_EQ(params.getNumProperties(), 233);
    int i = 0;
    for (const auto* parameter : processor.getParameters())
    {
        // Property i has to belong to parameter i, so the order of the stored properties is
        // checked as well as their names.
        EXPECT_EQ(params.getPropertyName(i).toString(), paramId(parameter));
        EXPECT_TRUE(params.getProperty(params.getPropertyName(i)).isDouble());
        EXPECT_DOUBLE_EQ(static_cast<double>(params.getProperty(params.getPropertyName(i))), parameter->getValue());
        ++i;
    }
    Preset session;
    ASSERT_TRUE(Preset::parse(tree.getProperty("session").toString(), session));
    // An untouched processor still writes a session that parses: unnamed and with the default
    // layer count.
    EXPECT_TRUE(session.name.isEmpty());
    EXPECT_EQ(session.layerCount, Preset::defaultLayerCount);
}

TEST(ProcessorState, HostileBytesChangeNothing)
{
    PlayerProcessor source;
    // Scrambled values make the source differ from the fresh target, so a cut state that was
    // applied even in part would show in the comparison.
    scrambleParameters(source, 3);
    const auto good = stateOf(source);

    PlayerProcessor target;
    RestoreWatch watch;
    watch.attach(target);
    // Taken once and never refreshed, so the target must still hold its starting values after the
    // last input.
    const auto before = normalisedValues(target);

    std::vector<juce::MemoryBlock> inputs;
    inputs.emplace_back();
    inputs.push_back(encode(juce::ValueTree("Other")));
    // Eight characters without the closing zero: the type name breaks off before its end.
    inputs.emplace_back("MVSState", 8);
    // Nine bytes are the type name with its closing zero and nothing after it. The other cuts fall
    // inside the content, and the last one loses a single byte. Each must be refused as a whole,
    // not applied up to the cut.
    for (size_t cut : { size_t(9), good.getSize() / 3, good.getSize() / 2, good.getSize() - 1 })
        inputs.emplace_back(good.getData(), cut);
    juce::Random random(99);
    for (int i = 0; i < 200; ++i)
    {
        juce::MemoryBlock bytes;
        // Inputs with an even index start with the type name and its zero (9 bytes), so the noise
        // after it reaches the code that reads properties. The others are noise from the first
        // byte and mostly fail at the name.
        if (i % 2 == 0)
            bytes.append("MVSState", 9);
        // The length runs from 0 to 399, so a bare header or an empty block can also occur.
        const auto length = random.nextInt(400);
        for (int j = 0; j < length; ++j)
        {
            const auto b = static_cast<char>(random.nextInt(256));
            bytes.append(&b, 1);
        }
        inputs.push_back(bytes);
    }
    // A lying length inside an otherwise real state: the "session" text claims 1 GiB.
    {
        // The writes follow the layout of a tree: type name, a count of one property, its name and
        // the length of its value. Only four bytes follow the claimed length, so a reader that
        // believed it would reserve or read far beyond the block.
        juce::MemoryOutputStream out;
        out.writeString("MVSState");
        out.writeCompressedInt(1);
        out.writeString("session");
        out.writeCompressedInt(0x40000000);
        out.writeByte(5);
        out.writeString("{}");
        inputs.push_back(out.getMemoryBlock());
    }

    // Fuzz finds: a property repeated with an empty binary value, and a NaN "session".
    for (const char* base64 : { "TVZTU3RhdGUAAQJzAAEBCHMAAQEI", "TVZTU3RhdGUAAQFzZXNzaW9uAAEJBAAAAAAAAPh/AA==" })
    {
        juce::MemoryOutputStream bytes;
        ASSERT_TRUE(juce::Base64::convertFromBase64(bytes, base64));
        inputs.push_back(bytes.getMemoryBlock());
    }

    for (const auto& bytes : inputs)
    {
        target.setStateInformation(bytes.getData(), static_cast<int>(bytes.getSize()));
        // Compared after each input, so a failure belongs to the input just given and not to a
        // later one.
        EXPECT_EQ(normalisedValues(target), before);
    }
    EXPECT_EQ(watch.calls, 0);
}

TEST(ProcessorState, RestoreClampsAndSkipsWhatIsMissing)
{
    PlayerProcessor processor;
    auto* volume = processor.params.layers[0].volume;
    auto* cutoff = processor.params.layers[1].cutoff;
    auto* pan = processor.params.layers[2].pan;
    auto* reverb = processor.params.masterReverb;
    auto* padsOn = processor.params.padsOn;
    // These two are left out of the states built below. Their values afterwards tell a parameter
    // that was kept from one that was reset.
    padsOn->setValueNotifyingHost(1.0f);
    reverb->setValueNotifyingHost(0.25f);

    // The processor writes version 2; an older and a newer number must restore in the same way.
    for (int version : { 1, 2, 3 })
    {
        juce::ValueTree state("MVSState");
        state.setProperty("version", version, nullptr);
        juce::ValueTree params("params");
        // One odd value for each rule: 1.5 is clamped to 1, the integer -2 to 0, and the text
        // "0.75 and more" counts as its leading number 0.75. The unknown id is passed over without
        // spoiling the rest.
        params.setProperty(volume->paramID, 1.5, nullptr);
        params.setProperty(cutoff->paramID, -2, nullptr);
        params.setProperty(pan->paramID, "0.75 and more", nullptr);
        params.setProperty("unknown_id", 0.5, nullptr);
        state.appendChild(params, nullptr);
        const auto bytes = encode(state);
        processor.setStateInformation(bytes.getData(), static_cast<int>(bytes.getSize()));

        EXPECT_FLOAT_EQ(mvs::test::normalisedValue(*volume), 1.0f) << version;
        EXPECT_FLOAT_EQ(mvs::test::normalisedValue(*cutoff), 0.0f) << version;
        EXPECT_NEAR(mvs::test::normalisedValue(*pan), 0.75f, 1.0e-6f) << version;
        EXPECT_TRUE(padsOn->get()) << version;                   // not stored: kept
        EXPECT_FLOAT_EQ(mvs::test::normalisedValue(*reverb), 0.25f) << version;  // not stored: kept
        // The engine's records follow at once.
        EXPECT_FLOAT_EQ(processor.engine.layerSettings[0].volume.load(), volume->get());
    }

    // A state without "params" touches no parameter.
    const auto before = normalisedValues(processor);
    // A tree with the right type but no version, params or session is still readable, and must be
    // a harmless restore.
    const auto bare = encode(juce::ValueTree("MVSState"));
    processor.setStateInformation(bare.getData(), static_cast<int>(bare.getSize()));
    EXPECT_EQ(normalisedValues(processor), before);
}

TEST(ProcessorState, SessionIsHandedOnOnlyWhenALayerNamesAFile)
{
    // One stored session and whether it must reach onSessionRestored. Layers are counted from 0
    // here, so 7 is the layer 8 of the label.
    struct Case
    {
        const char* label;
        int layer;            // -1: no layer names a file
        bool bookmark;
        const char* session;  // raw text instead of a preset, when set
        bool expectCall;
    };
    const Case cases[] = {
        { "no file anywhere", -1, false, nullptr, false },
        { "file on layer 8 beyond the count", 7, false, nullptr, true },
        { "bookmark only", 2, true, nullptr, true },
        { "not JSON", -1, false, "{ not json", false },
        { "another format", -1, false, "{\"format\":\"other\",\"version\":1}", false },
    };
    for (const auto& c : cases)
    {
        // A new processor and watch for each row keep the call count at 0 or 1.
        PlayerProcessor processor;
        RestoreWatch watch;
        watch.attach(processor);
        juce::ValueTree state("MVSState");
        state.setProperty("version", 2, nullptr);
        if (c.session != nullptr)
        {
            state.setProperty("session", c.session, nullptr);
        }
        else
        {
            Preset preset;
            // With -1 the preset stays as built. It is stored and parses, yet names no file, so
            // nothing is handed on.
            if (c.layer >= 0)
            {
                if (c.bookmark)
                    preset.layers[static_cast<size_t>(c.layer)].file.bookmark = "content://x";
                else
                    preset.layers[static_cast<size_t>(c.layer)].file.path = "/somewhere/Piano.sf2";
            }
            state.setProperty("session", preset.toText(), nullptr);
        }
        const auto bytes = encode(state);
        processor.setStateInformation(bytes.getData(), static_cast<int>(bytes.getSize()));
        EXPECT_EQ(watch.calls, c.expectCall ? 1 : 0) << c.label;
        // The bookmark row never sets a path, so there is none to compare. The rows that get past
        // this condition have a layer of 0 or more, which keeps the index below valid.
        if (c.expectCall && !c.bookmark)
        {
            EXPECT_EQ(watch.last.layers[static_cast<size_t>(c.layer)].file.path, "/somewhere/Piano.sf2");
        }
    }
}

TEST(ProcessorStateConcurrency, SavedSessionRestoresParametersAndInstrumentsIntoAFreshOne)
{
    juce::MemoryBlock saved;
    std::vector<float> savedValues;
    juce::File fontA, fontB;
    SessionRig source;
    fontA = writeSoundFont(source.child("A.sf2"), { "Alpha", "Alpha Two" });
    fontB = writeSoundFont(source.child("B.sf2"), { "Beta" });
    scrambleParameters(*source.processor, 11);
    source.session().loadInstrument(0, FileReference(fontA), 1, {});
    source.session().loadInstrument(7, FileReference(fontB), 0, {});
    // The state is taken only after both loads have ended, so it describes loaded instruments and
    // not requests under way.
    ASSERT_TRUE(source.waitUntilNoLayerLoading());
    ASSERT_EQ(source.slot(0).state, LayerSlot::State::loaded);
    ASSERT_EQ(source.slot(7).state, LayerSlot::State::loaded);
    source.processor->getStateInformation(saved);
    savedValues = normalisedValues(*source.processor);

    SessionRig target;
    target.processor->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    ASSERT_TRUE(target.waitUntilNoLayerLoading());
    // Read after the instruments have arrived, so a load that disturbed a restored parameter would
    // be noticed too.
    const auto restored = normalisedValues(*target.processor);
    ASSERT_EQ(restored.size(), savedValues.size());
    const auto& parameters = target.processor->getParameters();
    for (size_t i = 0; i < restored.size(); ++i)
        EXPECT_FLOAT_EQ(restored[i], savedValues[i]) << paramId(parameters[static_cast<int>(i)]);

    ASSERT_EQ(target.slot(0).state, LayerSlot::State::loaded);
    ASSERT_EQ(target.slot(7).state, LayerSlot::State::loaded);
    EXPECT_EQ(target.processor->engine.getLayerInstrument(0)->name, "Alpha Two");
    EXPECT_EQ(target.processor->engine.getLayerInstrument(0)->presetIndex, 1);
    EXPECT_EQ(target.processor->engine.getLayerInstrument(7)->name, "Beta");
    EXPECT_EQ(target.session().currentPresetFile, juce::File());
    // The eight layers that were empty in the source must stay empty in the target.
    for (int layer : { 1, 2, 3, 4, 5, 6, 8, 9 })
        EXPECT_EQ(target.processor->engine.getLayerInstrument(layer), nullptr) << layer;
}

TEST(ProcessorStateConcurrency, HostThreadStateReadsAreSafeWhileLayersChange)
{
    SessionRig rig;
    const auto a = writeSoundFont(rig.child("A.sf2"), { "Alpha" });
    const auto b = writeSoundFont(rig.child("B.sf2"), { "Beta" });

    std::atomic<bool> stop { false };
    std::atomic<int> states { 0 };
    std::atomic<int> unreadable { 0 };
    std::thread host(
        [&]
        {
            // Asks for states without pause while the test thread changes layers. Each one must be
            // a readable tree with a session that parses, whatever moment it was taken at.
            while (!stop.load())
            {
                juce::MemoryBlock block;
                rig.processor->getStateInformation(block);
                const auto tree = mvs::ProcessorState::read(block.getData(), static_cast<int>(block.getSize()));
                Preset session;
                if (!tree.isValid() || !Preset::parse(tree.getProperty("session").toString(), session))
                    ++unreadable;
                ++states;
            }
        });
    // Even rounds load A and odd rounds load B, so the last round, 19, leaves Beta on layer 0. The
    // checks at the end rely on that.
    for (int round = 0; round < 20; ++round)
    {
        rig.session().loadInstrument(0, FileReference(round % 2 == 0 ? a : b), 0, {});
        ASSERT_TRUE(rig.waitUntilNoLayerLoading());
        // Rounds 4, 9, 14 and 19 also shrink the session to one layer and grow it again. Layer 0
        // lies inside both counts and keeps its instrument.
        if (round % 5 == 4)
            rig.session().setLayerCount(1), rig.session().setLayerCount(5);
    }
    stop.store(true);
    // The join comes before the counters are read and before the rig goes away, because the thread
    // uses both.
    host.join();
    // Without this, a host thread that never completed a read would pass as having no unreadable
    // states.
    EXPECT_GT(states.load(), 0);
    EXPECT_EQ(unreadable.load(), 0);

    // A state taken on another thread names what the layer holds.
    juce::MemoryBlock block;
    std::thread once([&] { rig.processor->getStateInformation(block); });
    once.join();
    const auto tree = mvs::ProcessorState::read(block.getData(), static_cast<int>(block.getSize()));
    Preset session;
    ASSERT_TRUE(Preset::parse(tree.getProperty("session").toString(), session));
    EXPECT_EQ(session.layers[0].file.path, b.getFullPathName());
    EXPECT_EQ(session.layers[0].instrumentName, "Beta");
}

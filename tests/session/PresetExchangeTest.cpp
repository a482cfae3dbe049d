/*
 * Checks the two-way exchange between preset records and a PlayerProcessor's parameters. The apply
 * functions write a record into the parameters, which clamp and round it, and capturePreset reads
 * the parameters back into a new Preset, taking instrument details from the engine's layers
 * instead. Applying a layer or master record alone leaves the engine records as they were until
 * syncParametersToEngine is called, while applying a whole preset includes that sync. The tests
 * compare either records, with a tolerance, or snapshots of the normalised values taken before and
 * after.
 */
#include "session/PresetExchange.h"

#include "session/PlayerProcessor.h"
#include "storage/RandomPreset.h"
#include "support/SyntheticInstrument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace mvs
{
namespace
{
using LayerFloatField = float LayerPreset::*;
using MasterFloatField = float MasterPreset::*;

// Pointers to members let one loop compare the float fields, and the position in this list is the
// field number in failure messages. The 18 entries, three switches and the MIDI channel make up a
// layer's 22 parameters. A new float field goes unchecked by the comparison loops until it is
// added here.
const LayerFloatField layerFloats[] = {
    &LayerPreset::volumeDb, &LayerPreset::pan,        &LayerPreset::tune,        &LayerPreset::reverb,
    &LayerPreset::delay,    &LayerPreset::cutoffHz,   &LayerPreset::releaseSec,  &LayerPreset::chorus,
    &LayerPreset::autoPan,  &LayerPreset::autoPanRate, &LayerPreset::tremolo,    &LayerPreset::tremoloRate,
    &LayerPreset::vibe,     &LayerPreset::vibeRate,   &LayerPreset::comp,        &LayerPreset::lowDb,
    &LayerPreset::midDb,    &LayerPreset::highDb,
};

// The limiter is a bool and so cannot be in this list; the tests check it separately.
const MasterFloatField masterFloats[] = {
    &MasterPreset::volumeDb, &MasterPreset::lowDb,     &MasterPreset::midDb,
    &MasterPreset::highDb,   &MasterPreset::reverb,    &MasterPreset::delay,
    &MasterPreset::delayTime, &MasterPreset::delayTail, &MasterPreset::chorus,
};

// Equal to float precision of the parameter's plain value (the log ranges round-trip
// through exp/log, so the tolerance follows the magnitude).
bool close(float a, float b) { return std::abs(a - b) <= 1.0e-5f * std::max(1.0f, std::abs(a)); }

// Values keep the processor's parameter order, so a position here is also the parameter index. The
// layers come first with 22 entries apiece: layer 3 takes positions 66 to 87.
std::vector<float> allNormalised(const PlayerProcessor& p)
{
    std::vector<float> values;
    for (const auto* parameter : p.getParameters())
        values.push_back(parameter->getValue());
    return values;
}

// Compares what travels through parameters. The file and instrument fields are left out because
// capturing takes them from the engine, not from the record that was applied.
void expectLayerClose(const LayerPreset& actual, const LayerPreset& expected, const char* what)
{
    for (size_t f = 0; f < std::size(layerFloats); ++f)
        EXPECT_TRUE(close(actual.*layerFloats[f], expected.*layerFloats[f]))
            << what << " field " << f << ": " << actual.*layerFloats[f] << " vs " << expected.*layerFloats[f];
    EXPECT_EQ(actual.enabled, expected.enabled) << what;
    EXPECT_EQ(actual.solo, expected.solo) << what;
    EXPECT_EQ(actual.mute, expected.mute) << what;
    EXPECT_EQ(actual.midiChannel, expected.midiChannel) << what;
}

// A setup in which every value lies on its parameter's step and differs from the default.
Preset steppedPreset()
{
    Preset preset;
    for (int i = 0; i < Preset::numLayers; ++i)
    {
        auto& l = preset.layers[static_cast<size_t>(i)];
        // The layer index shifts most values so that layers can be told apart. Layer 9, for
        // example, gets volume -12.5, tune -2, cutoff 1400 and release 4.75.
        const float k = static_cast<float>(i);
        l.volumeDb = -3.5f - k;
        l.pan = -40.0f + k;
        l.tune = 7.0f - k;
        l.reverb = 20.0f + k;
        l.delay = 30.0f + k;
        l.cutoffHz = 500.0f + 100.0f * k;
        l.releaseSec = 0.25f + 0.5f * k;
        l.chorus = 40.0f + k;
        l.autoPan = 50.0f + k;
        l.autoPanRate = 2.5f;
        l.tremolo = 60.0f + k;
        l.tremoloRate = 6.25f;
        l.vibe = 70.0f + k;
        l.vibeRate = 1.5f;
        l.comp = 80.0f + k;
        l.lowDb = -6.0f;
        l.midDb = 4.5f;
        l.highDb = -1.5f;
        l.enabled = i % 2 == 1;
        l.solo = i == 4;
        l.mute = i == 7;
        // Spreads the channels within 0 to 16: layer 0 gets 0, layer 5 gets 15 and layer 6 wraps
        // round to 1.
        l.midiChannel = (i * 3) % 17;
    }
    auto& m = preset.master;
    m.volumeDb = -4.0f;
    m.lowDb = 2.0f;
    m.midDb = -2.0f;
    m.highDb = 1.0f;
    m.reverb = 35.0f;
    m.delay = 15.0f;
    m.delayTime = 500.0f;
    m.delayTail = 3000.0f;
    m.chorus = 60.0f;
    m.limiter = false;
    return preset;
}

// Counts host notifications made on the calling thread.
struct NotificationCounter : juce::AudioProcessorListener
{
    // Kept in the order of the calls, so a test can check the sequence as well as the count. There
    // is no lock, so parameters must be changed on the thread that reads the list.
    std::vector<int> indices;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override { indices.push_back(index); }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
};
} // namespace

TEST(PresetExchange, ValuesAreFittedToTheirParameters)
{
    struct Case
    {
        const char* what;
        LayerFloatField field;
        float written;
        float stored;
    };
    // Covers both ways of fitting. Outside the range a value stops at the end, so 10 dB becomes 6;
    // between steps it goes to the nearest one, so 1.234 becomes 1.2 and 2.347 becomes 2.35.
    // Cutoff has no step and keeps 1234.5.
    const Case cases[] = {
        { "volume above range", &LayerPreset::volumeDb, 10.0f, 6.0f },
        { "volume below range", &LayerPreset::volumeDb, -90.0f, -60.0f },
        { "volume between steps", &LayerPreset::volumeDb, 1.234f, 1.2f },
        { "tune rounds", &LayerPreset::tune, 2.6f, 3.0f },
        { "tune clamps", &LayerPreset::tune, -30.0f, -24.0f },
        { "cutoff below range", &LayerPreset::cutoffHz, 5.0f, 20.0f },
        { "cutoff has no step", &LayerPreset::cutoffHz, 1234.5f, 1234.5f },
        { "release above range", &LayerPreset::releaseSec, 50.0f, 10.0f },
        { "pan between steps", &LayerPreset::pan, 12.4f, 12.0f },
        { "rate between steps", &LayerPreset::vibeRate, 2.347f, 2.35f },
    };
    PlayerProcessor p;
    for (const auto& c : cases)
    {
        // A fresh record for each case, so that just the field under test differs from the
        // defaults.
        LayerPreset r;
        r.*c.field = c.written;
        applyLayerPresetToParameters(r, 2, p);
        // Capturing reads the parameters, not the engine, so the fitted value is visible without a
        // sync.
        const auto captured = capturePreset(p).layers[2];
        EXPECT_TRUE(close(captured.*c.field, c.stored)) << c.what << ": " << captured.*c.field;
    }

    struct ChannelCase
    {
        int written;
        int stored;
    };
    // Channels are clamped to 0 to 16, so 20 becomes 16 and -3 becomes 0, while 9 passes
    // unchanged.
    for (const auto c : { ChannelCase { 20, 16 }, ChannelCase { -3, 0 }, ChannelCase { 9, 9 } })
    {
        LayerPreset r;
        r.midiChannel = c.written;
        applyLayerPresetToParameters(r, 0, p);
        EXPECT_EQ(p.params.layers[0].midiChannel->get(), c.stored) << c.written;
    }
}

TEST(PresetExchange, LayerResetTouchesOnlyThatLayer)
{
    PlayerProcessor p;
    // Starts from a setup far from the defaults; on a new processor the reset would have almost
    // nothing to change and the test would prove little.
    applyPresetToParameters(steppedPreset(), p);
    // Read after the whole preset was applied and synced, so this is the stepped cutoff of layer
    // 3, 800 Hz, and not the default.
    const auto engineCutoffBefore = p.engine.layerSettings[3].cutoff.load();
    const auto before = allNormalised(p);

    NotificationCounter counter;
    // Added after the preset was applied, so that just the reset is counted. It is removed again
    // before the local counter goes out of scope, as the processor would otherwise keep a dangling
    // pointer.
    p.addListener(&counter);
    applyLayerPresetToParameters(LayerPreset(), 3, p);
    p.removeListener(&counter);

    // Every one of the layer's 22 parameters is written with host notification, here and now.
    ASSERT_EQ(counter.indices.size(), 22u);
    // The writes must come in parameter order. Layer 3 starts at 3 * 22, so the indices run from
    // 66 to 87.
    for (size_t k = 0; k < counter.indices.size(); ++k)
        EXPECT_EQ(counter.indices[k], 3 * ParameterHandles::parametersPerLayer + static_cast<int>(k));

    const auto& h = p.params.layers[3];
    EXPECT_FLOAT_EQ(h.cutoff->get(), 20000.0f);
    EXPECT_FLOAT_EQ(h.release->get(), 0.01f);
    EXPECT_TRUE(h.enabled->get());
    EXPECT_EQ(h.midiChannel->get(), 0);
    expectLayerClose(capturePreset(p).layers[3], LayerPreset(), "reset layer");

    const auto after = allNormalised(p);
    for (size_t i = 0; i < after.size(); ++i)
    {
        // Integer division gives the layer that an index belongs to: 66 to 87 yield 3.
        const bool inLayer3 = i / ParameterHandles::parametersPerLayer == 3 && i < ParameterHandles::numLayers * 22u;
        if (!inLayer3)
        {
            // Compared exactly, without a tolerance: a parameter that was not written cannot have
            // moved even by rounding.
            EXPECT_EQ(after[i], before[i]) << "parameter " << i;
        }
    }

    // The engine hears of it only when the caller syncs.
    EXPECT_FLOAT_EQ(p.engine.layerSettings[3].cutoff, engineCutoffBefore);
    p.syncParametersToEngine();
    EXPECT_FLOAT_EQ(p.engine.layerSettings[3].cutoff, 20000.0f);
}

TEST(PresetExchange, MasterRecordWritesTheMasterParameters)
{
    PlayerProcessor p;
    const auto preset = steppedPreset();
    // Taken before the apply, so that the loop below can show that no layer parameter moved.
    const auto layersBefore = allNormalised(p);
    applyMasterPresetToParameters(preset.master, p);

    const auto captured = capturePreset(p).master;
    for (size_t f = 0; f < std::size(masterFloats); ++f)
        EXPECT_TRUE(close(captured.*masterFloats[f], preset.master.*masterFloats[f])) << "field " << f;
    EXPECT_FALSE(p.params.masterLimiter->get());

    const auto after = allNormalised(p);
    // The layer parameters fill the first numLayers * 22 positions. The loop stops there because
    // the master parameters behind them are meant to change.
    for (size_t i = 0; i < ParameterHandles::numLayers * 22u; ++i)
        EXPECT_EQ(after[i], layersBefore[i]) << i;
    EXPECT_TRUE(p.engine.masterSettings.limiter) << "no engine record changes before a sync";
}

TEST(PresetExchange, PresetRoundTripsThroughTheParameters)
{
    PlayerProcessor p;
    const auto preset = steppedPreset();
    applyPresetToParameters(preset, p);

    const auto captured = capturePreset(p);
    for (int i = 0; i < Preset::numLayers; ++i)
        expectLayerClose(captured.layers[static_cast<size_t>(i)], preset.layers[static_cast<size_t>(i)], "layer");
    for (size_t f = 0; f < std::size(masterFloats); ++f)
        EXPECT_TRUE(close(captured.master.*masterFloats[f], preset.master.*masterFloats[f])) << f;
    EXPECT_EQ(captured.master.limiter, preset.master.limiter);

    // The whole-preset application syncs the engine before it returns.
    EXPECT_FLOAT_EQ(p.engine.layerSettings[9].volume, preset.layers[9].volumeDb);
    // Layer 5 was given (5 * 3) % 17, which is 15, so a default of 0 left in the engine would be
    // noticed.
    EXPECT_EQ(p.engine.layerSettings[5].midiChannel, preset.layers[5].midiChannel);
    EXPECT_FALSE(p.engine.masterSettings.limiter);
}

TEST(PresetExchange, CaptureThenApplyChangesNothing)
{
    PlayerProcessor p;
    Preset start;
    // Fixed seeds make the drawn values the same on each run, so a failure can be repeated.
    for (int seed = 1; seed <= 3; ++seed)
    {
        // Drawn values fall between steps, so this also covers values fitted on the way in.
        RandomPresetOptions options;
        options.amount = 1.0f;
        options.randomiseMaster = true;
        applyPresetToParameters(randomisePreset(start, {}, options, juce::Random(seed)), p);

        const auto before = allNormalised(p);
        // The capture is finished before the apply starts writing. What it reads has already been
        // fitted once, so fitting it again must give the same values; otherwise settings would
        // drift a little with each save and load.
        applyPresetToParameters(capturePreset(p), p);
        const auto after = allNormalised(p);
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_NEAR(after[i], before[i], 1.0e-6f) << "seed " << seed << " parameter " << i;
    }
}

TEST(PresetExchange, PresetsLeaveTransposeAndPadsAlone)
{
    PlayerProcessor p;
    p.params.transpose->setValueNotifyingHost(p.params.transpose->convertTo0to1(-5.0f));
    p.params.padsVolume->setValueNotifyingHost(p.params.padsVolume->convertTo0to1(-20.0f));
    p.params.padsOn->setValueNotifyingHost(1.0f);

    // Two different presets, the second one made of defaults, so neither applying new settings nor
    // going back to the defaults may touch the three values set above.
    applyPresetToParameters(steppedPreset(), p);
    applyPresetToParameters(Preset(), p);

    EXPECT_EQ(p.params.transpose->get(), -5);
    EXPECT_FLOAT_EQ(p.params.padsVolume->get(), -20.0f);
    EXPECT_TRUE(p.params.padsOn->get());
}

TEST(PresetExchange, CapturedPresetKeepsNewPresetIdentity)
{
    PlayerProcessor p;
    auto preset = steppedPreset();
    preset.name = "Show";
    preset.description = "Piano + Strings";
    preset.layerCount = 8;
    applyPresetToParameters(preset, p);

    // Name, description and layer count have no parameter to travel through, so the capture
    // returns what a new Preset holds and not the values of the one applied.
    const auto captured = capturePreset(p);
    EXPECT_TRUE(captured.name.isEmpty());
    EXPECT_TRUE(captured.description.isEmpty());
    EXPECT_EQ(captured.layerCount, Preset::defaultLayerCount);
}

TEST(PresetExchange, CaptureTakesInstrumentsFromTheEngine)
{
    // Builds an instrument whose file reference and source path can disagree, which shows which of
    // the two a capture uses. Preset index, bank and program are non-zero, so they cannot be
    // mistaken for the zeros of a layer without an instrument.
    auto make = [](const juce::String& name, const FileReference& file, const juce::String& sourcePath) {
        auto instrument = test::makeInstrument({ test::makeSineSample(4800, 100.0) }, { test::makeRegion() });
        instrument->name = name;
        instrument->file = file;
        instrument->sourcePath = sourcePath;
        instrument->presetIndex = 4;
        instrument->bank = 128;
        instrument->program = 33;
        return instrument;
    };
    FileReference full;
    full.path = "/music/Piano.sf2";
    full.fileName = "Piano.sf2";
    full.bookmark = "bm";
    full.treeBookmark = "tree";
    // Has no path but does have a bookmark. That is enough to keep the reference as it is, and its
    // path is not filled in from the source path.
    FileReference bookmarkOnly;
    bookmarkOnly.fileName = "Strings.sfz";
    bookmarkOnly.bookmark = "content://strings";
    // A file name alone does not locate a file. This reference is therefore replaced when the
    // instrument has an absolute source path, and kept when it has none.
    FileReference nameOnly;
    nameOnly.fileName = "stale.sfz";

    struct Case
    {
        const char* what;
        std::shared_ptr<Instrument> instrument;
        FileReference expected;
    };
    // A reference with a path or a bookmark wins. Otherwise an absolute source path supplies both
    // path and file name, so stale.sfz turns into Pad.sfz. A relative source path is not used, and
    // Bass keeps its bare file name.
    const Case cases[] = {
        { "reference as it is", make("Piano", full, "/elsewhere/Piano.sf2"), full },
        { "bookmark kept", make("Strings", bookmarkOnly, "/local/Strings.sfz"), bookmarkOnly },
        { "unix source path", make("Pad", nameOnly, "/home/ana/Sons/Pad.sfz"), [] {
              FileReference r;
              r.path = "/home/ana/Sons/Pad.sfz";
              r.fileName = "Pad.sfz";
              return r;
          }() },
        { "windows source path", make("Organ", FileReference(), "D:\\Sons\\Organ.sf2"), [] {
              FileReference r;
              r.path = "D:\\Sons\\Organ.sf2";
              r.fileName = "Organ.sf2";
              return r;
          }() },
        { "relative source path", make("Bass", nameOnly, "Sons/Bass.sfz"), nameOnly },
        { "no source path", make("Lead", FileReference(), {}), FileReference() },
    };

    PlayerProcessor p;
    // Case i goes on layer i, so a single capture covers the whole table and would also show
    // references ending up on the wrong layer.
    for (size_t i = 0; i < std::size(cases); ++i)
        p.engine.setLayerInstrument(static_cast<int>(i), cases[i].instrument);

    const auto captured = capturePreset(p);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& layer = captured.layers[i];
        EXPECT_EQ(layer.file, cases[i].expected) << cases[i].what << ": " << layer.file.path;
        EXPECT_EQ(layer.instrumentName, cases[i].instrument->name) << cases[i].what;
        EXPECT_EQ(layer.presetIndex, 4) << cases[i].what;
        EXPECT_EQ(layer.bank, 128) << cases[i].what;
        EXPECT_EQ(layer.program, 33) << cases[i].what;
    }
}

TEST(PresetExchange, LayerWithoutInstrumentCapturesNoInstrument)
{
    PlayerProcessor p;
    applyPresetToParameters(steppedPreset(), p);
    // Layer 1 is given an instrument and then loses it, while layers 0 and 9 have had none. A
    // capture must treat the two situations alike and keep no trace of the removed instrument.
    p.engine.setLayerInstrument(
        1, test::makeInstrument({ test::makeSineSample(4800, 100.0) }, { test::makeRegion() }));
    p.engine.setLayerInstrument(1, nullptr);

    const auto captured = capturePreset(p);
    for (const int i : { 0, 1, 9 })
    {
        const auto& layer = captured.layers[static_cast<size_t>(i)];
        EXPECT_EQ(layer.file, FileReference()) << i;
        EXPECT_EQ(layer.presetIndex, 0) << i;
        EXPECT_EQ(layer.bank, 0) << i;
        EXPECT_EQ(layer.program, 0) << i;
        EXPECT_TRUE(layer.instrumentName.isEmpty()) << i;
    }
}
} // namespace mvs

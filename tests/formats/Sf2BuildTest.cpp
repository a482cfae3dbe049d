/*
 * Writes small SoundFont files with Sf2Writer, loads them through Sf2File::buildInstrument and
 * checks the Instrument that comes out. Most tests go through test::buildFirst; those that need
 * file offsets, a memory mapping or a failing stream open an Sf2File themselves. The tests begin
 * with single generators turned into Region fields, go on to the way preset and instrument zones
 * combine, and then cover sample data. The last ones deal with error codes, the memory budget and
 * limits on zone tables. Where a build fails and the result is checked, the output pointer must be
 * null.
 */
#include "formats/LoadCancellation.h"
#include "formats/Sf2File.h"
#include "formats/Sf2TestSupport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace mvs
{
using test::Sf2Writer;
using G = Sf2Writer::Generator;

namespace
{
G gen(int oper, int value) { return Sf2Writer::gen(oper, value); }

// One preset zone over one instrument zone over the sine sample, with extra generators.
Sf2Writer oneZone(Sf2Writer::Zone presetGenerators, Sf2Writer::Zone instrumentGenerators)
{
    // Starts from a complete file and replaces just the two zone lists, so names, sample data and
    // header values keep their defaults. Index 0 ties the preset zone to the only instrument and
    // the instrument zone to the only sample.
    auto w = Sf2Writer::singleSample();
    w.instruments[0].zones = { Sf2Writer::instrumentZone(0, std::move(instrumentGenerators)) };
    w.presets[0].zones = { Sf2Writer::presetZone(0, std::move(presetGenerators)) };
    return w;
}

Region buildOneRegion(const Sf2Writer& w)
{
    std::shared_ptr<Instrument> out;
    const auto code = test::buildFirst(w, out);
    EXPECT_EQ(code, LoadError::ok);
    // A function that returns a value cannot use a fatal assertion. It records a failure and hands
    // back a default Region instead, so the remaining rows of a table still run.
    if (out == nullptr || out->regions.size() != 1)
    {
        ADD_FAILURE() << "expected one region";
        return {};
    }
    return out->regions[0];
}
} // namespace

TEST(Sf2Build, TimecentsToSeconds)
{
    // 1200 timecents double the time: 1200 gives 2 s and -1200 gives 0.5 s. Values below -11950,
    // which is about 1 ms, are read as no time at all, so -11951 gives exactly 0.
    const struct { int tc; float seconds; } cases[] = {
        { -12000, 0.0f }, { -11951, 0.0f }, { -11950, std::exp2(-11950 / 1200.0f) }, { 0, 1.0f }, { 1200, 2.0f }, { -1200, 0.5f }, { 8000, std::exp2(8000 / 1200.0f) },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(timecentsToSeconds(c.tc), c.seconds) << c.tc;
}

TEST(Sf2Build, GeneratorConversions)
{
    using Field = std::function<double(const Region&)>;
    // Cutoff in cents becomes 8.176 * 2^(cents / 1200) Hz. For the row with 9000 and -3000, the
    // sum 6000 gives 8.176 * 32, about 261.6 Hz. From 13500 up the result is a fixed 20000. That
    // is also the default, so a preset value of -1200 alone gives 12300. Sums below 1500 are
    // raised to 1500.
    const Field cutoff = [](const Region& r) { return r.cutoff; };
    // An absent attack counts as -12000 timecents, which reads as 0 s. A preset value of 1200
    // still adds to that default: -10800 gives 2^-9, about 0.002 s. At the other end 8000 + 8000
    // is limited to 8000.
    const Field ampAttack = [](const Region& r) { return r.ampEnv.attack; };
    // Tuning is 100 cents for each coarse step plus the fine part: (1 + 2) * 100 - 10 - 20 = 270.
    // Each part is limited before they are added, so 200 coarse becomes 120 and 150 fine becomes
    // 99, which makes 12099.
    const Field tune = [](const Region& r) { return r.tune; };
    // An instrument generator replaces the default, a preset generator is added to it, and the sum
    // is limited before it is converted. Attenuation 100 + 50 gives -15 dB. Volume sustain is a
    // level, 10^(-200 / 200) = 0.1, and is limited at 1440, hence the exponent -7.2. Filter
    // sustain instead falls in a straight line: 1 - 250 / 1000 = 0.75. Exclusive class, root key
    // and sample offsets are taken from the instrument and ignored in the preset.
    const struct { const char* what; Sf2Writer::Zone preset, instrument; Field field; double expected; double tolerance; } cases[] = {
        { "cutoff default", {}, {}, cutoff, 20000.0, 0.0 },
        { "cutoff 13499", {}, { gen(8, 13499) }, cutoff, 8.176 * std::exp2(13499 / 1200.0), 0.01 },
        { "cutoff 13500", {}, { gen(8, 13500) }, cutoff, 20000.0, 0.0 },
        { "cutoff 1000 reads as 1500", {}, { gen(8, 1000) }, cutoff, 8.176 * std::exp2(1500 / 1200.0), 0.001 },
        { "cutoff preset added", { gen(8, -3000) }, { gen(8, 9000) }, cutoff, 8.176 * std::exp2(6000 / 1200.0), 0.01 },
        { "cutoff preset added onto the default", { gen(8, -1200) }, {}, cutoff, 8.176 * std::exp2(12300 / 1200.0), 0.01 },
        { "resonance", {}, { gen(9, 120) }, [](const Region& r) { return r.resonanceDb; }, 12.0, 1e-6 },
        { "resonance clamped", { gen(9, 900) }, { gen(9, 900) }, [](const Region& r) { return r.resonanceDb; }, 96.0, 1e-6 },
        { "filter envelope depth clamped", {}, { gen(11, -20000) }, [](const Region& r) { return r.filterEnvDepth; }, -12000.0, 0.0 },
        { "pan", {}, { gen(17, 250) }, [](const Region& r) { return r.pan; }, 0.5, 1e-6 },
        { "pan preset added and clamped", { gen(17, 400) }, { gen(17, 400) }, [](const Region& r) { return r.pan; }, 1.0, 1e-6 },
        { "absent attack", {}, {}, ampAttack, 0.0, 0.0 },
        { "preset attack on absent instrument attack", { gen(34, 1200) }, {}, ampAttack, std::exp2(-10800 / 1200.0), 1e-6 },
        { "attack clamped at 8000", { gen(34, 8000) }, { gen(34, 8000) }, ampAttack, std::exp2(8000 / 1200.0), 1e-3 },
        { "vol delay clamped at 5000", {}, { gen(33, 7000) }, [](const Region& r) { return r.ampEnv.delay; }, std::exp2(5000 / 1200.0), 1e-4 },
        { "vol hold", {}, { gen(35, -1200) }, [](const Region& r) { return r.ampEnv.hold; }, 0.5, 1e-6 },
        { "vol decay", {}, { gen(36, 0) }, [](const Region& r) { return r.ampEnv.decay; }, 1.0, 1e-6 },
        { "vol release", { gen(38, 1200) }, { gen(38, 0) }, [](const Region& r) { return r.ampEnv.release; }, 2.0, 1e-6 },
        { "vol sustain in centibels", {}, { gen(37, 200) }, [](const Region& r) { return r.ampEnv.sustain; }, 0.1, 1e-6 },
        { "vol sustain clamped", {}, { gen(37, 3000) }, [](const Region& r) { return r.ampEnv.sustain; }, std::pow(10.0, -7.2), 1e-9 },
        { "vol keynum to hold clamped", {}, { gen(39, 2000) }, [](const Region& r) { return r.ampEnv.keynumToHold; }, 1200.0, 0.0 },
        { "vol keynum to decay", { gen(40, -100) }, { gen(40, 50) }, [](const Region& r) { return r.ampEnv.keynumToDecay; }, -50.0, 0.0 },
        { "mod delay", {}, { gen(25, 0) }, [](const Region& r) { return r.filterEnv.delay; }, 1.0, 1e-6 },
        { "mod attack", {}, { gen(26, 1200) }, [](const Region& r) { return r.filterEnv.attack; }, 2.0, 1e-6 },
        { "mod hold clamped at 5000", { gen(27, 12000) }, { gen(27, 0) }, [](const Region& r) { return r.filterEnv.hold; }, std::exp2(5000 / 1200.0), 1e-4 },
        { "mod decay", {}, { gen(28, -2400) }, [](const Region& r) { return r.filterEnv.decay; }, 0.25, 1e-6 },
        { "mod sustain", {}, { gen(29, 250) }, [](const Region& r) { return r.filterEnv.sustain; }, 0.75, 1e-6 },
        { "mod sustain clamped", {}, { gen(29, -5) }, [](const Region& r) { return r.filterEnv.sustain; }, 1.0, 1e-6 },
        { "mod release", {}, { gen(30, 0) }, [](const Region& r) { return r.filterEnv.release; }, 1.0, 1e-6 },
        { "mod keynum to hold", {}, { gen(31, 30) }, [](const Region& r) { return r.filterEnv.keynumToHold; }, 30.0, 0.0 },
        { "mod keynum to decay clamped", {}, { gen(32, -1300) }, [](const Region& r) { return r.filterEnv.keynumToDecay; }, -1200.0, 0.0 },
        { "attenuation", { gen(48, 50) }, { gen(48, 100) }, [](const Region& r) { return r.volumeDb; }, -15.0, 1e-5 },
        { "attenuation clamped", {}, { gen(48, -100) }, [](const Region& r) { return r.volumeDb; }, 0.0, 0.0 },
        { "coarse and fine tune", { gen(51, 1), gen(52, -10) }, { gen(51, 2), gen(52, -20) }, tune, 270.0, 0.0 },
        { "tune clamped per part", { gen(51, 100) }, { gen(51, 100), gen(52, 150) }, tune, 12099.0, 0.0 },
        { "scale tuning default", {}, {}, [](const Region& r) { return r.keytrack; }, 100.0, 0.0 },
        { "scale tuning added", { gen(56, -50) }, {}, [](const Region& r) { return r.keytrack; }, 50.0, 0.0 },
        { "scale tuning clamped", {}, { gen(56, 5000) }, [](const Region& r) { return r.keytrack; }, 1200.0, 0.0 },
        { "exclusive class", {}, { gen(57, 3) }, [](const Region& r) { return r.group * 1000.0 + r.offBy; }, 3003.0, 0.0 },
        { "exclusive class at preset level ignored", { gen(57, 3) }, {}, [](const Region& r) { return r.group; }, 0.0, 0.0 },
        { "root key from the header", {}, {}, [](const Region& r) { return r.rootKey; }, 60.0, 0.0 },
        { "overriding root key", {}, { gen(58, 72) }, [](const Region& r) { return r.rootKey; }, 72.0, 0.0 },
        { "overriding root key -1 falls back", {}, { gen(58, -1) }, [](const Region& r) { return r.rootKey; }, 60.0, 0.0 },
        { "overriding root key 128 falls back", {}, { gen(58, 128) }, [](const Region& r) { return r.rootKey; }, 60.0, 0.0 },
        { "overriding root key at preset level ignored", { gen(58, 72) }, {}, [](const Region& r) { return r.rootKey; }, 60.0, 0.0 },
        { "start offsets", {}, { gen(0, 10), gen(4, 0) }, [](const Region& r) { return r.start; }, 10.0, 0.0 },
        { "start offset clamped", {}, { gen(4, 1) }, [](const Region& r) { return r.start; }, 999.0, 0.0 },
        { "start offset at preset level ignored", { gen(0, 10) }, {}, [](const Region& r) { return r.start; }, 0.0, 0.0 },
        { "end offset", {}, { gen(1, -100) }, [](const Region& r) { return r.end; }, 900.0, 0.0 },
        { "end offset clamped to the sample", {}, { gen(1, 100) }, [](const Region& r) { return r.end; }, 1000.0, 0.0 },
        { "end coarse offset clamped above start", {}, { gen(0, 10), gen(12, -1) }, [](const Region& r) { return r.end; }, 11.0, 0.0 },
        { "loop from the header", {}, {}, [](const Region& r) { return r.loopStart * 10000.0 + r.loopEnd; }, 100 * 10000.0 + 900, 0.0 },
        { "loop offsets", {}, { gen(2, 5), gen(3, -5) }, [](const Region& r) { return r.loopStart * 10000.0 + r.loopEnd; }, 105 * 10000.0 + 895, 0.0 },
        { "loop coarse offsets clamped", {}, { gen(45, -1), gen(50, 1) }, [](const Region& r) { return r.loopStart * 10000.0 + r.loopEnd; }, 0 * 10000.0 + 1000, 0.0 },
    };
    // The offset rows rest on a sample of 1000 frames whose loop runs from 100 to 900. A coarse
    // offset step is 32768 frames, so a start moved by one step stops at 999, the last frame. An
    // end moved back by one step stops one frame above the start: 10 + 1 = 11.
    for (const auto& c : cases)
    {
        const Region r = buildOneRegion(oneZone(c.preset, c.instrument));
        // Some rows pack two fields into one number so that a single comparison covers both. Loop
        // points 105 and 895 become 105 * 10000 + 895, and a group and offBy of 3 each become
        // 3003.
        EXPECT_NEAR(c.field(r), c.expected, c.tolerance) << c.what;
        // These three fields must hold the same values in each row, whatever generators the row
        // sets.
        EXPECT_EQ(r.ampEnv.decayMode, 0) << c.what;
        EXPECT_EQ(r.filterEnv.decayMode, 0) << c.what;
        EXPECT_EQ(r.ampVelTrack, 100.0f) << c.what;
    }
}

TEST(Sf2Build, LoopModes)
{
    // The two low bits of generator 54 choose the mode: 1 loops continuously, 3 loops while the
    // note is held, 0 and 2 do not loop. The value 5 is binary 101, so its low bits give 1. In the
    // last row the loop from 100 to 101 has one frame and is switched off despite the generator.
    const struct { Sf2Writer::Zone preset, instrument; int loopStart, loopEnd; LoopMode mode; } cases[] = {
        { {}, { gen(54, 0) }, 100, 900, LoopMode::none },
        { {}, { gen(54, 1) }, 100, 900, LoopMode::continuous },
        { {}, { gen(54, 2) }, 100, 900, LoopMode::none },
        { {}, { gen(54, 3) }, 100, 900, LoopMode::sustain },
        { {}, { gen(54, 5) }, 100, 900, LoopMode::continuous }, // only the low two bits count
        { { gen(54, 1) }, {}, 100, 900, LoopMode::none },       // not taken from the preset
        { {}, { gen(54, 1) }, 100, 101, LoopMode::none },       // loop shorter than 2 frames
    };
    for (const auto& c : cases)
    {
        auto w = oneZone(c.preset, c.instrument);
        // The loop points go into the sample header, since these rows set no loop offset
        // generators.
        w.samples[0].loopStart = static_cast<std::uint32_t>(c.loopStart);
        w.samples[0].loopEnd = static_cast<std::uint32_t>(c.loopEnd);
        EXPECT_EQ(buildOneRegion(w).loopMode, c.mode) << c.loopStart << ".." << c.loopEnd;
    }
}

TEST(Sf2Build, PitchCorrectionAndRootFromTheHeader)
{
    // One coarse step down is -100 cents, and the header's correction of -7 is added to it, giving
    // -107.
    auto w = oneZone({}, { gen(51, -1) });
    w.samples[0].pitchCorrection = -7;
    w.samples[0].originalPitch = 69;
    auto r = buildOneRegion(w);
    EXPECT_FLOAT_EQ(r.tune, -107.0f);
    EXPECT_EQ(r.rootKey, 69);
    // A root key outside the MIDI range cannot be used, so the region falls back to 60.
    w.samples[0].originalPitch = 255; // unpitched
    EXPECT_EQ(buildOneRegion(w).rootKey, 60);
}

TEST(Sf2Build, GlobalZonesAndRanges)
{
    using Z = Sf2Writer::Zone;
    // Generator 43 carries a key range and 44 a velocity range. Both bounds can be given in either
    // order, which the swapped row uses.
    const auto keys = [](int lo, int hi) { return Sf2Writer::range(43, lo, hi); };
    const auto vels = [](int lo, int hi) { return Sf2Writer::range(44, lo, hi); };
    struct Expect { int loKey, hiKey, loVel, hiVel; float volumeDb; int rootKey; };
    // A first zone that names no instrument or sample is global: it supplies defaults for the
    // zones after it. A local value replaces the global one instead of adding to it, so
    // attenuation 20 over a global 100 gives -2 dB, not -12. Between preset and instrument the
    // ranges intersect: 40 to 80 with 60 to 100 leaves 60 to 80. With 0 to 50 against 51 to 127
    // nothing is left, and the pair makes no region.
    const struct { const char* what; std::vector<Z> presetZones; std::vector<Z> instrumentZones; std::vector<Expect> regions; } cases[] = {
        { "defaults", { Sf2Writer::presetZone(0) }, { Sf2Writer::instrumentZone(0) }, { { 0, 127, 0, 127, 0.0f, 60 } } },
        { "ranges intersect", { Sf2Writer::presetZone(0, { keys(40, 80), vels(0, 64) }) },
          { Sf2Writer::instrumentZone(0, { keys(60, 100), vels(32, 127) }) }, { { 60, 80, 32, 64, 0.0f, 60 } } },
        { "swapped ranges are ordered", { Sf2Writer::presetZone(0, { keys(80, 40) }) }, { Sf2Writer::instrumentZone(0) }, { { 40, 80, 0, 127, 0.0f, 60 } } },
        { "empty intersection skips the zone", { Sf2Writer::presetZone(0, { keys(0, 50) }) },
          { Sf2Writer::instrumentZone(0, { keys(51, 127) }), Sf2Writer::instrumentZone(0, { keys(50, 60) }) }, { { 50, 50, 0, 127, 0.0f, 60 } } },
        { "preset global zone applies to local zones", { Z { gen(48, 100), keys(10, 20) }, Sf2Writer::presetZone(0), Sf2Writer::presetZone(0, { gen(48, 20) }) },
          { Sf2Writer::instrumentZone(0) }, { { 10, 20, 0, 127, -10.0f, 60 }, { 10, 20, 0, 127, -2.0f, 60 } } },
        { "a later preset zone without instrument changes nothing", { Sf2Writer::presetZone(0), Z { gen(48, 100) } },
          { Sf2Writer::instrumentZone(0) }, { { 0, 127, 0, 127, 0.0f, 60 } } },
        { "instrument global zone applies, local overrides", { Sf2Writer::presetZone(0) },
          { Z { gen(58, 50), gen(48, 30) }, Sf2Writer::instrumentZone(0), Sf2Writer::instrumentZone(0, { gen(58, 70) }) },
          { { 0, 127, 0, 127, -3.0f, 50 }, { 0, 127, 0, 127, -3.0f, 70 } } },
        { "a later instrument zone without sample changes nothing", { Sf2Writer::presetZone(0) },
          { Sf2Writer::instrumentZone(0), Z { gen(58, 50) }, Sf2Writer::instrumentZone(0) }, { { 0, 127, 0, 127, 0.0f, 60 }, { 0, 127, 0, 127, 0.0f, 60 } } },
        { "a later generator of the same number wins", { Sf2Writer::presetZone(0, { gen(48, 10), gen(48, 40) }) },
          { Sf2Writer::instrumentZone(0, { gen(58, 40), gen(58, 41) }) }, { { 0, 127, 0, 127, -4.0f, 41 } } },
        { "generators 59 and above are ignored", { Sf2Writer::presetZone(0, { gen(60, 5) }) }, { Sf2Writer::instrumentZone(0, { gen(59, 5), gen(200, 1) }) },
          { { 0, 127, 0, 127, 0.0f, 60 } } },
        { "instrument index out of range skips the zone", { Sf2Writer::presetZone(1), Sf2Writer::presetZone(0) }, { Sf2Writer::instrumentZone(0) },
          { { 0, 127, 0, 127, 0.0f, 60 } } },
        { "sample index out of range skips the zone", { Sf2Writer::presetZone(0) }, { Sf2Writer::instrumentZone(1), Sf2Writer::instrumentZone(0) },
          { { 0, 127, 0, 127, 0.0f, 60 } } },
    };
    for (const auto& c : cases)
    {
        auto w = Sf2Writer::singleSample();
        w.presets[0].zones = c.presetZones;
        w.instruments[0].zones = c.instrumentZones;
        std::shared_ptr<Instrument> out;
        ASSERT_EQ(test::buildFirst(w, out), LoadError::ok) << c.what;
        // Stops the test on a wrong count, because the loop below indexes both lists with the same
        // number. The order of the regions is therefore checked too.
        ASSERT_EQ(out->regions.size(), c.regions.size()) << c.what;
        for (size_t i = 0; i < c.regions.size(); ++i)
        {
            const auto& r = out->regions[i];
            const auto& e = c.regions[i];
            EXPECT_EQ(r.loKey, e.loKey) << c.what;
            EXPECT_EQ(r.hiKey, e.hiKey) << c.what;
            EXPECT_EQ(r.loVel, e.loVel) << c.what;
            EXPECT_EQ(r.hiVel, e.hiVel) << c.what;
            EXPECT_NEAR(r.volumeDb, e.volumeDb, 1e-5) << c.what;
            EXPECT_EQ(r.rootKey, e.rootKey) << c.what;
            EXPECT_EQ(r.sampleIndex, 0) << c.what;
        }
        EXPECT_EQ(out->samples.size(), 1u) << c.what; // a shared header is loaded once
    }
}

TEST(Sf2Build, StereoPairPansHardLeftAndRight)
{
    auto w = Sf2Writer::singleSample();
    // Copied before the first header is renamed, so both halves share the same frames and loop.
    // Types 4 and 2 mark left and right, and each link holds the index of the other half.
    auto right = w.samples[0];
    right.name = "Sine R";
    right.type = 2;
    right.link = 0;
    w.samples[0].name = "Sine L";
    w.samples[0].type = 4;
    w.samples[0].link = 1;
    w.samples.push_back(right);
    // The third zone uses the right half again with a pan of its own. Its -250 is -0.5, added to
    // the hard right position of 1.0, which gives the 0.5 expected below. Being a second use of
    // the same header, it adds no third sample.
    w.instruments[0].zones = { Sf2Writer::instrumentZone(0), Sf2Writer::instrumentZone(1), Sf2Writer::instrumentZone(1, { gen(17, -250) }) };
    std::shared_ptr<Instrument> out;
    ASSERT_EQ(test::buildFirst(w, out), LoadError::ok);
    ASSERT_EQ(out->regions.size(), 3u);
    ASSERT_EQ(out->samples.size(), 2u);
    EXPECT_FLOAT_EQ(out->regions[0].pan, -1.0f);
    EXPECT_FLOAT_EQ(out->regions[1].pan, 1.0f);
    EXPECT_FLOAT_EQ(out->regions[2].pan, 0.5f);
    EXPECT_EQ(out->samples[static_cast<size_t>(out->regions[0].sampleIndex)].name, "Sine L");
    EXPECT_EQ(out->samples[static_cast<size_t>(out->regions[1].sampleIndex)].name, "Sine R");
    // The halves remain two mono samples placed by panning; they are not merged into one stereo
    // sample.
    for (const auto& s : out->samples)
        EXPECT_EQ(s.channels, 1);
}

TEST(Sf2Build, CopiesSampleDataInFileOrder)
{
    auto w = Sf2Writer::singleSample();
    Sf2Writer::Sample second;
    second.name = "Ramp";
    // The ramp runs from -15000 to 14900 without repeating a value, so a copy shifted by even one
    // frame would be noticed.
    for (int i = 0; i < 300; ++i)
        second.frames.push_back(static_cast<std::int16_t>(i * 100 - 15000));
    second.sampleRate = 0; // means 44100
    w.samples[0].sampleRate = 22050;
    w.samples.push_back(second);
    // Regions name the later sample first; samples still come in file order.
    w.instruments[0].zones = { Sf2Writer::instrumentZone(1), Sf2Writer::instrumentZone(0) };

    std::shared_ptr<Instrument> out;
    ASSERT_EQ(test::buildFirst(w, out), LoadError::ok);
    EXPECT_EQ(out->name, "Test Preset");
    EXPECT_EQ(out->presetIndex, 0);
    // A null mapping means the frames were copied into the instrument, which is why they count as
    // memory further down.
    EXPECT_EQ(out->mappedFile, nullptr);
    ASSERT_EQ(out->samples.size(), 2u);
    const auto& sine = out->samples[0];
    const auto& ramp = out->samples[1];
    EXPECT_EQ(sine.name, "Sine");
    EXPECT_EQ(sine.sampleRate, 22050.0);
    EXPECT_EQ(ramp.name, "Ramp");
    EXPECT_EQ(ramp.sampleRate, 44100.0);
    ASSERT_EQ(ramp.frames, 300);
    EXPECT_FALSE(ramp.isFloat);
    EXPECT_EQ(ramp.externalData, nullptr);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(ramp.int16()[i], i * 100 - 15000) << i;
    EXPECT_EQ(std::vector<std::int16_t>(sine.int16(), sine.int16() + sine.frames), w.samples[0].frames);
    // Regions follow the order of the zones, samples the order of the file. The first region names
    // the second header and therefore has index 1.
    EXPECT_EQ(out->regions[0].sampleIndex, 1);
    EXPECT_EQ(out->regions[1].sampleIndex, 0);
    // Two bytes for each frame: 2 * 1300 = 2600. Words lying between samples in the file are not
    // part of the count.
    EXPECT_EQ(instrumentMemoryBytes(*out), 2 * (1000 + 300));
}

TEST(Sf2Build, BuildErrors)
{
    // Begins with an instrument in place to show that a failed build clears the pointer, even when
    // no file is open.
    std::shared_ptr<Instrument> out = std::make_shared<Instrument>();
    Sf2File closed;
    EXPECT_EQ(closed.buildInstrument(0, out, 1 << 20), LoadError::cannotOpen);
    EXPECT_EQ(out, nullptr);

    Sf2File file;
    ASSERT_EQ(test::openWriter(file, Sf2Writer::singleSample()), LoadError::ok);
    // The file has one preset, so 0 is the sole valid index; the values tried lie just below it,
    // just above it and far away.
    for (const int index : { -1, 1, 1000 })
        EXPECT_EQ(file.buildInstrument(index, out, 1 << 20), LoadError::presetNotFound) << index;

    const struct { const char* what; std::function<void(Sf2Writer&)> change; LoadError code; } cases[] = {
        { "no sample data", [](Sf2Writer& w) { w.writeSampleData = false; }, LoadError::noSamples },
        { "empty sample chunk", [](Sf2Writer& w) { w.editChunk = [](const std::string& id, juce::MemoryBlock& b) { if (id == "smpl") b.setSize(0); }; }, LoadError::noSamples },
        { "no zones", [](Sf2Writer& w) { w.presets[0].zones.clear(); }, LoadError::noSamples },
        { "only a global zone", [](Sf2Writer& w) { w.presets[0].zones = { { gen(48, 10) } }; }, LoadError::noSamples },
        { "compressed sample in use", [](Sf2Writer& w) { w.samples[0].type = 0x11; }, LoadError::unsupported },
        { "sample of one frame never becomes a region", [](Sf2Writer& w) { w.samples[0].end = 1; }, LoadError::noSamples },
        { "budget below the copied bytes", nullptr, LoadError::tooLarge },
    };
    for (const auto& c : cases)
    {
        auto w = Sf2Writer::singleSample();
        if (c.change)
            c.change(w);
        // The row without a change function tests the budget. The sine needs 1000 frames * 2 bytes
        // = 2000, so 1999 falls short by one byte. The other rows get 1 MiB, enough to keep the
        // budget from hiding their own error.
        const std::int64_t budget = c.change ? 1 << 20 : 1999;
        EXPECT_EQ(test::buildFirst(w, out, budget), c.code) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
    }

    // A load the loader no longer wants gives up between zones and samples.
    {
        // The flag is set before the build begins, so the result does not depend on timing.
        std::atomic<bool> stop { true };
        const CancelToken token(&stop, nullptr, 0);
        // buildFirst is given no token; the build finds it through this scope. The enclosing block
        // ends the scope, so the builds after it are not cancelled.
        const ScopedLoadCancellation scope(token);
        EXPECT_EQ(test::buildFirst(Sf2Writer::singleSample(), out), LoadError::cancelled);
        EXPECT_EQ(out, nullptr);
    }

    // A compressed sample that no region of this preset uses does not stop the build.
    auto w = Sf2Writer::singleSample();
    // The packed sample gets a header but no instrument zone. The file is still flagged as holding
    // compressed samples, yet the preset can be built.
    auto packed = w.samples[0];
    packed.type = 0x11;
    w.samples.push_back(packed);
    Sf2File mixed;
    ASSERT_EQ(test::openWriter(mixed, w), LoadError::ok);
    EXPECT_TRUE(mixed.hasCompressedSamples);
    EXPECT_EQ(mixed.buildInstrument(0, out, 1 << 20), LoadError::ok);
}

TEST(Sf2Build, InvalidSampleHeadersAreDroppedWithALogLine)
{
    // The count and the preset name are part of the expected line, so a change to the wording has
    // to be made here as well.
    const auto logLine = juce::String("MVS amostras: 1 regiao(oes) descartada(s) por cabecalho invalido em \"Test Preset\"");
    {
        auto w = Sf2Writer::singleSample();
        auto beyond = w.samples[0];
        beyond.name = "Beyond";
        beyond.start = 500;
        beyond.end = 5000; // the data holds 1046 words
        w.samples.push_back(beyond);
        // The second zone uses the bad header. Its region is dropped together with the sample,
        // while the sine's region stays usable and keeps index 0.
        w.instruments[0].zones.push_back(Sf2Writer::instrumentZone(1));
        test::LogCapture log;
        std::shared_ptr<Instrument> out;
        ASSERT_EQ(test::buildFirst(w, out), LoadError::ok);
        ASSERT_EQ(out->regions.size(), 1u);
        ASSERT_EQ(out->samples.size(), 1u);
        EXPECT_EQ(out->samples[0].name, "Sine");
        EXPECT_EQ(out->regions[0].sampleIndex, 0);
        EXPECT_EQ(log.lines(), juce::StringArray(logLine));
    }
    {
        auto w = Sf2Writer::singleSample();
        // The only sample now ends beyond the data. Dropping its region leaves nothing to play, so
        // the log line and the error code come together.
        w.samples[0].end = 100000;
        test::LogCapture log;
        std::shared_ptr<Instrument> out;
        EXPECT_EQ(test::buildFirst(w, out), LoadError::noSamples);
        EXPECT_EQ(log.lines(), juce::StringArray(logLine));
    }
    {
        auto w = Sf2Writer::singleSample(); // end one word after start: never a region, never logged
        w.samples[0].end = 1;
        test::LogCapture log;
        std::shared_ptr<Instrument> out;
        EXPECT_EQ(test::buildFirst(w, out), LoadError::noSamples);
        EXPECT_TRUE(log.lines().isEmpty());
    }
}

TEST(Sf2Build, StreamedSamplesCountAgainstTheBudgetAndReadFailuresAreCodes)
{
    auto w = Sf2Writer::singleSample();
    // A second header with the same contents is still a separate sample, so its bytes count again:
    // 2 * 1000 * 2 = 4000. The budget may be used up exactly, while 3999 is too small.
    w.samples.push_back(w.samples[0]);
    w.instruments[0].zones.push_back(Sf2Writer::instrumentZone(1));
    const auto bytes = w.build();
    const struct { std::int64_t budget; LoadError code; } cases[] = {
        { 3999, LoadError::tooLarge }, { 4000, LoadError::ok }, { 0, LoadError::tooLarge },
    };
    for (const auto& c : cases)
    {
        Sf2File file;
        ASSERT_EQ(test::openBytes(file, bytes), LoadError::ok);
        std::shared_ptr<Instrument> out;
        EXPECT_EQ(file.buildInstrument(0, out, c.budget), c.code) << c.budget;
    }

    // Opened just to learn where the sample data lies in these bytes, so that the failing stream
    // can be told which part to refuse.
    Sf2File probe;
    ASSERT_EQ(test::openBytes(probe, bytes), LoadError::ok);
    Sf2File failing; // the second sample's bytes cannot be read
    // One sample takes 1046 words in the file, 1000 frames and 46 words of padding, so the second
    // begins 2092 bytes into the data. The extra 10 bytes put the failure inside that sample.
    // Opening still succeeds and the first sample can be read, yet the build gives no partial
    // instrument.
    ASSERT_EQ(failing.openStream(std::make_unique<test::FailingStream>(bytes, probe.sampleDataOffset + 2 * 1046 + 10, probe.sampleDataOffset + probe.sampleDataSize)), LoadError::ok);
    std::shared_ptr<Instrument> out;
    EXPECT_EQ(failing.buildInstrument(0, out, 1 << 20), LoadError::readFailed);
    EXPECT_EQ(out, nullptr);
}

TEST(Sf2Build, MappedSamplesPointIntoTheMappingAndCostNoBudget)
{
    test::TempFolder temp;
    auto w = Sf2Writer::singleSample();
    // Padding brings the file up to the size from which it is mapped. Without it the frames would
    // be copied, as in the tests above.
    w.junkBytes = MappedFile::minimumSize;
    const auto path = w.save(temp.child("big.sf2"));

    std::shared_ptr<Instrument> out;
    {
        Sf2File file;
        ASSERT_EQ(file.open(FileReference(path)), LoadError::ok);
        ASSERT_NE(file.mappedFile, nullptr);
        // A budget of 0 is enough because mapped frames are not copied. The same budget fails with
        // tooLarge for streamed samples.
        ASSERT_EQ(file.buildInstrument(0, out, 0), LoadError::ok);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->mappedFile, file.mappedFile);
        const auto& s = out->samples[0];
        const auto* expected = file.mappedFile->at(file.sampleDataOffset, 2000);
        // Equal addresses show that the sample refers straight into the mapping and that no copy
        // was made on the way.
        EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(s.externalData), expected);
        EXPECT_TRUE(s.int16Data.empty());
        EXPECT_EQ(instrumentMemoryBytes(*out), 0);
    }
    // The instrument keeps the mapping alive after the file object is gone.
    EXPECT_EQ(std::vector<std::int16_t>(out->samples[0].int16(), out->samples[0].int16() + 1000), w.samples[0].frames);
}

TEST(Sf2Build, HostileZoneTablesAreBounded)
{
    // The work grows with the product of the two counts. 4200 * 4200 is 17,640,000 pairs to visit,
    // 600 * 600 would make 360,000 regions, and 200 * 200 makes 40,000, which is accepted.
    const struct { int presetZones, instrumentZones; bool overlapping; LoadError code; } cases[] = {
        // Every pair visited, none kept: bounded by the step limit.
        { 4200, 4200, false, LoadError::tooLarge },
        // Every pair kept: bounded by the region limit.
        { 600, 600, true, LoadError::tooLarge },
        // Large but within both bounds.
        { 200, 200, true, LoadError::ok },
    };
    for (const auto& c : cases)
    {
        auto w = Sf2Writer::singleSample();
        w.presets[0].zones.assign(static_cast<size_t>(c.presetZones), Sf2Writer::presetZone(0, { Sf2Writer::range(43, 0, 10) }));
        // The preset zones cover keys 0 to 10. Instrument zones from 20 to 30 never meet them, so
        // each pair costs a step and yields nothing; from 0 to 30 each pair yields a region.
        w.instruments[0].zones.assign(static_cast<size_t>(c.instrumentZones),
                                      Sf2Writer::instrumentZone(0, { Sf2Writer::range(43, c.overlapping ? 0 : 20, 30) }));
        std::shared_ptr<Instrument> out;
        EXPECT_EQ(test::buildFirst(w, out), c.code) << c.presetZones << "x" << c.instrumentZones;
        if (c.code == LoadError::ok)
        {
            // Looks at the result only after a successful build, since a refused one leaves no
            // instrument to inspect.
            EXPECT_EQ(out->regions.size(), static_cast<size_t>(c.presetZones * c.instrumentZones));
        }
    }
}
} // namespace mvs

/*
 * Checks Sf2File against real SoundFont files. One group parses a text dump of a font into a Dump,
 * works out from it alone which regions each preset should yield, and compares these with what
 * open and buildInstrument produce. Another group builds the presets of installed fonts and checks
 * region bounds, stereo panning and the pitch measured from the audio itself. The last test builds
 * the same presets on several threads and compares the results. In each test open must succeed
 * before presets are read or built.
 */
#include "formats/Sf2File.h"
#include "formats/Sf2TestSupport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <thread>
#include <tuple>

namespace mvs
{
namespace
{
// The dump of another reader: presets, instruments and samples with each zone's own
// generators (global zones kept apart) in SoundFont units.
struct Dump
{
    // The default ranges cover all keys and velocities, so a zone without a range in the dump
    // matches every note. expectedRegions reads instrument from preset zones and sample from
    // instrument zones; an instrument left at -1 makes its bounds-checked lookup throw.
    struct Zone
    {
        int lowKey = 0, highKey = 127, lowVel = 0, highVel = 127;
        int instrument = -1;
        juce::String sample;
        std::map<juce::String, double> generators;
    };
    // Serves presets and instruments alike, as both are lists of zones with one global zone. bank
    // and program are compared for presets only.
    struct Holder
    {
        juce::String name;
        int bank = 0, program = 0;
        Zone global;
        std::vector<Zone> zones;
    };
    // Raw header values. end is the last frame itself, so a comparison with a SoundFont header
    // must add 1.
    struct SampleEntry
    {
        juce::String name;
        std::int64_t start = 0, end = 0, loopStart = 0, loopEnd = 0, rate = 0, originalPitch = 0, pitchCorrection = 0, type = 0;
    };

    // Both are in bytes; a 16-bit frame takes two of them.
    std::int64_t samplePos = 0, sampleSize = 0;
    std::vector<Holder> presets, instruments;
    std::vector<SampleEntry> samples;

    // Reads line by line and takes the nesting from the indentation alone: 0 for sections and list
    // items, 2 for their fields, 4 for zone fields, 6 for generators. Unknown keys are ignored. An
    // unreadable file loads as an empty string and gives an empty Dump, so callers need a check of
    // their own that something was read.
    static Dump read(const juce::File& file)
    {
        Dump d;
        juce::StringArray lines;
        lines.addLines(file.loadFileAsString());
        enum { none, presets, instruments, samples } section = none;
        // holder and zone point into vectors that grow while parsing. Growth can move the
        // elements, so each pointer is set again right after the emplace_back that adds its
        // target.
        Holder* holder = nullptr;
        Zone* zone = nullptr;
        bool inGenerators = false;
        // Ranges are written with an exclusive upper bound where they reach the top.
        auto range = [](const juce::String& text, int& low, int& high) {
            // For example "60 - 128" becomes 60 to 127, while "36 - 59" is kept as written.
            low = text.upToFirstOccurrenceOf(" - ", false, false).getIntValue();
            high = text.fromFirstOccurrenceOf(" - ", false, false).getIntValue();
            if (high == 128)
                high = 127;
        };
        for (const auto& line : lines)
        {
            if (line.trim().isEmpty())
                continue;
            const int indent = line.length() - line.trimStart().length();
            const auto text = line.trim();
            const auto key = text.upToFirstOccurrenceOf(":", false, false);
            // Splits at the first ": " only, so a name may contain another one. A line with no
            // value gives an empty string, which reads as 0 where a number is wanted.
            const auto value = text.fromFirstOccurrenceOf(": ", false, false);
            if (indent == 0)
            {
                if (key == "presets") section = presets;
                else if (key == "instruments") section = instruments;
                else if (key == "samples") section = samples;
                else if (key == "samplepos") d.samplePos = value.getLargeIntValue();
                else if (key == "samplesize") d.sampleSize = value.getLargeIntValue();
                else if (key.startsWith("- preset") || key.startsWith("- instrument"))
                {
                    auto& list = section == presets ? d.presets : d.instruments;
                    list.emplace_back();
                    holder = &list.back();
                    // The old zone belongs to the previous holder. Clearing it keeps deeper lines
                    // from being stored there before this holder has a zone.
                    zone = nullptr;
                }
                else if (key.startsWith("- sample"))
                    d.samples.emplace_back();
                continue;
            }
            // This comes before the holder check because holder is not cleared when a section
            // starts, and sample fields would otherwise go to the last preset or instrument. A "-
            // sample" line must precede the first field, since back() needs an element.
            if (section == samples)
            {
                auto& s = d.samples.back();
                const auto n = value.getLargeIntValue();
                if (key == "name") s.name = value;
                else if (key == "start") s.start = n;
                else if (key == "end") s.end = n;
                else if (key == "loopstart") s.loopStart = n;
                else if (key == "loopend") s.loopEnd = n;
                else if (key == "samplerate") s.rate = n;
                else if (key == "origpitch") s.originalPitch = n;
                else if (key == "pitchadj") s.pitchCorrection = n;
                else if (key == "sampletype") s.type = n;
                continue;
            }
            if (holder == nullptr)
                continue;
            if (indent == 2)
            {
                // Any line at this depth ends the generator list of the zone before it.
                inGenerators = false;
                if (key == "name") holder->name = value;
                else if (key == "bank") holder->bank = value.getIntValue();
                else if (key == "num") holder->program = value.getIntValue();
                else if (key == "global_zone") zone = &holder->global;
                else if (key.startsWith("- zone"))
                {
                    holder->zones.emplace_back();
                    zone = &holder->zones.back();
                }
                continue;
            }
            if (zone == nullptr)
                continue;
            if (indent == 4)
            {
                // Deeper lines count as generators only while this key was the last one at depth
                // 4, so nested values under other keys are skipped.
                inGenerators = key == "generators";
                // An instrument value such as "Piano (index 5)" yields 5. The last "(index " is
                // searched for, so the same text inside a name does no harm.
                if (key == "key_range") range(value, zone->lowKey, zone->highKey);
                else if (key == "vel_range") range(value, zone->lowVel, zone->highVel);
                else if (key == "instrument") zone->instrument = value.fromLastOccurrenceOf("(index ", false, false).getIntValue();
                else if (key == "sample") zone->sample = value;
            }
            else if (indent == 6 && inGenerators)
                zone->generators[key] = value.getDoubleValue();
        }
        return d;
    }
};

// What a region should hold, computed from the dump alone.
using RegionKey = std::tuple<int, int, int, int, std::string, int, int, int, int, int>;

// Rounds the floating-point fields to whole units so that tuples can be compared exactly: tune in
// cents, volume in tenths of a decibel, pan in hundredths. A volumeDb of -6.0 becomes -60, which
// is how expectedRegions writes 60 centibels of attenuation. The field order must match the tuple
// built there.
RegionKey keyOf(const Region& r, const Instrument& inst)
{
    return { r.loKey, r.hiKey, r.loVel, r.hiVel, inst.samples[static_cast<size_t>(r.sampleIndex)].name.toStdString(), r.rootKey,
             juce::roundToInt(r.tune), static_cast<int>(r.loopMode), juce::roundToInt(r.volumeDb * 10.0f), juce::roundToInt(r.pan * 100.0f) };
}

// Pairs each preset zone with each zone of its instrument and emits one key for every pair whose
// key and velocity ranges overlap. The result is empty when no pair overlaps, which the caller
// takes to mean that the build must report noSamples.
std::vector<RegionKey> expectedRegions(const Dump& dump, const Dump::Holder& preset)
{
    auto merged = [](const Dump::Zone& global, const Dump::Zone& local) {
        // Starts from the global zone and overwrites, so a zone's own value replaces the global
        // one and is not added to it.
        auto g = global.generators;
        for (const auto& [k, v] : local.generators)
            g[k] = v;
        return g;
    };
    // The dump writes initialAttenuation scaled by 0.4, as its reader plays it; the file holds centibels.
    auto get = [](const std::map<juce::String, double>& g, const char* name, int fallback) {
        const auto it = g.find(name);
        if (it == g.end())
            return fallback;
        // A dump value of 24 for ATTENUATION stands for 60 centibels. The fallback is returned
        // before this step, so it must already be in file units.
        return juce::roundToInt(juce::String(name) == "ATTENUATION" ? it->second / 0.4 : it->second);
    };
    // The pointers refer to dump.samples, which outlives the map. For a repeated name emplace
    // keeps the first entry.
    std::map<juce::String, const Dump::SampleEntry*> samplesByName;
    for (const auto& s : dump.samples)
        samplesByName.emplace(s.name, &s);

    std::vector<RegionKey> result;
    for (const auto& pz : preset.zones)
    {
        const auto pg = merged(preset.global, pz);
        const auto& instrument = dump.instruments.at(static_cast<size_t>(pz.instrument));
        for (const auto& iz : instrument.zones)
        {
            const auto ig = merged(instrument.global, iz);
            // The region gets the intersection of both ranges: preset keys 0 to 60 with instrument
            // keys 48 to 127 give 48 to 60. A low bound above the high one means that no note
            // reaches this pair.
            const int loKey = std::max(pz.lowKey, iz.lowKey), hiKey = std::min(pz.highKey, iz.highKey);
            const int loVel = std::max(pz.lowVel, iz.lowVel), hiVel = std::min(pz.highVel, iz.highVel);
            if (loKey > hiKey || loVel > hiVel)
                continue;
            const auto& s = *samplesByName.at(iz.sample);
            // Instrument generators are absolute values and preset generators are offsets to them,
            // so only the instrument side takes the fallback and a missing preset value adds 0.
            // The clamp applies to the sum, not to each part.
            auto sum = [&](const char* name, int fallback, int lo, int hi) { return std::clamp(get(ig, name, fallback) + get(pg, name, 0), lo, hi); };
            const int override = get(ig, "OVERRIDEROOTKEY", -1);
            // A root key override wins when it lies in 0 to 127. Otherwise the sample header
            // decides, and a header pitch above 127 names no key, so 60 is used.
            const int root = override >= 0 && override <= 127 ? override : (s.originalPitch > 127 ? 60 : static_cast<int>(s.originalPitch));
            // All in cents: a coarse tune of 1, a pitch correction of -5 and a fine tune of 10
            // give 105. Only the two generators are clamped, not the total.
            const int tune = sum("COARSETUNE", 0, -120, 120) * 100 + static_cast<int>(s.pitchCorrection) + sum("FINETUNE", 0, -99, 99);
            // Only the two low bits select the mode. 1 loops throughout and 3 loops until release;
            // 0 and 2 both play without a loop.
            const int mode = get(ig, "SAMPLEMODE", 0) & 3;
            const int loopMode = mode == 1 ? 1 : mode == 3 ? 2 : 0;
            const int attenuation = sum("ATTENUATION", 0, 0, 1440);
            double pan = sum("PAN", 0, -500, 500) / 500.0;
            // Bit 4 marks the left half of a stereo pair and bit 2 the right half. A left sample
            // with a pan generator of 250 ends at 0.5 - 1.0 = -0.5, stored as -50; the clamp keeps
            // a left sample that is already panned left at -1.
            if (s.type & 4) pan -= 1.0;
            if (s.type & 2) pan += 1.0;
            pan = std::clamp(pan, -1.0, 1.0);
            result.emplace_back(loKey, hiKey, loVel, hiVel, s.name.toStdString(), root, tune, loopMode, -attenuation, juce::roundToInt(pan * 100.0));
        }
    }
    return result;
}

juce::File reference(const char* name) { return test::testDataDir().getChildFile("sf2-reference").getChildFile(name); }
} // namespace

TEST(Sf2ReferenceFile, HeadersMatchTheDump)
{
    MVS_REQUIRE_TESTDATA();
    const auto dump = Dump::read(reference("VintageDreamsWaves-v2.sf2.yml"));
    // A fixed count catches a dump that was misread or read only in part, which could otherwise
    // make the later loops pass with little to compare.
    ASSERT_EQ(dump.presets.size(), 136u);
    Sf2File file;
    ASSERT_EQ(file.open(FileReference(reference("VintageDreamsWaves-v2.sf2"))), LoadError::ok);
    EXPECT_EQ(file.versionMajor, 2);
    EXPECT_EQ(file.versionMinor, 0);
    EXPECT_EQ(file.sampleDataOffset, dump.samplePos);
    EXPECT_EQ(file.sampleDataSize, dump.sampleSize);
    EXPECT_EQ(file.sampleDataBytes, dump.sampleSize);
    EXPECT_FALSE(file.hasCompressedSamples);
    EXPECT_TRUE(file.name.isNotEmpty());
    EXPECT_TRUE(file.comment.isNotEmpty());
    EXPECT_TRUE(file.notice.isNotEmpty());

    auto sorted = dump.presets;
    // Sf2File lists presets by bank and then program, so the dump is put in that order first. The
    // stable sort keeps equal pairs in dump order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return std::tie(a.bank, a.program) < std::tie(b.bank, b.program); });
    ASSERT_EQ(file.presets.size(), sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        EXPECT_EQ(file.presets[i].index, static_cast<int>(i));
        EXPECT_EQ(file.presets[i].bank, sorted[i].bank) << i;
        EXPECT_EQ(file.presets[i].program, sorted[i].program) << i;
        EXPECT_EQ(file.presets[i].name, sorted[i].name) << i;
    }

    // The dump leaves out the ROM sample (header 0), whose data lies beyond "smpl"; its
    // end is the last frame, ours the frame after it.
    ASSERT_EQ(file.sampleHeaders.size(), dump.samples.size() + 2);
    // Sample positions count 16-bit frames, so the byte size is halved before the comparison.
    EXPECT_GT(static_cast<std::int64_t>(file.sampleHeaders[0].end), file.sampleDataSize / 2);
    for (size_t i = 0; i < dump.samples.size(); ++i)
    {
        // Skips header 0. The one extra header at the end, where the format keeps its terminal
        // record, is not compared.
        const auto& h = file.sampleHeaders[i + 1];
        const auto& s = dump.samples[i];
        EXPECT_EQ(sf2NameToString(h.name, 20), s.name) << i;
        EXPECT_EQ(h.start, s.start) << i;
        EXPECT_EQ(h.end, s.end + 1) << i;
        EXPECT_EQ(h.startLoop, s.loopStart) << i;
        EXPECT_EQ(h.endLoop, s.loopEnd) << i;
        EXPECT_EQ(h.sampleRate, s.rate) << i;
        EXPECT_EQ(h.originalPitch, s.originalPitch) << i;
        EXPECT_EQ(h.pitchCorrection, s.pitchCorrection) << i;
        EXPECT_EQ(h.sampleType, s.type) << i;
    }
}

TEST(Sf2ReferenceFile, EveryPresetMergesZonesLikeTheDump)
{
    MVS_REQUIRE_TESTDATA();
    const auto dump = Dump::read(reference("VintageDreamsWaves-v2.sf2.yml"));
    Sf2File file;
    ASSERT_EQ(file.open(FileReference(reference("VintageDreamsWaves-v2.sf2"))), LoadError::ok);
    auto sorted = dump.presets;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return std::tie(a.bank, a.program) < std::tie(b.bank, b.program); });

    // Must exist before the builds, as the messages checked at the end are logged during them.
    test::LogCapture log;
    size_t regions = 0;
    for (size_t p = 0; p < file.presets.size(); ++p)
    {
        std::shared_ptr<Instrument> out;
        const auto code = file.buildInstrument(static_cast<int>(p), out, 1 << 24);
        // Index p means the same preset on both sides only because sorted has the order of
        // file.presets.
        auto expected = expectedRegions(dump, sorted[p]);
        if (expected.empty())
        {
            EXPECT_EQ(code, LoadError::noSamples) << file.presets[p].name;
            continue;
        }
        ASSERT_EQ(code, LoadError::ok) << file.presets[p].name;
        std::vector<RegionKey> actual;
        for (const auto& r : out->regions)
            actual.push_back(keyOf(r, *out));
        // The order of regions is not part of the check, so both lists are sorted. Duplicates
        // still count, as the vectors must have equal lengths.
        std::sort(actual.begin(), actual.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(actual, expected) << file.presets[p].name;
        regions += actual.size();
        for (const auto& s : out->samples)
            EXPECT_GE(s.frames, 2);
    }
    // Keeps the test from passing on presets that yield hardly any regions.
    EXPECT_GT(regions, 200u);
    // Zones on the ROM sample are dropped and logged.
    bool loggedRom = false;
    for (const auto& line : log.lines())
        loggedRom = loggedRom || line.startsWith("MVS amostras: ");
    EXPECT_TRUE(loggedRom);
}

// A font with compressed samples must still open and list the same presets as its plain twin. Each
// build must then return unsupported and leave the output pointer null.
TEST(Sf2ReferenceFile, CompressedTwinListsPresetsAndRefusesToBuild)
{
    MVS_REQUIRE_TESTDATA();
    Sf2File plain, packed;
    ASSERT_EQ(plain.open(FileReference(reference("VintageDreamsWaves-v2.sf2"))), LoadError::ok);
    ASSERT_EQ(packed.open(FileReference(reference("VintageDreamsWaves-v2.sf3"))), LoadError::ok);
    EXPECT_TRUE(packed.hasCompressedSamples);
    EXPECT_EQ(packed.presets, plain.presets);
    for (size_t p = 0; p < packed.presets.size(); ++p)
    {
        std::shared_ptr<Instrument> out;
        EXPECT_EQ(packed.buildInstrument(static_cast<int>(p), out, 1 << 24), LoadError::unsupported) << p;
        EXPECT_EQ(out, nullptr);
    }
}

namespace
{
// Fundamental frequency of a stretch of 16-bit audio (a YIN difference function).
double detectFrequency(const std::int16_t* data, int frames, double sampleRate)
{
    // The window takes at most half of the frames and maxLag at most the rest, so data[i + lag]
    // stays inside the buffer. Dividing the rate by 40 limits the search to about 40 Hz and above:
    // at 44100 Hz, lags below 1102. A window under 256 means fewer than 512 frames.
    const int window = std::min(frames / 2, 4096);
    const int maxLag = std::min(frames - window, static_cast<int>(sampleRate / 40.0));
    if (window < 256 || maxLag < 8)
        return 0.0;
    std::vector<double> d(static_cast<size_t>(maxLag), 0.0);
    for (int lag = 1; lag < maxLag; ++lag)
    {
        double sum = 0.0;
        for (int i = 0; i < window; ++i)
        {
            const double diff = static_cast<double>(data[i]) - data[i + lag];
            sum += diff * diff;
        }
        d[static_cast<size_t>(lag)] = sum;
    }
    double running = 0.0;
    std::vector<double> normalised(d.size(), 1.0);
    for (size_t lag = 1; lag < d.size(); ++lag)
    {
        running += d[lag];
        // Divides each difference by the mean of all differences up to that lag, which makes the
        // threshold below independent of loudness. Silence leaves running at 0 and gets 1.0, so it
        // never looks periodic.
        normalised[lag] = running > 0.0 ? d[lag] * static_cast<double>(lag) / running : 1.0;
    }
    // Takes the first dip under the threshold, not the deepest, because multiples of the true
    // period dip as well and would give a lower octave.
    for (size_t lag = 2; lag + 1 < normalised.size(); ++lag)
        if (normalised[lag] < 0.15 && normalised[lag] <= normalised[lag - 1] && normalised[lag] <= normalised[lag + 1])
        {
            const double a = normalised[lag - 1], b = normalised[lag], c = normalised[lag + 1];
            // Fits a parabola through three points to find the minimum between whole lags; at lag
            // 168 one step is already about 10 cents. With a = 0.10, b = 0.02 and c = 0.06 the
            // shift is 0.5 * 0.04 / 0.12, about 0.167.
            const double shift = (a - 2 * b + c) != 0.0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
            return sampleRate / (static_cast<double>(lag) + shift);
        }
    return 0.0;
}

// compressed is the expected hasCompressedSamples, and it also decides which code every preset of
// the font must give.
struct FontCase
{
    const char* path;
    bool compressed;
};

const FontCase debianFonts[] = {
    { "/usr/share/sounds/sf2/TimGM6mb.sf2", false },
    { "/usr/share/sounds/sf2/FluidR3_GS.sf2", false },
    { "/usr/share/sounds/sf3/FluidR3Mono_GM.sf3", true },
};
} // namespace

TEST(Sf2DebianFonts, EveryPresetBuildsOrGivesACode)
{
    for (const auto& font : debianFonts)
    {
        const juce::File path(font.path);
        ASSERT_TRUE(path.existsAsFile()) << font.path << " (scripts/install-deps.sh --with-tests)";
        Sf2File file;
        ASSERT_EQ(file.open(FileReference(path)), LoadError::ok) << font.path;
        EXPECT_EQ(file.hasCompressedSamples, font.compressed);
        // The file must be mapped exactly when it reaches the minimum size; smaller files must
        // have no mapping.
        EXPECT_EQ(file.mappedFile != nullptr, path.getSize() >= MappedFile::minimumSize) << font.path;
        EXPECT_GE(file.presets.size(), 33u) << font.path; // FluidR3_GS holds only its 33 variation presets

        std::map<LoadError, int> codes;
        for (size_t p = 0; p < file.presets.size(); ++p)
        {
            std::shared_ptr<Instrument> out;
            const auto code = file.buildInstrument(static_cast<int>(p), out, instrumentMemoryCeiling());
            // Counts results by code, so that after the loop one code must account for every
            // preset. A code that never occurred reads as 0.
            ++codes[code];
            if (code != LoadError::ok)
                continue;
            EXPECT_FALSE(out->regions.empty());
            for (const auto& r : out->regions)
            {
                // These are assertions because the next line indexes samples with the value; going
                // on after a failure would read out of range.
                ASSERT_GE(r.sampleIndex, 0);
                ASSERT_LT(static_cast<size_t>(r.sampleIndex), out->samples.size());
                const auto& s = out->samples[static_cast<size_t>(r.sampleIndex)];
                // end is exclusive, so it may equal the number of frames.
                EXPECT_LE(r.end, s.frames);
                EXPECT_LT(r.start, r.end);
                if (r.loopMode != LoopMode::none)
                {
                    EXPECT_LE(r.loopEnd, r.end);
                }
            }
            if (file.mappedFile != nullptr)
            {
                EXPECT_EQ(instrumentMemoryBytes(*out), 0) << "mapped samples are never copied";
            }
        }
        if (font.compressed)
        {
            EXPECT_EQ(codes[LoadError::unsupported], static_cast<int>(file.presets.size())) << font.path;
        }
        else
        {
            EXPECT_EQ(codes[LoadError::ok], static_cast<int>(file.presets.size())) << font.path;
        }
    }
}

TEST(Sf2DebianFonts, LinkedStereoSamplesPanHardLeftAndRight)
{
    Sf2File file;
    ASSERT_EQ(file.open(FileReference(juce::File("/usr/share/sounds/sf2/FluidR3_GS.sf2"))), LoadError::ok);
    int left = 0, right = 0;
    for (size_t p = 0; p < file.presets.size(); ++p)
    {
        std::shared_ptr<Instrument> out;
        ASSERT_EQ(file.buildInstrument(static_cast<int>(p), out, instrumentMemoryCeiling()), LoadError::ok);
        for (const auto& r : out->regions)
        {
            // The comparison is exact on purpose: only regions at the full -1 or 1 count, and a
            // pan of -0.99 does not.
            left += r.pan == -1.0f ? 1 : 0;
            right += r.pan == 1.0f ? 1 : 0;
        }
    }
    EXPECT_GT(left, 10);
    EXPECT_GT(right, 10);
}

TEST(Sf2DebianFonts, SampleDataHasThePitchOfItsKey)
{
    // Tonal General MIDI programs: the region that plays key 60 at velocity 100, sounding
    // its sample at the pitch its generators give, must be within 35 cents of key 60.
    for (const char* path : { "/usr/share/sounds/sf2/TimGM6mb.sf2" })
    {
        Sf2File file;
        ASSERT_EQ(file.open(FileReference(juce::File(path))), LoadError::ok);
        int checked = 0;
        for (const int program : { 0, 11, 16, 19, 40, 48, 56, 65, 71, 73, 80 })
        {
            const auto it = std::find_if(file.presets.begin(), file.presets.end(),
                                         [&](const InstrumentInfo& i) { return i.bank == 0 && i.program == program; });
            ASSERT_NE(it, file.presets.end()) << program;
            std::shared_ptr<Instrument> out;
            ASSERT_EQ(file.buildInstrument(it->index, out, instrumentMemoryCeiling()), LoadError::ok);
            const int key = 60;
            for (const auto& r : out->regions)
            {
                if (key < r.loKey || key > r.hiKey || 100 < r.loVel || 100 > r.hiVel)
                    continue;
                const auto& s = out->samples[static_cast<size_t>(r.sampleIndex)];
                // A looped region is measured on its loop, the steady part of the tone. Without a
                // loop the first quarter is skipped to leave out the attack: frames 0 to 8000 are
                // measured from 2000.
                const std::int64_t from = r.loopMode != LoopMode::none ? r.loopStart : r.start + (r.end - r.start) / 4;
                const std::int64_t to = r.loopMode != LoopMode::none ? r.loopEnd : r.end;
                double f0 = 0.0;
                if (r.loopMode != LoopMode::none && to - from < 1024)
                {
                    // A short loop is one or a few cycles: repeat it to measure.
                    std::vector<std::int16_t> looped;
                    // A loop of 168 frames is copied 72 times, giving 12096. That is enough for
                    // the full 4096-frame window in detectFrequency. Each pass must add frames, so
                    // loopEnd has to be greater than loopStart.
                    while (looped.size() < 12000)
                        looped.insert(looped.end(), s.int16() + from, s.int16() + to);
                    f0 = detectFrequency(looped.data(), static_cast<int>(looped.size()), s.sampleRate);
                }
                else
                    f0 = detectFrequency(s.int16() + from, static_cast<int>(to - from), s.sampleRate);
                ASSERT_GT(f0, 0.0) << path << " program " << program << " sample " << s.name;
                // keytrack is in cents per key. A sample of 440 Hz with root 69, keytrack 100 and
                // no tune plays key 60 at 440 * 2^(-900/1200), about 261.6 Hz, which is 0 cents
                // from the target.
                const double played = f0 * std::exp2(((key - r.rootKey) * r.keytrack + r.tune) / 1200.0);
                const double cents = 1200.0 * std::log2(played / (440.0 * std::exp2((key - 69) / 12.0)));
                // Detection may lock onto a lower octave of a rich tone; the pitch class must match.
                const double folded = std::remainder(cents, 1200.0);
                EXPECT_LT(std::abs(folded), 35.0) << path << " program " << program << " sample " << s.name << " " << cents << " cents";
                EXPECT_LT(std::abs(cents), 1235.0) << path << " program " << program;
                ++checked;
                // Only the first matching region of each program is measured.
                break;
            }
        }
        // Programs without a region for this key and velocity are not counted, so up to two of the
        // eleven may be missing.
        EXPECT_GE(checked, 9) << path;
    }
}
} // namespace mvs

namespace mvs
{
TEST(Sf2Concurrency, IndependentFilesBuildTheSameInstrumentsInParallel)
{
    // Each loader and probe owns its file object; only the read-only mapping of each file is
    // shared with the instruments. Builds on several threads must agree and stay race-free.
    const FileReference font(juce::File("/usr/share/sounds/sf2/TimGM6mb.sf2"));
    constexpr int threads = 4;
    constexpr int presets = 12;
    // Sized before the threads start. Each worker appends only to its own slot, so no lock is
    // needed.
    std::vector<std::vector<std::shared_ptr<Instrument>>> built(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            Sf2File file;
            // A failed open or build only leaves this thread's list short; the size check after
            // the join reports it.
            if (file.open(font) != LoadError::ok)
                return;
            for (int p = 0; p < presets; ++p)
            {
                std::shared_ptr<Instrument> out;
                // 11 and 12 share no factor, so each thread builds every preset once, in an order
                // shifted by t: thread 0 goes 0, 11, 10 and thread 1 goes 1, 0, 11. Different
                // presets are thus built at the same moment.
                if (file.buildInstrument((p * 11 + t) % presets, out, instrumentMemoryCeiling()) == LoadError::ok)
                    built[static_cast<size_t>(t)].push_back(out);
            }
        });
    // All workers must finish before built is read. Their Sf2File objects are gone by then, so the
    // sample comparison below also needs the instruments to keep their data alive.
    for (auto& w : workers)
        w.join();

    for (int t = 0; t < threads; ++t)
    {
        ASSERT_EQ(built[static_cast<size_t>(t)].size(), static_cast<size_t>(presets)) << t;
        for (const auto& inst : built[static_cast<size_t>(t)])
        {
            // Matches by presetIndex because the threads built in different orders. Thread 0 is
            // checked for size first, so its list is complete when the others look up their
            // counterparts.
            const auto& reference = *std::find_if(built[0].begin(), built[0].end(), [&](const auto& i) { return i->presetIndex == inst->presetIndex; });
            EXPECT_EQ(inst->name, reference->name);
            ASSERT_EQ(inst->regions.size(), reference->regions.size());
            ASSERT_EQ(inst->samples.size(), reference->samples.size());
            for (size_t s = 0; s < inst->samples.size(); ++s)
                EXPECT_TRUE(std::equal(inst->samples[s].int16(), inst->samples[s].int16() + inst->samples[s].frames, reference->samples[s].int16()));
        }
    }
}
} // namespace mvs

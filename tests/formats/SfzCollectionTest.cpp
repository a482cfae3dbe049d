// The shared collection of SFZ files that nobody on this project wrote.
#include "formats/SfzTestSupport.h"

#include <functional>

using namespace mvs;
using namespace mvs::test;

namespace
{
juce::File collection() { return testDataDir().getChildFile("sfz-collection"); }

SfzLoad loadFromCollection(const juce::String& relativePath)
{
    return loadSfz(collection().getChildFile(relativePath), instrumentMemoryCeiling());
}

// Compared with startsWith because many messages end in a file name, as in "Sample nao encontrado:
// 1.wav". A warning whose text matches none of these fails the collection test, so new or reworded
// messages must be entered here as well.
const char* const warningPrefixes[] = {
    "Header desconhecido: <", "#include ignorado (profundidade maxima): ", "#include nao encontrado: ",
    "#include recursivo ignorado: ",
    "Geradores internos (", "Regioes 'trigger=", "Round-robin (seq_position)", "Camadas aleatorias (lorand/hirand)",
    "Keyswitches nao suportados", "Regioes condicionadas a controladores", "Tipo de filtro '", "Sample nao encontrado: ",
    "Sample invalido ou formato nao suportado: ", "Falha ao ler o sample: ",
};
} // namespace

TEST(SfzCollection, EveryFileLoadsOrFailsWithACode)
{
    MVS_REQUIRE_TESTDATA();
    const auto files = collection().findChildFiles(juce::File::findFiles, true, "*.sfz");
    // Without a minimum count, a missing or half-filled folder would give an empty loop and a test
    // that passes without checking anything.
    ASSERT_GT(files.size(), 40);
    for (const auto& file : files)
    {
        const auto name = file.getRelativePathFrom(collection());
        const auto load = loadSfz(file, instrumentMemoryCeiling());
        // A collection file may hold nothing playable or be refused as a whole; other parser
        // codes, such as a read failure, would mean the file was not really judged.
        EXPECT_TRUE(load.parseCode == LoadError::ok || load.parseCode == LoadError::noSamples
                    || load.parseCode == LoadError::invalidFormat) << name;
        // The builder's results are only looked at when the parser succeeded.
        if (load.parseCode != LoadError::ok)
            continue;
        EXPECT_TRUE(load.buildCode == LoadError::ok || load.buildCode == LoadError::noSamples
                    || load.buildCode == LoadError::sampleMissing) << name << " " << loadErrorName(load.buildCode);
        // An instrument exists exactly when the build reports ok, so callers may rely on either
        // sign.
        EXPECT_EQ(load.instrument != nullptr, load.buildCode == LoadError::ok) << name;
        for (const auto& w : load.warnings)
        {
            bool known = false;
            for (const auto* prefix : warningPrefixes)
                known = known || w.startsWith(prefix);
            EXPECT_TRUE(known) << name << ": " << w;
        }
        if (load.instrument != nullptr)
        {
            EXPECT_EQ(load.instrument->name, file.getFileNameWithoutExtension());
            for (const auto& r : load.instrument->regions)
            {
                // These two are fatal because the next line indexes the samples with the value.
                // The sign is tested first, since the cast would turn a negative index into a
                // large positive one.
                ASSERT_GE(r.sampleIndex, 0);
                ASSERT_LT(static_cast<size_t>(r.sampleIndex), load.instrument->samples.size());
                const auto frames = load.instrument->samples[static_cast<size_t>(r.sampleIndex)].frames;
                EXPECT_LT(r.start, r.end) << name;
                EXPECT_LE(r.end, frames) << name;
                // Loop points are checked only for regions that loop. The loop must lie inside the
                // played range and hold at least one frame; its end may coincide with the region's
                // end.
                if (r.loopMode != LoopMode::none)
                {
                    EXPECT_TRUE(r.loopStart >= r.start && r.loopEnd <= r.end && r.loopStart < r.loopEnd) << name;
                }
            }
        }
    }
}

// Pins the exact outcome for chosen files: the code, the number of regions and the full list of
// warnings. Where the test above accepts a family of messages, this one compares whole texts.
TEST(SfzCollection, FilesGiveTheirRegionsAndWarnings)
{
    MVS_REQUIRE_TESTDATA();
    struct Case
    {
        const char* file;
        LoadError code; // of the whole load: the parser's when it fails, else the builder's
        // Also 0 when no instrument was built, so failed loads fit the same table.
        int regions;
        // Compared as a whole, so order and repeats count: regions_bad.sfz expects the same
        // message twice.
        juce::StringArray warnings;
    };
    // A missing sample costs its region, not the load: default_path.sfz reports 1.wav and still
    // gives three regions. Only when nothing is left does the code change, to sampleMissing for
    // kick_embedded.sfz, where a file was absent, and to noSamples for default_path_generator.sfz,
    // which only warns of generators.
    const Case cases[] = {
        { "Regions/regions_one.sfz", LoadError::ok, 1, {} },
        { "Regions/regions_many.sfz", LoadError::ok, 3, {} },
        { "Regions/regions_bad.sfz", LoadError::ok, 2, { "Sample nao encontrado: nonexistent.wav", "Sample nao encontrado: nonexistent.wav" } },
        { "Includes/root_local.sfz", LoadError::ok, 1, {} },
        { "Includes/multiple_includes.sfz", LoadError::ok, 2, {} },
        { "Includes/multiple_includes_with_comments.sfz", LoadError::ok, 2, {} },
        { "Includes/root_recursive.sfz", LoadError::ok, 2, {} },
        // Not beside the included file: the sample is found relative to the main file's folder.
        { "Includes/root_subdir.sfz", LoadError::ok, 1, {} },
        { "Includes/root_subdir_win.sfz", LoadError::ok, 1, {} },
        { "basic_hierarchy.sfz", LoadError::ok, 8, {} },
        { "basic_hierarchy_antislash.sfz", LoadError::ok, 8, {} },
        { "defines.sfz", LoadError::ok, 3, { "Geradores internos (*sine) nao sao suportados." } },
        { "dollar_include_main.sfz", LoadError::invalidFormat, 0, { "#include nao encontrado: $foo_include_$bar.sfz" } },
        { "default_path.sfz", LoadError::ok, 3, { "Sample nao encontrado: 1.wav" } },
        { "default_path_generator.sfz", LoadError::noSamples, 0, { "Geradores internos (*sine) nao sao suportados." } },
        { "SpecificBugs/win_backslashes.sfz", LoadError::ok, 1, {} },
        // Written on a system that ignores case: every folder of the path is matched so.
        { "case_insensitive.sfz", LoadError::ok, 4, {} },
        { "channels.sfz", LoadError::ok, 2, {} },
        { "kick_embedded.sfz", LoadError::sampleMissing, 0, { "Sample nao encontrado: kick_embedded.wav" } },
        { "labels_sw.sfz", LoadError::noSamples, 0, { "Geradores internos (*sine) nao sao suportados." } },
        { "newdrums_flat.sfz", LoadError::noSamples, 0,
          { "Regioes condicionadas a controladores (locc/hicc) usam o estado padrao dos CCs.",
            "Keyswitches nao suportados: apenas a articulacao padrao (sw_default) e usada." } },
        { "SpecificBugs/MeatBassPizz/Programs/pizz.sfz", LoadError::ok, 1,
          { "Camadas aleatorias (lorand/hirand) nao suportadas: apenas uma camada e usada." } },
        { "off_by.sfz", LoadError::ok, 4, {} },
        { "set_cc.sfz", LoadError::ok, 1, {} },
    };
    for (const auto& c : cases)
    {
        const auto load = loadFromCollection(c.file);
        // The parser's failure takes precedence. dollar_include_main.sfz, for example, is expected
        // to give invalidFormat from the parser, and the build code is not consulted.
        const auto code = load.parseCode != LoadError::ok ? load.parseCode : load.buildCode;
        EXPECT_EQ(code, c.code) << c.file;
        // Counts 0 for a null instrument instead of dereferencing it, so a failing case is
        // reported and the loop goes on to the next.
        EXPECT_EQ(load.instrument != nullptr ? static_cast<int>(load.instrument->regions.size()) : 0, c.regions) << c.file;
        EXPECT_EQ(load.warnings, c.warnings) << c.file;
    }
}

// Looks inside the built instruments, where the table above only counts regions. Each case pairs a
// file with a lambda that receives the finished instrument.
TEST(SfzCollection, RegionDetailsMatchTheFiles)
{
    MVS_REQUIRE_TESTDATA();
    struct Case
    {
        const char* file;
        std::function<void(const Instrument&)> check;
    };
    // The checks address regions by index, so they also pin the order in which regions come out.
    // Those that expect a certain number of regions assert it before using the later indexes.
    const Case cases[] = {
        { "Regions/regions_opcodes.sfz", [](const Instrument& i) { EXPECT_EQ(i.regions[0].loKey, 2); EXPECT_EQ(i.regions[0].hiKey, 14); } },
        { "Regions/underscore_opcodes.sfz", [](const Instrument& i) { EXPECT_EQ(i.regions[0].loopMode, LoopMode::sustain); } },
        { "basic_hierarchy.sfz", [](const Instrument& i) {
              // Keys in region order. Samples alternate, so region 5 has key 41 and uses sample 1.
              const int keys[] = { 60, 61, 50, 51, 40, 41, 30, 31 };
              for (size_t k = 0; k < 8; ++k)
              {
                  EXPECT_EQ(i.regions[k].loKey, keys[k]);
                  EXPECT_EQ(i.regions[k].rootKey, keys[k]);
                  EXPECT_EQ(i.regions[k].sampleIndex, static_cast<int>(k % 2)); // two files shared by eight regions
              }
              EXPECT_EQ(i.samples.size(), 2u);
              EXPECT_FLOAT_EQ(i.regions[0].pan, 0.3f);
              EXPECT_FLOAT_EQ(i.regions[7].pan, -0.1f); } },
        { "defines.sfz", [](const Instrument& i) {
              EXPECT_EQ(i.regions[0].loKey, 36); EXPECT_EQ(i.regions[1].loKey, 38); EXPECT_EQ(i.regions[2].loKey, 42); } },
        // Shortest macro name first: $KeyCrash2 turns $KeyCrash2Edge into "57Edge", not a key.
        { "SpecificBugs/wrong-replacements.sfz", [](const Instrument& i) {
              ASSERT_EQ(i.regions.size(), 3u);
              // A key value that cannot be read leaves the region on the full range 0 to 127
              // instead of removing it. Region 1 shows that the shorter macro is still replaced
              // properly where it stands alone.
              EXPECT_EQ(i.regions[0].loKey, 0); EXPECT_EQ(i.regions[0].hiKey, 127);
              EXPECT_EQ(i.regions[1].loKey, 57); EXPECT_EQ(i.regions[1].hiKey, 57); } },
        { "channels.sfz", [](const Instrument& i) { EXPECT_EQ(i.samples[0].channels, 1); EXPECT_EQ(i.samples[1].channels, 2); } },
        { "looped_regions.sfz", [](const Instrument& i) {
              // Fatal, because region 2 is read below.
              ASSERT_EQ(i.regions.size(), 3u);
              EXPECT_EQ(i.regions[0].loopMode, LoopMode::continuous);
              EXPECT_EQ(i.regions[0].loopStart, 77554);
              EXPECT_EQ(i.regions[0].loopEnd, 186582);
              // The region between two looped ones must not pick up a loop from its neighbours.
              EXPECT_EQ(i.regions[1].loopMode, LoopMode::none);
              EXPECT_EQ(i.regions[2].loopStart, 4);
              EXPECT_EQ(i.regions[2].loopEnd, 125); } },
        { "sample_keycenter_embedded.sfz", [](const Instrument& i) {
              // WAV roots come from their "smpl" chunks; the FLAC reader gives no unity note.
              const int roots[] = { 38, 62, 60, 60, 10, 10 };
              ASSERT_EQ(i.regions.size(), 6u);
              for (size_t k = 0; k < 6; ++k)
                  EXPECT_EQ(i.regions[k].rootKey, roots[k]) << k;
              EXPECT_EQ(i.regions[5].loKey, 10); } },
        { "off_by.sfz", [](const Instrument& i) {
              // Region 0 is in group 1 and is cut off by group 2. Region 2 names its own group 3,
              // so notes of that group cut each other off.
              EXPECT_EQ(i.regions[0].group, 1u); EXPECT_EQ(i.regions[0].offBy, 2u);
              EXPECT_EQ(i.regions[2].group, 3u); EXPECT_EQ(i.regions[2].offBy, 3u);
              EXPECT_FLOAT_EQ(i.regions[0].ampEnv.release, 0.1f); } },
        { "groups_avl.sfz", [](const Instrument& i) {
              // Five velocity layers that meet without gap or overlap: each low bound is the
              // previous high bound plus one, as in 26 and 27, or 102 and 103.
              const int lo[] = { 1, 27, 53, 78, 103 }, hi[] = { 26, 52, 77, 102, 127 };
              ASSERT_EQ(i.regions.size(), 5u);
              for (size_t k = 0; k < 5; ++k)
              {
                  EXPECT_EQ(i.regions[k].loVel, lo[k]); EXPECT_EQ(i.regions[k].hiVel, hi[k]);
                  // Exact comparison works for 6.0f, which a float holds exactly; values such as
                  // 0.1f elsewhere use EXPECT_FLOAT_EQ.
                  EXPECT_EQ(i.regions[k].loKey, 36); EXPECT_EQ(i.regions[k].volumeDb, 6.0f);
              } } },
        { "SpecificBugs/MeatBassPizz/Programs/pizz.sfz", [](const Instrument& i) {
              const auto& r = i.regions[0];
              EXPECT_EQ(r.loKey, 12); EXPECT_EQ(r.hiKey, 22); EXPECT_EQ(r.loVel, 97); EXPECT_EQ(r.rootKey, 21);
              // The sample name tells which of the random layers was kept, and shows that names
              // carry the extension but no folder.
              EXPECT_EQ(i.samples[0].name, "a0_vl4_rr3.wav"); } },
        { "delay_release.sfz", [](const Instrument& i) {
              EXPECT_FLOAT_EQ(i.regions[0].ampEnv.delay, 0.005f); EXPECT_FLOAT_EQ(i.regions[0].ampEnv.release, 1.0f); } },
    };
    for (const auto& c : cases)
    {
        const auto load = loadFromCollection(c.file);
        // Fatal, since the check dereferences the instrument. A failure here ends the whole test,
        // so the cases after it do not run.
        ASSERT_EQ(load.buildCode, LoadError::ok) << c.file;
        ASSERT_NE(load.instrument, nullptr) << c.file;
        // Adds the file name to failures raised inside the lambda, which would otherwise show only
        // a source position. A fatal assertion in there leaves just the lambda, and the loop
        // continues.
        SCOPED_TRACE(c.file);
        c.check(*load.instrument);
    }
}

// Each file of the loop is read once: an include of a file still being read is refused, so
// no region is stacked once per level of the depth limit.
TEST(SfzCollection, IncludeLoopsStopWhereTheyComeBack)
{
    MVS_REQUIRE_TESTDATA();
    const auto load = loadFromCollection("Includes/root_loop.sfz");
    // Must be fatal: the lines below use load.instrument without a null check.
    ASSERT_EQ(load.buildCode, LoadError::ok);
    EXPECT_EQ(load.instrument->samples.size(), 2u);
    ASSERT_EQ(load.instrument->regions.size(), 2u); // dummy_loop2 (innermost), then dummy_loop1
    // One warning for each include that came back to a file still open. The list is compared in
    // order, so it also pins which of the two is met first.
    EXPECT_EQ(load.warnings, juce::StringArray({ "#include recursivo ignorado: included_loop1.sfz",
                                                 "#include recursivo ignorado: root_loop.sfz" }));
}

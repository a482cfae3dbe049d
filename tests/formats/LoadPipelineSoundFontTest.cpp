/*
 * Drives SoundFont files through loadInstrument, probeInstrument and, in the last test,
 * InstrumentLoader. Files built by Sf2Writer cover the failures and the small successful loads,
 * while real sound fonts cover header reading and the choice between copying and mapping.
 * LogCapture objects record what a load writes, so the tests pin the exact log lines as well as
 * the results. Detail, log and user text share the same bracketed tag, which is why the
 * expectations are built from one another.
 */
#include "formats/LoadPipeline.h"

#include "formats/InstrumentLoader.h"
#include "support/LogCapture.h"
#include "support/Sf2Writer.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <regex>

namespace mvs
{
namespace
{
constexpr std::int64_t mebibyte = 1024 * 1024;

juce::String utf8(const char* text) { return juce::String::fromUTF8(text); }

// Leaves layer, name and path at their defaults. The file alone identifies what to load.
LoadRequest requestFor(const juce::File& file, std::int32_t presetIndex = 0)
{
    LoadRequest request;
    request.presetIndex = presetIndex;
    request.file = FileReference(file);
    return request;
}

// A system-wide sound font, outside the test data folder, so tests using it need it installed at
// this path.
juce::File timGm() { return juce::File("/usr/share/sounds/sf2/TimGM6mb.sf2"); }
// The extension is passed with its dot, ".sf2" or ".sf3", and picks between two files with the
// same base name.
juce::File vintageDreams(const char* extension)
{
    return test::testDataDir().getChildFile("sf2-reference").getChildFile(juce::String("VintageDreamsWaves-v2") + extension);
}

// regex_match must cover the whole text, so extra words before or after the pattern make the check
// fail.
bool matches(const juce::String& text, const char* pattern)
{
    return std::regex_match(text.toStdString(), std::regex(pattern));
}
} // namespace

TEST(LoadPipelineSoundFont, EveryFailureReachesItsUserText)
{
    test::TempFolder folder;
    const std::int64_t ceiling = mebibyte;

    // 600000 frames of 16 bits take 1 200 000 bytes, above the 1 048 576 of the ceiling, yet the
    // file size still rounds down to 1 MB in the tag.
    auto big = test::Sf2Writer::singleSample();
    big.samples[0].frames = test::Sf2Writer::sine(600000, 100.0); // 1.2 MB, copied: the file is below 4 MiB
    auto compressed = test::Sf2Writer::singleSample();
    // The sample type is all that differs from a normal file here. It is enough for the load to
    // answer unsupported.
    compressed.samples[0].type = 0x11;
    auto noSampleData = test::Sf2Writer::singleSample();
    noSampleData.writeSampleData = false;
    auto truncated = test::Sf2Writer::singleSample().build();
    // Cutting the last 100 bytes leaves the sizes stored in the headers larger than the data that
    // remains.
    truncated.setSize(truncated.getSize() - 100);

    // Builds the expected diagnostics tag; only the code name and the file size vary between rows.
    // The literals with a middle dot go through utf8() because juce::String takes a plain char
    // pointer as ASCII.
    const auto tag = [](const char* name, const char* size) {
        return utf8("[") + name + utf8(" · copiado · arquivo ") + size + utf8(" MB · teto 1 MB · v1.1.0+40]");
    };

    struct Case
    {
        const char* what;
        juce::File file;
        std::int32_t presetIndex;
        LoadError code;
        juce::String detail;
        bool logsError; // "MVS erro: " after a build; failures before a build write nothing
    };
    // save() writes its file while this table is being initialised. The first two rows only name
    // their files, which are written just below and must exist before the loop starts.
    const Case cases[] = {
        { "text with a SoundFont extension", folder.child("text.sf2"), 0, LoadError::invalidFormat, "", false },
        { "truncated", folder.child("truncated.sf2"), 0, LoadError::corrupted, "", false },
        { "compressed samples", compressed.save(folder.child("compressed.sf3")), 0, LoadError::unsupported, "", false },
        { "preset not found", test::Sf2Writer::singleSample().save(folder.child("one.sf2")), 1,
          LoadError::presetNotFound, tag("presetNotFound", "0"), true },
        { "no sample data", noSampleData.save(folder.child("empty.sf2")), 0, LoadError::noSamples,
          tag("noSamples", "0"), true },
        { "too large for the ceiling", big.save(folder.child("big.sf2")), 0, LoadError::tooLarge,
          "Cabem 1 MB por timbre agora. " + tag("tooLarge", "1"), true },
    };
    ASSERT_TRUE(folder.child("text.sf2").replaceWithText("not a SoundFont at all"));
    ASSERT_TRUE(folder.child("truncated.sf2").replaceWithData(truncated.getData(), truncated.getSize()));

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        test::LogCapture log;
        // Every row gets the same ceiling of 1 MiB, so only the file and the preset index decide
        // the outcome.
        const auto result = loadInstrument(requestFor(c.file, c.presetIndex), ceiling);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.instrument, nullptr);
        EXPECT_EQ(result.detail, c.detail);
        // The user text is the fixed text of the code, with the detail added after one space when
        // there is any.
        EXPECT_EQ(result.userMessage(), c.detail.isEmpty() ? loadErrorText(c.code) : loadErrorText(c.code) + " " + c.detail);

        const auto errors = log.linesStartingWith("MVS erro: ");
        if (c.logsError)
        {
            // The count is asserted first because errors[0] is read next.
            ASSERT_EQ(errors.size(), 1);
            // The log line carries the tag without the advice before it. For the tooLarge row,
            // "Cabem 1 MB por timbre agora. [tooLarge ..." is cut to start at the bracket.
            EXPECT_EQ(errors[0], "MVS erro: \"" + c.file.getFileName() + "\" preset=" + juce::String(c.presetIndex) + " "
                                     + c.detail.fromFirstOccurrenceOf("[", true, false));
            // A build that fails still reports its phase times, so a phases line accompanies the
            // error line.
            const auto phases = log.linesStartingWith("MVS fases: ");
            ASSERT_EQ(phases.size(), 1);
            EXPECT_TRUE(matches(phases[0], R"(MVS fases: cabecalhos=\d+\.\d ms  construir=\d+\.\d ms  copiado)"))
                << phases[0];
        }
        else
        {
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().joinIntoString("\n");
        }
    }
}

TEST(LoadPipelineSoundFont, LoadsThroughPathAloneOrWithoutExtension)
{
    test::TempFolder folder;
    const auto named = test::Sf2Writer::singleSample().save(folder.child("Piano.sf2"));
    const auto bare = test::Sf2Writer::singleSample().save(folder.child("piano-without-extension"));
    // With no extension to go by, the format has to come from the file's contents.
    EXPECT_EQ(detectInstrumentFormat(FileReference(bare)), InstrumentFormat::soundFont2);

    LoadRequest byPath;
    // Only path is set here, and effectiveFile() must turn it into the same kind of reference that
    // the other request holds directly.
    byPath.path = named.getFullPathName();
    LoadRequest byFile = requestFor(bare);

    // Both requests must give the same outcome, and the instrument must record the effective file
    // and its path whichever way it was named.
    for (const auto* request : { &byPath, &byFile })
    {
        const auto file = request->effectiveFile();
        SCOPED_TRACE(file.path);
        test::LogCapture log;
        const auto result = loadInstrument(*request, 64 * mebibyte);
        ASSERT_EQ(result.code, LoadError::ok);
        ASSERT_NE(result.instrument, nullptr);
        EXPECT_EQ(result.detail, "");
        EXPECT_EQ(result.instrument->file, file);
        EXPECT_EQ(result.instrument->sourcePath, file.path);
        EXPECT_EQ(result.instrument->name, "Test Preset");
        // These generated files are small, so the samples are copied and no mapping is kept.
        EXPECT_EQ(result.instrument->mappedFile, nullptr);
        EXPECT_TRUE(log.linesStartingWith("MVS erro: ").isEmpty());
        // A successful build writes its phases line once and no error line.
        EXPECT_EQ(log.linesStartingWith("MVS fases: ").size(), 1);
    }
}

TEST(LoadPipelineSoundFont, ProbeReadsHeadersOfRealFiles)
{
    MVS_REQUIRE_TESTDATA();
    InstrumentProbe plain;
    ASSERT_EQ(probeInstrument(FileReference(vintageDreams(".sf2")), plain), LoadError::ok);
    EXPECT_EQ(plain.versionMajor, 2);
    EXPECT_EQ(plain.versionMinor, 0);
    EXPECT_EQ(plain.instruments.size(), 136u);
    EXPECT_GT(plain.sampleDataBytes, 0);
    EXPECT_FALSE(plain.hasCompressedSamples);
    // Each entry's index must equal its position in the list, with no gaps or reordering.
    for (std::size_t i = 0; i < plain.instruments.size(); ++i)
        EXPECT_EQ(plain.instruments[i].index, static_cast<std::int32_t>(i));

    // A compressed file probes fine and says so; loading it is refused before any build.
    InstrumentProbe compressed;
    ASSERT_EQ(probeInstrument(FileReference(vintageDreams(".sf3")), compressed), LoadError::ok);
    EXPECT_TRUE(compressed.hasCompressedSamples);
    EXPECT_EQ(compressed.instruments.size(), 136u);

    test::LogCapture log;
    const auto refused = loadInstrument(requestFor(vintageDreams(".sf3")));
    EXPECT_EQ(refused.code, LoadError::unsupported);
    EXPECT_EQ(refused.detail, "");
    EXPECT_TRUE(log.lines().isEmpty());

    // A failed probe must not write to its output argument. The name set beforehand shows whether
    // it did.
    InstrumentProbe untouched;
    untouched.name = "before";
    EXPECT_EQ(probeInstrument(FileReference(juce::File("/nonexistent/x.sf2")), untouched), LoadError::fileNotFound);
    EXPECT_EQ(untouched.name, "before");
}

TEST(LoadPipelineSoundFont, RealFilesLoadCopiedOrMapped)
{
    MVS_REQUIRE_TESTDATA();
    struct Case
    {
        juce::File file;
        bool mapped;
    };
    // Both files load with the default ceiling, so the copied or mapped outcome does not depend on
    // a value chosen here.
    const Case cases[] = {
        { vintageDreams(".sf2"), false }, // below 4 MiB
        { timGm(), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file.getFileName());
        ASSERT_TRUE(c.file.existsAsFile());
        test::LogCapture log;
        const auto result = loadInstrument(requestFor(c.file, 0));
        ASSERT_EQ(result.code, LoadError::ok);
        ASSERT_NE(result.instrument, nullptr);
        EXPECT_FALSE(result.instrument->regions.empty());
        EXPECT_EQ(result.instrument->mappedFile != nullptr, c.mapped);
        // Mapped samples are not counted as instrument memory: the figure is zero when the file is
        // mapped and above zero when it is copied.
        EXPECT_EQ(instrumentMemoryBytes(*result.instrument) == 0, c.mapped);
        const auto phases = log.linesStartingWith("MVS fases: ");
        ASSERT_EQ(phases.size(), 1);
        // The storage mode is the last word of the phases line, after two spaces.
        EXPECT_TRUE(phases[0].endsWith(c.mapped ? "  mapeado" : "  copiado")) << phases[0];
    }
}

TEST(LoadPipelineSoundFontConcurrency, MappedPresetIsDeliveredWarmedAndCached)
{
    test::LogCapture log;
    InstrumentLoader loader;
    std::vector<LoadResult> received;
    LoadRequest request = requestFor(timGm(), 0);
    // Layers count from 0 in the request but from 1 in the log, so this one is looked up below as
    // layer=1.
    request.layer = 0;
    request.name = "Piano";

    // The callback runs while messages are pumped, so the test has to wait for the vector to grow
    // before reading it.
    loader.load(request, [&](const LoadResult& r) { received.push_back(r); });
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return received.size() == 1; }));
    ASSERT_EQ(received[0].code, LoadError::ok);
    ASSERT_NE(received[0].instrument, nullptr);
    EXPECT_EQ(received[0].name, "Piano");

    const auto loads = log.linesStartingWith("MVS load: layer=1 \"TimGM6mb.sf2\" preset=0 ");
    ASSERT_EQ(loads.size(), 1);
    EXPECT_TRUE(matches(loads[0], R"(MVS load: layer=1 "TimGM6mb.sf2" preset=0 \d+\.\d ms mapeado 0\.0 MB)")) << loads[0];
    // The cache charges a mapped instrument a fixed amount, although the log line above reports
    // 0.0 MB for it.
    EXPECT_EQ(loader.getCache().usedBytes(), InstrumentLoader::mappedInstrumentBytes);

    loader.load(request, [&](const LoadResult& r) { received.push_back(r); });
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return received.size() == 2; }));
    // Equal pointers show that the second load handed out the cached instrument instead of
    // building another.
    EXPECT_EQ(received[1].instrument, received[0].instrument);
    EXPECT_EQ(log.linesStartingWith("MVS load: layer=1 \"TimGM6mb.sf2\" do cache").size(), 1);
    // Checks the wording of the warming lines that are present. Their number is not asserted, so a
    // run without one passes too.
    for (const auto& line : log.linesStartingWith("MVS aquecimento: "))
        EXPECT_TRUE(matches(line, R"(MVS aquecimento: \d+\.\d ms, depois de entregar)")) << line;
}
} // namespace mvs

/*
 * Runs loadInstrument over small SFZ texts and checks the whole outcome: code, warnings, user
 * text, log and instrument. The first test writes one WAV and one text file per table row into a
 * temporary folder, then loads each text with that row's ceiling. The second takes a file from the
 * test data folder through format detection, a load and a probe.
 */
#include "formats/LoadPipeline.h"

#include "support/AudioFixtures.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace mvs
{
TEST(LoadPipelineSfz, OutcomesCarryCodesAndWarningsWithoutDetailOrLog)
{
    test::TempFolder folder;
    ASSERT_TRUE(test::writeTestWav(folder.child("tone.wav"), 50000)); // 100 000 bytes as 16-bit mono

    struct Case
    {
        const char* text;
        // In bytes, compared against the audio that the regions pull in.
        std::int64_t ceiling;
        LoadError code;
        const char* warning; // null: no warning expected
    };
    // The first and last rows use the same sample: 1 << 20 leaves room for its 100 000 bytes,
    // while 99999 is one byte short and gives tooLarge.
    const Case cases[] = {
        { "<region> sample=tone.wav lokey=60 hikey=72", 1 << 20, LoadError::ok, nullptr },
        { "<region> sample=missing.wav", 1 << 20, LoadError::sampleMissing, "Sample nao encontrado: missing.wav" },
        { "<group> volume=-3", 1 << 20, LoadError::noSamples, nullptr },
        { "just words, no headers", 1 << 20, LoadError::invalidFormat, nullptr },
        { "<region> sample=tone.wav", 99999, LoadError::tooLarge, nullptr },
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A fresh name per row, case0.sfz to case4.sfz, placed beside tone.wav so that the
        // relative sample name resolves.
        const auto sfz = folder.child("case" + juce::String(n++) + ".sfz");
        ASSERT_TRUE(sfz.replaceWithText(c.text));

        LoadRequest request;
        // The layer must come back unchanged in the result, on failures too.
        request.layer = 4;
        request.file = FileReference(sfz);
        test::LogCapture log;
        const auto result = loadInstrument(request, c.ceiling);

        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.detail, "");
        EXPECT_EQ(result.userMessage(), loadErrorText(c.code));
        EXPECT_EQ(result.layer, 4);
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().joinIntoString("\n");
        if (c.warning != nullptr)
        {
            EXPECT_TRUE(result.warnings.contains(c.warning)) << result.warnings.joinIntoString(" | ");
        }
        if (c.code == LoadError::ok)
        {
            // ASSERT rather than EXPECT, because the next lines dereference the pointer.
            ASSERT_NE(result.instrument, nullptr);
            EXPECT_EQ(result.instrument->file, request.file);
            EXPECT_EQ(result.instrument->regions.size(), 1u);
        }
        else
        {
            EXPECT_EQ(result.instrument, nullptr);
        }
    }
}

TEST(LoadPipelineSfz, CollectionFileLoadsFromItsOwnFolder)
{
    MVS_REQUIRE_TESTDATA();
    const auto kick = test::testDataDir().getChildFile("sfz-collection").getChildFile("kick.sfz");
    ASSERT_TRUE(kick.existsAsFile());
    EXPECT_EQ(detectInstrumentFormat(FileReference(kick)), InstrumentFormat::sfz);

    LoadRequest request;
    request.file = FileReference(kick);
    // No ceiling is passed, so the default argument decides.
    const auto result = loadInstrument(request);
    ASSERT_EQ(result.code, LoadError::ok) << result.userMessage() << result.warnings.joinIntoString(" | ");
    ASSERT_NE(result.instrument, nullptr);
    EXPECT_EQ(result.instrument->name, "kick");
    EXPECT_EQ(result.instrument->samples.size(), 1u);

    InstrumentProbe probe;
    ASSERT_EQ(probeInstrument(FileReference(kick), probe), LoadError::ok);
    EXPECT_EQ(probe.name, "kick");
}
} // namespace mvs

/*
 * Builds a small but varied SoundFont in memory, damages it by cutting, by changing random bytes
 * or by overriding its sizes, and checks that the reader answers with one of its own codes.
 * richFixture supplies the undamaged font and openAndBuildEverything does the checking: open,
 * build every preset, then read the sample data of each region. FixtureBuildsCompletely proves the
 * undamaged font builds, which gives the damage tests their meaning. The helper's fatal assertions
 * leave only the helper, so two of the loops ask HasFatalFailure after each call.
 */
#include "formats/Sf2File.h"
#include "formats/Sf2TestSupport.h"

#include <gtest/gtest.h>

namespace mvs
{
using test::Sf2Writer;

namespace
{
// A small font touching every table: two presets with global zones, a stereo pair, loops.
Sf2Writer richFixture()
{
    // Samples are numbered by position: 0 is the one singleSample gives, 1 is "Pair L" and 2 is
    // "Pair R". The links and the zones below use these numbers, so adding a sample in front would
    // break them.
    auto w = Sf2Writer::singleSample();
    w.copyright = "Livre";
    w.comment = "Para testes";
    auto left = w.samples[0];
    left.name = "Pair L";
    left.frames = Sf2Writer::sine(120, 30.0);
    left.loopStart = 10;
    left.loopEnd = 100;
    left.type = 4;
    left.link = 2;
    // Copied only after the frames and loop of the left side are set, so both halves share them;
    // the name, type and link then differ.
    auto right = left;
    right.name = "Pair R";
    right.type = 2;
    right.link = 1;
    w.samples.push_back(left);
    w.samples.push_back(right);
    w.instruments.push_back({ "Pair", { { Sf2Writer::gen(48, 20) },
                                        Sf2Writer::instrumentZone(1, { Sf2Writer::range(43, 0, 63) }),
                                        Sf2Writer::instrumentZone(2, { Sf2Writer::range(43, 0, 63), Sf2Writer::gen(54, 3) }) } });
    // The first zone names no instrument. The other two reach instrument 1 (the pair) and
    // instrument 0 (the single sample), so this preset uses all three samples.
    w.presets.push_back({ "Pair Preset", 0, 1, { { Sf2Writer::gen(34, 600) }, Sf2Writer::presetZone(1, { Sf2Writer::range(44, 10, 100) }),
                                                 Sf2Writer::presetZone(0, { Sf2Writer::range(43, 64, 127) }) } });
    // Capping each sample at 200 frames keeps the file short, which matters because the truncation
    // test opens it once for every byte.
    for (auto& s : w.samples)
        s.frames.resize(std::min<size_t>(s.frames.size(), 200));
    w.samples[0].loopEnd = 150;
    return w;
}

// Opens the bytes and builds every preset; every outcome must be one of the reader's codes.
void openAndBuildEverything(const juce::MemoryBlock& bytes, const char* what, size_t at)
{
    test::LogCapture quiet; // dropped headers are logged; keep the test output readable
    Sf2File file;
    const auto code = test::openBytes(file, bytes);
    ASSERT_TRUE(test::isSf2Code(code)) << what << " " << at;
    if (code != LoadError::ok)
    {
        ASSERT_FALSE(file.isOpen);
        return;
    }
    for (size_t p = 0; p < file.presets.size(); ++p)
    {
        std::shared_ptr<Instrument> out;
        const auto built = file.buildInstrument(static_cast<int>(p), out, 1 << 20);
        ASSERT_TRUE(test::isSf2Code(built)) << what << " " << at;
        // Checked in both directions: success without an instrument fails, and so does an error
        // that still hands one out.
        ASSERT_EQ(out != nullptr, built == LoadError::ok) << what << " " << at;
        if (out == nullptr)
            continue;
        for (const auto& r : out->regions)
        {
            // A negative index becomes a huge size_t in the cast, so this one comparison refuses
            // it too. It must come before the lookup below.
            ASSERT_LT(static_cast<size_t>(r.sampleIndex), out->samples.size());
            const auto& s = out->samples[static_cast<size_t>(r.sampleIndex)];
            ASSERT_LE(r.end, s.frames);
            ASSERT_LT(r.start, r.end);
            // Touch the data a voice would read.
            volatile std::int64_t sum = 0;
            // The end is exclusive, so r.end may equal s.frames. The volatile sum keeps the
            // compiler from dropping the reads, which lets a memory checker see them.
            for (std::int64_t i = r.start; i < r.end; ++i)
                sum = sum + s.int16()[i];
        }
    }
}
} // namespace

TEST(Sf2Robustness, FixtureBuildsCompletely)
{
    Sf2File file;
    ASSERT_EQ(test::openWriter(file, richFixture()), LoadError::ok);
    ASSERT_EQ(file.presets.size(), 2u);
    std::shared_ptr<Instrument> out;
    ASSERT_EQ(file.buildInstrument(1, out, 1 << 20), LoadError::ok);
    // Two regions come from the pair's zones and one from the single sample's instrument.
    EXPECT_EQ(out->regions.size(), 3u);
    EXPECT_EQ(out->samples.size(), 3u);
}

TEST(Sf2Robustness, TruncatedAtEveryOffset)
{
    const auto bytes = richFixture().build();
    for (size_t length = 0; length < bytes.getSize(); ++length)
    {
        openAndBuildEverything(juce::MemoryBlock(bytes.getData(), length), "truncated at", length);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // Cut before the hydra ends, so nothing can open.
    Sf2File file;
    EXPECT_EQ(test::openBytes(file, juce::MemoryBlock(bytes.getData(), bytes.getSize() - 1)), LoadError::corrupted);
}

TEST(Sf2Robustness, RandomByteFlips)
{
    const auto original = richFixture().build();
    // The fixed seed repeats the same damage on every run, so the round number in a failure
    // message is enough to find the case again.
    juce::Random random(20261221);
    for (int round = 0; round < 4000; ++round)
    {
        // Starts from the undamaged bytes each round, so damage does not pile up. Between 1 and 8
        // positions are written, though a position may repeat or receive the value it had.
        auto bytes = original;
        const int flips = 1 + random.nextInt(8);
        for (int f = 0; f < flips; ++f)
        {
            const auto at = static_cast<size_t>(random.nextInt(static_cast<int>(bytes.getSize())));
            bytes[at] = static_cast<char>(random.nextInt(256));
        }
        openAndBuildEverything(bytes, "round", static_cast<size_t>(round));
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(Sf2Robustness, LyingSizesAndCounts)
{
    // Each hostile value in each size field, in files with and without a known length.
    const char* fields[] = { "INFO", "sdta", "pdta", "smpl", "phdr", "pbag", "pgen", "inst", "ibag", "igen", "shdr", "INAM", "ifil" };
    const std::uint32_t values[] = { 0u, 1u, 3u, 37u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF8u };
    for (const char* field : fields)
        for (const auto value : values)
        {
            auto w = richFixture();
            w.sizeOverrides[field] = value;
            const auto bytes = w.build();
            // The field name and the value written into it serve as the failure label.
            openAndBuildEverything(bytes, field, value);
            Sf2File unknown;
            const auto code = unknown.openStream(std::make_unique<test::UnknownLengthStream>(bytes));
            EXPECT_TRUE(test::isSf2Code(code)) << field << " " << value;
        }

    // Sample headers claiming huge ranges: refused by the sample data size, never allocated.
    auto w = richFixture();
    w.samples[1].start = 0;
    w.samples[1].end = 0xFFFFFFFFu;
    w.samples[2].start = 0x7FFFFFF0u;
    w.samples[2].end = 0xFFFFFFFFu;
    test::LogCapture quiet;
    std::shared_ptr<Instrument> out;
    Sf2File file;
    ASSERT_EQ(test::openWriter(file, w), LoadError::ok);
    // The budget of 2^40 is far above both claimed ranges, so it cannot be what refuses them.
    EXPECT_EQ(file.buildInstrument(1, out, std::int64_t { 1 } << 40), LoadError::ok); // the mono sample survives
    EXPECT_EQ(out->samples.size(), 1u);
}
} // namespace mvs

/*
 * Checks the clean-up that makes loaded data fit for playing, along with the small helpers around
 * loading. Regions are clamped, reordered or dropped against their samples by finalizeRegions,
 * fixed-length SF2 names become strings, and load errors become user texts. The last part counts
 * an instrument's own sample memory.
 */
#include "engine/Instrument.h"
#include "formats/LoadRecords.h"

#include <gtest/gtest.h>

namespace mvs
{
TEST(InstrumentModel, FinalizeClampsAndDropsRegions)
{
    Instrument inst;
    inst.samples.resize(2);
    inst.samples[0].frames = 100;
    inst.samples[1].frames = 1;

    Region open;            // end 0: plays to the sample's end
    open.sampleIndex = 0;
    Region beyond;          // start past the end: one frame at the end
    beyond.sampleIndex = 0;
    beyond.start = 500;
    Region swapped;
    swapped.sampleIndex = 0;
    swapped.loKey = 72; swapped.hiKey = 60;
    swapped.loVel = 100; swapped.hiVel = 10;
    // A loop from 99 cannot keep more than one frame in a sample of 100, so looping is switched
    // off.
    Region shortLoop;
    shortLoop.sampleIndex = 0;
    shortLoop.loopMode = LoopMode::continuous;
    shortLoop.loopStart = 99; shortLoop.loopEnd = 200;
    // The loop points lie outside the sample but the loop mode was not set, so they stay as they
    // are.
    Region noLoopKept;
    noLoopKept.sampleIndex = 0;
    noLoopKept.loopStart = 500; noLoopKept.loopEnd = 900;
    // These three are dropped: one names no sample, one has index 2 with just samples 0 and 1
    // present, and one points to a sample of a single frame.
    Region none, past, tiny;
    past.sampleIndex = 2;
    tiny.sampleIndex = 1;
    // The dropped regions come last, so the five that remain keep indices 0 to 4 for the checks
    // below.
    inst.regions = { open, beyond, swapped, shortLoop, noLoopKept, none, past, tiny };

    inst.finalizeRegions();
    ASSERT_EQ(inst.regions.size(), 5u);
    EXPECT_EQ(inst.regions[0].end, 100);
    EXPECT_EQ(inst.regions[1].start, 99);
    EXPECT_EQ(inst.regions[1].end, 100);
    EXPECT_EQ(inst.regions[2].loKey, 60);
    EXPECT_EQ(inst.regions[2].hiKey, 72);
    EXPECT_EQ(inst.regions[2].loVel, 10);
    EXPECT_EQ(inst.regions[2].hiVel, 100);
    EXPECT_EQ(inst.regions[3].loopMode, LoopMode::none);
    EXPECT_EQ(inst.regions[4].loopStart, 500);
    EXPECT_EQ(inst.regions[4].loopEnd, 900);
}

TEST(InstrumentModel, Sf2NameDecoding)
{
    // A full field has no terminating zero, so the length argument alone must stop the read.
    const char twenty[20] = { 'A','B','C','D','E','F','G','H','I','J','K','L','M','N','O','P','Q','R','S','T' };
    EXPECT_EQ(sf2NameToString(twenty, 20).length(), 20);
    const char cut[] = { 'P','i','a','n','o', 0, 'X', 'Y' };
    EXPECT_EQ(sf2NameToString(cut, 8), "Piano");
    // 0xE9 without continuation bytes is not valid UTF-8, so the bytes are read as Latin-1. The
    // control byte 0x01 is dropped and the tab is kept.
    const unsigned char latin[] = { 'C', 'a', 'f', 0xE9, 0x01, 0x09 };
    EXPECT_EQ(sf2NameToString(latin, 6), juce::String::fromUTF8("Caf\xc3\xa9\t"));
    const unsigned char utf8[] = { 'C', 'a', 'f', 0xC3, 0xA9 };
    EXPECT_EQ(sf2NameToString(utf8, 5), juce::String::fromUTF8("Caf\xc3\xa9"));
    const unsigned char overlong[] = { 0xC0, 0xAF };
    EXPECT_EQ(sf2NameToString(overlong, 2).length(), 2); // read as Latin-1
    EXPECT_TRUE(sf2NameToString(nullptr, 20).isEmpty());
}

TEST(LoadRecords, TextsAndMemory)
{
    EXPECT_EQ(loadErrorText(static_cast<LoadError>(13)), "Erro desconhecido.");
    EXPECT_EQ(loadErrorName(static_cast<LoadError>(-1)), "?");
    LoadResult r;
    r.code = LoadError::corrupted;
    EXPECT_EQ(r.userMessage(), loadErrorText(LoadError::corrupted));
    r.detail = "x";
    EXPECT_EQ(r.userMessage(), loadErrorText(LoadError::corrupted) + " x");

    Instrument inst;
    inst.samples.resize(2);
    inst.samples[0].allocate(true, 2, 1000);
    static const std::int16_t external[4] = {};
    inst.samples[1].frames = 4;
    inst.samples[1].channels = 1;
    inst.samples[1].externalData = external;
    // 2 channels of 1000 frames at 4 bytes make 8000. The external sample's data belongs to
    // someone else and adds nothing.
    EXPECT_EQ(instrumentMemoryBytes(inst), 8000);
    EXPECT_GE(instrumentMemoryCeiling(), std::int64_t{1} << 30);
}
} // namespace mvs

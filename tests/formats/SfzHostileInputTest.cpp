// Hostile SFZ text and lying audio headers: codes and warnings, never a crash, hang or
// unbounded allocation.
#include "formats/SfzTestSupport.h"
#include "support/AudioFixtures.h"

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <sys/stat.h>

using namespace mvs;
using namespace mvs::test;

namespace
{
// JUCE's writeShort and writeInt store the low byte first on every platform, which is the order
// RIFF files need. The 32-bit helper takes an unsigned value so that lengths above 0x7fffffff can
// be written; the cast keeps their bits.
void put16le(juce::MemoryOutputStream& out, int v) { out.writeShort(static_cast<short>(v)); }
void put32le(juce::MemoryOutputStream& out, std::uint32_t v) { out.writeInt(static_cast<int>(v)); }

// Recipe for one WAV file. The defaults agree with each other: 2000 bytes of 16-bit mono are 1000
// frames. A case changes just the fields it wants to be wrong.
struct WavLayout
{
    int channels = 1;
    int bits = 16;
    // Kept apart from actualDataBytes so the header can promise more than the file holds.
    std::uint32_t declaredDataBytes = 2000;
    int actualDataBytes = 2000;
    juce::MemoryBlock extraChunks; // placed before "data"
};

// The body is assembled first because the RIFF length has to be known before it. That outer length
// is always measured from the body, so the lies stay in the inner chunks and fields.
juce::MemoryBlock makeWav(const WavLayout& layout)
{
    juce::MemoryOutputStream body;
    body.write("WAVE", 4);
    body.write("fmt ", 4);
    put32le(body, 16);
    put16le(body, 1);
    put16le(body, layout.channels);
    put32le(body, 44100);
    // Multiplied in 64 bits: with 4000 channels, 44100 * 4000 * 16 is 2,822,400,000, beyond what
    // an int holds. After the division by 8 the result, 352,800,000, fits the field again.
    put32le(body, static_cast<std::uint32_t>(std::int64_t{44100} * layout.channels * layout.bits / 8));
    put16le(body, layout.channels * layout.bits / 8);
    put16le(body, layout.bits);
    body.write(layout.extraChunks.getData(), layout.extraChunks.getSize());
    body.write("data", 4);
    put32le(body, layout.declaredDataBytes);
    for (int i = 0; i < layout.actualDataBytes; ++i)
        body.writeByte(static_cast<char>(i * 7));

    juce::MemoryOutputStream file;
    file.write("RIFF", 4);
    put32le(file, static_cast<std::uint32_t>(body.getDataSize()));
    file.write(body.getData(), body.getDataSize());
    return file.getMemoryBlock();
}

// Makes a chunk whose stated length need not match its content. With "smpl", 0xfffffff0 and 36 it
// is 44 bytes long while claiming almost 4 GiB. The id must have four characters, since four bytes
// are read from it.
juce::MemoryBlock chunk(const char* id, std::uint32_t declaredLength, int actualBytes)
{
    juce::MemoryOutputStream out;
    out.write(id, 4);
    put32le(out, declaredLength);
    for (int i = 0; i < actualBytes; ++i)
        out.writeByte(0);
    return out.getMemoryBlock();
}

// The AIFF counterpart of makeWav. AIFF stores numbers with the high byte first, hence the
// BigEndian writers. The frame count comes from the caller and is not derived from dataBytes, so
// the two can disagree.
juce::MemoryBlock makeAiff(int channels, int bits, std::uint32_t frames, int dataBytes)
{
    juce::MemoryOutputStream body;
    body.write("AIFF", 4);
    body.write("COMM", 4);
    // 18 bytes follow: 2 for channels, 4 for frames, 2 for bits and 10 for the rate.
    body.writeIntBigEndian(18);
    body.writeShortBigEndian(static_cast<short>(channels));
    body.writeIntBigEndian(static_cast<int>(frames));
    body.writeShortBigEndian(static_cast<short>(bits));
    const std::uint8_t rate44100[10] = { 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 };
    body.write(rate44100, 10);
    body.write("SSND", 4);
    // The extra 8 bytes are the two zero integers written next, which belong to this chunk and
    // come before the samples.
    body.writeIntBigEndian(8 + dataBytes);
    body.writeIntBigEndian(0);
    body.writeIntBigEndian(0);
    for (int i = 0; i < dataBytes; ++i)
        body.writeByte(static_cast<char>(i * 3));

    juce::MemoryOutputStream file;
    file.write("FORM", 4);
    file.writeIntBigEndian(static_cast<int>(body.getDataSize()));
    file.write(body.getData(), body.getDataSize());
    return file.getMemoryBlock();
}

// Starts from a real FLAC file, so that everything but the length is valid and the reader gets as
// far as believing the count.
juce::MemoryBlock flacWithLyingLength(const TempFolder& folder)
{
    juce::FlacAudioFormat flac;
    const auto file = folder.child("honest.flac");
    EXPECT_TRUE(writeAudioFile(flac, file, makeTestSignal(1, 2000), 44100.0, 16));
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    auto* p = static_cast<std::uint8_t*>(bytes.getData());
    // STREAMINFO's packed field starts at byte 18; its low 36 bits are the total sample count.
    p[21] |= 0x0F;
    p[22] = p[23] = p[24] = p[25] = 0xFF;
    return bytes;
}

// Puts the bad file beside a good one and loads an instrument with one region for each. The good
// region keeps the load successful, so a test can tell a refused sample from a refused instrument.
SfzLoad loadWithBadSample(const TempFolder& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    folder.child(name).replaceWithData(bytes.getData(), bytes.getSize());
    // JUCE's replaceWithData deletes the file when given no bytes. Creating it again keeps this an
    // empty file; otherwise the load would report a missing sample.
    if (bytes.isEmpty())
        folder.child(name).create();
    EXPECT_TRUE(writeTestWav(folder.child("good.wav"), 1000));
    return loadSfz(writeText(folder.child("inst.sfz"), "<region> sample=" + name + " key=1\n<region> sample=good.wav key=2"));
}
} // namespace

TEST(SfzHostileInput, LyingAudioHeadersAreRefusedOrReportedAsReadFailures)
{
    const juce::String invalid = "Sample invalido ou formato nao suportado: ";
    const juce::String readFailed = "Falha ao ler o sample: ";
    struct Case
    {
        const char* name;
        std::function<juce::MemoryBlock(const TempFolder&)> make;
        juce::String expectedPrefix;
    };
    // The expected prefix separates two stages. readFailed is for headers that are accepted but
    // promise more data than can be read, such as 2000 bytes declared and 1000 present. invalid is
    // for files refused before their samples are read.
    const Case cases[] = {
        { "huge_data.wav", [](const TempFolder&) { WavLayout s; s.declaredDataBytes = 0x7ffffff0u; return makeWav(s); }, readFailed },
        { "cut_data.wav", [](const TempFolder&) { WavLayout s; s.actualDataBytes = 1000; return makeWav(s); }, readFailed },
        { "huge_smpl.wav", [](const TempFolder&) { WavLayout s; s.extraChunks = chunk("smpl", 0xfffffff0u, 36); return makeWav(s); }, invalid },
        { "huge_cue.wav", [](const TempFolder&) { WavLayout s; s.extraChunks = chunk("cue ", 0xfffffff0u, 4); return makeWav(s); }, invalid },
        { "huge_list.wav", [](const TempFolder&) {
              WavLayout s;
              juce::MemoryOutputStream list;
              list.write("LIST", 4);
              put32le(list, 0x00100000u); // far past the end: the reader's sub-chunk loop would never finish
              list.write("adtl", 4);
              s.extraChunks = list.getMemoryBlock();
              s.declaredDataBytes = 0;
              s.actualDataBytes = 0;
              auto bytes = makeWav(s);
              // An empty data chunk is exactly 8 bytes, four of id and four of length, so this
              // removes it whole.
              bytes.setSize(bytes.getSize() - 8); // drop the data chunk: the LIST runs to the end
              return bytes; }, invalid },
        { "many_channels.wav", [](const TempFolder&) { WavLayout s; s.channels = 4000; s.declaredDataBytes = 8000 * 4; s.actualDataBytes = 8000 * 4; return makeWav(s); }, invalid },
        { "zero_bits.wav", [](const TempFolder&) { WavLayout s; s.bits = 0; return makeWav(s); }, invalid },
        { "no_frames.wav", [](const TempFolder&) { WavLayout s; s.declaredDataBytes = 2; s.actualDataBytes = 2; return makeWav(s); }, invalid },
        { "zero_bits.aiff", [](const TempFolder&) { return makeAiff(1, 0, 1000, 2000); }, invalid },
        { "twelve_bits.aiff", [](const TempFolder&) { return makeAiff(1, 12, 1000, 2000); }, invalid },
        { "huge_frames.aiff", [](const TempFolder&) { return makeAiff(1, 16, 0x7ffffff0u, 2000); }, readFailed },
        { "lying.flac", [](const TempFolder& f) { return flacWithLyingLength(f); }, invalid },
        { "empty.wav", [](const TempFolder&) { return juce::MemoryBlock(); }, invalid },
        { "noise.wav", [](const TempFolder&) {
              juce::MemoryBlock b(65536);
              // A fixed seed gives the same noise on every run.
              std::mt19937 random(7);
              for (size_t i = 0; i < b.getSize(); ++i)
                  b[i] = static_cast<char>(random());
              return b; }, invalid },
    };
    for (const auto& c : cases)
    {
        // A new folder for each case, so no file left by an earlier one can satisfy a lookup. The
        // same folder goes to make, which the FLAC case needs for its working file.
        TempFolder folder;
        const auto load = loadWithBadSample(folder, c.name, c.make(folder));
        ASSERT_EQ(load.buildCode, LoadError::ok) << c.name;
        EXPECT_EQ(load.instrument->regions.size(), 1u) << c.name;
        EXPECT_EQ(load.instrument->samples.size(), 1u) << c.name;
        // Exactly one warning, naming the bad file; the good sample must not cause any.
        EXPECT_EQ(load.warnings, juce::StringArray(c.expectedPrefix + c.name)) << c.name;
        // Nothing was allocated for the lying header.
        EXPECT_LT(instrumentMemoryBytes(*load.instrument), 10000) << c.name;
    }
}

// Opening a pipe that has no writer blocks, and /dev/zero never ends, so a loader that opened
// either would hang instead of failing an assertion. Both are tried as an include and as a sample.
TEST(SfzHostileInput, SpecialFilesAreNeverOpened)
{
    TempFolder folder;
    ::mkfifo(folder.child("pipe.sfz").getFullPathName().toRawUTF8(), 0600);
    ::mkfifo(folder.child("pipe.wav").getFullPathName().toRawUTF8(), 0600);
    ASSERT_TRUE(writeTestWav(folder.child("good.wav"), 1000));
    const auto load = loadSfz(writeText(folder.child("inst.sfz"),
                                        "#include \"pipe.sfz\"\n#include \"/dev/zero\"\n"
                                        "<region> sample=pipe.wav\n<region> sample=/dev/zero\n<region> sample=good.wav"));
    ASSERT_EQ(load.buildCode, LoadError::ok);
    // The includes come first because they are resolved during parsing, before the builder looks
    // for samples. Special files are reported with the same text as absent ones.
    EXPECT_EQ(load.warnings, juce::StringArray({ "#include nao encontrado: pipe.sfz", "#include nao encontrado: /dev/zero",
                                                 "Sample nao encontrado: pipe.wav", "Sample nao encontrado: /dev/zero" }));
}

TEST(SfzHostileInput, GarbageTextNeverCrashes)
{
    std::mt19937 random(12345);
    const char alphabet[] = "<>=/*#\\\"' \t\r\n$abcdefgikmnoprstuvwxyz0123456789.-_";
    for (int round = 0; round < 40; ++round)
    {
        TempFolder folder;
        ASSERT_TRUE(writeTestWav(folder.child("a.wav"), 100));
        juce::MemoryBlock bytes(static_cast<size_t>(2000 + round * 500));
        // Even rounds use arbitrary bytes; odd rounds draw from characters that SFZ syntax uses,
        // which get deeper into the parser. The minus one leaves out the terminating zero of the
        // string. Sizes grow from 2000 to 21,500 bytes.
        for (size_t i = 0; i < bytes.getSize(); ++i)
            bytes[i] = round % 2 == 0 ? static_cast<char>(random()) : alphabet[random() % (sizeof(alphabet) - 1)];
        // A valid macro and region come first, so the garbage lands inside an open region and not
        // before any header.
        const juce::String prefix = "#define $s sample=a.wav\n<region> $s ";
        juce::MemoryBlock text(prefix.toRawUTF8(), prefix.getNumBytesAsUTF8());
        text.append(bytes.getData(), bytes.getSize());
        folder.child("g.sfz").replaceWithData(text.getData(), text.getSize());
        const auto load = loadSfz(folder.child("g.sfz"));
        EXPECT_TRUE(load.parseCode == LoadError::ok || load.parseCode == LoadError::noSamples
                    || load.parseCode == LoadError::invalidFormat);
        // An instrument may or may not result, but one without regions must never be handed out.
        if (load.instrument != nullptr)
        {
            EXPECT_FALSE(load.instrument->regions.empty());
        }
    }
}

TEST(SfzHostileInput, MacroExpansionStaysBounded)
{
    TempFolder folder;
    ASSERT_TRUE(writeTestWav(folder.child("a.wav"), 100));

    // Each macro expands to eight copies of the next: the line would grow to 8^30 bytes.
    juce::String explosive;
    // Two-digit numbers keep the names equally long, so none is the beginning of another, as $m1
    // would be of $m10. The last macro refers to $m30, which is never defined, so the chain ends
    // there.
    for (int i = 0; i < 30; ++i)
        explosive << "#define $m" << juce::String(i).paddedLeft('0', 2) << " "
                  << juce::String::repeatedString("$m" + juce::String(i + 1).paddedLeft('0', 2), 8) << "\n";
    explosive << "<region> sample=a.wav\nkey=$m00\n";
    const auto exploded = loadSfz(writeText(folder.child("boom.sfz"), explosive));
    ASSERT_EQ(exploded.buildCode, LoadError::ok);
    ASSERT_EQ(exploded.document.regions.size(), 1u);
    // The key opcode is gone but the region remains. The sample stands on its own line, so it does
    // not depend on what happens to the line that explodes.
    EXPECT_EQ(exploded.document.regions[0].opcodes.count("key"), 0u);

    // Many macros times many lines, every name made of bytes the lines hold: replacement
    // stops once its work budget is spent and later lines are taken as written.
    std::string crowded = "#define $zz 60\n"; // juce::String appends rescan the whole text
    for (int i = 0; i < 5000; ++i)
    {
        std::string name = "$";
        // Spells i + 5000 as 14 binary digits, y for one and x for zero. For i = 0, 5000 becomes
        // $xyxxyyyxxxyxxx. The largest value, 9999, is below 2^14, so all 5000 names differ and
        // have the same length.
        for (int bit = 13; bit >= 0; --bit)
            name += ((i + 5000) >> bit) & 1 ? 'y' : 'x';
        crowded += "#define " + name + " " + std::to_string(i % 128) + "\n";
    }
    for (int i = 0; i < 20000; ++i)
        crowded += "<region> sample=a.wav label=xy key=$zz\n";
    const auto crowd = loadSfz(writeText(folder.child("crowd.sfz"), juce::String(crowded)));
    ASSERT_EQ(crowd.buildCode, LoadError::ok);
    ASSERT_EQ(crowd.document.regions.size(), 20000u);
    // The first region has its macro replaced and the last keeps "$zz" as text, so the budget ran
    // out somewhere between them. Running out costs no regions: all 20,000 are still there.
    EXPECT_EQ(crowd.document.regions.front().opcodes.at("key"), "60");
    EXPECT_EQ(crowd.document.regions.back().opcodes.at("key"), "$zz");
}

TEST(SfzHostileInput, InheritedOpcodesCannotMultiplyWithoutBound)
{
    TempFolder folder;
    std::string text = "<global>";
    // The text stays small while its meaning grows: if each of the 2000 regions took its own copy
    // of the 1100 global opcodes, there would be 2,200,000 of them.
    for (int i = 0; i < 1100; ++i)
        text += " o" + std::to_string(i) + "=1";
    text += "\n";
    for (int i = 0; i < 2000; ++i)
        text += "<region>";
    SfzDocument doc;
    EXPECT_EQ(SfzParser::load(FileReference(writeText(folder.child("wide.sfz"), juce::String(text))), doc), LoadError::invalidFormat);
    // The refusal must also leave no partial list of regions behind in the document.
    EXPECT_TRUE(doc.regions.empty());
}

TEST(SfzHostileInput, WarningsStopGrowingAtTheirLimit)
{
    TempFolder folder;
    // Each unknown header would add a warning, twice as many as the limit allows. The region in
    // front keeps the parse successful. The file a.wav is not created, since only the parser runs
    // here.
    const auto text = "<region> sample=a.wav\n" + juce::String::repeatedString("<x>", SfzParser::maxParserWarnings * 2);
    SfzDocument doc;
    ASSERT_EQ(SfzParser::load(FileReference(writeText(folder.child("noisy.sfz"), text)), doc), LoadError::ok);
    // Equality shows that warnings are kept up to the limit and that the excess is dropped without
    // failing the load.
    EXPECT_EQ(doc.warnings.size(), SfzParser::maxParserWarnings);
}

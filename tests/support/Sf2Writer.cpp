/*
 * Turns a description of presets, instruments and samples into the bytes of an SF2 file. build()
 * writes the INFO texts, the sample data and the nine preset tables into separate streams, wraps
 * them in RIFF chunks and joins them. Overrides, an edit hook and switches let a test produce
 * files whose sizes, contents or parts deviate from the regular form. The static helpers make
 * generators, zones and a ready one-sample font.
 */
#include "support/Sf2Writer.h"

#include <cmath>
#include <cstring>

namespace mvs::test
{
namespace
{
// build() writes these zeros and sampleStart() counts them, so both must use the same number.
constexpr std::uint32_t zeroFramesAfterSample = 46;

// JUCE writes shorts and ints little-endian, as RIFF requires. Values beyond 16 bits wrap: 65536
// becomes 0.
void putU16(juce::MemoryOutputStream& out, std::uint32_t v)
{
    out.writeShort(static_cast<short>(v & 0xFFFF));
}

void putU32(juce::MemoryOutputStream& out, std::uint32_t v)
{
    out.writeInt(static_cast<int>(v));
}

void putName(juce::MemoryOutputStream& out, const std::string& name)
{
    // The field is always 20 bytes: short names are padded with zeros, longer ones cut, and a name
    // of 20 or more bytes has no terminator.
    char bytes[20] = {};
    std::memcpy(bytes, name.data(), std::min<size_t>(name.size(), 20));
    out.write(bytes, 20);
}
} // namespace

Sf2Writer::Generator Sf2Writer::gen(int oper, int value)
{
    // Goes through a signed 16-bit value so that negative amounts keep their two's complement
    // bits: -100 is stored as 65436.
    return { static_cast<std::uint16_t>(oper), static_cast<std::uint16_t>(static_cast<std::int16_t>(value)) };
}

Sf2Writer::Generator Sf2Writer::range(int oper, int low, int high)
{
    // The low end goes into the low byte: 36 to 60 gives 60 * 256 + 36 = 15396.
    return { static_cast<std::uint16_t>(oper), static_cast<std::uint16_t>((low & 0xFF) | ((high & 0xFF) << 8)) };
}

Sf2Writer::Zone Sf2Writer::presetZone(int instrumentIndex, Zone generators)
{
    // Generator 41 names the instrument and has to be the last in its zone, so it is appended
    // after the caller's.
    generators.push_back({ 41, static_cast<std::uint16_t>(instrumentIndex) });
    return generators;
}

Sf2Writer::Zone Sf2Writer::instrumentZone(int sampleIndex, Zone generators)
{
    // Generator 53 names the sample and closes an instrument zone in the same way.
    generators.push_back({ 53, static_cast<std::uint16_t>(sampleIndex) });
    return generators;
}

std::vector<std::int16_t> Sf2Writer::sine(int frames, double framesPerCycle, int amplitude)
{
    std::vector<std::int16_t> data(static_cast<size_t>(frames));
    // The amplitude must fit 16 bits. With 100 frames per cycle, frame 25 holds the positive peak.
    for (int i = 0; i < frames; ++i)
        data[static_cast<size_t>(i)] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * i / framesPerCycle)));
    return data;
}

Sf2Writer Sf2Writer::singleSample()
{
    Sf2Writer w;
    Sample s;
    s.name = "Sine";
    s.frames = sine(1000, 100.0);
    // The loop spans 800 frames, 8 whole cycles of 100, so it wraps at the same phase without a
    // jump.
    s.loopStart = 100;
    s.loopEnd = 900;
    w.samples.push_back(s);
    // Generator 54 with the value 1 makes the sample loop continuously.
    w.instruments.push_back({ "Sine Instrument", { instrumentZone(0, { gen(54, 1) }) } });
    w.presets.push_back({ "Test Preset", 0, 0, { presetZone(0) } });
    return w;
}

// Counts in sample frames, not bytes: after one sample of 1000 frames the next starts at 1046. An
// index past the end gives the total length.
std::uint32_t Sf2Writer::sampleStart(std::size_t index) const
{
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < index && i < samples.size(); ++i)
        offset += static_cast<std::uint32_t>(samples[i].frames.size()) + zeroFramesAfterSample;
    return offset;
}

juce::MemoryBlock Sf2Writer::build() const
{
    // An override changes only the size that is stated, never the bytes that follow.
    auto sizeFor = [this](const std::string& id, size_t actual) {
        const auto it = sizeOverrides.find(id);
        return it != sizeOverrides.end() ? it->second : static_cast<std::uint32_t>(actual);
    };
    // The payload is taken by value, so the hook edits a copy, and the size is computed after the
    // edit. Exactly four bytes of the id are written, so it must have four characters.
    auto chunk = [&](juce::MemoryOutputStream& out, const std::string& id, juce::MemoryBlock payload, bool editable) {
        if (editable && editChunk)
            editChunk(id, payload);
        out.write(id.data(), 4);
        putU32(out, sizeFor(id, payload.getSize()));
        out.write(payload.getData(), payload.getSize());
        // RIFF aligns chunks to even offsets; the pad byte is not counted in the stated size.
        if ((payload.getSize() & 1) != 0 && padOddChunks)
            out.writeByte(0);
    };
    auto list = [&](juce::MemoryOutputStream& out, const std::string& type, const juce::MemoryBlock& content) {
        out.write("LIST", 4);
        // The stated size includes the four bytes of the list type, and its override is looked up
        // by that type, such as INFO.
        putU32(out, sizeFor(type, content.getSize() + 4));
        out.write(type.data(), 4);
        out.write(content.getData(), content.getSize());
        if ((content.getSize() & 1) != 0 && padOddChunks)
            out.writeByte(0);
    };
    auto text = [](const std::string& s) {
        juce::MemoryBlock b(s.data(), s.size());
        // "Test" gets two zeros and "Tests" one, so both take 6 bytes.
        b.append("\0\0", 2 - (s.size() & 1)); // zero-terminated, even length
        return b;
    };

    juce::MemoryOutputStream info;
    {
        juce::MemoryOutputStream version;
        putU16(version, static_cast<std::uint32_t>(versionMajor));
        putU16(version, static_cast<std::uint32_t>(versionMinor));
        chunk(info, "ifil", version.getMemoryBlock(), true);
        chunk(info, "isng", text(engine), true);
        chunk(info, "INAM", text(name), true);
        if (!copyright.empty())
            chunk(info, "ICOP", text(copyright), true);
        if (!comment.empty())
            chunk(info, "ICMT", text(comment), true);
        for (const auto& [id, payload] : extraInfoChunks)
            chunk(info, id, payload, true);
    }

    juce::MemoryOutputStream smpl;
    for (const auto& s : samples)
    {
        for (const auto v : s.frames)
            smpl.writeShort(v);
        for (std::uint32_t i = 0; i < zeroFramesAfterSample; ++i)
            smpl.writeShort(0);
    }
    // An odd number here gives the chunk an odd length, which brings the padding rule into play.
    for (int i = 0; i < smplExtraBytes; ++i)
        smpl.writeByte(0);
    juce::MemoryOutputStream sdta;
    chunk(sdta, "smpl", smpl.getMemoryBlock(), true);

    juce::MemoryOutputStream phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
    // Running indexes that link the tables: a header stores its first bag, a bag its first
    // generator, and each range ends where the next record's begins. Two presets with one zone of
    // one generator each store bags 0 and 1, and the closing record stores 2.
    std::uint32_t bagCount = 0, genCount = 0;
    for (const auto& p : presets)
    {
        putName(phdr, p.name);
        putU16(phdr, static_cast<std::uint32_t>(p.program));
        putU16(phdr, static_cast<std::uint32_t>(p.bank));
        putU16(phdr, bagCount);
        putU32(phdr, 0); putU32(phdr, 0); putU32(phdr, 0);
        for (const auto& zone : p.zones)
        {
            putU16(pbag, genCount); putU16(pbag, 0);
            ++bagCount;
            for (const auto& g : zone) { putU16(pgen, g.oper); putU16(pgen, g.amount); ++genCount; }
        }
    }
    // The closing records carry the final counts; without them the last preset and the last zone
    // would have no end.
    putName(phdr, "EOP"); putU16(phdr, 0); putU16(phdr, 0); putU16(phdr, bagCount);
    putU32(phdr, 0); putU32(phdr, 0); putU32(phdr, 0);
    putU16(pbag, genCount); putU16(pbag, 0);
    pgen.writeRepeatedByte(0, 4);
    pmod.writeRepeatedByte(0, 10);

    // Instruments have their own bag and generator tables, so counting starts again at zero.
    bagCount = genCount = 0;
    for (const auto& in : instruments)
    {
        putName(inst, in.name);
        putU16(inst, bagCount);
        for (const auto& zone : in.zones)
        {
            putU16(ibag, genCount); putU16(ibag, 0);
            ++bagCount;
            for (const auto& g : zone) { putU16(igen, g.oper); putU16(igen, g.amount); ++genCount; }
        }
    }
    putName(inst, "EOI"); putU16(inst, bagCount);
    putU16(ibag, genCount); putU16(ibag, 0);
    igen.writeRepeatedByte(0, 4);
    imod.writeRepeatedByte(0, 10);

    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const auto& s = samples[i];
        // Start and end can be overridden separately. Loop points are given relative to the start
        // but stored as absolute positions: a start of 1046 and a loop start of 100 give 1146, so
        // an overridden start moves the loop too.
        const auto start = s.start.value_or(sampleStart(i));
        const auto end = s.end.value_or(sampleStart(i) + static_cast<std::uint32_t>(s.frames.size()));
        putName(shdr, s.name);
        putU32(shdr, start);
        putU32(shdr, end);
        putU32(shdr, start + s.loopStart);
        putU32(shdr, start + s.loopEnd);
        putU32(shdr, s.sampleRate);
        shdr.writeByte(static_cast<char>(s.originalPitch));
        shdr.writeByte(static_cast<char>(s.pitchCorrection));
        putU16(shdr, s.link);
        putU16(shdr, s.type);
    }
    putName(shdr, "EOS");
    // Fills the closing record up to 46 bytes, 20 of name and 26 of zeros, the length of the
    // records above.
    shdr.writeRepeatedByte(0, 26);

    juce::MemoryOutputStream pdta;
    // SF2 prescribes this order of the nine tables.
    chunk(pdta, "phdr", phdr.getMemoryBlock(), true);
    chunk(pdta, "pbag", pbag.getMemoryBlock(), true);
    chunk(pdta, "pmod", pmod.getMemoryBlock(), true);
    chunk(pdta, "pgen", pgen.getMemoryBlock(), true);
    chunk(pdta, "inst", inst.getMemoryBlock(), true);
    chunk(pdta, "ibag", ibag.getMemoryBlock(), true);
    chunk(pdta, "imod", imod.getMemoryBlock(), true);
    chunk(pdta, "igen", igen.getMemoryBlock(), true);
    chunk(pdta, "shdr", shdr.getMemoryBlock(), true);

    juce::MemoryOutputStream body;
    body.write("sfbk", 4);
    list(body, "INFO", info.getMemoryBlock());
    if (writeSampleData)
        list(body, "sdta", sdta.getMemoryBlock());
    if (junkBytes > 0)
    {
        juce::MemoryBlock junk(static_cast<size_t>(junkBytes), true);
        // Not offered to the edit hook, though a size override for "junk" still applies.
        chunk(body, "junk", junk, false);
    }
    if (writeHydra)
        list(body, "pdta", pdta.getMemoryBlock());

    juce::MemoryOutputStream file;
    file.write("RIFF", 4);
    // Counts everything after the eight header bytes, including the "sfbk" mark.
    putU32(file, riffSizeOverride.value_or(static_cast<std::uint32_t>(body.getDataSize())));
    file.write(body.getData(), body.getDataSize());
    return file.getMemoryBlock();
}

juce::File Sf2Writer::save(const juce::File& file) const
{
    const auto bytes = build();
    file.replaceWithData(bytes.getData(), bytes.getSize());
    return file;
}
} // namespace mvs::test

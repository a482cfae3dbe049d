/*
 * Reads a SoundFont 2 file in two stages: opening it parses the headers into tables, and building
 * a preset later turns part of those tables into an Instrument. Opening walks the RIFF lists,
 * notes where the sample data lies without reading it, loads the preset tables in one block,
 * checks their cross-references and sorts the presets. Building depends on those checks, because
 * it follows indices from preset to instrument to sample without testing the bag and generator
 * ranges again. Both stages share the stream and the optional mapping, so a build works only after
 * a successful open. Errors are returned as codes, and exceptions are turned into codes at the
 * public entry points.
 */
#include "formats/Sf2File.h"

#include "files/PathUtils.h"
#include "formats/LoadCancellation.h"
#include "formats/RiffChunkWalker.h"
#include "formats/Sf2RegionConverter.h"
#include "formats/Sf2Zone.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace mvs
{
namespace
{
using Walk = RiffChunkWalker::Step;

std::uint16_t u16(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Bytes are widened to unsigned 32 bits before shifting, since a top byte of 0x80 or more shifted
// left by 24 would overflow a signed int.
std::uint32_t u32(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
         | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Fills a table from a hydra sub-chunk whose size must be a whole number of records.
template <typename Record, typename Decode>
bool readTable(const std::uint8_t* data, std::uint32_t size, std::size_t recordSize, std::vector<Record>& table, Decode decode)
{
    // A size of 0 passes and yields an empty table; checkHydra decides later which tables may be
    // empty. For 38-byte records, 76 bytes give 2 records and 80 bytes are refused.
    if (size % recordSize != 0)
        return false;
    const std::size_t count = size / recordSize;
    // Assigning replaces earlier content, so if a sub-chunk occurs twice the later one wins
    // instead of being appended.
    table.assign(count, Record {});
    for (std::size_t i = 0; i < count; ++i)
        decode(data + i * recordSize, table[i]);
    return true;
}

// A name that fills its 20 bytes has no zero of its own in the file, so the 21st byte guarantees
// termination.
void copyName(const std::uint8_t* p, char (&name)[21]) noexcept
{
    std::memcpy(name, p, 20);
    name[20] = 0;
}

// Checks that the bag indices never decrease and never pass the last bag. A header's zones run
// from its own index up to the next header's, so this keeps those ranges from running backwards
// and leaves a bag b + 1 for each zone b in them. The bag table must not be empty, because size()
// - 1 would wrap around to a huge limit.
template <typename Header, typename BagVector>
bool bagIndicesConsistent(const std::vector<Header>& headers, const BagVector& bags) noexcept
{
    for (std::size_t i = 0; i < headers.size(); ++i)
    {
        if (headers[i].bagIndex > bags.size() - 1)
            return false;
        if (i > 0 && headers[i].bagIndex < headers[i - 1].bagIndex)
            return false;
    }
    return true;
}

// The same ordering rule for bags over generators, except that an index equal to the generator
// count is accepted: it serves as an exclusive end. With 10 generators, a last bag holding 10
// closes the zone before it.
bool generatorIndicesConsistent(const std::vector<Sf2File::Bag>& bags, std::size_t generatorCount) noexcept
{
    for (std::size_t i = 0; i < bags.size(); ++i)
    {
        if (bags[i].genIndex > generatorCount)
            return false;
        if (i > 0 && bags[i].genIndex < bags[i - 1].genIndex)
            return false;
    }
    return true;
}
} // namespace

// 0 gives 1 s, 1200 gives 2 s and -1200 gives 0.5 s. The cut-off is where the result is about 1
// ms; -11950 itself is still computed.
float timecentsToSeconds(int timecents)
{
    if (timecents < -11950)
        return 0.0f;
    return static_cast<float>(std::exp2(timecents / 1200.0));
}

// Returns the headers to their initial state but leaves the stream and the mapping alone, so
// callers deal with those themselves. With isOpen false, build() refuses to touch whatever stream
// remains.
void Sf2File::clearHeaders()
{
    isOpen = false;
    name = engine = notice = comment = {};
    versionMajor = versionMinor = 0;
    sampleDataBytes = 0;
    hasCompressedSamples = false;
    presets.clear();
    sampleDataOffset = sampleDataSize = 0;
    presetHeaders.clear();
    presetBags.clear();
    instrumentBags.clear();
    presetGenerators.clear();
    instrumentGenerators.clear();
    instrumentHeaders.clear();
    sampleHeaders.clear();
    presetOrder.clear();
}

namespace
{
// Nothing escapes a header read: allocation failures become outOfMemory, anything else corrupted,
// and a failed read leaves no half-filled headers behind.
template <typename Read, typename Reset>
LoadError guardedHeaderRead(Read&& read, Reset&& reset)
{
    try
    {
        return read();
    }
    catch (const std::bad_alloc&)
    {
        reset();
        return LoadError::outOfMemory;
    }
    catch (const std::length_error&)
    {
        // A vector asked for more elements than it can ever hold throws length_error instead of
        // bad_alloc; both are reported as lack of memory.
        reset();
        return LoadError::outOfMemory;
    }
    catch (...)
    {
        reset();
        return LoadError::corrupted;
    }
}
} // namespace

// Drops the previous file, checks that the new one exists, then tries a mapping and falls back to
// a stream if there is none. Files reached through a bookmark are tested and opened through the
// FileReference, others through their stored path.
LoadError Sf2File::open(const FileReference& file)
{
    return guardedHeaderRead([&] {
        clearHeaders();
        // The old stream may read directly from the old mapping, so it goes first.
        stream.reset();
        mappedFile.reset();

        if (!file.usesBookmark())
        {
            const auto local = fileFromStoredPath(file.path);
            if (file.path.isEmpty() || !isRegularFile(local))
                return LoadError::fileNotFound;
        }
        else if (!file.existsAsFile())
        {
            return LoadError::fileNotFound;
        }

        if (auto mapping = MappedFile::open(file); mapping != nullptr && mapping->data != nullptr && mapping->size > 0)
        {
            // A parse failure over the mapping is final: the same bytes would fail as a stream.
            const auto code = readHeaders(std::make_unique<juce::MemoryInputStream>(mapping->data, static_cast<size_t>(mapping->size), false));
            // The memory stream does not copy the mapped bytes. On success the mapping must
            // therefore live on in mappedFile; on failure it is released at the end of this block,
            // and the stream pointing into it has to go too.
            if (code == LoadError::ok)
                mappedFile = std::move(mapping);
            else
                stream.reset();
            return code;
        }

        std::unique_ptr<juce::InputStream> source;
        if (!file.usesBookmark())
        {
            auto fileStream = std::make_unique<juce::FileInputStream>(fileFromStoredPath(file.path));
            if (fileStream->failedToOpen())
                return LoadError::cannotOpen;
            source = std::move(fileStream);
        }
        else
        {
            source = file.createInputStream();
            if (source == nullptr)
                return LoadError::cannotOpen;
        }
        return readHeaders(std::move(source));
    }, [this] { clearHeaders(); });
}

// The old mapping is dropped so that build() cannot take sample data from a previous file; with no
// mapping it copies samples from the stream.
LoadError Sf2File::openStream(std::unique_ptr<juce::InputStream> source)
{
    return guardedHeaderRead([&] {
        clearHeaders();
        mappedFile.reset();
        return readHeaders(std::move(source));
    }, [this] { clearHeaders(); });
}

// Keeps the stream as a member, since build() reads sample data from it later. isOpen becomes true
// only after the whole parse succeeds, and an error code clears the tables filled so far.
LoadError Sf2File::readHeaders(std::unique_ptr<juce::InputStream> source)
{
    stream = std::move(source);
    if (stream == nullptr)
        return LoadError::cannotOpen;
    const auto code = parse();
    if (code == LoadError::ok)
        isOpen = true;
    else
        clearHeaders();
    return code;
}

LoadError Sf2File::parse()
{
    const std::int64_t totalLength = stream->getTotalLength();
    // A negative length means the stream cannot tell its size; the reads below then find out
    // whether the bytes are there.
    if (totalLength >= 0 && totalLength < 12)
        return LoadError::invalidFormat;

    std::uint8_t head[12];
    if (!readExactly(*stream, 0, head, 12))
        return LoadError::invalidFormat;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "sfbk", 4) != 0)
        return LoadError::invalidFormat;

    // The RIFF size excludes the first 8 bytes, and 64-bit arithmetic keeps the sum from wrapping.
    // A header that promises more than the stream holds is cut to the real length: a size of 1000
    // in a 900-byte file ends the walk at 900, not 1008.
    const std::int64_t riffEnd = static_cast<std::int64_t>(u32(head + 4)) + 8;
    const std::int64_t end = totalLength >= 0 ? std::min(riffEnd, totalLength) : riffEnd;
    // 20 bytes are the 12-byte file header plus one 8-byte chunk header, the least that could hold
    // a chunk.
    if (end < 20)
        return LoadError::corrupted;

    bool sawSampleData = false;
    bool sawHydra = false;
    RiffChunkWalker walker(*stream, 12, end);
    RiffChunkWalker::Chunk chunk;
    for (;;)
    {
        const auto step = walker.next(chunk);
        if (step == Walk::finished)
            break;
        if (step == Walk::corrupted)
            return LoadError::corrupted;
        // Chunks other than lists are passed over, as is a list too short to hold its 4-byte type.
        if (!chunk.is("LIST") || chunk.size < 4)
            continue;

        char listType[4];
        if (!readExactly(*stream, chunk.dataOffset, listType, 4))
            return LoadError::corrupted;
        const std::int64_t listBegin = chunk.dataOffset + 4;
        if (std::memcmp(listType, "INFO", 4) == 0)
        {
            if (const auto code = readInfoList(listBegin, chunk.end()); code != LoadError::ok)
                return code;
        }
        else if (std::memcmp(listType, "sdta", 4) == 0)
        {
            if (const auto code = readSampleDataList(listBegin, chunk.end()); code != LoadError::ok)
                return code;
            sawSampleData = true;
        }
        else if (std::memcmp(listType, "pdta", 4) == 0)
        {
            // The size limit has to come before readHydra, which allocates the whole list at once.
            if (chunk.size < 1 || chunk.size > maximumHydraBytes)
                return LoadError::corrupted;
            if (const auto code = readHydra(listBegin, chunk.end()); code != LoadError::ok)
                return code;
            sawHydra = true;
        }
    }

    // A file without sample data still opens, so its presets can be listed; building one then
    // gives noSamples.
    if (!sawHydra || sampleHeaders.empty() || presetHeaders.empty())
        return LoadError::corrupted;

    sampleDataBytes = sawSampleData ? sampleDataSize : 0;
    // Only recorded here. Compressed samples do not stop the file from opening, and build()
    // refuses just the presets that use one.
    hasCompressedSamples = std::any_of(sampleHeaders.begin(), sampleHeaders.end(),
                                       [](const SampleHeader& h) { return (h.sampleType & compressedSampleBit) != 0; });
    return LoadError::ok;
}

LoadError Sf2File::readInfoList(std::int64_t begin, std::int64_t end)
{
    RiffChunkWalker walker(*stream, begin, end);
    RiffChunkWalker::Chunk chunk;
    for (;;)
    {
        const auto step = walker.next(chunk);
        if (step == Walk::finished)
            return LoadError::ok;
        // The size limit applies to unrecognised chunks as well, and it bounds the text buffer
        // allocated below.
        if (step == Walk::corrupted || chunk.size > maximumInfoChunkBytes)
            return LoadError::corrupted;

        if (chunk.is("ifil"))
        {
            // A version chunk that is too short is ignored, leaving the version at 0.0.
            if (chunk.size >= 4)
            {
                std::uint8_t version[4];
                if (!readExactly(*stream, chunk.dataOffset, version, 4))
                    return LoadError::corrupted;
                versionMajor = u16(version);
                versionMinor = u16(version + 2);
            }
            continue;
        }

        juce::String* target = chunk.is("INAM") ? &name
                             : chunk.is("isng") ? &engine
                             : chunk.is("ICOP") ? &notice
                             : chunk.is("ICMT") ? &comment
                                                : nullptr;
        if (target == nullptr)
            continue;
        // One extra zero byte keeps the text terminated even when the chunk has no terminator.
        std::vector<std::uint8_t> text(static_cast<size_t>(chunk.size) + 1, 0);
        if (!readExactly(*stream, chunk.dataOffset, text.data(), chunk.size))
            return LoadError::corrupted;
        *target = sf2NameToString(text.data(), static_cast<int>(chunk.size));
    }
}

// Records only the position and size of the sample words; build() fetches the parts a preset
// needs. If "smpl" occurs more than once, the last one counts.
LoadError Sf2File::readSampleDataList(std::int64_t begin, std::int64_t end)
{
    RiffChunkWalker walker(*stream, begin, end);
    RiffChunkWalker::Chunk chunk;
    for (;;)
    {
        const auto step = walker.next(chunk);
        if (step == Walk::finished)
            return LoadError::ok;
        if (step == Walk::corrupted)
            return LoadError::corrupted;
        if (chunk.is("smpl"))
        {
            sampleDataOffset = chunk.dataOffset;
            sampleDataSize = chunk.size;
        }
    }
}

LoadError Sf2File::readHydra(std::int64_t begin, std::int64_t end)
{
    // The whole hydra in one read; the tables are parsed from memory.
    std::vector<std::uint8_t> hydra(static_cast<size_t>(end - begin));
    if (!readExactly(*stream, begin, hydra.data(), static_cast<std::int64_t>(hydra.size())))
        return LoadError::corrupted;

    // The memory stream does not copy, so hydra must outlive the walk. Chunk offsets now count
    // from the start of this buffer, not of the file, which is why they can be added to
    // hydra.data().
    juce::MemoryInputStream memory(hydra.data(), hydra.size(), false);
    RiffChunkWalker walker(memory, 0, static_cast<std::int64_t>(hydra.size()));
    RiffChunkWalker::Chunk chunk;
    for (;;)
    {
        const auto step = walker.next(chunk);
        if (step == Walk::finished)
            break;
        if (step == Walk::corrupted)
            return LoadError::corrupted;

        const std::uint8_t* data = hydra.data() + chunk.dataOffset;
        // Stays true for sub-chunks that are not decoded, so those are skipped whatever their
        // size.
        bool wellSized = true;
        if (chunk.is("phdr"))
            wellSized = readTable(data, chunk.size, 38, presetHeaders, [](const std::uint8_t* p, PresetHeader& r) {
                copyName(p, r.name);
                // The fields end at byte 26; the remaining 12 bytes of the 38-byte record are not
                // kept.
                r.preset = u16(p + 20);
                r.bank = u16(p + 22);
                r.bagIndex = u16(p + 24);
            });
        else if (chunk.is("pbag") || chunk.is("ibag"))
            wellSized = readTable(data, chunk.size, 4, chunk.is("pbag") ? presetBags : instrumentBags, [](const std::uint8_t* p, Bag& r) {
                r.genIndex = u16(p);
                r.modIndex = u16(p + 2);
            });
        else if (chunk.is("pgen") || chunk.is("igen"))
            wellSized = readTable(data, chunk.size, 4, chunk.is("pgen") ? presetGenerators : instrumentGenerators,
                                  [](const std::uint8_t* p, Generator& r) {
                                      r.oper = u16(p);
                                      // The raw 16 bits are kept because their meaning depends on
                                      // the operator: build() reads some as an index and others as
                                      // a low and high pair.
                                      r.amount = u16(p + 2);
                                  });
        else if (chunk.is("inst"))
            wellSized = readTable(data, chunk.size, 22, instrumentHeaders, [](const std::uint8_t* p, InstrumentHeader& r) {
                copyName(p, r.name);
                r.bagIndex = u16(p + 20);
            });
        else if (chunk.is("shdr"))
            wellSized = readTable(data, chunk.size, 46, sampleHeaders, [](const std::uint8_t* p, SampleHeader& r) {
                copyName(p, r.name);
                r.start = u32(p + 20);
                r.end = u32(p + 24);
                r.startLoop = u32(p + 28);
                r.endLoop = u32(p + 32);
                r.sampleRate = u32(p + 36);
                r.originalPitch = p[40];
                r.pitchCorrection = static_cast<std::int8_t>(p[41]);
                r.sampleLink = u16(p + 42);
                r.sampleType = u16(p + 44);
            });
        if (!wellSized)
            return LoadError::corrupted;
    }

    // The check must come before sorting, since sortPresets subtracts 1 from the number of preset
    // headers and would wrap around on an empty table.
    if (const auto code = checkHydra(); code != LoadError::ok)
        return code;
    sortPresets();
    return LoadError::ok;
}

LoadError Sf2File::checkHydra() const
{
    // Each table ends with the terminal record the format requires, hence "at least 2".
    if (presetHeaders.size() < 2 || instrumentHeaders.size() < 2 || sampleHeaders.size() < 2)
        return LoadError::corrupted;
    // Must precede the index checks, which rely on at least one bag.
    if (presetBags.empty() || instrumentBags.empty())
        return LoadError::corrupted;
    if (!bagIndicesConsistent(presetHeaders, presetBags) || !bagIndicesConsistent(instrumentHeaders, instrumentBags))
        return LoadError::corrupted;
    if (!generatorIndicesConsistent(presetBags, presetGenerators.size())
        || !generatorIndicesConsistent(instrumentBags, instrumentGenerators.size()))
        return LoadError::corrupted;
    return LoadError::ok;
}

// Orders the presets by bank, then program, and leaves out the terminal record. Headers with bank
// 0 program 5, bank 0 program 0 and the terminal one give presetOrder {1, 0}: public preset 0 is
// header 1. build() uses the same table to get back to the header.
void Sf2File::sortPresets()
{
    presetOrder.resize(presetHeaders.size() - 1);
    for (std::size_t i = 0; i < presetOrder.size(); ++i)
        presetOrder[i] = static_cast<std::int32_t>(i);
    // Presets with equal bank and program keep their file order, so their public indices are the
    // same on each load.
    std::stable_sort(presetOrder.begin(), presetOrder.end(), [this](std::int32_t a, std::int32_t b) {
        const auto& x = presetHeaders[static_cast<size_t>(a)];
        const auto& y = presetHeaders[static_cast<size_t>(b)];
        return x.bank != y.bank ? x.bank < y.bank : x.preset < y.preset;
    });

    presets.clear();
    presets.reserve(presetOrder.size());
    for (std::size_t i = 0; i < presetOrder.size(); ++i)
    {
        const auto& h = presetHeaders[static_cast<size_t>(presetOrder[i])];
        InstrumentInfo info;
        info.index = static_cast<std::int32_t>(i);
        info.bank = h.bank;
        info.program = h.preset;
        info.name = sf2NameToString(h.name, 20);
        if (info.name.isEmpty())
            info.name = "Preset " + juce::String(h.bank) + ":" + juce::String(h.preset);
        presets.push_back(std::move(info));
    }
}

// Turns exceptions into codes like the header reads, but keeps the headers, so another preset can
// be built after a failure.
LoadError Sf2File::buildInstrument(int presetIndex, std::shared_ptr<Instrument>& output, std::int64_t budget)
{
    output.reset();
    try
    {
        return build(presetIndex, output, budget);
    }
    catch (const std::bad_alloc&)
    {
        output.reset();
        return LoadError::outOfMemory;
    }
    catch (const std::length_error&)
    {
        output.reset();
        return LoadError::outOfMemory;
    }
    catch (...)
    {
        output.reset();
        return LoadError::corrupted;
    }
}

namespace
{
// Collects one zone's generators: bag b owns [bags[b].genIndex, bags[b + 1].genIndex).
// The hydra check guarantees both indices exist and stay inside the generator table.
Sf2Zone collectZone(const std::vector<Sf2File::Bag>& bags, const std::vector<Sf2File::Generator>& generators,
                    std::size_t bag, std::int64_t& steps)
{
    Sf2Zone zone;
    const std::size_t first = bags[bag].genIndex;
    const std::size_t last = bags[bag + 1].genIndex;
    // The extra 1 makes empty zones count too: a zone with 5 generators costs 6 steps, an empty
    // one costs 1.
    steps += 1 + static_cast<std::int64_t>(last - first);
    for (std::size_t g = first; g < last; ++g)
        zone.set(generators[g].oper, generators[g].amount);
    return zone;
}

// The overlap of 0-60 and 48-127 is 48-60. For 0-40 and 48-127 it would be 48-40, which is
// reported as no overlap; out is written in both cases.
bool intersect(Sf2Zone::Range a, Sf2Zone::Range b, Sf2Zone::Range& out) noexcept
{
    out.low = std::max(a.low, b.low);
    out.high = std::min(a.high, b.high);
    return out.low <= out.high;
}
} // namespace

// Works in three passes: pair the preset's zones with the zones of their instruments to make
// regions, load the samples those regions use, then point the regions at the loaded samples. The
// result stays local until the end, so an early return leaves output empty.
LoadError Sf2File::build(int presetIndex, std::shared_ptr<Instrument>& output, std::int64_t budget)
{
    using namespace Sf2Generator;

    if (!isOpen || stream == nullptr)
        return LoadError::cannotOpen;
    if (presetIndex < 0 || static_cast<size_t>(presetIndex) >= presets.size())
        return LoadError::presetNotFound;
    if (sampleDataSize < 1)
        return LoadError::noSamples;

    auto result = std::make_shared<Instrument>();
    const auto& info = presets[static_cast<size_t>(presetIndex)];
    result->name = info.name;
    result->bank = info.bank;
    result->program = info.program;
    result->presetIndex = presetIndex;

    // presetOrder never holds the terminal header, so header + 1 always exists.
    const auto headerIndex = static_cast<size_t>(presetOrder[static_cast<size_t>(presetIndex)]);
    const std::size_t presetBagBegin = presetHeaders[headerIndex].bagIndex;
    const std::size_t presetBagEnd = presetHeaders[headerIndex + 1].bagIndex;

    std::int64_t steps = 0;
    std::vector<std::uint8_t> used(sampleHeaders.size(), 0);
    Sf2Zone presetGlobal;
    for (std::size_t pb = presetBagBegin; pb < presetBagEnd; ++pb)
    {
        if (loadCancellationRequested())
            return LoadError::cancelled;
        const Sf2Zone own = collectZone(presetBags, presetGenerators, pb, steps);
        // Only the first zone may act as the global one, supplying values to the zones after it. A
        // later zone without an instrument is dropped.
        if (!own.has(instrument))
        {
            if (pb == presetBagBegin)
                presetGlobal = own;
            continue;
        }
        const Sf2Zone presetZone = own.over(presetGlobal);
        const std::size_t instrumentIndex = own.unsignedValue(instrument);
        // The last header is the terminal record, not an instrument. With 3 headers, 0 and 1 are
        // usable and 2 is skipped, so instrumentIndex + 1 exists below.
        if (instrumentIndex + 1 >= instrumentHeaders.size())
            continue;

        const Sf2Zone::Range presetKeys = presetZone.range(keyRange);
        const Sf2Zone::Range presetVelocities = presetZone.range(velRange);
        const std::size_t bagBegin = instrumentHeaders[instrumentIndex].bagIndex;
        const std::size_t bagEnd = instrumentHeaders[instrumentIndex + 1].bagIndex;
        Sf2Zone instrumentGlobal;
        for (std::size_t ib = bagBegin; ib < bagEnd; ++ib)
        {
            const Sf2Zone ownZone = collectZone(instrumentBags, instrumentGenerators, ib, steps);
            // Tested after each instrument zone because many preset zones can name the same large
            // instrument, which multiplies the work. Generator indices have 16 bits, so one zone
            // can overshoot the limit by no more than 65536 steps.
            if (steps > maximumBuildSteps)
                return LoadError::tooLarge;
            if (!ownZone.has(sampleID))
            {
                // Same rule as at preset level, with the sample taking the place of the
                // instrument.
                if (ib == bagBegin)
                    instrumentGlobal = ownZone;
                continue;
            }
            const Sf2Zone instrumentZone = ownZone.over(instrumentGlobal);

            // A note must lie inside the key and velocity ranges of both levels, so ranges are
            // intersected. Without an overlap no region is made.
            Sf2Zone::Range keys, velocities;
            if (!intersect(presetKeys, instrumentZone.range(keyRange), keys)
                || !intersect(presetVelocities, instrumentZone.range(velRange), velocities))
                continue;

            const std::size_t sampleIndex = instrumentZone.unsignedValue(sampleID);
            if (sampleIndex + 1 >= sampleHeaders.size())
                continue;
            const auto& header = sampleHeaders[sampleIndex];
            // The 64-bit difference turns an end before the start into a negative number; in
            // unsigned 32 bits it would wrap to a huge length. Samples of fewer than 2 frames make
            // no region.
            if (static_cast<std::int64_t>(header.end) - static_cast<std::int64_t>(header.start) < 2)
                continue;

            if (static_cast<std::int64_t>(result->regions.size()) >= maximumRegions)
                return LoadError::tooLarge;
            Region region = sf2ZoneToRegion(instrumentZone, presetZone, header);
            // The overlaps computed above replace whatever ranges the conversion gave the region.
            region.loKey = keys.low;
            region.hiKey = keys.high;
            region.loVel = velocities.low;
            region.hiVel = velocities.high;
            region.sampleIndex = static_cast<std::int32_t>(sampleIndex); // a header index until the samples are loaded
            result->regions.push_back(region);
            used[sampleIndex] = 1;
        }
        // Catches steps added by the preset's own zones when the instrument had no zones and the
        // inner test never ran.
        if (steps > maximumBuildSteps)
            return LoadError::tooLarge;
    }

    // Samples in file order, so a streamed file is read front to back; each header once.
    std::vector<std::int32_t> order;
    for (std::size_t i = 0; i < used.size(); ++i)
        if (used[i] != 0)
            order.push_back(static_cast<std::int32_t>(i));
    std::stable_sort(order.begin(), order.end(), [this](std::int32_t a, std::int32_t b) {
        return sampleHeaders[static_cast<size_t>(a)].start < sampleHeaders[static_cast<size_t>(b)].start;
    });

    constexpr std::int32_t droppedHeader = -1;
    // Maps a header index to the sample's position in the result. Entries still at -1 after
    // loading mark samples that were not loaded.
    std::vector<std::int32_t> samplePosition(sampleHeaders.size(), droppedHeader);
    std::int64_t copiedBytes = 0;
    // Header positions count 16-bit words, so an odd trailing byte is left out: 1001 bytes hold
    // 500 words.
    const std::int64_t sampleWords = sampleDataSize / 2;
    for (const auto headerIndexOfSample : order)
    {
        if (loadCancellationRequested())
            return LoadError::cancelled;

        const auto& h = sampleHeaders[static_cast<size_t>(headerIndexOfSample)];
        // One compressed sample in use fails the whole preset, rather than leaving it with silent
        // gaps.
        if ((h.sampleType & compressedSampleBit) != 0)
            return LoadError::unsupported;
        // The end is exclusive, so a sample may finish exactly at the last word. One that runs
        // past it is skipped, and its regions are removed below.
        if (h.start >= h.end || static_cast<std::int64_t>(h.end) > sampleWords)
            continue;

        Sample sample;
        sample.name = sf2NameToString(h.name, 20);
        sample.sampleRate = h.sampleRate != 0 ? static_cast<double>(h.sampleRate) : 44100.0;
        // Fits in 32 bits: the end is at most sampleWords, which is half of a 32-bit chunk size.
        const auto frames = static_cast<std::int32_t>(h.end - h.start);
        // With sample data at byte 5000, a start of 1000 words lies at byte 7000.
        const std::int64_t byteOffset = sampleDataOffset + 2 * static_cast<std::int64_t>(h.start);
        const std::int64_t byteCount = 2 * static_cast<std::int64_t>(frames);

        const std::uint8_t* mapped = mappedFile != nullptr ? mappedFile->at(byteOffset, byteCount) : nullptr;
        // A 16-bit pointer into the mapping must be aligned; an odd offset is copied instead.
        if (mapped != nullptr && reinterpret_cast<std::uintptr_t>(mapped) % alignof(std::int16_t) == 0)
        {
            sample.isFloat = false;
            sample.channels = 1;
            sample.frames = frames;
            // Points into the mapping instead of owning a copy, so the mapping must stay alive as
            // long as the sample does.
            sample.externalData = reinterpret_cast<const std::int16_t*>(mapped);
        }
        else
        {
            // Only copied samples use up the budget. With a budget of 1000000 and 900000 bytes
            // already copied, a sample of 120000 bytes is too large. Comparing with the remainder
            // avoids adding to copiedBytes before the test.
            if (byteCount > budget - copiedBytes)
                return LoadError::tooLarge;
            try
            {
                sample.allocate(false, 1, frames);
            }
            catch (const std::bad_alloc&)
            {
                return LoadError::outOfMemory;
            }
            if (!readExactly(*stream, byteOffset, sample.int16Data.data(), byteCount))
                return LoadError::readFailed;
            copiedBytes += byteCount;
        }
        // Taken before push_back, when the current size is the index the new sample is about to
        // get.
        samplePosition[static_cast<size_t>(headerIndexOfSample)] = static_cast<std::int32_t>(result->samples.size());
        result->samples.push_back(std::move(sample));
    }

    std::size_t removed = 0;
    std::vector<Region> kept;
    kept.reserve(result->regions.size());
    // Replaces header indices with sample positions, keeping the region order. If headers 4 and 9
    // were loaded in that order, a region with index 9 now holds 1.
    for (auto region : result->regions)
    {
        const auto position = samplePosition[static_cast<size_t>(region.sampleIndex)];
        if (position == droppedHeader)
        {
            ++removed;
            continue;
        }
        region.sampleIndex = position;
        kept.push_back(region);
    }
    result->regions = std::move(kept);
    if (removed > 0)
        juce::Logger::writeToLog("MVS amostras: " + juce::String(static_cast<juce::int64>(removed))
                                 + " regiao(oes) descartada(s) por cabecalho invalido em \"" + result->name + "\"");

    result->finalizeRegions();
    // Tested after finalizeRegions, so the decision rests on the regions it leaves.
    if (result->regions.empty() || result->samples.empty())
        return LoadError::noSamples;
    // Shares ownership of the mapping, so samples that point into it stay valid after this object
    // closes or opens another file. For a streamed file the pointer is null and the samples own
    // their data.
    result->mappedFile = mappedFile;
    output = std::move(result);
    return LoadError::ok;
}
} // namespace mvs

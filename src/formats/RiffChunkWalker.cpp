/*
 * Steps through a container's chunks one at a time, reading little-endian headers. next()
 * remembers the chunk it handed out and works out where the following one starts only when called
 * again, since offsetAfter() may have to probe the stream for a missing pad byte.
 */
#include "formats/RiffChunkWalker.h"

#include <cstring>

namespace mvs
{
bool RiffChunkWalker::Chunk::is(const char* fourCC) const noexcept
{
    return std::memcmp(id, fourCC, 4) == 0;
}

RiffChunkWalker::RiffChunkWalker(juce::InputStream& s, std::int64_t begin, std::int64_t end) noexcept
    : stream(s), position(begin), limit(end)
{
}

bool readExactly(juce::InputStream& stream, std::int64_t offset, void* destination, std::int64_t byteCount)
{
    if (offset < 0 || byteCount < 0 || !stream.setPosition(offset))
        return false;
    auto* out = static_cast<char*>(destination);
    while (byteCount > 0)
    {
        // read() takes an int, so larger requests are split into pieces of at most 1 GiB.
        const int piece = static_cast<int>(std::min<std::int64_t>(byteCount, 1 << 30));
        const int got = stream.read(out, piece);
        // Short reads are continued, but one without progress must end the loop or it would spin
        // at the end of the stream.
        if (got <= 0)
            return false;
        out += got;
        byteCount -= got;
    }
    return true;
}

bool RiffChunkWalker::readHeader(std::int64_t offset, Chunk& chunk)
{
    std::uint8_t bytes[8];
    if (!readExactly(stream, offset, bytes, 8))
        return false;
    std::memcpy(chunk.id, bytes, 4);
    chunk.size = static_cast<std::uint32_t>(bytes[4]) | (static_cast<std::uint32_t>(bytes[5]) << 8)
               | (static_cast<std::uint32_t>(bytes[6]) << 16) | (static_cast<std::uint32_t>(bytes[7]) << 24);
    chunk.headerOffset = offset;
    chunk.dataOffset = offset + 8;
    return true;
}

bool RiffChunkWalker::startsPlausibleHeader(std::int64_t offset)
{
    if (offset + 8 > limit)
        return false;
    Chunk probe;
    if (!readHeader(offset, probe))
        return false;
    for (const char c : probe.id)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            return false;
    return probe.end() <= limit;
}

std::int64_t RiffChunkWalker::offsetAfter(const Chunk& chunk)
{
    const std::int64_t unpadded = chunk.end();
    if ((chunk.size & 1u) == 0)
        return unpadded;
    // Some writers leave out the pad byte after an odd-sized chunk (seen after "smpl" in
    // compressed sound fonts). Read on from the unpadded offset only when the padded one
    // holds no plausible header and the unpadded one does.
    const std::int64_t padded = unpadded + 1;
    // With data at 100 and size 5, the candidates are 106 (padded) and 105 (unpadded). When both
    // or neither look plausible, the padded one wins.
    if (!startsPlausibleHeader(padded) && startsPlausibleHeader(unpadded))
        return unpadded;
    return padded;
}

RiffChunkWalker::Step RiffChunkWalker::next(Chunk& chunk)
{
    if (hasPrevious)
    {
        position = offsetAfter(previous);
        hasPrevious = false;
    }
    // Fewer than 8 bytes left over count as a normal end, not as damage.
    if (position + 8 > limit)
        return Step::finished;
    if (!readHeader(position, chunk))
        return Step::corrupted;
    // The end is computed in 64 bits, so a size near 4 GiB cannot wrap around and pass.
    if (chunk.end() > limit)
        return Step::corrupted;
    previous = chunk;
    hasPrevious = true;
    return Step::chunk;
}
} // namespace mvs

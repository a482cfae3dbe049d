#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace mvs
{
// Walks the chunks of one RIFF container (the file, or one list inside it) in a seekable
// stream. Every header is checked against the container's end before it is handed out,
// so a caller may trust [dataOffset, dataOffset + size) to lie inside the container.
class RiffChunkWalker
{
public:
    struct Chunk
    {
        char id[4] = {};
        std::uint32_t size = 0;
        std::int64_t headerOffset = 0;
        std::int64_t dataOffset = 0;

        bool is(const char* fourCC) const noexcept;
        std::int64_t end() const noexcept { return dataOffset + size; }
    };

    enum class Step
    {
        chunk,     // a checked chunk was returned
        finished,  // no further header fits before the end
        corrupted  // a header could not be read, or its chunk runs past the end
    };

    // [begin, end) are stream offsets; the walker seeks before every read, so the caller may
    // read chunk data from the same stream between calls to next().
    RiffChunkWalker(juce::InputStream& stream, std::int64_t begin, std::int64_t end) noexcept;

    Step next(Chunk& chunk);

private:
    bool readHeader(std::int64_t offset, Chunk& chunk);
    bool startsPlausibleHeader(std::int64_t offset);
    std::int64_t offsetAfter(const Chunk& chunk);

    juce::InputStream& stream;
    std::int64_t position;
    std::int64_t limit;
    bool hasPrevious = false;
    Chunk previous;
};

// Seeks and reads exactly byteCount bytes; false on a failed seek or a short read.
bool readExactly(juce::InputStream& stream, std::int64_t offset, void* destination, std::int64_t byteCount);
} // namespace mvs

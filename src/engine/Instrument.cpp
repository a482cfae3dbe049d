/*
 * Prepares instrument data for playback: sizes sample buffers, maps large files into memory and
 * brings regions within bounds. MappedFile::open gives null for a path that is not absolute, a
 * file under the minimum size or a failed mapping. On an open mapping, at refuses a range that
 * does not fit, while prefault cuts it to the view and reads through it. finalizeRegions takes
 * frame counts from samples, so these must be filled in first.
 */
#include "engine/Instrument.h"

#include "files/Utf8.h"

#include <algorithm>
#include <sys/mman.h>

namespace mvs
{
void Sample::allocate(bool useFloat, int numChannels, int numFrames)
{
    isFloat = useFloat;
    channels = numChannels;
    frames = numFrames;
    externalData = nullptr;
    floatData.clear();
    floatData.shrink_to_fit();
    int16Data.clear();
    int16Data.shrink_to_fit();
    // Negative counts become 0. Widening before the multiplication avoids int overflow: 2 channels
    // of 1,500,000,000 frames make 3,000,000,000 elements.
    const auto count = static_cast<size_t>(std::max(0, numChannels)) * static_cast<size_t>(std::max(0, numFrames));
    if (useFloat)
        floatData.assign(count, 0.0f);
    else
        int16Data.assign(count, 0);
}

std::shared_ptr<MappedFile> MappedFile::open(const FileReference& file)
{
    if (file.path.isEmpty() || !juce::File::isAbsolutePath(file.path))
        return nullptr;

    const juce::File local(file.path);
    if (!local.existsAsFile() || local.isDirectory() || local.getSize() < minimumSize)
        return nullptr;

    auto mapping = std::make_unique<juce::MemoryMappedFile>(local, juce::MemoryMappedFile::readOnly, false);
    if (mapping->getData() == nullptr || mapping->getSize() == 0)
        return nullptr;

    // JUCE advises sequential access; a sampler reads at random.
    ::madvise(mapping->getData(), mapping->getSize(), MADV_NORMAL);

    auto result = std::make_shared<MappedFile>();
    result->data = static_cast<const std::uint8_t*>(mapping->getData());
    result->size = static_cast<std::int64_t>(mapping->getSize());
    // data points into this view, so the mapping must live as long as the object that hands out
    // pointers.
    result->mapping = std::move(mapping);
    return result;
}

const std::uint8_t* MappedFile::at(std::int64_t offset, std::int64_t length) const noexcept
{
    // Written as length <= size - offset so a huge offset + length cannot overflow.
    if (data == nullptr || offset < 0 || length < 0 || offset > size || length > size - offset)
        return nullptr;
    return data + offset;
}

void MappedFile::touchRange(std::int64_t from, std::int64_t to) const noexcept
{
    // Writing to a volatile keeps the compiler from removing reads whose values nobody uses.
    volatile std::uint8_t sink = 0;
    for (std::int64_t o = from; o < to; o += 4096)
        sink = sink + data[o];
    (void) sink;
}

void MappedFile::prefault(const void* pointer, std::int64_t length) const noexcept
{
    const auto* p = static_cast<const std::uint8_t*>(pointer);
    if (data == nullptr || p == nullptr || length <= 0 || p < data || p >= data + size)
        return;
    const std::int64_t offset = p - data;
    // The length is cut to what follows offset: with size 10000, offset 9000 and length 5000 the
    // range ends at 10000.
    touchRange(offset, offset + std::min(length, size - offset));
}

void MappedFile::prefault(std::int64_t offset, std::int64_t length) const noexcept
{
    if (data == nullptr || length <= 0)
        return;
    // A negative offset moves to 0 without shortening length; one past the end becomes size, which
    // leaves an empty range.
    const std::int64_t o = offset < 0 ? 0 : std::min(offset, size);
    touchRange(o, o + std::min(length, size - o));
}

void Instrument::finalizeRegions()
{
    std::vector<Region> kept;
    kept.reserve(regions.size());
    for (Region r : regions)
    {
        if (r.sampleIndex < 0 || static_cast<size_t>(r.sampleIndex) >= samples.size())
            continue;
        const std::int64_t frames = samples[static_cast<size_t>(r.sampleIndex)].frames;
        if (frames < 2)
            continue;

        // Start is settled first because end is clamped against it: with 100 frames, start 150 and
        // end 50 become 99 and 100, so at least one frame remains.
        r.start = r.start < 0 ? 0 : std::min(r.start, frames - 1);
        if (r.end <= 0)
            r.end = frames;
        else if (r.end < r.start + 1)
            r.end = r.start + 1;
        else
            r.end = std::min(r.end, frames);

        if (r.loopMode != LoopMode::none)
        {
            // The loop is clamped to the start and end fixed above. A loopStart of 99 in a region
            // ending at 100 leaves one frame, and the region then plays unlooped.
            r.loopStart = r.loopStart < r.start ? r.start : std::min(r.loopStart, r.end - 1);
            r.loopEnd = r.loopEnd < r.loopStart + 1 ? r.loopStart + 1 : std::min(r.loopEnd, r.end);
            if (r.loopEnd - r.loopStart < 2)
                r.loopMode = LoopMode::none;
        }

        if (r.loKey > r.hiKey)
            std::swap(r.loKey, r.hiKey);
        if (r.loVel > r.hiVel)
            std::swap(r.loVel, r.hiVel);
        kept.push_back(r);
    }
    regions = std::move(kept);
}

juce::String sf2NameToString(const void* bytes, int maximumLength)
{
    if (bytes == nullptr || maximumLength < 1)
        return {};
    const auto* s = static_cast<const std::uint8_t*>(bytes);
    int length = 0;
    // A name that fills the whole field needs no terminating zero.
    while (length < maximumLength && s[length] != 0)
        ++length;
    if (length == 0)
        return {};

    if (isStrictUtf8(s, static_cast<std::size_t>(length)))
        return juce::String::fromUTF8(reinterpret_cast<const char*>(s), length);

    juce::String result;
    result.preallocateBytes(static_cast<size_t>(length) * 2);
    // Each byte kept becomes the character with the same code, so 0xE9 gives é; control bytes
    // below 32 are dropped, except tab.
    for (int i = 0; i < length; ++i)
        if (s[i] >= 32 || s[i] == 9)
            result += juce::String::charToString(static_cast<juce::juce_wchar>(s[i]));
    return result;
}
} // namespace mvs

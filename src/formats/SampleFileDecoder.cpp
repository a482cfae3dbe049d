/*
 * Decodes an audio stream into a Sample after testing its header's claims against the bytes really
 * there. open() walks the chunk list before the framework's reader sees it, then settles the
 * length, channel count and storage type. The caller must shape the Sample to match these before
 * calling decode(). The reader pulls its bytes through TrackingStream, which lets decode() report
 * missing PCM audio that would otherwise pass as silence.
 */
#include "formats/SampleFileDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mvs
{
// Forwards to the real stream and notes a read that returned fewer bytes than asked for,
// which the framework's PCM readers silently pad with zeros.
class SampleFileDecoder::TrackingStream final : public juce::InputStream
{
public:
    explicit TrackingStream(std::unique_ptr<juce::InputStream> s) : source(std::move(s)) {}

    // Called just before the audio is read, so short reads during header parsing do not count.
    void arm() noexcept
    {
        armed = true;
        shortRead = false;
    }
    bool hadShortRead() const noexcept { return shortRead; }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition(juce::int64 position) override { return source->setPosition(position); }
    int read(void* destBuffer, int maxBytesToRead) override
    {
        const int got = source->read(destBuffer, maxBytesToRead);
        // Catches both the end of the stream and a negative error result.
        if (armed && got < maxBytesToRead)
            shortRead = true;
        return got;
    }

private:
    std::unique_ptr<juce::InputStream> source;
    bool armed = false;
    bool shortRead = false;
};

namespace
{
struct ContainerLayout
{
    // Stays true for streams that are neither RIFF nor AIFF; it turns false only when a chunk
    // other than the audio data runs past the stream.
    bool valid = true;
    std::int64_t dataStart = -1; // offset of the first audio byte, -1 unknown
    bool mpegStart = false;      // begins with an ID3 tag or an MPEG audio frame header
};

// The top byte is widened to unsigned before the shift; as an int, a value of 0x80 or more would
// run into the sign bit.
std::uint32_t le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24); }
std::uint32_t be32(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
std::uint64_t le64(const std::uint8_t* p) { return le32(p) | (std::uint64_t{le32(p + 4)} << 32); }

// Offsets count from where the stream stood at the start, and a partial read is a failure.
bool readAt(juce::InputStream& in, std::int64_t start, std::int64_t offset, void* dest, int bytes)
{
    return in.setPosition(start + offset) && in.read(dest, bytes) == bytes;
}

// Walks the RIFF or AIFF chunk list as the framework's readers will. Every chunk but the
// audio data must lie inside the stream: the readers size buffers from chunk lengths and
// some of their loops make no progress past the end. Audio data may run short; the
// caller clamps to what is there.
ContainerLayout inspectContainer(juce::InputStream& in)
{
    ContainerLayout layout;
    const auto start = in.getPosition();
    const auto total = in.getTotalLength();
    std::uint8_t head[12] = {};
    if (total < 12 || !readAt(in, start, 0, head, 12))
    {
        in.setPosition(start);
        return layout;
    }
    // An MPEG frame header opens with eleven set bits: 0xFF, then the top three bits of the next
    // byte, as in FF FB.
    layout.mpegStart = std::memcmp(head, "ID3", 3) == 0 || (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0);

    const bool riff = std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    const bool rf64 = std::memcmp(head, "RF64", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    const bool aiff = std::memcmp(head, "FORM", 4) == 0
                      && (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0);
    if (!riff && !rf64 && !aiff)
    {
        in.setPosition(start);
        return layout;
    }

    // The size field leaves out the first 8 bytes. RF64 keeps its real sizes in the "ds64" chunk,
    // so the stream length is used instead. Adding in 64 bits keeps a size near 4 GiB from
    // wrapping.
    const std::int64_t declaredEnd = rf64 ? total : 8 + std::int64_t{aiff ? be32(head + 4) : le32(head + 4)};
    const std::int64_t limit = std::min<std::int64_t>(total, declaredEnd);
    std::int64_t rf64DataBytes = -1;
    std::int64_t pos = 12;
    while (pos + 8 <= limit)
    {
        std::uint8_t chunk[8];
        if (!readAt(in, start, pos, chunk, 8))
            break;
        const std::int64_t length = aiff ? be32(chunk + 4) : le32(chunk + 4);
        const std::int64_t body = pos + 8;

        if (rf64 && std::memcmp(chunk, "ds64", 4) == 0 && length >= 28)
        {
            std::uint8_t sizes[16];
            if (readAt(in, start, body, sizes, 16))
                rf64DataBytes = static_cast<std::int64_t>(std::min<std::uint64_t>(le64(sizes + 8), INT64_MAX / 2));
        }

        const bool isData = aiff ? std::memcmp(chunk, "SSND", 4) == 0 : std::memcmp(chunk, "data", 4) == 0;
        if (isData)
        {
            std::int64_t dataBytes = length;
            if (aiff)
            {
                std::uint8_t offset[4];
                if (!readAt(in, start, body, offset, 4))
                    break;
                // The "SSND" body starts with two 4-byte fields, offset and block size, and the
                // audio begins that many offset bytes after them.
                layout.dataStart = body + 8 + be32(offset);
            }
            else
            {
                layout.dataStart = body;
                if (rf64 && rf64DataBytes >= 0)
                    dataBytes = rf64DataBytes;
            }
            if (body + dataBytes > total)
                break; // truncated audio: nothing after it can be read anyway
            pos = body + dataBytes;
        }
        else
        {
            if (body + length > total)
            {
                layout.valid = false;
                break;
            }
            pos = body + length;
        }
        // Chunks start at even offsets, so an end at 105 moves on to 106.
        pos += pos & 1;
    }
    // The framework's reader parses the stream from here next, so it must find the position
    // unchanged.
    in.setPosition(start);
    return layout;
}
} // namespace

bool SampleFileDecoder::open(std::unique_ptr<juce::InputStream> stream)
{
    // The tracker is owned by the reader, so both are cleared together to leave no dangling
    // pointer.
    reader.reset();
    tracker = nullptr;
    if (stream == nullptr)
        return false;

    auto owned = std::make_unique<TrackingStream>(std::move(stream));
    const auto layout = inspectContainer(*owned);
    if (!layout.valid)
        return false;
    const auto total = owned->getTotalLength();

    // Ownership moves into createReaderFor(), so the address is taken first. It is stored only
    // once a reader exists, because a failed call destroys the stream.
    auto* raw = owned.get();
    reader.reset(formats.createReaderFor(std::move(owned)));
    if (reader == nullptr)
        return false;
    tracker = raw;

    const auto fileChannels = static_cast<int>(reader->numChannels);
    if (fileChannels <= 0 || fileChannels > maxChannels)
        return false;

    std::int64_t length = reader->lengthInSamples;
    const auto bits = static_cast<int>(reader->bitsPerSample);
    const auto formatName = reader->getFormatName();
    // The framework's MP3 reader finds "frames" in almost any bytes (WavPack, garbage);
    // a real MP3 file starts with an ID3 tag or a frame header.
    if (formatName == "MP3 file" && !layout.mpegStart)
        return false;
    isPcm = formatName == "WAV file" || formatName == "AIFF file";
    truncated = false;
    if (isPcm)
    {
        // Besides refusing odd depths, this keeps bytesPerFrame at 1 or more for the division
        // below.
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return false;
        const std::int64_t bytesPerFrame = std::int64_t{fileChannels} * bits / 8;
        if (layout.dataStart >= 0 && total > 0)
        {
            // With audio at byte 44 of a 1044-byte file and 4 bytes per frame, 250 frames are
            // present; a header that claims 300 is cut to 250 and marked truncated. A data start
            // past the end gives 0 frames, which the length check below refuses.
            const auto available = std::max<std::int64_t>(0, total - layout.dataStart) / bytesPerFrame;
            if (length > available)
            {
                truncated = true;
                length = available;
            }
        }
    }
    else if (total > 0 && length / maxFramesPerCompressedByte > total + blockFrames)
    {
        return false; // a compressed stream cannot hold that many frames
    }
    if (length < 2)
        return false;

    frameCount = length;
    channelCount = std::min(fileChannels, 2);
    // Depths above 16 bits are kept as float, since 16-bit storage would drop the low 8 bits of a
    // 24-bit file.
    useFloat = bits > 16 || reader->usesFloatingPointData;
    rate = reader->sampleRate > 0.0 && std::isfinite(reader->sampleRate) ? reader->sampleRate : 44100.0;
    readMetadata();
    return true;
}

void SampleFileDecoder::readMetadata()
{
    const auto& md = reader->metadataValues;
    // Reset first, so nothing from a previously opened file remains; -1 means that the file names
    // none.
    fileRootKey = -1;
    fileLoopStart = -1;
    fileLoopEnd = -1;

    if (md.containsKey("MidiUnityNote"))
        fileRootKey = juce::jlimit(0, 127, md.getValue("MidiUnityNote", "").getIntValue());

    // The root key is read before this return, so a file without loops still reports it.
    if (md.getValue("NumSampleLoops", "0").getIntValue() <= 0)
        return;

    if (md.containsKey("Loop0Start") && md.containsKey("Loop0End"))
    {
        fileLoopStart = md.getValue("Loop0Start", "").getLargeIntValue();
        // A stored loop of 0 to 99 becomes start 0 and end 100, so the end is exclusive as in the
        // AIFF case.
        fileLoopEnd = md.getValue("Loop0End", "").getLargeIntValue() + 1; // WAV names the last loop frame
        return;
    }

    // AIFF names its sustain loop by markers, which sit between frames: the end marker
    // already is the frame after the loop.
    if (md.getValue("Loop0Type", "0").getIntValue() == 0)
        return;
    const auto startId = md.getValue("Loop0StartIdentifier", "");
    const auto endId = md.getValue("Loop0EndIdentifier", "");
    const int numCues = md.getValue("NumCuePoints", "0").getIntValue();
    std::int64_t startOffset = -1, endOffset = -1;
    for (int i = 0; i < numCues; ++i)
    {
        const auto prefix = "Cue" + juce::String(i);
        const auto id = md.getValue(prefix + "Identifier", "");
        const auto offset = md.getValue(prefix + "Offset", "-1").getLargeIntValue();
        // The first marker with a matching identifier wins; later duplicates are ignored.
        if (id == startId && startOffset < 0)
            startOffset = offset;
        if (id == endId && endOffset < 0)
            endOffset = offset;
    }
    // A missing marker, or an end that is not after the start, leaves both loop fields at -1.
    if (startOffset >= 0 && endOffset > startOffset)
    {
        fileLoopStart = startOffset;
        fileLoopEnd = endOffset;
    }
}

bool SampleFileDecoder::decode(Sample& sample, std::vector<int>& scratch)
{
    // The loops below write frames x channels values without further bounds checks, so a Sample of
    // another shape is refused before anything is written.
    if (reader == nullptr || tracker == nullptr || frameCount < 2 || sample.frames != frameCount
        || sample.channels != channelCount || sample.isFloat != useFloat)
        return false;

    tracker->arm();
    const auto frames = static_cast<int>(frameCount);
    bool ok = true;
    if (useFloat)
    {
        // Float data is read straight into the Sample in one call, with the second channel
        // starting right after the first one's frames.
        float* dest[2] = { sample.floatData.data(), channelCount > 1 ? sample.floatData.data() + frames : nullptr };
        ok = reader->read(dest, channelCount, 0, frames);
    }
    else
    {
        // Left-aligned 32-bit values through one bounded buffer; the upper 16 bits are the sample.
        scratch.resize(static_cast<size_t>(2 * blockFrames));
        int* dest[2] = { scratch.data(), scratch.data() + blockFrames };
        // A failed read ends both loops through ok, and earlier blocks stay in the Sample although
        // the result is false.
        for (int startFrame = 0; ok && startFrame < frames; startFrame += blockFrames)
        {
            const int count = std::min(blockFrames, frames - startFrame);
            ok = reader->read(dest, channelCount, startFrame, count, false);
            for (int c = 0; ok && c < channelCount; ++c)
            {
                std::int16_t* out = sample.int16Data.data() + static_cast<size_t>(c) * static_cast<size_t>(frames) + startFrame;
                const int* in = dest[c];
                for (int i = 0; i < count; ++i)
                    out[i] = static_cast<std::int16_t>(in[i] >> 16);
            }
        }
    }
    if (!ok)
        return false;
    // For PCM, missing bytes mean that zeros or a shortened length stand in for audio, so the
    // result is false even though the Sample has been filled. Short reads in compressed formats do
    // not fail the decode.
    return !(isPcm && (truncated || tracker->hadShortRead()));
}
} // namespace mvs

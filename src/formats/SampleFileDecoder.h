#pragma once

#include "engine/Instrument.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace mvs
{
// Decodes one sample file with the framework's readers into an mvs::Sample, after checking
// that its header can be true for the bytes the stream holds. Loader thread only.
class SampleFileDecoder
{
public:
    // More would make the framework's PCM readers spin without progress.
    static constexpr int maxChannels = 64;
    // Compressed formats: frames a header may promise per byte of stream (silence compresses
    // well, but not past this).
    static constexpr std::int64_t maxFramesPerCompressedByte = 16384;
    static constexpr int blockFrames = 65536;

    explicit SampleFileDecoder(juce::AudioFormatManager& formatManager) : formats(formatManager) {}

    // Takes the stream. False when no reader accepts it, it has fewer than 2 frames or no
    // channels, or its header cannot be true for the stream.
    bool open(std::unique_ptr<juce::InputStream> stream);

    std::int64_t frames() const noexcept { return frameCount; }
    int channels() const noexcept { return channelCount; }           // at most 2 are kept
    bool storesFloat() const noexcept { return useFloat; }            // deeper than 16 bits or floating point
    double sampleRate() const noexcept { return rate; }
    std::int64_t bytesNeeded() const noexcept { return frameCount * channelCount * (useFloat ? 4 : 2); }

    // Root key from the file, -1 none; loop start and the frame after the loop, -1 none.
    int rootKey() const noexcept { return fileRootKey; }
    std::int64_t loopStart() const noexcept { return fileLoopStart; }
    std::int64_t loopEnd() const noexcept { return fileLoopEnd; }

    // Fills an allocated sample (planar); scratch is reused across calls (16-bit path).
    // False on a failed or short read, or when the header promised more than the stream held.
    bool decode(Sample& sample, std::vector<int>& scratch);

    class TrackingStream;

private:
    void readMetadata();

    juce::AudioFormatManager& formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    TrackingStream* tracker = nullptr; // owned by reader
    std::int64_t frameCount = 0;
    int channelCount = 0;
    bool useFloat = false;
    bool isPcm = false;
    bool truncated = false;
    double rate = 44100.0;
    int fileRootKey = -1;
    std::int64_t fileLoopStart = -1, fileLoopEnd = -1;
};
} // namespace mvs

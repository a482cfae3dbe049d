/*
 * Generates audio files for tests in two ways. writeGeneratedAudio, which writeGeneratedWav calls
 * with the WAV format, asks a function for each sample and encodes block by block. writeRawWav
 * writes the header by hand and fills the data with silence, so the length stated in the header
 * can differ from what follows. Both create the parent folder, replace an existing file and return
 * false when opening or writing fails.
 */
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

namespace mvs::test
{
// Writes an audio file with one of JUCE's writers. `value(channel, frame)` gives each sample:
// a float in -1..1 (or beyond, for float formats), or with intSamples a left-aligned 32-bit
// integer passed to the writer untouched.
inline bool writeGeneratedAudio(juce::AudioFormat& format, const juce::File& file, int channels, double rate,
                           int bits, int frames, const std::function<double(int, int)>& value,
                           bool intSamples = false, int quality = 0)
{
    file.getParentDirectory().createDirectory();
    // FileOutputStream opens an existing file at its end, so an old file has to go first or the
    // new audio would be appended.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        return false;
    // JUCE takes over the stream only if it returns a writer. Until then the unique_ptr keeps it,
    // so a refused format still frees the stream.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(stream.get(), rate, (unsigned int) channels, bits, {}, quality));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    constexpr int block = 4096;
    juce::AudioBuffer<float> floats(channels, block);
    // One flat buffer, channel after channel: channel c starts at c * 4096. The pointer list below
    // gives the writer one start per channel.
    juce::HeapBlock<int> ints((size_t) channels * block);
    std::vector<const int*> intChannels((size_t) channels);
    for (int start = 0; start < frames; start += block)
    {
        // The last block may be shorter: 10000 frames are written as 4096, 4096 and 1808.
        const int n = std::min(block, frames - start);
        if (intSamples)
        {
            for (int c = 0; c < channels; ++c)
            {
                // The callback gets the frame number within the whole file, not within the block,
                // so a waveform continues smoothly across blocks.
                for (int i = 0; i < n; ++i)
                    ints[(size_t) c * block + (size_t) i] = (int) value(c, start + i);
                intChannels[(size_t) c] = ints.get() + (size_t) c * block;
            }
            if (!writer->write(intChannels.data(), n))
                return false;
        }
        else
        {
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    floats.setSample(c, i, (float) value(c, start + i));
            if (!writer->writeFromAudioSampleBuffer(floats, 0, n))
                return false;
        }
    }
    return true;
}

inline bool writeGeneratedWav(const juce::File& file, int channels, double rate, int bits, int frames,
                     const std::function<double(int, int)>& value, bool intSamples = false)
{
    juce::WavAudioFormat format;
    return writeGeneratedAudio(format, file, channels, rate, bits, frames, value, intSamples);
}

// A canonical 44-byte PCM WAV header whose data chunk claims `claimedFrames`, followed by
// `actualFrames` frames of zero bytes: long files cost no encoding, lying headers are easy.
inline bool writeRawWav(const juce::File& file, int channels, int rate, int bits, std::int64_t claimedFrames,
                        std::int64_t actualFrames)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk())
        return false;
    // Bytes per frame across all channels: 2 channels of 16 bits give 4.
    const int blockAlign = channels * bits / 8;
    // Multiplied in 64 bits and capped before the cast, so that a huge claim does not wrap round
    // to a small data size.
    const auto dataBytes = (std::uint32_t) std::min<std::int64_t>(claimedFrames * blockAlign, 0xFFFFFFF0);
    out.write("RIFF", 4);
    out.writeInt((int) (36 + dataBytes));
    out.write("WAVEfmt ", 8);
    // The format chunk has 16 bytes, and the 1 after it means PCM. writeInt and writeShort store
    // little-endian, as WAV requires.
    out.writeInt(16);
    out.writeShort(1);
    out.writeShort((short) channels);
    out.writeInt(rate);
    out.writeInt(rate * blockAlign);
    out.writeShort((short) blockAlign);
    out.writeShort((short) bits);
    out.write("data", 4);
    out.writeInt((int) dataBytes);
    // 8-bit WAV samples are unsigned with silence at 0x80, while wider ones are signed with
    // silence at 0. The 1 MiB buffer is reused for each write.
    const std::vector<char> zeros(1 << 20, bits == 8 ? (char) 0x80 : 0);
    // Counts the frames really wanted, independent of the claimed size in the header. With zero
    // frames the file ends after its header.
    for (std::int64_t left = actualFrames * blockAlign; left > 0;)
    {
        const auto n = (size_t) std::min<std::int64_t>(left, (std::int64_t) zeros.size());
        if (!out.write(zeros.data(), n))
            return false;
        left -= (std::int64_t) n;
    }
    // The stream buffers its output, so it is flushed before the status is read. Otherwise a late
    // write error would go unnoticed.
    out.flush();
    return out.getStatus().wasOk();
}
} // namespace mvs::test

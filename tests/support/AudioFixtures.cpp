/*
 * Generates sine test signals and sampler metadata, and writes them to audio files through JUCE's
 * format writers. The WAV helpers all end in writeAudioFile, which replaces any existing file and
 * reports failure as false.
 */
#include "support/AudioFixtures.h"

#include <cmath>

namespace mvs::test
{
float testSignalValue(int channel, int frame, float amplitude)
{
    // Channel 0 repeats every 100 frames and channel 1 every 50, which is 441 and 882 Hz at 44100
    // Hz.
    const double cyclesPerFrame = (channel + 1) * 0.01;
    return amplitude * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * cyclesPerFrame * frame));
}

juce::AudioBuffer<float> makeTestSignal(int channels, int frames, float amplitude)
{
    juce::AudioBuffer<float> buffer(channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample(c, i, testSignalValue(c, i, amplitude));
    return buffer;
}

juce::StringPairArray wavSamplerMetadata(int unityNote, juce::int64 loopStart, juce::int64 loopLastFrame)
{
    juce::StringPairArray md;
    md.set("MidiUnityNote", juce::String(unityNote));
    md.set("NumSampleLoops", "1");
    md.set("Loop0Type", "0");
    md.set("Loop0Start", juce::String(loopStart));
    md.set("Loop0End", juce::String(loopLastFrame));
    return md;
}

// The loop names its ends by cue identifier, not by frame. Identifiers 1 and 2 must therefore
// match the two cues, which hold the actual positions.
juce::StringPairArray aiffInstrumentMetadata(int baseNote, juce::int64 loopStart, juce::int64 loopEnd)
{
    juce::StringPairArray md;
    md.set("MidiUnityNote", juce::String(baseNote));
    md.set("Loop0Type", "1");
    md.set("Loop0StartIdentifier", "1");
    md.set("Loop0EndIdentifier", "2");
    md.set("NumCuePoints", "2");
    md.set("Cue0Identifier", "1");
    md.set("Cue0Offset", juce::String(loopStart));
    md.set("Cue1Identifier", "2");
    md.set("Cue1Offset", juce::String(loopEnd));
    return md;
}

bool writeAudioFile(juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer,
                    double sampleRate, int bitsPerSample, const juce::StringPairArray& metadata, int qualityOption)
{
    file.getParentDirectory().createDirectory();
    // JUCE's file stream appends to an existing file, so old contents would otherwise stay in
    // front of the new data.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    // The stream is only lent here. If no writer is created, the unique_ptr still owns and deletes
    // it.
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(buffer.getNumChannels()), bitsPerSample, metadata, qualityOption));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    // The writer is destroyed on return, which completes the file and closes it before the caller
    // reads it.
    return writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
}

bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample,
              const juce::StringPairArray& metadata)
{
    juce::WavAudioFormat wav;
    return writeAudioFile(wav, file, buffer, sampleRate, bitsPerSample, metadata);
}

bool writeTestWav(const juce::File& file, int frames, int channels, int bitsPerSample, const juce::StringPairArray& metadata)
{
    return writeWav(file, makeTestSignal(channels, frames), 44100.0, bitsPerSample, metadata);
}
} // namespace mvs::test

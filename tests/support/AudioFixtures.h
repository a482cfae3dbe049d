#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace mvs::test
{
// A deterministic test signal: channel c holds a sine whose frequency depends on c, so
// channel order and planar layout can be checked after decoding.
juce::AudioBuffer<float> makeTestSignal(int channels, int frames, float amplitude = 0.5f);

// The value makeTestSignal puts at (channel, frame).
float testSignalValue(int channel, int frame, float amplitude = 0.5f);

// WAV "smpl" metadata: unity note and one forward loop [loopStart, loopLastFrame].
juce::StringPairArray wavSamplerMetadata(int unityNote, juce::int64 loopStart, juce::int64 loopLastFrame);

// AIFF INST/MARK metadata: base note and a sustain loop from marker loopStart to loopEnd
// (the frame after the loop).
juce::StringPairArray aiffInstrumentMetadata(int baseNote, juce::int64 loopStart, juce::int64 loopEnd);

// Writes the buffer with one of JUCE's writers; false when the format refuses the settings.
// bitsPerSample 32 gives floating-point WAV data.
bool writeAudioFile(juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer,
                    double sampleRate, int bitsPerSample, const juce::StringPairArray& metadata = {},
                    int qualityOption = 0);

bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate = 44100.0,
              int bitsPerSample = 16, const juce::StringPairArray& metadata = {});

// A mono 16-bit WAV of the given length made of makeTestSignal.
bool writeTestWav(const juce::File& file, int frames, int channels = 1, int bitsPerSample = 16,
                  const juce::StringPairArray& metadata = {});
} // namespace mvs::test

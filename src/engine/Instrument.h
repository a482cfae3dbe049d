#pragma once

#include "files/FileReference.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace mvs
{
enum class LoopMode : std::uint8_t
{
    none = 0,
    continuous = 1, // loops for the whole note
    sustain = 2     // loops until release, then plays on to the end
};

struct EnvelopeParams
{
    float delay = 0.0f;   // seconds
    float attack = 0.001f;
    float hold = 0.0f;
    float decay = 0.001f;
    float sustain = 1.0f; // linear 0..1
    float release = 0.05f;
    // 0: decay is the time a fall through the full 96 dB would take;
    // 1: decay is the time from the current level to the sustain level.
    std::uint8_t decayMode = 0;
    float keynumToHold = 0.0f;  // cents per key below 60
    float keynumToDecay = 0.0f; // cents per key below 60
};

struct Region
{
    std::int32_t sampleIndex = -1;
    std::uint8_t loKey = 0, hiKey = 127;
    std::uint8_t loVel = 0, hiVel = 127;
    std::int32_t rootKey = 60;
    float tune = 0.0f;            // cents
    std::int32_t keytrack = 100;  // cents per key
    std::int64_t start = 0;
    std::int64_t end = 0;         // below 1: the sample's end
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;     // frame after the loop's last frame
    LoopMode loopMode = LoopMode::none;
    float volumeDb = 0.0f;
    float pan = 0.0f;             // -1 left .. +1 right
    EnvelopeParams ampEnv;
    EnvelopeParams filterEnv;
    float filterEnvDepth = 0.0f;  // cents at full envelope level
    float cutoff = 20000.0f;      // Hz
    float resonanceDb = 0.0f;
    std::uint32_t group = 0;
    std::uint32_t offBy = 0;
    float ampVelTrack = 100.0f;   // percent
};

// Sample data is planar: channel c occupies [c * frames, (c + 1) * frames).
struct Sample
{
    juce::String name;
    bool isFloat = false;
    std::int32_t channels = 0;
    std::int32_t frames = 0;
    double sampleRate = 0.0;
    std::vector<float> floatData;
    std::vector<std::int16_t> int16Data;
    const std::int16_t* externalData = nullptr; // mono 16-bit data inside the instrument's mapping

    // Sizes the chosen buffer with zeros; lets std::bad_alloc escape to the reader.
    void allocate(bool useFloat, int numChannels, int numFrames);

    const std::int16_t* int16() const noexcept { return externalData != nullptr ? externalData : int16Data.data(); }
};

// A read-only mapping of a whole instrument file of 4 MiB or more; samples point into it.
class MappedFile
{
public:
    static constexpr std::int64_t minimumSize = 4 * 1024 * 1024;

    static std::shared_ptr<MappedFile> open(const FileReference& file);

    // data + offset when [offset, offset + length) lies inside the view, else null.
    const std::uint8_t* at(std::int64_t offset, std::int64_t length) const noexcept;

    // Reads one byte per 4096-byte page of the range so later reads do not fault.
    void prefault(const void* pointer, std::int64_t length) const noexcept;
    void prefault(std::int64_t offset, std::int64_t length) const noexcept;

    const std::uint8_t* data = nullptr;
    std::int64_t size = 0;
    std::unique_ptr<juce::MemoryMappedFile> mapping;

private:
    void touchRange(std::int64_t from, std::int64_t to) const noexcept;
};

// An instrument in format-neutral form. Built once on the loader thread, then shared
// read-only (std::shared_ptr) between the loader's cache, the session and the engine.
struct Instrument
{
    juce::String name;
    juce::String sourcePath;
    FileReference file;
    std::int32_t presetIndex = 0;
    std::int32_t bank = 0;
    std::int32_t program = 0;
    std::vector<Region> regions;
    std::vector<Sample> samples;
    std::shared_ptr<MappedFile> mappedFile;

    // Drops regions that cannot play and clamps the rest into their sample's bounds.
    void finalizeRegions();
};

// Decoder for fixed-width SoundFont names: strict UTF-8 when well formed, else Latin-1.
juce::String sf2NameToString(const void* bytes, int maximumLength);
} // namespace mvs

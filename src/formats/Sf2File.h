#pragma once

#include "engine/Instrument.h"
#include "files/FileReference.h"
#include "formats/LoadRecords.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace mvs
{
// One open SoundFont 2 file (".sf2", ".sf3"): its headers after open(), and the builder of
// one preset into an Instrument. Used by one thread from open() to destruction; only the
// read-only mapping is shared, with the instruments built from it. Nothing throws out of it.
class Sf2File
{
public:
    struct PresetHeader
    {
        char name[21] = {}; // 20 bytes of the file and a terminating zero
        std::uint16_t preset = 0;
        std::uint16_t bank = 0;
        std::uint16_t bagIndex = 0;
    };

    struct Bag
    {
        std::uint16_t genIndex = 0;
        std::uint16_t modIndex = 0;
    };

    struct Generator
    {
        std::uint16_t oper = 0;
        std::uint16_t amount = 0;
    };

    struct InstrumentHeader
    {
        char name[21] = {};
        std::uint16_t bagIndex = 0;
    };

    struct SampleHeader
    {
        char name[21] = {};
        std::uint32_t start = 0; // positions in 16-bit words from the start of "smpl"
        std::uint32_t end = 0;
        std::uint32_t startLoop = 0;
        std::uint32_t endLoop = 0;
        std::uint32_t sampleRate = 0;
        std::uint8_t originalPitch = 0;
        std::int8_t pitchCorrection = 0; // cents
        std::uint16_t sampleLink = 0;
        std::uint16_t sampleType = 0;
    };

    static constexpr std::uint16_t rightSampleBit = 0x2;
    static constexpr std::uint16_t leftSampleBit = 0x4;
    static constexpr std::uint16_t compressedSampleBit = 0x10;

    static constexpr std::int64_t maximumInfoChunkBytes = 1048576;
    static constexpr std::int64_t maximumHydraBytes = 67108864;
    // Bounds on one build, far above any real preset, so hostile zone tables cannot make it
    // run or allocate without end: zones and generators visited, and regions made.
    static constexpr std::int64_t maximumBuildSteps = std::int64_t { 1 } << 24;
    static constexpr std::int64_t maximumRegions = std::int64_t { 1 } << 18;

    Sf2File() = default;
    Sf2File(const Sf2File&) = delete;
    Sf2File& operator=(const Sf2File&) = delete;

    // Maps files of 4 MiB or more, else streams them; then reads every header.
    // Codes: ok, fileNotFound, cannotOpen, invalidFormat, corrupted, outOfMemory.
    LoadError open(const FileReference& file);

    // Reads every header from a stream the object then owns (no mapping). For bytes that
    // do not come from a file reference, such as tests and fuzzing.
    LoadError openStream(std::unique_ptr<juce::InputStream> source);

    // Builds preset `presetIndex` (a position in `presets`). `output` is reset first and set
    // only on success. `budget` limits the bytes copied into memory; mapped samples are free.
    // Codes: ok, cannotOpen, corrupted, readFailed, unsupported, presetNotFound, noSamples,
    // tooLarge, outOfMemory, and cancelled when the loader withdraws the job.
    LoadError buildInstrument(int presetIndex, std::shared_ptr<Instrument>& output, std::int64_t budget);

    std::unique_ptr<juce::InputStream> stream;
    std::shared_ptr<MappedFile> mappedFile;
    bool isOpen = false;
    juce::String name;
    juce::String engine;
    juce::String notice;
    juce::String comment;
    std::int32_t versionMajor = 0;
    std::int32_t versionMinor = 0;
    std::int64_t sampleDataBytes = 0;
    bool hasCompressedSamples = false;
    std::vector<InstrumentInfo> presets;
    std::int64_t sampleDataOffset = 0;
    std::int64_t sampleDataSize = 0;
    std::vector<PresetHeader> presetHeaders;
    std::vector<Bag> presetBags;
    std::vector<Bag> instrumentBags;
    std::vector<Generator> presetGenerators;
    std::vector<Generator> instrumentGenerators;
    std::vector<InstrumentHeader> instrumentHeaders;
    std::vector<SampleHeader> sampleHeaders;
    std::vector<std::int32_t> presetOrder;

private:
    LoadError readHeaders(std::unique_ptr<juce::InputStream> source);
    LoadError parse();
    LoadError readInfoList(std::int64_t begin, std::int64_t end);
    LoadError readSampleDataList(std::int64_t begin, std::int64_t end);
    LoadError readHydra(std::int64_t begin, std::int64_t end);
    LoadError checkHydra() const;
    void sortPresets();
    void clearHeaders();
    LoadError build(int presetIndex, std::shared_ptr<Instrument>& output, std::int64_t budget);
};

// Seconds for a SoundFont time in timecents: 0 below -11950, else 2^(timecents / 1200).
float timecentsToSeconds(int timecents);
} // namespace mvs

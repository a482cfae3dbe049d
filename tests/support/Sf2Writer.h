#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mvs::test
{
// Writes small SoundFont 2 files for tests: RIFF "sfbk" with INFO, sdta/smpl and a pdta
// hydra (terminal records added), plus knobs that corrupt sizes and chunks on purpose.
//
//   auto w = Sf2Writer::singleSample();
//   w.presets[0].zones[0].push_back(Sf2Writer::gen(34, 1200)); // preset-level attack
//   auto bytes = w.build();
class Sf2Writer
{
public:
    struct Generator
    {
        std::uint16_t oper = 0;
        std::uint16_t amount = 0;
    };
    using Zone = std::vector<Generator>;

    struct Preset
    {
        std::string name;
        int bank = 0;
        int program = 0;
        std::vector<Zone> zones; // a first zone without an instrument generator is the global zone
    };

    struct Instrument
    {
        std::string name;
        std::vector<Zone> zones; // a first zone without a sampleID generator is the global zone
    };

    struct Sample
    {
        std::string name;
        std::vector<std::int16_t> frames;
        std::uint32_t loopStart = 0; // frames from the sample's own start
        std::uint32_t loopEnd = 0;
        std::uint32_t sampleRate = 44100;
        std::uint8_t originalPitch = 60;
        std::int8_t pitchCorrection = 0;
        std::uint16_t link = 0;
        std::uint16_t type = 1; // 1 mono, 2 right, 4 left, 0x10 compressed
        // Header positions in words from the start of "smpl", replacing the computed ones.
        std::optional<std::uint32_t> start, end;
    };

    static Generator gen(int oper, int value);             // signed 16-bit amount
    static Generator range(int oper, int low, int high);   // key (43) or velocity (44) range
    static Zone presetZone(int instrumentIndex, Zone generators = {});  // instrument generator last
    static Zone instrumentZone(int sampleIndex, Zone generators = {});  // sampleID generator last
    static std::vector<std::int16_t> sine(int frames, double framesPerCycle, int amplitude = 16000);

    // One preset "Test Preset" (bank 0, program 0) -> one instrument -> one looping sine sample
    // of 1000 frames at 44100 Hz, root key 60.
    static Sf2Writer singleSample();

    juce::MemoryBlock build() const;
    juce::File save(const juce::File& file) const; // writes build() there and returns the file

    // Word offset at which sample i's frames start in "smpl" (46 zero frames follow each).
    std::uint32_t sampleStart(std::size_t index) const;

    // INFO list.
    std::string name = "Test Font";
    std::string engine = "EMU8000";
    std::string copyright;
    std::string comment;
    int versionMajor = 2;
    int versionMinor = 1;
    std::vector<std::pair<std::string, juce::MemoryBlock>> extraInfoChunks;

    std::vector<Preset> presets;
    std::vector<Instrument> instruments;
    std::vector<Sample> samples;

    // Corruption knobs.
    bool writeSampleData = true;         // the sdta list
    bool writeHydra = true;              // the pdta list
    int smplExtraBytes = 0;              // zero bytes appended to "smpl"; an odd count makes it odd-sized
    bool padOddChunks = true;            // false leaves out the pad byte after odd-sized chunks
    std::int64_t junkBytes = 0;          // a top-level "junk" chunk after sdta, to make big files
    std::optional<std::uint32_t> riffSizeOverride;
    std::map<std::string, std::uint32_t> sizeOverrides; // chunk id, or list type, -> size written
    // Called with every sub-chunk's id and payload before it is written; may change both bytes and length.
    std::function<void(const std::string& id, juce::MemoryBlock& payload)> editChunk;
};
} // namespace mvs::test

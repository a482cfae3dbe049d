#pragma once

#include <array>
#include <bitset>
#include <cstdint>

namespace mvs
{
// Generator numbers of the SoundFont 2 format that this reader looks at.
namespace Sf2Generator
{
enum : int
{
    startAddrsOffset = 0,
    endAddrsOffset = 1,
    startloopAddrsOffset = 2,
    endloopAddrsOffset = 3,
    startAddrsCoarseOffset = 4,
    initialFilterFc = 8,
    initialFilterQ = 9,
    modEnvToFilterFc = 11,
    endAddrsCoarseOffset = 12,
    pan = 17,
    delayModEnv = 25,
    attackModEnv = 26,
    holdModEnv = 27,
    decayModEnv = 28,
    sustainModEnv = 29,
    releaseModEnv = 30,
    keynumToModEnvHold = 31,
    keynumToModEnvDecay = 32,
    delayVolEnv = 33,
    attackVolEnv = 34,
    holdVolEnv = 35,
    decayVolEnv = 36,
    sustainVolEnv = 37,
    releaseVolEnv = 38,
    keynumToVolEnvHold = 39,
    keynumToVolEnvDecay = 40,
    instrument = 41,
    keyRange = 43,
    velRange = 44,
    startloopAddrsCoarseOffset = 45,
    initialAttenuation = 48,
    endloopAddrsCoarseOffset = 50,
    coarseTune = 51,
    fineTune = 52,
    sampleID = 53,
    sampleModes = 54,
    scaleTuning = 56,
    exclusiveClass = 57,
    overridingRootKey = 58,
    count = 59 // numbers from here on are ignored
};
} // namespace Sf2Generator

// The generators of one preset or instrument zone. Plain value; a later generator of the
// same number replaces an earlier one.
struct Sf2Zone
{
    struct Range
    {
        std::uint8_t low = 0;
        std::uint8_t high = 127;
    };

    std::array<std::uint16_t, Sf2Generator::count> amounts {};
    std::bitset<Sf2Generator::count> present;

    void set(std::uint16_t oper, std::uint16_t amount) noexcept;
    bool has(int oper) const noexcept;
    int value(int oper) const noexcept;            // signed 16-bit reading; 0 when absent
    int valueOr(int oper, int fallback) const noexcept;
    unsigned unsignedValue(int oper) const noexcept; // instrument and sampleID
    Range range(int oper) const noexcept;          // key or velocity range, ordered; 0..127 when absent

    // This zone's generators laid over a global zone's, number by number.
    Sf2Zone over(const Sf2Zone& global) const noexcept;
};
} // namespace mvs

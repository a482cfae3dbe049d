#pragma once

#include "engine/Instrument.h"
#include "files/FileReference.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace mvs
{
// Outcome of every instrument load; the readers return one of these, never throw.
enum class LoadError : std::int32_t
{
    ok = 0,
    fileNotFound = 1,
    cannotOpen = 2,
    invalidFormat = 3,
    corrupted = 4,
    readFailed = 5,
    unsupported = 6,
    presetNotFound = 7,
    noSamples = 8,
    sampleMissing = 9,
    tooLarge = 10,
    cancelled = 11,
    outOfMemory = 12
};

juce::String loadErrorText(LoadError code);
juce::String loadErrorName(LoadError code); // "ok", "fileNotFound", ... or "?"

enum class InstrumentFormat : std::int32_t
{
    unknown = 0,
    soundFont2 = 1, // ".sf2" and ".sf3"
    sfz = 2
};

// One instrument a file offers: a SoundFont preset, or the single instrument of an SFZ file.
struct InstrumentInfo
{
    std::int32_t index = 0;
    std::int32_t bank = 0;
    std::int32_t program = 0;
    juce::String name;

    bool operator==(const InstrumentInfo&) const = default;
};

struct LoadRequest
{
    std::int32_t layer = 0; // 0..9; the audition uses 10
    juce::String path;      // used only when file has neither path nor bookmark
    std::int32_t presetIndex = 0;
    juce::String name;
    FileReference file;

    FileReference effectiveFile() const;
};

struct LoadResult
{
    std::int32_t layer = 0;
    juce::String path;
    std::int32_t presetIndex = 0;
    juce::String name;
    FileReference file;
    LoadError code = LoadError::ok;
    std::shared_ptr<Instrument> instrument;
    juce::StringArray warnings;
    juce::String detail;

    LoadResult() = default;
    explicit LoadResult(const LoadRequest& request);

    juce::String userMessage() const;
};

// Sample-memory budget of one instrument build: about half the physical memory, at least 1 GiB.
std::int64_t instrumentMemoryCeiling();

// Bytes the instrument's own sample buffers take; mapped samples count 0.
std::int64_t instrumentMemoryBytes(const Instrument& instrument);
} // namespace mvs

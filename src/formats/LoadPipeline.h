#pragma once

#include "files/FileReference.h"
#include "formats/LoadRecords.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace mvs
{
// What a quick look at an instrument file finds, without reading any sample data.
struct InstrumentProbe
{
    juce::String name;    // SoundFont: "INAM"; SFZ: display name up to its last "."
    juce::String engine;  // SoundFont "isng"; empty for SFZ
    juce::String notice;  // SoundFont "ICOP"; empty for SFZ
    juce::String comment; // SoundFont "ICMT"; empty for SFZ
    std::int32_t versionMajor = 0;
    std::int32_t versionMinor = 0;
    std::int64_t sampleDataBytes = 0;
    bool hasCompressedSamples = false; // an ".sf3" that cannot be played
    std::vector<InstrumentInfo> instruments;
};

// The whole synchronous load of one request; runs on the loader thread. Every outcome is a
// code in the result, never an exception. Honours the cancellation token installed on the
// calling thread (LoadCancellation.h).
LoadResult loadInstrument(const LoadRequest& request);

// As above with an explicit sample-memory ceiling in bytes (the default is
// instrumentMemoryCeiling()); the ceiling also appears in the texts the load writes.
LoadResult loadInstrument(const LoadRequest& request, std::int64_t ceilingBytes);

// By extension (".sf2"/".sf3", ".sfz", any case), else by the file's first 12 bytes.
InstrumentFormat detectInstrumentFormat(const FileReference& file);

// Fills probe from the file's headers; leaves it untouched on failure. SFZ text is not read.
LoadError probeInstrument(const FileReference& file, InstrumentProbe& probe);

// A hint for files served by a cloud provider; empty for every other location.
juce::String cloudPlaceholderMessage(const FileReference& file);

// One bracketed tag for support: "[code · mapeado|copiado · arquivo N MB · teto N MB · v...]".
juce::String describeLoadDiagnostics(LoadError code, const FileReference& file, bool mapped,
                                     std::int64_t ceilingBytes);

// "Cabem N MB por timbre agora." with N in whole MiB.
juce::String memoryFitMessage(std::int64_t bytes);
} // namespace mvs

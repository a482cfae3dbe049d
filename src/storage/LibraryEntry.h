#pragma once

#include "files/FileReference.h"
#include "formats/LoadRecords.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace mvs
{
// One instrument file the user added: where it is, what was learned of it when it was last
// validated, and the library folder it was imported under.
struct LibraryEntry
{
    juce::String id; // 32 lowercase hex digits
    FileReference file;
    std::int32_t format = 0; // InstrumentFormat codes
    juce::String name;
    std::int64_t sizeBytes = 0;
    std::int64_t modifiedMs = 0;
    std::int64_t addedMs = 0;
    bool missing = false;
    juce::String folder; // "Pianos/Grand/Felt"; empty for files added one by one
    std::vector<InstrumentInfo> instruments;
};
} // namespace mvs

#pragma once

#include "files/FileWriteResult.h"

#include <juce_core/juce_core.h>

namespace mvs
{
// Writes a whole stored file safely: a temporary sibling is written, synced to the disk and
// only then renamed over the target. On any failure the old file is left intact, the
// temporary is removed and the result names the cause. Parent folders are created as needed.
FileWriteResult writeFileAtomically(const juce::File& target, const juce::String& utf8Text);
FileWriteResult writeFileAtomically(const juce::File& target, const void* data, size_t numBytes);

// The temporary's name: ".<target name>.<16 hex digits>.tmp". Hidden and with an ending no
// reader looks for, so a temporary left by a crash is never taken for a stored file.
juce::String temporaryNameFor(const juce::String& targetName, juce::uint64 randomPart);
bool isTemporaryName(const juce::String& fileName);

// Deletes the temporaries in the folder (not below it) whose writer is gone: a writer holds a
// lock on its temporary until the rename, so one that a live process is writing is kept.
// Returns how many were deleted.
int removeStaleTemporaries(const juce::File& folder);
} // namespace mvs

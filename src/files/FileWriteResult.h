#pragma once

#include <juce_core/juce_core.h>

namespace mvs
{
// The outcome of writing a stored file: 0 when the file was replaced, else the system's error
// number of the step that failed.
struct FileWriteResult
{
    int errorCode = 0;

    bool ok() const noexcept { return errorCode == 0; }
    explicit operator bool() const noexcept { return ok(); }
};

// The cause of a failed write as the user reads it, one short phrase: a full disk, a folder
// that cannot be written, else the system's own text. Empty for 0.
juce::String describeWriteError(int errorCode);
} // namespace mvs

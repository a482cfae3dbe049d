#pragma once

#include "files/FileWriteResult.h"

#include <juce_events/juce_events.h>

namespace mvs
{
// Whether the saves of one stored file work. The first failure after a save that worked (or
// since start) writes one log line and tells the listeners; further failures add nothing
// until a save works again, which the listeners hear too. Message thread.
class SaveStatus : public juce::ChangeBroadcaster
{
public:
    void record(const juce::File& file, const FileWriteResult& result);

    bool isFailing() const noexcept { return failing; }
    int getErrorCode() const noexcept { return errorCode; }

    // "MVS save: falhou <path> erro=<n> <cause>"
    static juce::String logLine(const juce::File& file, int errorCode);

private:
    bool failing = false;
    int errorCode = 0;
};
} // namespace mvs

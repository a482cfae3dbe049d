/*
 * Reduces a run of save results to its transitions, so only a change between working and failing
 * broadcasts.
 */
#include "files/SaveStatus.h"

namespace mvs
{
juce::String SaveStatus::logLine(const juce::File& file, int code)
{
    return "MVS save: falhou " + file.getFullPathName() + " erro=" + juce::String(code) + " " + describeWriteError(code);
}

void SaveStatus::record(const juce::File& file, const FileWriteResult& result)
{
    if (result.ok())
    {
        if (!failing)
            return;
        failing = false;
        errorCode = 0;
        sendChangeMessage();
        return;
    }
    // A repeated failure keeps the first one's error number, even when its own differs.
    if (failing)
        return;
    failing = true;
    errorCode = result.errorCode;
    juce::Logger::writeToLog(logLine(file, errorCode));
    sendChangeMessage();
}
} // namespace mvs

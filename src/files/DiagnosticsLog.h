#pragma once

#include <juce_core/juce_core.h>

// The standalone program's rolling diagnostics log. Every line the system writes through
// juce::Logger lands in "diagnostico.txt" in the application-data folder, stamped with the
// time of day, and is on disk when the call returns. Above maxLogBytes the file becomes
// "diagnostico-anterior.txt" and a fresh one starts. The plug-in never installs the logger,
// but offers the same export, which then collects the standalone program's files.
namespace mvs::diagnostics
{
// A file of exactly this size is kept; one byte more and the next line rotates it.
inline constexpr juce::int64 maxLogBytes = 1048576;

juce::File currentLogFile();  // "diagnostico.txt" in the application-data folder
juce::File previousLogFile(); // "diagnostico-anterior.txt" beside it
juce::File exportFile();      // "diagnostico-marvessa.txt" in the system's temporary folder

// Creates and installs the process's logger once; later calls do nothing. Appends a header
// to the log (no size check), then logs where the file is (that line may rotate).
void install();
bool isInstalled();

// Joins the previous and the current log into exportFile() without carriage returns and
// returns it. The file exists afterwards even when there was nothing to join (then empty).
// Message thread; does not wait for the logger, so a line written meanwhile may be missing.
juce::File exportLog();

// The four lines written at each start and each rotation, with CR LF line ends (writing
// removes the CRs).
juce::String buildSessionHeader();

// "H:MM:SS  message\n" on a 24-hour clock without a leading zero on the hour.
juce::String formatLogLine(juce::Time when, const juce::String& message);

// What the installed logger does for one line, without its lock: rotates the log when it is
// larger than maxLogBytes (a fresh header starts the new file), then appends the line. Every
// file error is silent: the line is lost, or lands in the old file when the move failed.
// Callers serialise (the logger holds its lock); tests call it directly.
void writeLogLine(const juce::String& message, juce::Time when);

// Appends the header to the current log, creating the file (and its folder) when missing.
void appendSessionHeader();
} // namespace mvs::diagnostics

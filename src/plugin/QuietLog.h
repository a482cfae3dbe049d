#pragma once

#include <juce_core/juce_core.h>

namespace mvs
{
// The plug-in's log lines (load phases, loader results) are for the standalone program's
// diagnostics log. A plug-in installs no such log, and without any logger the framework writes
// every line to the host's standard error, so a release plug-in installs this one, which drops
// them. Process-wide, installed only while no other logger is set, and never removed while the
// module is loaded (several instances share it). Message thread.
class QuietLog : public juce::Logger
{
public:
    static void installUnlessLogging();

    void logMessage(const juce::String&) override {}

private:
    QuietLog() = default;
    ~QuietLog() override;
};
} // namespace mvs

/*
 * Shares one silent logger across the process and, when it is destroyed, unregisters it only if it
 * is still current.
 */
#include "plugin/QuietLog.h"

namespace mvs
{
void QuietLog::installUnlessLogging()
{
    static QuietLog quiet;
    if (juce::Logger::getCurrentLogger() == nullptr)
        juce::Logger::setCurrentLogger(&quiet);
}

QuietLog::~QuietLog()
{
    if (juce::Logger::getCurrentLogger() == this)
        juce::Logger::setCurrentLogger(nullptr);
}
} // namespace mvs

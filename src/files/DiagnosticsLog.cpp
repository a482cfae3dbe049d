#include "files/DiagnosticsLog.h"

#include "files/AppSettings.h"
#include "files/BuildInfo.h"
#include "files/PathUtils.h"

#include <atomic>
#include <cstdlib>
#include <vector>

namespace mvs::diagnostics
{
namespace
{
constexpr int appendBufferBytes = 16384;
constexpr int copyChunkBytes = 65536;

// Writes the bytes of `bytes` except every carriage return. False as soon as a write fails:
// the rest is skipped.
bool writeWithoutCarriageReturns(juce::OutputStream& out, const char* bytes, size_t size)
{
    size_t runStart = 0;
    for (size_t i = 0; i <= size; ++i)
    {
        if (i < size && bytes[i] != '\r')
            continue;
        if (i > runStart && !out.write(bytes + runStart, i - runStart))
            return false;
        runStart = i + 1;
    }
    return true;
}

// Opens the file for this one text and closes it again, so the text is with the system when
// the call returns and a crash afterwards loses nothing.
void appendWithoutCarriageReturns(const juce::File& file, const juce::String& text)
{
    juce::FileOutputStream out(file, appendBufferBytes);
    if (out.failedToOpen())
        return;
    const auto utf8 = text.toUTF8();
    writeWithoutCarriageReturns(out, utf8.getAddress(), utf8.sizeInBytes() - 1);
    out.flush();
}

// Streams a log into the export in chunks, so even a log that grew without bound (a rotation
// that kept failing) never has to fit in memory at once.
void copyWithoutCarriageReturns(const juce::File& source, juce::OutputStream& out)
{
    auto in = openRegularFile(source);
    if (in == nullptr)
        return;
    std::vector<char> chunk(copyChunkBytes);
    for (;;)
    {
        const int got = in->read(chunk.data(), copyChunkBytes);
        if (got <= 0)
            return;
        if (!writeWithoutCarriageReturns(out, chunk.data(), static_cast<size_t>(got)))
            return;
    }
}

// The logger itself: a lock around rotation and appending, so lines from the message thread
// and the loader threads never interleave inside the file.
class RollingLogger final : public juce::Logger
{
public:
    RollingLogger() { currentLogFile().getParentDirectory().createDirectory(); }

    void logMessage(const juce::String& message) override
    {
        // The echo needs no lock and must not wait for one.
        juce::Logger::outputDebugString(message);
        const juce::ScopedLock hold(lock);
        writeLogLine(message, juce::Time::getCurrentTime());
    }

private:
    juce::CriticalSection lock;
};

// One per process, installed by the message thread, detached and deleted at process exit.
std::atomic<RollingLogger*> instance { nullptr };

void removeAtExit()
{
    auto* logger = instance.exchange(nullptr);
    if (logger == nullptr)
        return;
    if (juce::Logger::getCurrentLogger() == logger)
        juce::Logger::setCurrentLogger(nullptr);
    delete logger;
}
} // namespace

juce::File currentLogFile() { return getAppDataFolder().getChildFile("diagnostico.txt"); }

juce::File previousLogFile() { return getAppDataFolder().getChildFile("diagnostico-anterior.txt"); }

juce::File exportFile()
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("diagnostico-marvessa.txt");
}

juce::String buildSessionHeader()
{
    juce::String header;
    header << "=== Marvessa Player " << buildInfo::version << " (build " << buildInfo::buildNumber << ") ===\r\n";
    header << juce::SystemStats::getOperatingSystemName() << " | " << juce::SystemStats::getDeviceDescription()
           << " | " << juce::SystemStats::getDeviceManufacturer() << "\r\n";
    header << juce::SystemStats::getMemorySizeInMegabytes() << " MB de memoria, " << juce::SystemStats::getNumCpus()
           << " nucleos\r\n";
    header << "iniciado em " << juce::Time::getCurrentTime().toString(true, true, true, false) << "\r\n";
    return header;
}

juce::String formatLogLine(juce::Time when, const juce::String& message)
{
    return when.toString(false, true, true, true) + "  " + message + "\n";
}

void appendSessionHeader() { appendWithoutCarriageReturns(currentLogFile(), buildSessionHeader()); }

void writeLogLine(const juce::String& message, juce::Time when)
{
    const auto current = currentLogFile();
    if (current.existsAsFile() && current.getSize() > maxLogBytes)
    {
        const auto previous = previousLogFile();
        previous.deleteFile();
        current.moveFileTo(previous);
        appendSessionHeader();
    }
    appendWithoutCarriageReturns(current, formatLogLine(when, message));
}

void install()
{
    if (instance.load() != nullptr)
        return;
    auto* logger = new RollingLogger();
    instance.store(logger);
    std::atexit(removeAtExit);
    appendSessionHeader();
    juce::Logger::setCurrentLogger(logger);
    juce::Logger::writeToLog("MVS diagnostico: arquivo em " + currentLogFile().getFullPathName());
}

bool isInstalled() { return instance.load() != nullptr; }

juce::File exportLog()
{
    const auto target = exportFile();
    target.deleteFile();
    {
        juce::FileOutputStream out(target, appendBufferBytes);
        if (!out.failedToOpen())
        {
            copyWithoutCarriageReturns(previousLogFile(), out);
            copyWithoutCarriageReturns(currentLogFile(), out);
            out.flush();
        }
    }
    return target;
}
} // namespace mvs::diagnostics

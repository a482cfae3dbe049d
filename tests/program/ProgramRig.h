#pragma once

#include "support/ChildProcess.h"
#include "support/JackDummyServer.h"
#include "support/TestPaths.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mvs::test
{
// Polls until the condition holds or the time is up (no message loop: the program under
// test is another process).
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep(20);
    }
    return true;
}

// A tool from the PATH by name, as an absolute path; empty when there is none.
inline std::string findTool(const std::string& name)
{
    const auto path = juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin");
    for (const auto& folder : juce::StringArray::fromTokens(path, ":", {}))
        if (const auto candidate = juce::File(folder).getChildFile(name); candidate.existsAsFile())
            return candidate.getFullPathName().toStdString();
    return {};
}

// Every process a case starts dies with the test process, even one that crashes or is killed
// by a time-out: setpriv gives it a parent-death signal and then becomes it.
inline std::vector<std::string> dyingWithTheTest(std::vector<std::string> command)
{
    command.insert(command.begin(), { "--pdeathsig", "TERM" });
    return command;
}

// A private X server of the given screen size for one case; stopped (not killed) at the end,
// so it removes its socket and lock files.
class XvfbDisplay
{
public:
    XvfbDisplay(int width, int height)
    {
        const auto numberFile = folder.child("display");
        const auto screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        server = ChildProcess::program(findTool("setpriv"),
                                       dyingWithTheTest({ "/bin/sh", "-c",
                                                          "exec Xvfb -displayfd 3 -screen 0 " + screen
                                                              + " -nolisten tcp -ac 3>\"$0\" >/dev/null 2>&1",
                                                          numberFile.getFullPathName().toStdString() }));
        waitUntil([&] { return numberFile.loadFileAsString().containsChar('\n') || !server->isRunning(); }, 10000);
        const auto number = numberFile.loadFileAsString().trim();
        if (number.isNotEmpty() && server->isRunning())
            displayName = ":" + number.toStdString();
    }

    ~XvfbDisplay()
    {
        if (server != nullptr && server->signal(SIGTERM))
            server->waitForExit(5000);
    }

    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool isRunning() const { return !displayName.empty(); }
    const std::string& name() const { return displayName; }

private:
    TempFolder folder;
    std::unique_ptr<ChildProcess> server;
    std::string displayName;
};

// One run of the built program: its own HOME (so its own application-data folder, single
// instance and log), its own X display and, when asked, its own JACK server.
struct ProgramOptions
{
    int screenWidth = 1920;
    int screenHeight = 1200;
    bool withJack = false;
};

class ProgramRig
{
public:
    using Options = ProgramOptions;

    explicit ProgramRig(Options o = {}) : options(o), display(o.screenWidth, o.screenHeight)
    {
        // The program's JACK, with a server or without, is this case's own: a /dev/shm of its
        // own where mounting is allowed, so stale JACK state of the machine cannot reach it.
        JackDummyServer::enterPrivateSharedMemory();
        if (o.withJack)
            jack = std::make_unique<JackDummyServer>();
    }

    ~ProgramRig()
    {
        for (auto& run : runs)
            if (run->isRunning())
                run->kill();
    }

    ProgramRig(const ProgramRig&) = delete;
    ProgramRig& operator=(const ProgramRig&) = delete;

    bool ready() const { return display.isRunning() && (jack == nullptr || jack->isRunning()); }
    std::string problems() const
    {
        return std::string(display.isRunning() ? "" : "Xvfb did not start. ") + (jack != nullptr ? jack->log() : "");
    }

    ChildProcess::Environment environment() const
    {
        return { { "HOME", home.get().getFullPathName().toStdString() },
                 { "XDG_CONFIG_HOME", home.child(".config").getFullPathName().toStdString() },
                 { "DISPLAY", display.name() },
                 { "JACK_DEFAULT_SERVER", jack != nullptr ? jack->name() : JackDummyServer::unusedName() },
                 { "JACK_NO_START_SERVER", "1" } };
    }

    // Starts the program from a working folder (the home folder by default) with arguments.
    ChildProcess& start(const std::vector<std::string>& args = {}, const juce::File& workingFolder = {})
    {
        std::vector<std::string> command { findTool("env"), "-C",
                                           (workingFolder == juce::File() ? home.get() : workingFolder)
                                               .getFullPathName()
                                               .toStdString(),
                                           MVS_PROGRAM_BINARY };
        command.insert(command.end(), args.begin(), args.end());
        runs.push_back(ChildProcess::program(findTool("setpriv"), dyingWithTheTest(command), environment()));
        return *runs.back();
    }

    // xdotool on this case's display; its output (standard output and error).
    std::string xdotool(const std::vector<std::string>& args, int* exitCode = nullptr) const
    {
        auto tool = ChildProcess::program(findTool("xdotool"), args, environment());
        const int rc = tool->waitForExit(10000);
        if (exitCode != nullptr)
            *exitCode = rc;
        return tool->output();
    }

    // The program's window, once it is mapped; empty while there is none.
    std::string windowId() const
    {
        int rc = -1;
        const auto out = juce::String(xdotool({ "search", "--onlyvisible", "--name", "^Marvessa Player$" }, &rc)).trim();
        return rc == 0 ? juce::StringArray::fromLines(out)[0].toStdString() : std::string();
    }

    bool waitForWindow(int timeoutMs = 30000) const
    {
        return waitUntil([&] { return !windowId().empty(); }, timeoutMs);
    }

    // The window's position and size on the screen, in physical pixels.
    juce::Rectangle<int> windowGeometry() const
    {
        const auto id = windowId();
        if (id.empty())
            return {};
        juce::StringPairArray values;
        for (const auto& line : juce::StringArray::fromLines(xdotool({ "getwindowgeometry", "--shell", id })))
            values.set(line.upToFirstOccurrenceOf("=", false, false), line.fromFirstOccurrenceOf("=", false, false));
        return { values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(),
                 values["HEIGHT"].getIntValue() };
    }

    juce::File appData(const juce::String& name) const { return home.child(".config/Marvessa/Player").getChildFile(name); }
    juce::String log() const { return appData("diagnostico.txt").loadFileAsString(); }
    bool waitForLog(const juce::String& text, int timeoutMs = 30000) const
    {
        return waitUntil([&] { return log().contains(text); }, timeoutMs);
    }

    // SIGINT, as a terminal's Ctrl+C; the exit code (-1 when it did not end in time).
    static int interrupt(ChildProcess& run, int signalNumber = SIGINT)
    {
        run.signal(signalNumber);
        return run.waitForExit(30000);
    }

    juce::File child(const juce::String& path) const { return home.child(path); }
    JackDummyServer* jackServer() const { return jack.get(); }

    // A server under the same name again, after the case stopped or killed the first.
    JackDummyServer& restartJack()
    {
        const auto name = jack->name();
        jack.reset();
        jack = std::make_unique<JackDummyServer>(name, 48000, 256);
        return *jack;
    }

private:
    Options options;
    TempFolder home;
    XvfbDisplay display;
    std::unique_ptr<JackDummyServer> jack;
    std::vector<std::unique_ptr<ChildProcess>> runs;
};
} // namespace mvs::test

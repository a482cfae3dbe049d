/*
 * Starts the test binary again as a child process in a named role and follows it to its end. Roles
 * register in a shared map, which the child's runChildRole searches by name. The constructor
 * builds arguments and environment, then spawns the child with its output sent to a temporary
 * file. isRunning, waitForExit and kill share one status field, which stays -1 until the child has
 * been reaped.
 */
#include "support/ChildProcess.h"

#include <juce_core/juce_core.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mvs::test
{
namespace
{
std::map<std::string, ChildRole>& roles()
{
    // Built on first use, because roles register from static initialisers in other source files,
    // whose order is not fixed.
    static std::map<std::string, ChildRole> registry;
    return registry;
}
} // namespace

bool registerChildRole(const std::string& name, ChildRole role)
{
    roles()[name] = role;
    return true;
}

int runChildRole(const std::string& name, const std::vector<std::string>& args)
{
    const auto found = roles().find(name);
    return found == roles().end() ? 127 : found->second(args);
}

ChildProcess::ChildProcess(const std::string& role, const std::vector<std::string>& args,
                           const Environment& extraEnvironment)
{
    const auto self = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName().toStdString();
    outputPath = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("mvs-child-" + juce::Uuid().toString() + ".log")
                     .getFullPathName()
                     .toStdString();

    std::vector<std::string> argvText { self, childRoleFlag, role };
    argvText.insert(argvText.end(), args.begin(), args.end());

    // The parent's environment, with the test's additions replacing variables of the same name.
    std::vector<std::string> envText;
    // With an addition of HOME=/b, an inherited HOME=/a is dropped here and HOME=/b is appended
    // below, so the child sees one HOME.
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text(*entry);
        const auto name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [key, value] : extraEnvironment)
            replaced = replaced || key == name;
        if (!replaced)
            envText.push_back(text);
    }
    for (const auto& [key, value] : extraEnvironment)
        envText.push_back(key + "=" + value);

    // These pointers refer into argvText and envText, which must stay unchanged until posix_spawn
    // returns.
    std::vector<char*> argv, envp;
    for (auto& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Follows the open action, so standard error shares the file and its write position.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
        processId = pid;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess()
{
    if (isRunning())
        kill();
    juce::File(outputPath).deleteFile();
}

bool ChildProcess::isRunning()
{
    // A reaped child must not be waited for again. After a failed spawn, status stays -1 and
    // waitForExit returns that at once.
    if (processId <= 0 || status >= 0)
        return false;
    int raw = 0;
    if (::waitpid(processId, &raw, WNOHANG) == processId)
    {
        // Exit code 3 gives 3; an abort, signal 6, gives 134.
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return false;
    }
    return true;
}

int ChildProcess::waitForExit(int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (isRunning())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            kill();
            // The stored status is now 137, so a second call returns that instead of -1.
            return -1;
        }
        juce::Thread::sleep(5);
    }
    return status;
}

void ChildProcess::kill()
{
    if (!isRunning())
        return;
    ::kill(processId, SIGKILL);
    int raw = 0;
    ::waitpid(processId, &raw, 0);
    status = 128 + SIGKILL;
}

std::string ChildProcess::output() const
{
    return juce::File(outputPath).loadFileAsString().toStdString();
}
} // namespace mvs::test

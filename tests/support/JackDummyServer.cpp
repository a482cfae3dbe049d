#include "support/JackDummyServer.h"

#include <jack/jack.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace mvs::test
{
namespace
{
std::string randomPart()
{
    std::random_device device;
    std::ostringstream text;
    text << std::hex << device() << device();
    return text.str();
}

std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
    {
        const auto candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool hasExited(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

void silentJackErrors(const char*) {}

} // namespace

// JACK names each client's socket in /dev/shm after the client alone, not its server, so two
// processes whose clients share a name ("JuceJackDummy", "JUCEJack") take each other's
// sockets even on servers of their own. Where the process may (root here and in CI), it
// gets a /dev/shm of its own, once, before its first server: the thread that starts the
// servers, and every thread it starts later (JACK's among them), then see only their own.
bool JackDummyServer::enterPrivateSharedMemory()
{
    static const bool entered = [] {
        if (::unshare(CLONE_NEWNS) != 0)
            return false;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        return ::mount("mvs-jack-shm", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777,size=1g") == 0;
    }();
    return entered;
}

JackDummyServer::JackDummyServer(int sampleRate, int periodFrames)
{
    const char* prefix = std::getenv("MVS_JACK_NAME_PREFIX");
    serverName = std::string(prefix != nullptr && *prefix != 0 ? prefix : "mvs-test-") + std::to_string(::getpid())
                 + "-" + randomPart();
    start(sampleRate, periodFrames);
}

JackDummyServer::JackDummyServer(const std::string& name, int sampleRate, int periodFrames) : serverName(name)
{
    start(sampleRate, periodFrames);
}

void JackDummyServer::start(int sampleRate, int periodFrames)
{
    logPath = (std::filesystem::temp_directory_path() / (serverName + ".log")).string();
    privateSharedMemory = enterPrivateSharedMemory();

    const auto jackd = findProgram("jackd");
    if (jackd.empty())
    {
        std::ofstream(logPath) << "jackd not found (scripts/install-deps.sh --with-tests installs jackd2)\n";
        return;
    }

    // Everything the child needs is prepared here: between fork and exec only
    // async-signal-safe calls are allowed in a process that has threads.
    std::vector<std::string> argText { jackd, "-n", serverName, "--no-realtime", "-d", "dummy",
                                       "-r", std::to_string(sampleRate), "-p", std::to_string(periodFrames) };
    std::vector<std::string> envText;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::string(*entry).rfind("JACK_NO_AUDIO_RESERVATION=", 0) != 0)
            envText.emplace_back(*entry);
    envText.emplace_back("JACK_NO_AUDIO_RESERVATION=1");
    std::vector<char*> argv, envp;
    for (auto& a : argText)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const int logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // The server dies with the thread that started it, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
        if (logFd >= 0)
        {
            ::dup2(logFd, STDOUT_FILENO);
            ::dup2(logFd, STDERR_FILENO);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (logFd >= 0)
        ::close(logFd);
    if (pid < 0)
        return;
    processId = pid;
    running = waitUntilAcceptingClients();
    if (!running)
        stop();
}

JackDummyServer::~JackDummyServer()
{
    stop();
    std::filesystem::remove(logPath);
}

bool JackDummyServer::waitUntilAcceptingClients()
{
    jack_set_error_function(silentJackErrors);
    jack_set_info_function(silentJackErrors);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(startTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (hasExited(processId))
        {
            processId = -1;
            return false;
        }
        jack_status_t status {};
        const auto options = static_cast<jack_options_t>(JackNoStartServer | JackServerName);
        // The probe stays connected while the server runs: a client that leaves just before the
        // next one joins (as the framework's device scan does) can make a loaded server refuse
        // that next client, and the probe's own leaving would be the first such case.
        if (auto* client = jack_client_open("mvs-probe", options, &status, serverName.c_str()))
        {
            probe = client;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void JackDummyServer::stop()
{
    running = false;
    if (probe != nullptr)
        jack_client_close(static_cast<jack_client_t*>(probe));
    probe = nullptr;
    if (processId <= 0)
        return;
    ::kill(processId, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool ended = false;
    while (!(ended = hasExited(processId)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!ended)
    {
        ::kill(processId, SIGKILL);
        int status = 0;
        ::waitpid(processId, &status, 0);
        removeLeftovers();
    }
    processId = -1;
}

void JackDummyServer::kill()
{
    running = false;
    if (processId <= 0)
        return;
    ::kill(processId, SIGKILL);
    int status = 0;
    ::waitpid(processId, &status, 0);
    processId = -1;
    removeLeftovers();
    // The probe's client went with the server; it is only forgotten (libjack lets go of the
    // clients of a dead server at the next client open).
    probe = nullptr;
}

// A killed server leaves its socket and semaphores behind; they carry its unique name.
void JackDummyServer::removeLeftovers()
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored))
        if (entry.path().filename().string().find("_" + serverName + "_") != std::string::npos)
            std::filesystem::remove(entry.path(), ignored);
}

std::string JackDummyServer::log() const
{
    std::ifstream in(logPath);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string JackDummyServer::unusedName() { return "mvs-none-" + std::to_string(::getpid()) + "-" + randomPart(); }

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::string& value)
    : variable(std::move(name))
{
    if (const char* old = std::getenv(variable.c_str()))
    {
        hadValue = true;
        previous = old;
    }
    ::setenv(variable.c_str(), value.c_str(), 1);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (hadValue)
        ::setenv(variable.c_str(), previous.c_str(), 1);
    else
        ::unsetenv(variable.c_str());
}
} // namespace mvs::test

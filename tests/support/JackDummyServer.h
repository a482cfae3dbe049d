#pragma once

#include <string>
#include <sys/types.h>

namespace mvs::test
{
// A real JACK server for one test: Debian's jackd2 with its dummy driver, paced in real time
// like a sound card, under a name no other test run uses. Construction starts it and waits
// until it accepts clients; destruction stops it. The server is started with a parent-death
// signal, so even a test process that crashes or is killed cannot leave it running.
//
//     JackDummyServer jack;                    // 48 kHz, 256-sample periods
//     ASSERT_TRUE(jack.isRunning()) << jack.log();
//     ScopedEnvironmentVariable server("JACK_DEFAULT_SERVER", jack.name()); // for the framework
//
// Names begin with $MVS_JACK_NAME_PREFIX (default "mvs-test-"), then the process id and a
// random part. JACK also names client sockets in /dev/shm by client name alone, so the first
// server of a process moves the process (where it may mount) to a /dev/shm of its own: then
// parallel test runs and other users of the machine never meet.
class JackDummyServer
{
public:
    static constexpr int startTimeoutMs = 20000;

    explicit JackDummyServer(int sampleRate = 48000, int periodFrames = 256);
    // A server under a given name, as one started again after it was stopped or killed.
    JackDummyServer(const std::string& name, int sampleRate, int periodFrames);
    ~JackDummyServer();
    JackDummyServer(const JackDummyServer&) = delete;
    JackDummyServer& operator=(const JackDummyServer&) = delete;

    bool isRunning() const { return running; }
    const std::string& name() const { return serverName; }
    // What jackd printed, for failure messages.
    std::string log() const;
    // Stops the server (SIGTERM, then SIGKILL after 5 s); safe to call twice.
    void stop();
    // Kills the server at once (SIGKILL), as a crash would, and removes what it left in /dev/shm.
    void kill();

    // Whether this process has a /dev/shm of its own (needs the right to mount, as root has):
    // without it, clients of the same name in parallel processes can disturb each other.
    bool hasPrivateSharedMemory() const { return privateSharedMemory; }

    // A name that no server uses, for testing what happens without one.
    static std::string unusedName();

    // Moves this process (once; the calling thread and every thread and child it starts later)
    // to a /dev/shm of its own, where mounting is allowed; false where it is not.
    static bool enterPrivateSharedMemory();

private:
    void start(int sampleRate, int periodFrames);
    bool waitUntilAcceptingClients();
    void removeLeftovers();

    std::string serverName;
    std::string logPath;
    pid_t processId = -1;
    bool running = false;
    bool privateSharedMemory = false;
    void* probe = nullptr; // the jack_client_t that found the server ready
};

// Sets an environment variable for its lifetime and restores the previous state afterwards.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable(std::string name, const std::string& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::string variable;
    bool hadValue = false;
    std::string previous;
};
} // namespace mvs::test

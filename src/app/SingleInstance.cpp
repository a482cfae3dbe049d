#include "app/SingleInstance.h"

#include <mutex>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <poll.h>
 #include <sys/socket.h>
 #include <sys/stat.h>
 #include <sys/un.h>
 #include <unistd.h>
#endif

namespace mvs
{
#if ! JUCE_WINDOWS
namespace
{
constexpr int acceptPollMs = 100; // how soon the listener notices that it should stop
constexpr char quitReply = 'q';

// Both names come from the folder, so each user (and each test HOME) has its own.
juce::String folderKey(const juce::File& folder)
{
    return juce::String(static_cast<juce::int64>(::getuid())) + "-"
           + juce::String::toHexString(folder.getFullPathName().hashCode64());
}

juce::File socketFileFor(const juce::File& folder)
{
    auto file = folder.getChildFile("instance.socket");
    // A socket address holds at most 107 bytes of path; a deeper folder falls back to a name
    // in the temporary folder.
    if (file.getFullPathName().getNumBytesAsUTF8() >= sizeof(sockaddr_un::sun_path))
        file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("marvessa-player-" + folderKey(folder) + ".socket");
    return file;
}

bool makeAddress(const juce::File& file, sockaddr_un& address)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty() || path.getNumBytesAsUTF8() >= sizeof(address.sun_path))
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    path.copyToUTF8(address.sun_path, sizeof(address.sun_path));
    return true;
}

// Waits for the descriptor to become readable; false on time-out or error.
bool waitReadable(int fd, int timeoutMs)
{
    pollfd entry { fd, POLLIN, 0 };
    for (;;)
    {
        const int ready = ::poll(&entry, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

bool sendAll(int fd, const char* bytes, size_t size)
{
    while (size > 0)
    {
        const auto sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// A connected socket to the first process, or -1 when nobody listens there.
int connectToFirst(const juce::File& file)
{
    sockaddr_un address;
    if (!makeAddress(file, address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// A listening socket at the file, replacing a socket that nobody answers on any more.
int listenAt(const juce::File& file)
{
    sockaddr_un address;
    if (!makeAddress(file, address))
        return -1;
    struct stat info {};
    if (::lstat(address.sun_path, &info) == 0)
    {
        if (!S_ISSOCK(info.st_mode))
            return -1; // never remove what is not ours to remove
        ::unlink(address.sun_path);
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Only this user's own programs may hand a command line over.
bool peerIsThisUser(int fd)
{
    ucred peer {};
    socklen_t size = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}
} // namespace

// Accepts hand-overs until asked to stop; each one is read whole (bounded), posted to the
// message thread and answered with the quit reply.
class SingleInstance::Listener : public juce::Thread
{
public:
    Listener(int listeningSocket, const juce::File& file, std::weak_ptr<SingleInstance*> ownerToken)
        : juce::Thread("MVS Instance"), fd(listeningSocket), socketFile(file), owner(std::move(ownerToken))
    {
        startThread();
    }

    ~Listener() override
    {
        stopThread(2000 + acceptPollMs);
        // The name goes before the socket closes: a start arriving in between would find the
        // name refused, listen under it itself, and lose its socket to this unlink.
        // Not File::deleteFile: the framework takes a socket's mode bits for a folder's.
        ::unlink(socketFile.getFullPathName().toRawUTF8());
        ::close(fd);
    }

    void run() override
    {
        while (!threadShouldExit())
        {
            if (!waitReadable(fd, acceptPollMs))
                continue;
            const int connection = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            if (peerIsThisUser(connection))
                serve(connection);
            ::close(connection);
        }
    }

private:
    // Up to the hand-over timeout, in short waits: a stalled peer never keeps the listener
    // from stopping (the destructor waits 2 s, not 5, before the thread would be killed).
    bool waitForHandOverBytes(int connection)
    {
        for (int waited = 0; waited < handOverTimeoutMs; waited += acceptPollMs)
        {
            if (threadShouldExit())
                return false;
            if (waitReadable(connection, acceptPollMs))
                return true;
        }
        return false;
    }

    void serve(int connection)
    {
        juce::MemoryOutputStream text;
        char chunk[4096];
        for (;;)
        {
            if (!waitForHandOverBytes(connection))
                return;
            const auto got = ::recv(connection, chunk, sizeof(chunk), 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return;
            if (got == 0)
                break;
            if (text.getDataSize() + static_cast<size_t>(got) > static_cast<size_t>(maxCommandLineBytes))
                return;
            text.write(chunk, static_cast<size_t>(got));
        }

        const auto commandLine = juce::String::fromUTF8(static_cast<const char*>(text.getData()),
                                                        static_cast<int>(text.getDataSize()));
        juce::MessageManager::callAsync([token = owner, commandLine] {
            if (const auto alive = token.lock())
                (*alive)->deliver(commandLine);
        });
        sendAll(connection, &quitReply, 1);
    }

    const int fd;
    const juce::File socketFile;
    const std::weak_ptr<SingleInstance*> owner;
};

SingleInstance::SingleInstance(const juce::File& appDataFolder)
    : folder(appDataFolder), socketFile(socketFileFor(appDataFolder)),
      lockName("marvessa-player-" + folderKey(appDataFolder)), aliveToken(std::make_shared<SingleInstance*>(this))
{
}

SingleInstance::~SingleInstance()
{
    listener.reset();
    aliveToken.reset();
}

SingleInstance::Claim SingleInstance::claim(const juce::String& commandLine)
{
    jassert(listener == nullptr);

    // The inter-process lock keeps two starts from both finding nobody and both listening;
    // record locks belong to a process, so the mutex does the same between objects of one.
    static std::mutex claimsInThisProcess;
    const std::lock_guard<std::mutex> serialise(claimsInThisProcess);
    // Without the lock (an unusable lock folder, or a start stuck inside its claim) the claim
    // goes on unserialised: at worst two starts at the very same moment both run.
    juce::InterProcessLock lock(lockName);
    const bool locked = lock.enter(2 * handOverTimeoutMs);
    const juce::ScopeGuard release { [&] { if (locked) lock.exit(); } };

    folder.createDirectory();
    if (const int fd = connectToFirst(socketFile); fd >= 0)
    {
        const auto utf8 = commandLine.toUTF8();
        if (sendAll(fd, utf8.getAddress(), utf8.sizeInBytes() - 1))
        {
            ::shutdown(fd, SHUT_WR);
            char reply = 0;
            // A first process that does not answer in time is stuck, not gone: still quit.
            if (waitReadable(fd, handOverTimeoutMs))
                ::recv(fd, &reply, 1, 0);
        }
        ::close(fd);
        return Claim::handedOver;
    }

    if (const int fd = listenAt(socketFile); fd >= 0)
        listener = std::make_unique<Listener>(fd, socketFile, aliveToken);
    return Claim::first;
}

bool SingleInstance::isListening() const { return listener != nullptr; }
#else
class SingleInstance::Listener
{
};

// Windows delivers a second start's command line through the framework itself.
SingleInstance::SingleInstance(const juce::File& appDataFolder) : folder(appDataFolder) {}
SingleInstance::~SingleInstance() = default;
SingleInstance::Claim SingleInstance::claim(const juce::String&) { return Claim::first; }
bool SingleInstance::isListening() const { return false; }
#endif

void SingleInstance::deliver(const juce::String& commandLine)
{
    if (onAnotherInstance)
        onAnotherInstance(commandLine);
}
} // namespace mvs

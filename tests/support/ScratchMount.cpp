/*
 * Mounts a small tmpfs in a namespace of the calling thread, lets the caller put files into it,
 * then makes writes fail by remounting it read-only or by filling it. The constructor stops at the
 * first failed step with the reason in problem, and ready is set only at its end.
 */
#include "support/ScratchMount.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace mvs::test
{
namespace
{
constexpr const char* sizeOption = "size=256k";

std::string lastErrorText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool enterPrivateMountNamespace(std::string& problem)
{
    // unshare() moves only the calling thread, so each thread keeps its own flag; later mounts on
    // that thread reuse the namespace.
    thread_local bool entered = false;
    if (entered)
        return true;
    if (::unshare(CLONE_NEWNS) != 0)
    {
        problem = lastErrorText("unshare(CLONE_NEWNS)");
        return false;
    }
    // Mounts made under a shared root would otherwise propagate to the namespace this one was
    // copied from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    {
        problem = lastErrorText("mount --make-rprivate /");
        return false;
    }
    entered = true;
    return true;
}

// Writes until the file system refuses: after this not one more block can be had.
bool fill(const juce::File& folder, std::string& problem)
{
    const auto path = folder.getChildFile(".filler").getFullPathName();
    const int fd = ::open(path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        problem = lastErrorText("open filler");
        return false;
    }
    std::vector<char> block(4096, 'x');
    for (;;)
    {
        const auto written = ::write(fd, block.data(), block.size());
        // A short write near the end is no failure; the next call reports the full disk.
        if (written > 0)
            continue;
        // errno is saved before close() can overwrite it.
        const int error = written < 0 ? errno : ENOSPC;
        ::close(fd);
        if (error != ENOSPC)
            problem = "filler stopped with " + std::string(std::strerror(error));
        return error == ENOSPC;
    }
}
} // namespace

ScratchMount::ScratchMount(Kind kind, const std::function<void(const juce::File&)>& prepare, const juce::File& over)
    : mountPoint(over != juce::File() ? over
                                      : juce::File::getSpecialLocation(juce::File::tempDirectory)
                                            .getChildFile("mvs-mount-" + juce::Uuid().toString())),
      ownFolder(over == juce::File())
{
    if (!mountPoint.createDirectory().wasOk())
    {
        problem = "cannot create " + mountPoint.getFullPathName().toStdString();
        return;
    }
    if (!enterPrivateMountNamespace(problem))
        return;
    if (::mount("mvs-scratch", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, sizeOption) != 0)
    {
        problem = lastErrorText("mount tmpfs");
        return;
    }
    // Set before the remaining steps, so the destructor unmounts even when one of them fails.
    mounted = true;
    if (prepare)
        prepare(mountPoint);
    if (kind == Kind::readOnly)
    {
        // A remount replaces the flags, so the earlier two are repeated.
        if (::mount(nullptr, mountPoint.getFullPathName().toRawUTF8(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                    nullptr)
            != 0)
        {
            problem = lastErrorText("remount read-only");
            return;
        }
    }
    else if (!fill(mountPoint, problem))
    {
        return;
    }
    ready = true;
}

ScratchMount::~ScratchMount()
{
    // Unmounting comes before the deletion, and acts in the calling thread's namespace, so destroy
    // the object on the thread that built it.
    if (mounted)
        ::umount2(mountPoint.getFullPathName().toRawUTF8(), MNT_DETACH);
    if (ownFolder)
        mountPoint.deleteRecursively();
}
} // namespace mvs::test

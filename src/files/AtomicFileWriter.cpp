#include "files/AtomicFileWriter.h"

#if ! JUCE_WINDOWS
 #include <cstdio>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace mvs
{
namespace
{
#if ! JUCE_WINDOWS
// Makes a finished rename survive a power cut (the file's own data is synced by its stream).
bool syncToDisk(const juce::File& file, int openFlags)
{
    const int fd = ::open(file.getFullPathName().toRawUTF8(), openFlags);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}
#endif

bool writeTemporary(const juce::File& temporary, const void* data, size_t numBytes)
{
    {
        juce::FileOutputStream stream(temporary);
        if (!stream.openedOk())
            return false;
        if (!stream.setPosition(0) || !stream.truncate().wasOk())
            return false;
        if (numBytes > 0 && !stream.write(data, numBytes))
            return false;
        stream.flush(); // also syncs the data to the disk
        if (!stream.getStatus().wasOk())
            return false;
    }
    // The stream reports failed writes but not short ones (a full disk, a size limit), so the
    // length on disk is the real check.
    return temporary.getSize() == static_cast<juce::int64>(numBytes);
}
} // namespace

bool writeFileAtomically(const juce::File& target, const void* data, size_t numBytes)
{
    if (target.getFullPathName().isEmpty() || target.isDirectory())
        return false;
    if (data == nullptr && numBytes > 0)
        return false;

    const auto parent = target.getParentDirectory();
    if (!parent.createDirectory().wasOk() || !parent.isDirectory())
        return false;

    // A sibling, so the final move is a rename within one file system. The temporary file
    // object deletes whatever is left of it when anything below fails.
    juce::TemporaryFile temporary(target);
    if (!writeTemporary(temporary.getFile(), data, numBytes))
        return false;

#if JUCE_WINDOWS
    if (!temporary.overwriteTargetFileWithTemporary())
        return false;
#else
    // A plain rename, never the library's copy fallback: a copy that fails half-way would
    // already have destroyed the old file.
    if (::rename(temporary.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return false;
    syncToDisk(parent, O_RDONLY | O_DIRECTORY); // makes the rename itself durable; best effort
#endif
    return true;
}

bool writeFileAtomically(const juce::File& target, const juce::String& utf8Text)
{
    const auto* bytes = utf8Text.toRawUTF8();
    return writeFileAtomically(target, bytes, utf8Text.getNumBytesAsUTF8());
}
} // namespace mvs

/*
 * Replaces a file's contents by writing a randomly named sibling and then moving it onto the
 * target. writeFileAtomically checks its arguments, creates the folder and hands over to
 * replaceWithTemporary, which has a POSIX and a Windows form. On POSIX the writer keeps its
 * temporary locked until the rename is done, and removeStaleTemporaries deletes only what it can
 * lock, so the two can run at once in different processes. Failures are passed up as errno values,
 * with 0 for success.
 */
#include "files/AtomicFileWriter.h"

#include <cerrno>

#if ! JUCE_WINDOWS
 #include <cstdio>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace mvs
{
namespace
{
constexpr int randomDigits = 16;
constexpr const char* temporaryEnding = ".tmp";

bool isLowerHex(juce::juce_wchar c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

juce::File uniqueTemporaryFor(const juce::File& target)
{
    const auto name = temporaryNameFor(target.getFileName(), static_cast<juce::uint64>(juce::Random::getSystemRandom().nextInt64()));
    return target.getSiblingFile(name);
}

#if ! JUCE_WINDOWS
// Read straight after the failed call, before another one can change errno. It never returns 0, so
// a failure cannot pass for success.
int lastError() { return errno != 0 ? errno : EIO; }

// Creates the folder and its missing parents; 0 or the error of the first level that failed.
int createFolderTree(const juce::File& folder)
{
    if (folder.isDirectory())
        return 0;
    if (folder.exists())
        return ENOTDIR;
    const auto parent = folder.getParentDirectory();
    // The root is its own parent, which ends the recursion.
    if (parent != folder)
        if (const int error = createFolderTree(parent); error != 0)
            return error;
    if (::mkdir(folder.getFullPathName().toRawUTF8(), 0777) == 0)
        return 0;
    // Saved before isDirectory runs, since that may change errno. EEXIST counts as success when
    // another process made the folder after the check above.
    const int error = lastError();
    return (error == EEXIST && folder.isDirectory()) ? 0 : error;
}

// write may take fewer bytes than asked: if 60 of 100 go through, the next pass sends the other
// 40. An interrupted call is repeated, and a write of zero bytes becomes an error so the loop
// cannot spin forever.
int writeAll(int fd, const char* bytes, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write(fd, bytes, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        if (written == 0)
            return EIO;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

// Makes a finished rename survive a power cut.
void syncFolder(const juce::File& folder)
{
    // The new name is an entry in the folder, so syncing the file alone does not cover it. Failure
    // is not reported, because the target is already replaced by then.
    const int fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

FileWriteResult replaceWithTemporary(const juce::File& target, const void* data, size_t numBytes)
{
    juce::File temporary;
    int fd = -1;
    // Tries up to eight names. O_EXCL refuses a name already in use, which leads to another try;
    // any other open error ends the write.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
    {
        temporary = uniqueTemporaryFor(target);
        fd = ::open(temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return { lastError() };
        }
        // Held until the rename is done: it tells a sweep at another start that this writer
        // is alive. A sweep that came between the creation and the lock has unlinked the file.
        ::flock(fd, LOCK_EX);
        // A link count of 0 means a sweep removed the name while this writer waited for the lock.
        // Renaming would then fail, so the loop starts over with a new file.
        struct stat status {};
        if (::fstat(fd, &status) == 0 && status.st_nlink == 0)
        {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return { EEXIST };

    // The bytes must be on disk before the rename, or a power cut could leave the target's name on
    // incomplete contents.
    int error = writeAll(fd, static_cast<const char*>(data), numBytes);
    if (error == 0 && ::fsync(fd) != 0)
        error = lastError();
    // A plain rename, never a copy: a copy that fails half-way would already have destroyed
    // the old file.
    if (error == 0 && ::rename(temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        error = lastError();
    // Cleaned up before close, which drops the lock, so a sweep cannot take the file in between.
    if (error != 0)
        ::unlink(temporary.getFullPathName().toRawUTF8());
    ::close(fd);
    if (error == 0)
        syncFolder(target.getParentDirectory()); // best effort
    return { error };
}
#else
int createFolderTree(const juce::File& folder)
{
    // The JUCE call gives no errno value, so EACCES stands for every failure here.
    return folder.createDirectory().wasOk() && folder.isDirectory() ? 0 : EACCES;
}

FileWriteResult replaceWithTemporary(const juce::File& target, const void* data, size_t numBytes)
{
    const auto temporary = uniqueTemporaryFor(target);
    bool written = false;
    {
        // The inner scope closes the stream before the size is read and the file is moved.
        juce::FileOutputStream stream(temporary);
        written = stream.openedOk() && (numBytes == 0 || stream.write(data, numBytes));
        // Flushed before the status is read, so an error in writing buffered bytes is still
        // noticed.
        stream.flush();
        written = written && stream.getStatus().wasOk();
    }
    written = written && temporary.getSize() == static_cast<juce::int64>(numBytes);
    if (written && temporary.moveFileTo(target))
        return {};
    temporary.deleteFile();
    return { EIO };
}
#endif
} // namespace

// For settings.json and a random part of 0xab this gives .settings.json.00000000000000ab.tmp. The
// padding fixes the digit count, which isTemporaryName relies on to find them from the end.
juce::String temporaryNameFor(const juce::String& targetName, juce::uint64 randomPart)
{
    return "." + targetName + "." + juce::String::toHexString(static_cast<juce::int64>(randomPart)).paddedLeft('0', randomDigits)
           + temporaryEnding;
}

bool isTemporaryName(const juce::String& fileName)
{
    // "." + at least one character + "." + the digits + ".tmp"
    const int endingLength = static_cast<int>(std::char_traits<char>::length(temporaryEnding));
    // 1 + 1 + 1 + 16 + 4 = 23 characters. In the shortest name the digits start at index 3, so
    // reading the character before them stays within the string.
    const int minimumLength = 1 + 1 + 1 + randomDigits + endingLength;
    if (fileName.length() < minimumLength || !fileName.startsWithChar('.') || !fileName.endsWith(temporaryEnding))
        return false;
    const int digitsEnd = fileName.length() - endingLength;
    const int digitsStart = digitsEnd - randomDigits;
    if (fileName[digitsStart - 1] != '.')
        return false;
    for (int i = digitsStart; i < digitsEnd; ++i)
        if (!isLowerHex(fileName[i]))
            return false;
    return true;
}

int removeStaleTemporaries(const juce::File& folder)
{
    int removed = 0;
    if (!folder.isDirectory())
        return removed;
    // Looks in this folder alone, not in its subfolders.
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (!isTemporaryName(file.getFileName()))
            continue;
#if ! JUCE_WINDOWS
        // O_NOFOLLOW makes the open fail on a symbolic link with a matching name, which is then
        // left alone.
        const int fd = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // A lock that cannot be had belongs to a writer that is still running.
        const bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        // Unlinked while the lock is held: a writer waiting for it then finds the link count at 0
        // and starts over.
        if (abandoned && ::unlink(file.getFullPathName().toRawUTF8()) == 0)
            ++removed;
        ::close(fd);
#else
        if (file.deleteFile())
            ++removed;
#endif
    }
    return removed;
}

FileWriteResult writeFileAtomically(const juce::File& target, const void* data, size_t numBytes)
{
    // Null data is accepted for zero bytes, which writes an empty file.
    if (target.getFullPathName().isEmpty() || (data == nullptr && numBytes > 0))
        return { EINVAL };
    if (target.isDirectory())
        return { EISDIR };
    // A sibling, so the final move is a rename within one file system.
    if (const int error = createFolderTree(target.getParentDirectory()); error != 0)
        return { error };
    return replaceWithTemporary(target, data, numBytes);
}

FileWriteResult writeFileAtomically(const juce::File& target, const juce::String& utf8Text)
{
    // The pointer refers to the string's own storage, and the byte count leaves out the
    // terminating null, so none ends up in the file.
    const auto* bytes = utf8Text.toRawUTF8();
    return writeFileAtomically(target, bytes, utf8Text.getNumBytesAsUTF8());
}
} // namespace mvs

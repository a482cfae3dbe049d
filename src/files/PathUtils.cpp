#include "files/PathUtils.h"

#include <sys/stat.h>

namespace mvs
{
juce::String fileNamePart(const juce::String& path)
{
    const int cut = juce::jmax(path.lastIndexOfChar('/'), path.lastIndexOfChar('\\'));
    return cut < 0 ? path : path.substring(cut + 1);
}

juce::File fileFromStoredPath(const juce::String& path)
{
    if (path.isEmpty() || !juce::File::isAbsolutePath(path))
        return {};
#if ! JUCE_WINDOWS
    // A backslash is a legal name character here once the path has begun with a '/'; before
    // that it marks a path from Windows ("D:\\Sons", "~\\x"), which names nothing on this system.
    const int slash = path.indexOfChar('/');
    const int backslash = path.indexOfChar('\\');
    if (backslash >= 0 && (slash < 0 || backslash < slash))
        return {};
#endif
    return juce::File(path);
}

bool pathsEqual(const juce::String& a, const juce::String& b)
{
#if JUCE_WINDOWS || JUCE_MAC
    return a.equalsIgnoreCase(b);
#else
    return a == b;
#endif
}

bool isRegularFile(const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;
    struct stat info {};
    return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}

std::unique_ptr<juce::InputStream> openRegularFile(const juce::File& file)
{
    if (!isRegularFile(file))
        return nullptr;
    auto stream = std::make_unique<juce::FileInputStream>(file);
    if (stream->failedToOpen())
        return nullptr;
    return stream;
}

std::int64_t modificationTimeMs(const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return 0;
    struct stat info {};
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}
} // namespace mvs

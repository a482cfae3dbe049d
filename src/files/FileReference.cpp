/*
 * Gives access to a file known by a local path, a bookmark or both, choosing between them afresh
 * on each call. The choice lies in usesBookmark: a path that names a regular file wins, and the
 * bookmark serves only when the path does not. On the bookmark route the installed resolver does
 * the work, and without one the result is null, zero, false or empty. The location methods follow
 * the same choice, so their answer can change when the local file appears or disappears.
 */
#include "files/FileReference.h"

#include "files/BookmarkResolver.h"
#include "files/PathUtils.h"

namespace mvs
{
namespace
{
bool pathIsRegularFile(const juce::String& path)
{
    return isRegularFile(fileFromStoredPath(path));
}
} // namespace

FileReference::FileReference(const juce::File& file)
    : path(file.getFullPathName()), fileName(fileNamePart(file.getFullPathName()))
{
}

// The text is kept exactly as given, even if it comes from another platform; it is converted to a
// local file only on use.
FileReference::FileReference(const juce::String& pathText)
    : path(pathText), fileName(fileNamePart(pathText))
{
}

bool FileReference::usesBookmark() const
{
    // Without a bookmark this is false even for a dead path, so callers then take the path branch
    // and must cope with a missing file.
    return bookmark.isNotEmpty() && (path.isEmpty() || !pathIsRegularFile(path));
}

bool FileReference::existsAsFile() const
{
    if (path.isNotEmpty() && pathIsRegularFile(path))
        return true;
    if (bookmark.isEmpty())
        return false;
    // The local shared pointer keeps the resolver alive until the call is over, even if another
    // one is installed meanwhile.
    if (auto resolver = getBookmarkResolver())
        return resolver->describe(bookmark).exists;
    return false;
}

std::unique_ptr<juce::InputStream> FileReference::createInputStream() const
{
    if (usesBookmark())
    {
        if (auto resolver = getBookmarkResolver())
            return resolver->createInputStream(bookmark);
        return nullptr;
    }
    return openRegularFile(fileFromStoredPath(path));
}

juce::int64 FileReference::sizeInBytes() const
{
    if (usesBookmark())
    {
        if (auto resolver = getBookmarkResolver())
            return resolver->describe(bookmark).sizeInBytes;
        return 0;
    }
    const auto file = fileFromStoredPath(path);
    // A folder or a missing file counts as 0 bytes.
    return isRegularFile(file) ? file.getSize() : 0;
}

juce::int64 FileReference::lastModifiedMs() const
{
    if (usesBookmark())
    {
        if (auto resolver = getBookmarkResolver())
            return resolver->describe(bookmark).lastModifiedMs;
        return 0;
    }
    return modificationTimeMs(fileFromStoredPath(path));
}

juce::String FileReference::displayName() const
{
    // The cheapest source comes first: the stored name, then the path text, and only then the
    // resolver, which may have to touch the disk.
    if (fileName.isNotEmpty())
        return fileName;
    if (path.isNotEmpty())
    {
        // The name of the normalised path: a trailing separator does not hide the last name.
        const auto local = fileFromStoredPath(path);
        return fileNamePart(local.getFullPathName().isNotEmpty() ? local.getFullPathName()
                                                                 : path.trimCharactersAtEnd("/\\"));
    }
    if (bookmark.isNotEmpty())
        if (auto resolver = getBookmarkResolver())
            return resolver->describe(bookmark).name;
    return {};
}

juce::String FileReference::locationName() const
{
    // This also covers a reference that has neither path nor bookmark.
    if (!usesBookmark())
        return juce::String::fromUTF8("este computador");

    juce::String authority;
    if (bookmark.startsWith("content://"))
        authority = bookmark.fromFirstOccurrenceOf("content://", false, false).upToFirstOccurrenceOf("/", false, false);
    if (authority.isEmpty())
        return {};

    // Providers are matched by prefix, so longer authorities of the same family count; the two
    // Android system providers below must match exactly.
    if (authority.startsWith("com.google.android.apps.docs")) return "Google Drive";
    if (authority.startsWith("com.microsoft.skydrive")) return "OneDrive";
    if (authority.startsWith("com.dropbox")) return "Dropbox";
    if (authority.startsWith("com.box.android")) return "Box";
    if (authority.startsWith("mega.privacy")) return "MEGA";
    if (authority == "com.android.externalstorage.documents")
        return bookmark.contains("primary") ? juce::String("aparelho") : juce::String::fromUTF8("cartão de memória");
    if (authority == "com.android.providers.downloads.documents")
        return "Downloads do aparelho";
    return {};
}

bool FileReference::isCloudLocation() const
{
    // Compares the very names locationName returns, so a renamed or added cloud service has to be
    // changed in both methods.
    const auto where = locationName();
    return where == "Google Drive" || where == "OneDrive" || where == "Dropbox" || where == "Box" || where == "MEGA";
}
} // namespace mvs

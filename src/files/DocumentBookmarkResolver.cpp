/*
 * Maps a file URL to a local file and reports its details, opens it, lists its children or finds a
 * descendant by relative path. Bookmarks are turned into files by documentFor, whose empty File
 * for any other scheme makes describe return its defaults and listTree an empty list. Lookup by
 * path is built on listTree: findChild lists one folder for each name it has to match and carries
 * the matching child's bookmark into the next step.
 */
#include "files/DocumentBookmarkResolver.h"

#include "files/PathUtils.h"

namespace mvs
{
namespace
{
constexpr int maxLoggedBookmarkChars = 110;

bool isFileUrl(const juce::String& bookmark)
{
    return bookmark.isNotEmpty() && juce::URL(bookmark).getScheme() == "file";
}

// The local file or folder a bookmark names, or an empty File when it names none.
juce::File documentFor(const juce::String& bookmark)
{
    // The scheme is tested first because getLocalFile expects a file URL.
    if (!isFileUrl(bookmark))
        return {};
    const auto file = juce::URL(bookmark).getLocalFile();
    return file.getFullPathName().isEmpty() ? juce::File() : file;
}

juce::String quoted(const juce::String& bookmark)
{
    // Caps the bookmark at 110 characters to keep log lines short; a shorter one is logged whole.
    return "\"" + bookmark.substring(0, maxLoggedBookmarkChars) + "\"";
}
} // namespace

juce::String DocumentBookmarkResolver::bookmarkForFile(const juce::File& file)
{
    return juce::URL(file).toString(false);
}

BookmarkResolver::Description DocumentBookmarkResolver::describe(const juce::String& bookmark) const
{
    const auto file = documentFor(bookmark);
    Description description;
    // The untouched description says exists = false, with an empty name and zero size and time.
    if (file.getFullPathName().isEmpty() || !file.exists())
        return description;

    description.exists = true;
    description.isDirectory = file.isDirectory();
    description.name = file.getFileName();
    // A folder's own length on disk is no size a user would recognise.
    description.sizeInBytes = description.isDirectory ? 0 : file.getSize();
    description.lastModifiedMs = modificationTimeMs(file);
    return description;
}

std::unique_ptr<juce::InputStream> DocumentBookmarkResolver::createInputStream(const juce::String& bookmark) const
{
    return openRegularFile(documentFor(bookmark));
}

int DocumentBookmarkResolver::openDescriptor(const juce::String& bookmark) const
{
    // Only the two failures are logged; a bookmark that names an existing file returns -1 without
    // a line.
    if (!isFileUrl(bookmark))
        juce::Logger::writeToLog("MVS fd: sem rota -> " + quoted(bookmark));
    else if (!documentFor(bookmark).existsAsFile())
        juce::Logger::writeToLog("MVS fd: nem documento nem arquivo -> " + quoted(bookmark));
    return -1;
}

std::vector<BookmarkResolver::TreeEntry> DocumentBookmarkResolver::listTree(const juce::String& treeBookmark) const
{
    std::vector<TreeEntry> entries;
    const auto folder = documentFor(treeBookmark);
    // A missing folder, a plain file and a foreign scheme all give an empty list, so findChild
    // simply finds no match.
    if (!folder.isDirectory())
        return entries;

    for (const auto& child : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = child.getFile();
        entries.push_back({ file.getFileName(), bookmarkForFile(file), child.isDirectory() });
    }
    return entries;
}

juce::String DocumentBookmarkResolver::findChild(const juce::String& treeBookmark, const juce::String& relativePath) const
{
    juce::StringArray components;
    // "Sons\Piano//a.sf2" becomes Sons, Piano, a.sf2: backslashes count as separators and the
    // empty part between the two slashes is dropped.
    components.addTokens(relativePath.replaceCharacter('\\', '/'), "/", "");
    components.removeEmptyStrings(false);

    // If no names remain, as for an empty path or ".", the tree's own bookmark is returned without
    // a check that it exists.
    auto current = treeBookmark;
    for (int i = 0; i < components.size(); ++i)
    {
        const auto& component = components[i];
        if (component == ".")
            continue;
        // This also refuses "a/../b", although that path would end inside the tree.
        if (component == "..")
            return {}; // a path may not climb out of its tree

        // In "Sons/Piano/a.sf2" only a.sf2 is last. It may be a file or a folder and may differ in
        // case, while Sons and Piano must be folders whose names match exactly.
        const bool isLast = i == components.size() - 1;
        juce::String picked;
        juce::String caseInsensitiveMatch;
        for (const auto& child : listTree(current))
        {
            if (!isLast)
            {
                if (child.isDirectory && child.name == component)
                {
                    picked = child.bookmark;
                    break;
                }
                continue;
            }
            if (child.name == component)
            {
                picked = child.bookmark;
                break;
            }
            // The last one wins when several names differ from the wanted one only by case.
            if (child.name.toUpperCase() == component.toUpperCase())
                caseInsensitiveMatch = child.bookmark;
        }
        // An exact match takes precedence even when a name differing only by case was listed
        // before it.
        if (picked.isEmpty())
            picked = caseInsensitiveMatch;
        if (picked.isEmpty())
            return {};
        current = picked;
    }
    return current;
}
} // namespace mvs

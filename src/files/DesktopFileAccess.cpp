/*
 * Opens the system's dialogs without blocking, filters what they return before passing it to the
 * caller's callback, and turns stored paths into text for display. Both kinds of pick share one
 * chooser member, so starting either replaces the chooser of the pick before it. The factory at
 * the end also fills the slot that getBookmarkResolver reads.
 */
#include "files/DesktopFileAccess.h"

#include "files/DocumentBookmarkResolver.h"
#include "files/PathUtils.h"

namespace mvs
{
juce::String DesktopFileAccess::soundFilesTitle() { return "Importar timbres (SF2 / SFZ)"; }

juce::String DesktopFileAccess::folderTitle() { return "Importar pasta de timbres"; }

juce::String DesktopFileAccess::soundFilePatterns()
{
#if JUCE_WINDOWS || JUCE_MAC
    return "*.sf2;*.sf3;*.sfz";
#else
    return "*.sf2;*.sf3;*.sfz;*.SF2;*.SF3;*.SFZ";
#endif
}

std::vector<FileAccess::PickedFile> DesktopFileAccess::filterPickedFiles(const juce::Array<juce::File>& results)
{
    std::vector<PickedFile> picked;
    // A cancelled dialog has no results, so the list stays empty. The bookmark is left empty
    // because a plain path is enough here.
    for (const auto& file : results)
        if (file.getFullPathName().isNotEmpty() && isRegularFile(file))
            picked.push_back({ file.getFullPathName(), {} });
    return picked;
}

juce::File DesktopFileAccess::filterPickedFolder(const juce::File& result)
{
    // A cancelled dialog yields an empty File, which is no directory and so comes back empty as
    // well.
    return result.isDirectory() ? result : juce::File();
}

void DesktopFileAccess::pickSoundFiles(FilesCallback callback)
{
    // The lambda owns its callback and never touches this object, so it stays valid however
    // long the dialog lives.
    chooser = std::make_unique<juce::FileChooser>(soundFilesTitle(), juce::File(), soundFilePatterns(), true);
    chooser->launchAsync(soundFileFlags, [callback = std::move(callback)](const juce::FileChooser& closed) {
        auto picked = filterPickedFiles(closed.getResults());
        // Calling an empty std::function would throw, so a caller may pass none.
        if (callback)
            callback(std::move(picked));
    });
}

void DesktopFileAccess::pickFolder(FolderCallback callback)
{
    chooser = std::make_unique<juce::FileChooser>(folderTitle(), juce::File(), juce::String(), true);
    chooser->launchAsync(folderFlags, [callback = std::move(callback)](const juce::FileChooser& closed) {
        if (callback)
            callback(filterPickedFolder(closed.getResult()), juce::String());
    });
}

juce::String DesktopFileAccess::displayPath(const juce::String& path) const
{
    if (path.isEmpty())
        return {};
    if (juce::File::isAbsolutePath(path))
    {
        // A stored path from another platform ("D:\\Sons") is shown as it was written.
        const auto local = fileFromStoredPath(path);
        return local.getFullPathName().isEmpty() ? path : local.getFullPathName();
    }
    // Whichever separator comes first decides. "Sons\piano.sf2" has a backslash at 4 and no slash
    // (-1), so it is shown as written; "banks/a\b.sf2" has the slash at 5 before the backslash at
    // 7 and goes on to be resolved.
    const int slash = path.indexOfChar('/');
    const int backslash = path.indexOfChar('\\');
    if (backslash >= 0 && (slash < 0 || backslash < slash))
        return path;
    // A relative path is shown against the process's current directory, so the text changes when
    // that directory does.
    return juce::File::getCurrentWorkingDirectory().getChildFile(path).getFullPathName();
}

juce::String DesktopFileAccess::storageNote() const
{
    return juce::String::fromUTF8("Os arquivos permanecem onde est\xc3\xa3o; a biblioteca guarda apenas refer\xc3\xaancias.");
}

std::unique_ptr<FileAccess> createFileAccess()
{
    setBookmarkResolver(std::make_unique<DocumentBookmarkResolver>());
    return std::make_unique<DesktopFileAccess>();
}
} // namespace mvs

// Importing files, folders and document trees into the library, and re-checking its entries.
#include "storage/LibraryManager.h"

#include "files/BookmarkResolver.h"
#include "formats/LoadPipeline.h"

#include <algorithm>

namespace mvs
{
namespace
{
// The text before the last "."; the whole name when that would be empty.
juce::String stemOf(const juce::String& fileName)
{
    // Only the last extension goes: "Piano.v2.sf2" gives "Piano.v2", while ".sf2" stays whole.
    const int dot = fileName.lastIndexOfChar('.');
    const auto stem = dot < 0 ? fileName : fileName.substring(0, dot);
    return stem.isEmpty() ? fileName : stem;
}

// A size of zero or less counts as unknown and agrees with anything: 0 and 500 agree, 400 and 500
// do not.
bool sizesAgree(std::int64_t a, std::int64_t b)
{
    return a <= 0 || b <= 0 || a == b;
}

juce::String limitLine()
{
    return "Limite de " + juce::String(LibraryManager::maxFilesPerImport) + " arquivos por importacao atingido.";
}

bool isInstrumentExtension(const juce::String& name)
{
    const int dot = name.lastIndexOfChar('.');
    // The dot is kept in ext, so a file named just "sf2" is not taken. Lower-casing lets
    // "PIANO.SF2" through.
    const auto ext = (dot < 0 ? name : name.substring(dot)).toLowerCase();
    return ext == ".sf2" || ext == ".sf3" || ext == ".sfz";
}

// Used when an import meets an existing entry: what the new reference leaves empty must not wipe
// what the entry already knows.
void copyIfNotEmpty(juce::String& target, const juce::String& value)
{
    if (value.isNotEmpty())
        target = value;
}
} // namespace

void LibraryManager::ImportResult::add(const ImportResult& other)
{
    added += other.added;
    updated += other.updated;
    ignored += other.ignored;
    problems.addArray(other.problems);
}

// Checks run from cheap to costly: the file exists, its format is recognised, its contents can be
// probed. On false, problem holds the reason and the entry keeps its old name, size, time and
// instruments, though format may have changed. On true, problem may still carry a warning, so
// callers look at both.
bool LibraryManager::validateEntry(LibraryEntry& entry, juce::String& problem)
{
    if (!entry.file.existsAsFile())
    {
        problem = loadErrorText(LoadError::fileNotFound);
        return false;
    }
    entry.format = static_cast<std::int32_t>(detectInstrumentFormat(entry.file));
    if (entry.format == static_cast<std::int32_t>(InstrumentFormat::unknown))
    {
        problem = loadErrorText(LoadError::invalidFormat);
        return false;
    }
    InstrumentProbe probe;
    const auto code = probeInstrument(entry.file, probe);
    if (code != LoadError::ok)
    {
        problem = loadErrorText(code);
        return false;
    }

    // fileName is refreshed first because the display name is cut from it. The size and time
    // stored next are what refresh compares to decide whether the file must be probed again.
    entry.file.fileName = entry.file.displayName();
    entry.name = stemOf(entry.file.fileName);
    entry.sizeBytes = entry.file.sizeInBytes();
    entry.modifiedMs = entry.file.lastModifiedMs();
    entry.missing = false;
    entry.instruments.clear();
    // Instruments beyond maxInstrumentsPerEntry are dropped silently, which bounds the memory and
    // the saved size of one entry.
    const auto count = std::min<size_t>(probe.instruments.size(), maxInstrumentsPerEntry);
    entry.instruments.assign(probe.instruments.begin(), probe.instruments.begin() + static_cast<std::ptrdiff_t>(count));

    // Compressed samples do not fail the entry: it is listed with its instruments, and the message
    // is passed on as a warning.
    if (entry.format == static_cast<std::int32_t>(InstrumentFormat::soundFont2) && probe.hasCompressedSamples)
        problem = loadErrorText(LoadError::unsupported);
    return true;
}

// Called once an entry is known to be good, to drop missing entries that look like the same file.
// An entry whose file is still present stays, even with an equal name and size.
void LibraryManager::removeMissingDuplicatesOf(const juce::String& id)
{
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const LibraryEntry& e) { return e.id == id; });
    if (it == entries.end())
        return;
    // Copied out of the entry, because erase_if moves elements while the predicate still needs
    // these values.
    const auto fileName = it->file.fileName;
    const auto size = it->sizeBytes;
    std::erase_if(entries, [&](const LibraryEntry& e) {
        return e.id != id && e.missing && e.file.fileName.equalsIgnoreCase(fileName) && sizesAgree(size, e.sizeBytes);
    });
}

// Reports the outcome for one file: added, updated or ignored goes up by one, and problems may
// hold a line in any of the three cases. A failed check of a new file adds no entry.
LibraryManager::ImportResult LibraryManager::importFile(const FileReference& file, const juce::String& folder)
{
    ImportResult result;
    const auto displayName = file.displayName();
    auto addProblem = [&](const juce::String& problem) { result.problems.add(displayName + ": " + problem); };

    // An existing entry, found by its path or bookmark, or else as the same file at another place.
    auto matched = std::find_if(entries.begin(), entries.end(), [&](const LibraryEntry& e) {
        // The tests for empty text are needed because entries from document trees have no path;
        // without them two empty paths would count as the same place.
        return (file.path.isNotEmpty() && e.file.path == file.path)
               || (file.bookmark.isNotEmpty() && e.file.bookmark == file.bookmark);
    });
    const bool byLocation = matched != entries.end();
    if (!byLocation && displayName.isNotEmpty())
    {
        const auto size = file.sizeInBytes();
        // Name and size stand in for identity here. "Felt.sf2" of 1000 bytes, moved to another
        // folder, finds its old entry and keeps its id. The entry need not be marked missing, so a
        // second copy with equal name and size also lands on the first entry.
        matched = std::find_if(entries.begin(), entries.end(), [&](const LibraryEntry& e) {
            return e.file.fileName.equalsIgnoreCase(displayName) && sizesAgree(size, e.sizeBytes);
        });
    }

    if (matched != entries.end())
    {
        auto& entry = *matched;
        // A match by name and size means the file is at a new place, so the path is taken over.
        // After a match by bookmark the stored path stays.
        if (!byLocation)
            copyIfNotEmpty(entry.file.path, file.path);
        copyIfNotEmpty(entry.file.bookmark, file.bookmark);
        copyIfNotEmpty(entry.file.treeBookmark, file.treeBookmark);
        copyIfNotEmpty(entry.folder, folder);
        juce::String problem;
        if (validateEntry(entry, problem))
        {
            ++result.updated;
            if (problem.isNotEmpty())
                addProblem(problem);
            removeMissingDuplicatesOf(entry.id);
        }
        else
        {
            // When the place matched, the file may be there but unreadable as an instrument, so
            // its existence is asked again. After a match by name, a failed check marks the entry
            // missing in either case.
            entry.missing = byLocation ? !entry.file.existsAsFile() : true;
            ++result.ignored;
            addProblem(problem);
        }
        return result;
    }

    // The limit applies only to new entries; a full library can still update the ones it has.
    if (static_cast<int>(entries.size()) >= maxEntries)
    {
        ++result.ignored;
        result.problems.add(displayName + ": biblioteca cheia");
        return result;
    }

    LibraryEntry entry;
    entry.id = juce::Uuid().toString();
    entry.file = file;
    entry.folder = folder;
    entry.addedMs = juce::Time::currentTimeMillis();
    juce::String problem;
    if (!validateEntry(entry, problem))
    {
        ++result.ignored;
        addProblem(problem);
        return result;
    }
    if (problem.isNotEmpty())
        addProblem(problem);
    // Taken before the move on the next line, which leaves entry.id unspecified.
    const auto id = entry.id;
    entries.push_back(std::move(entry));
    removeMissingDuplicatesOf(id);
    // Sorting moves entries about, so pointers from an earlier search no longer hold after an
    // import. Names that differ only in case keep their relative order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LibraryEntry& a, const LibraryEntry& b) { return a.name.compareIgnoreCase(b.name) < 0; });
    ++result.added;
    return result;
}

// Files are first collected and then imported, so the limit is settled before the library changes.
// Problems with single files do not stop the rest; they gather in the result.
LibraryManager::ImportResult LibraryManager::importFolder(const juce::File& folder)
{
    ImportResult result;
    if (!folder.isDirectory())
    {
        result.problems.add(folder.getFileName() + ": pasta nao encontrada");
        logImportSummary(folder.getFullPathName(), 0, result);
        return result;
    }

    // Linux names are case-sensitive: list everything and compare extensions ignoring case.
    juce::Array<juce::File> taken;
    for (const auto& item : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFiles,
                                                          juce::File::FollowSymlinks::noCycles))
    {
        const auto file = item.getFile();
        if (!isInstrumentExtension(file.getFileName()))
            continue;
        // Tested after the extension, so other files do not use up the limit, and a folder with
        // exactly maxFilesPerImport instrument files gives no message.
        if (taken.size() >= maxFilesPerImport)
        {
            result.problems.add(limitLine());
            break;
        }
        // Names such as "._Piano.sf2" have a matching extension but are left out.
        if (!file.getFileName().startsWithChar('.'))
            taken.add(file);
    }

    const auto topName = folder.getFileName().isNotEmpty() ? folder.getFileName() : juce::String("Pasta");
    for (const auto& file : taken)
    {
        // For the chosen folder Pianos, a file in Pianos/Grand/Felt gets "Pianos/Grand/Felt", and
        // one directly in Pianos gives "." and so just "Pianos". The slashes are made uniform
        // because folder filtering and folderNames split on '/'.
        auto relative = file.getParentDirectory().getRelativePathFrom(folder).replaceCharacter('\\', '/');
        if (relative == "." || relative.startsWith(".."))
            relative.clear();
        const auto libraryFolder = relative.isEmpty() ? topName : topName + "/" + relative;
        result.add(importFile(FileReference(file), libraryFolder));
    }
    logImportSummary(folder.getFullPathName(), taken.size(), result);
    return result;
}

// Does for a document tree what importFolder does for a directory, but through bookmarks: the
// resolver lists the nodes, and without a resolver there is nothing to walk.
LibraryManager::ImportResult LibraryManager::importTree(const juce::String& treeBookmark)
{
    ImportResult result;
    const auto resolver = getBookmarkResolver();
    if (resolver == nullptr || treeBookmark.isEmpty())
    {
        result.problems.add("Acesso a pastas nao disponivel nesta plataforma.");
        logImportSummary(treeBookmark, 0, result);
        return result;
    }

    auto topName = resolver->describe(treeBookmark).name;
    if (topName.isEmpty())
        topName = "Pasta";

    struct Taken
    {
        FileReference file;
        juce::String folder;
    };
    std::vector<Taken> taken;
    bool limitHit = false;

    // A std::function gives the lambda a name it can call itself by. It captures locals by
    // reference, so it must not outlive this call.
    std::function<void(const juce::String&, const juce::String&, int)> walk =
        [&](const juce::String& node, const juce::String& libraryFolder, int depth) {
            // The chosen tree has depth 0, and nodes at depth maxTreeDepth are still listed.
            // Deeper ones are skipped without a message.
            if (depth > maxTreeDepth || limitHit || static_cast<int>(taken.size()) >= maxFilesPerImport)
                return;
            for (const auto& child : resolver->listTree(node))
            {
                if (limitHit)
                    return;
                if (static_cast<int>(taken.size()) >= maxFilesPerImport)
                {
                    result.problems.add(limitLine());
                    // The flag makes the callers up the recursion return as well, so the limit
                    // message is added once and not again at each level.
                    limitHit = true;
                    return;
                }
                if (child.name.startsWithChar('.'))
                    continue;
                if (child.isDirectory)
                    walk(child.bookmark, libraryFolder + "/" + child.name, depth + 1);
                else if (isInstrumentExtension(child.name))
                {
                    // path stays empty, so importFile recognises the file by its bookmark.
                    // treeBookmark is the folder that directly holds the file, not the tree the
                    // user chose.
                    FileReference ref;
                    ref.fileName = child.name;
                    ref.bookmark = child.bookmark;
                    ref.treeBookmark = node;
                    taken.push_back({ ref, libraryFolder });
                }
            }
        };
    walk(treeBookmark, topName, 0);

    for (const auto& item : taken)
        result.add(importFile(item.file, item.folder));
    logImportSummary(topName, static_cast<int>(taken.size()), result);
    return result;
}

// Brings the entries up to date without adding, removing or reordering them. Missing files stay
// listed and lose the mark once they are found again.
void LibraryManager::refresh()
{
    for (auto& entry : entries)
    {
        entry.name = stemOf(entry.file.fileName);
        if (!entry.file.existsAsFile())
        {
            entry.missing = true;
            continue;
        }
        entry.missing = false;
        // Probing is costly, so it runs only when time or size differs from what was stored. If
        // validation fails, the stored values stay old and the next refresh tries again.
        if (entry.file.lastModifiedMs() != entry.modifiedMs || entry.file.sizeInBytes() != entry.sizeBytes)
        {
            juce::String ignoredProblem;
            validateEntry(entry, ignoredProblem);
        }
    }
}

void LibraryManager::logImportSummary(const juce::String& name, int filesTaken, const ImportResult& result)
{
    juce::String line;
    line << "MVS importPasta: \"" << name << "\" " << filesTaken << " encontrado(s)"
         << " -> add=" << result.added << " atualizados=" << result.updated << " ignorados=" << result.ignored;
    // A large import can gather thousands of problems; the joined text is cut to 600 characters to
    // keep the log line short.
    if (!result.problems.isEmpty())
        line << "  problemas: " << result.problems.joinIntoString(" | ").substring(0, 600);
    juce::Logger::writeToLog(line);
}
} // namespace mvs

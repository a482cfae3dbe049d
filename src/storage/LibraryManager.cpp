/*
 * Keeps the library's entries in memory and stores them as one JSON file. The constructor loads
 * the file, dropping items that cannot be used, and save writes the whole list back. Searching,
 * folder listing and removal work on the same entries vector and touch no file, so a change lasts
 * only once save is called. An unusable file found by load is noted in damaged, and save has to
 * deal with that note before it overwrites anything.
 */
#include "storage/LibraryManager.h"

#include "files/AppSettings.h"
#include "files/AtomicFileWriter.h"
#include "files/JsonWriter.h"
#include "files/PathUtils.h"
#include "files/JsonReader.h"

#include <algorithm>
#include <array>
#include <set>

namespace mvs
{
namespace
{
// A library of 5000 entries with hundreds of presets each stays far below this.
constexpr std::int64_t maxLibraryFileBytes = std::int64_t{256} << 20;

// The counterpart of formatToText: a new format needs a line in both, or it comes back as unknown
// after a save and load. The saved text does not depend on the numeric codes.
std::int32_t formatFromText(const juce::String& text)
{
    if (text == "sf2") return static_cast<std::int32_t>(InstrumentFormat::soundFont2);
    if (text == "sfz") return static_cast<std::int32_t>(InstrumentFormat::sfz);
    return static_cast<std::int32_t>(InstrumentFormat::unknown);
}

juce::String formatToText(std::int32_t format)
{
    if (format == static_cast<std::int32_t>(InstrumentFormat::soundFont2)) return "sf2";
    if (format == static_cast<std::int32_t>(InstrumentFormat::sfz)) return "sfz";
    return "unknown";
}

// The caller must pass an object. Absent keys read as empty text, zero or false, so a file without
// the optional keys still loads; load then decides whether the result is usable.
LibraryEntry entryFromVar(const juce::var& v)
{
    LibraryEntry e;
    e.id = v["id"].toString();
    e.file.path = v["path"].toString();
    e.file.fileName = v["fileName"].toString();
    e.file.bookmark = v["bookmark"].toString();
    e.file.treeBookmark = v["treeBookmark"].toString();
    e.name = v["name"].toString();
    e.folder = v["folder"].toString();
    e.format = formatFromText(v["format"].toString());
    // The reader delivers small numbers as int and larger ones as int64; the conversion through
    // juce::int64 takes both.
    e.sizeBytes = static_cast<std::int64_t>(static_cast<juce::int64>(v["sizeBytes"]));
    e.modifiedMs = static_cast<std::int64_t>(static_cast<juce::int64>(v["modifiedMs"]));
    e.addedMs = static_cast<std::int64_t>(static_cast<juce::int64>(v["addedMs"]));
    e.missing = static_cast<bool>(v["missing"]);
    // getArray gives null when the key is absent or is no array, and the entry then has no
    // instruments. Elements that are not objects are skipped.
    if (const auto* list = v["instruments"].getArray())
        for (const auto& item : *list)
            if (item.isObject())
                e.instruments.push_back({ static_cast<int>(item["index"]), static_cast<int>(item["bank"]),
                                          static_cast<int>(item["program"]), item["name"].toString() });
    return e;
}

juce::var entryToVar(const LibraryEntry& e)
{
    auto* o = new juce::DynamicObject();
    // The var takes a reference at once, so the object is owned while it is being filled.
    juce::var holder(o);
    o->setProperty("id", e.id);
    o->setProperty("path", e.file.path);
    o->setProperty("fileName", e.file.fileName);
    // Empty optional texts are left out of the file; entryFromVar reads an absent key as empty, so
    // nothing is lost.
    if (e.file.bookmark.isNotEmpty()) o->setProperty("bookmark", e.file.bookmark);
    if (e.file.treeBookmark.isNotEmpty()) o->setProperty("treeBookmark", e.file.treeBookmark);
    o->setProperty("format", formatToText(e.format));
    o->setProperty("name", e.name);
    o->setProperty("sizeBytes", static_cast<juce::int64>(e.sizeBytes));
    o->setProperty("modifiedMs", static_cast<juce::int64>(e.modifiedMs));
    o->setProperty("addedMs", static_cast<juce::int64>(e.addedMs));
    o->setProperty("missing", e.missing);
    if (e.folder.isNotEmpty()) o->setProperty("folder", e.folder);
    juce::Array<juce::var> instruments;
    for (const auto& info : e.instruments)
    {
        auto* i = new juce::DynamicObject();
        i->setProperty("index", info.index);
        i->setProperty("bank", info.bank);
        i->setProperty("program", info.program);
        i->setProperty("name", info.name);
        instruments.add(juce::var(i));
    }
    o->setProperty("instruments", instruments);
    return holder;
}
} // namespace

// Leftover temporary files are cleared before the library is read. With an empty path both the
// cleanup and the reading are skipped, and the library starts empty.
LibraryManager::LibraryManager(const juce::File& file) : libraryFile(file)
{
    if (libraryFile.getFullPathName().isNotEmpty())
        removeStaleTemporaries(libraryFile.getParentDirectory());
    load();
}

juce::File LibraryManager::fileIn(const juce::File& dataFolder) { return dataFolder.getChildFile("library.json"); }

juce::File LibraryManager::defaultLibraryFile() { return fileIn(getAppDataFolder()); }

// Starts by clearing entries and the damage note, so after a failed read the library is empty and
// not half old, half new.
void LibraryManager::load()
{
    entries.clear();
    damaged.clear();
    if (libraryFile.getFullPathName().isEmpty())
        return;
    const auto root = JsonReader::readFile(libraryFile, maxLibraryFileBytes);
    // list points into root, so root has to stay alive until the loop below is done.
    const auto* list = root["entries"].getArray();
    // The empty list is what an empty library is saved as; anything else unusable is kept.
    if (!root.isObject() || root["format"].toString() != "mvs-library" || list == nullptr)
    {
        // A file that does not exist is simply a library not saved yet, so only an existing
        // regular file is noted as damaged. The note is what makes save keep the old contents
        // first.
        if (isRegularFile(libraryFile))
            damaged.noteUnreadable(libraryFile,
                                   DamagedFileKeeper::reasonForUnreadableJson(libraryFile, maxLibraryFileBytes,
                                                                              root.isObject() ? root : juce::var()));
        return;
    }
    if (list->isEmpty())
        return;

    for (const auto& item : *list)
    {
        // Counts accepted entries, so skipped items do not use up the limit. Entries past
        // maxEntries are not loaded, and the next save leaves them out of the file.
        if (static_cast<int>(entries.size()) >= maxEntries)
            break;
        if (!item.isObject())
            continue;
        auto e = entryFromVar(item);
        // The id is needed for removal and a path or bookmark for finding the file; an item
        // without them is dropped while the rest still load.
        if (e.id.isEmpty() || (e.file.path.isEmpty() && e.file.bookmark.isEmpty()))
            continue;
        // importFile compares file names to recognise moved files, so a name is derived from the
        // path when none was stored. This must precede the next step, which may use it as the
        // display name.
        if (e.file.fileName.isEmpty() && e.file.path.isNotEmpty())
            e.file.fileName = fileNamePart(e.file.path);
        if (e.name.isEmpty())
            e.name = e.file.fileName;
        entries.push_back(std::move(e));
    }
}

bool LibraryManager::save()
{
    auto* root = new juce::DynamicObject();
    juce::var holder(root);
    root->setProperty("format", "mvs-library");
    // Written for readers of the file; load checks the format text but not this number.
    root->setProperty("version", 1);
    juce::Array<juce::var> list;
    list.ensureStorageAllocated(static_cast<int>(entries.size()));
    for (const auto& e : entries)
        list.add(entryToVar(e));
    root->setProperty("entries", list);
    // The damaged file must be kept before it is replaced. If that fails nothing is written, the
    // old file stays in place, and the failure is recorded and returned like a failed write.
    FileWriteResult result { damaged.keepBeforeOverwrite(libraryFile) };
    if (result.ok())
        result = writeFileAtomically(libraryFile, JsonWriter::toMultiLine(holder));
    saveStatus.record(libraryFile, result);
    return result.ok();
}

namespace
{
// The letter at position i here is replaced by the one at position i in plainLetters, so both
// strings must keep the same length and order. fromUTF8 is needed because the plain constructor
// expects ASCII.
const juce::String& accentedLetters()
{
    static const juce::String from = juce::String::fromUTF8("áàãâäéèêëíìîïóòõôöúùûüçÁÀÃÂÄÉÈÊËÍÌÎÏÓÒÕÔÖÚÙÛÜÇ");
    return from;
}

const juce::String& plainLetters()
{
    static const juce::String to = "aaaaaeeeeiiiiooooouuuucAAAAAEEEEIIIIOOOOOUUUUC";
    return to;
}

// foldAccents for one character: the accented letters (all within U+00C0..U+00FF) become
// plain ones, then lower case.
juce::juce_wchar foldCharacter(juce::juce_wchar c)
{
    // Plain ASCII is by far the commonest case in a search and needs neither the table nor a
    // library call.
    if (c < 128)
        return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    // Built once, on the first call that needs it. Each slot starts as its own character, so
    // letters without a plain form, such as ñ, pass unchanged. É is U+00C9, slot 9, which holds E
    // and is then lowered to e.
    static const auto plainOf = []
    {
        std::array<juce::juce_wchar, 64> table {};
        for (int i = 0; i < 64; ++i)
            table[static_cast<size_t>(i)] = static_cast<juce::juce_wchar>(0xC0 + i);
        for (int i = 0; i < accentedLetters().length(); ++i)
            table[static_cast<size_t>(accentedLetters()[i] - 0xC0)] = plainLetters()[i];
        return table;
    }();
    if (c >= 0xC0 && c <= 0xFF)
        c = plainOf[static_cast<size_t>(c - 0xC0)];
    return juce::CharacterFunctions::toLowerCase(c);
}

// Whether foldAccents(text) contains the folded needle (not empty, no white space at either
// end, so trimming the text cannot change the answer), without building any string: a search
// folds the names of thousands of entries and their presets at every keystroke.
bool foldedTextContains(const juce::String& text, const std::vector<juce::juce_wchar>& needle)
{
    // front needs a needle with at least one character; search tests for an empty one before it
    // calls this.
    const auto first = needle.front();
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        if (foldCharacter(p.getAndAdvance()) != first)
            continue;
        // A copy runs ahead while p stays just after the first match, so a failed attempt resumes
        // at the next character. Looking for "aab" in "aaab", the try at the first a fails and the
        // one at the second succeeds.
        auto rest = p;
        size_t matched = 1;
        while (matched < needle.size() && !rest.isEmpty() && foldCharacter(rest.getAndAdvance()) == needle[matched])
            ++matched;
        if (matched == needle.size())
            return true;
    }
    return false;
}
} // namespace

// Must give the same letters as foldCharacter, since the query is folded here and the searched
// names there. A difference would make some names impossible to find.
juce::String LibraryManager::foldAccents(const juce::String& text)
{
    return text.replaceCharacters(accentedLetters(), plainLetters()).toLowerCase().trim();
}

bool LibraryManager::isInFolder(const LibraryEntry& entry, const juce::String& folder)
{
    // The added slash keeps "Pianos" from taking in "Pianos2", while "Pianos/Grand" still belongs
    // to it. An empty folder stands for the whole library.
    return folder.isEmpty() || entry.folder == folder || entry.folder.startsWith(folder + "/");
}

// The pointers lead into entries, so they hold only until the library next changes. Results keep
// the order of entries.
std::vector<const LibraryEntry*> LibraryManager::search(const juce::String& query, const juce::String& folder) const
{
    const auto folded = foldAccents(query);
    std::vector<juce::juce_wchar> needle;
    // The query is unpacked into characters once, so that comparing does not decode it again for
    // each name.
    for (auto p = folded.getCharPointer(); !p.isEmpty();)
        needle.push_back(p.getAndAdvance());
    const auto matches = [&needle](const juce::String& text) { return foldedTextContains(text, needle); };

    std::vector<const LibraryEntry*> result;
    for (const auto& e : entries)
    {
        if (!isInFolder(e, folder))
            continue;
        // An empty query matches each entry in the folder. Instrument names are tried only when
        // the entry's own names fail, and the loop stops at the first hit.
        bool found = needle.empty() || matches(e.name) || matches(e.file.fileName);
        for (size_t i = 0; !found && i < e.instruments.size(); ++i)
            found = matches(e.instruments[i].name);
        if (found)
            result.push_back(&e);
    }
    return result;
}

juce::StringArray LibraryManager::folderNames() const
{
    // Thousands of entries share a few folders: each distinct folder is split into its levels once.
    std::set<juce::String> distinct;
    for (const auto& e : entries)
        if (e.folder.isNotEmpty())
            distinct.insert(e.folder);

    juce::StringArray result;
    // text is a copy because the loop shortens it. "Pianos/Grand/Felt" adds itself, then
    // "Pianos/Grand", then "Pianos", so parent folders appear even when no file lies directly in
    // them.
    for (auto text : distinct)
    {
        while (text.isNotEmpty())
        {
            result.addIfNotAlreadyThere(text);
            // Without this break the loop would not end: with no slash left, upToLastOccurrenceOf
            // returns the text unchanged.
            if (!text.containsChar('/'))
                break;
            text = text.upToLastOccurrenceOf("/", false, false);
        }
    }
    result.sortNatural();
    return result;
}

// False means no entry had this id, so the caller can tell whether there is a change to save.
bool LibraryManager::removeById(const juce::String& id)
{
    const auto before = entries.size();
    std::erase_if(entries, [&](const LibraryEntry& e) { return e.id == id; });
    return entries.size() != before;
}

int LibraryManager::removeFolder(const juce::String& folder)
{
    // isInFolder takes an empty folder to mean the whole library, so without this test an empty
    // name would remove all entries.
    if (folder.isEmpty())
        return 0;
    const auto before = entries.size();
    // Subfolders go as well: removing "Pianos" also drops entries under "Pianos/Grand". The files
    // on disk are not touched.
    std::erase_if(entries, [&](const LibraryEntry& e) { return isInFolder(e, folder); });
    return static_cast<int>(before - entries.size());
}
} // namespace mvs

/*
 * Holds recent files, search directories and named values in memory and moves them to and from a
 * JSON file. Construction sweeps leftover temporaries and loads; after that the setters change
 * memory alone until save writes everything out. The typed get and set overloads all pass through
 * getValue and setValue, with numbers also filtered by getNumber. load and save share the
 * damaged-file keeper: one notes an unreadable file, the other consults it before overwriting.
 */
#include "files/AppSettings.h"

#include "files/AtomicFileWriter.h"
#include "files/JsonReader.h"
#include "files/JsonWriter.h"
#include "files/PathUtils.h"

#include <cmath>

namespace mvs
{
namespace
{
// A real settings file is a few KiB; anything this large is broken or hostile.
constexpr juce::int64 maxSettingsFileBytes = 4 * 1024 * 1024;

// A missing or non-array value adds nothing, and an element that is not a string is skipped
// without losing the rest.
void appendStrings(const juce::var& list, juce::StringArray& into)
{
    if (const auto* items = list.getArray())
        for (const auto& item : *items)
            if (item.isString())
                into.add(item.toString());
}

juce::var toJsonArray(const juce::StringArray& strings)
{
    juce::Array<juce::var> items;
    items.ensureStorageAllocated(strings.size());
    for (const auto& s : strings)
        items.add(s);
    return items;
}
} // namespace

juce::File getAppDataFolder()
{
    auto base = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
#if ! JUCE_WINDOWS
    // Without a reported folder the names land at the file-system root, as a relative path
    // would on a drive; an empty juce::File cannot take children.
    if (base.getFullPathName().isEmpty())
        base = juce::File("/");
#endif
    return base.getChildFile("Marvessa").getChildFile("Player");
}

AppSettings::AppSettings(const juce::File& settingsFile)
    : file(settingsFile)
{
    // Without a path there is no folder to sweep, and load then leaves the store empty.
    if (file.getFullPathName().isNotEmpty())
        removeStaleTemporaries(file.getParentDirectory());
    load();
}

juce::File AppSettings::fileIn(const juce::File& dataFolder) { return dataFolder.getChildFile("settings.json"); }

void AppSettings::load()
{
    // Cleared before any early return, so a reload never mixes old entries with new ones and a
    // failed read leaves an empty store.
    recentFiles.clear();
    searchDirectories.clear();
    values.clear();
    damaged.clear();

    if (file.getFullPathName().isEmpty())
        return;
    const auto root = JsonReader::readFile(file, maxSettingsFileBytes);
    auto* object = root.getDynamicObject();
    if (object == nullptr)
    {
        // A path with no regular file, as on a first start, is not noted as damaged.
        if (isRegularFile(file))
            damaged.noteUnreadable(file, DamagedFileKeeper::reasonForUnreadableJson(file, maxSettingsFileBytes, root));
        return;
    }

    // Looking up an absent name gives a void value, which the steps below treat as nothing stored.
    const auto& members = object->getProperties();
    appendStrings(members["recentFiles"], recentFiles);
    appendStrings(members["searchDirectories"], searchDirectories);
    if (auto* stored = members["values"].getDynamicObject())
        for (const auto& entry : stored->getProperties())
            values.set(entry.name, entry.value);
}

bool AppSettings::save()
{
    auto* root = new juce::DynamicObject();
    // DynamicObject is reference counted: this var owns the tree from here and frees it on return.
    const juce::var keep(root);
    root->setProperty("recentFiles", toJsonArray(recentFiles));
    root->setProperty("searchDirectories", toJsonArray(searchDirectories));
    auto* stored = new juce::DynamicObject();
    for (const auto& entry : values)
        stored->setProperty(entry.name, entry.value);
    root->setProperty("values", juce::var(stored));

    // If setting the damaged file aside fails, that error becomes the result and the write is
    // skipped, so the file is not overwritten.
    FileWriteResult result { damaged.keepBeforeOverwrite(file) };
    if (result.ok())
        result = writeFileAtomically(file, JsonWriter::toMultiLine(keep));
    saveStatus.record(file, result);
    return result.ok();
}

juce::var AppSettings::getValue(const juce::String& key, const juce::var& defaultValue) const
{
    // An Identifier must not be empty, hence the test first. The clone is a deep copy, so a caller
    // who changes a returned array or object does not alter the store.
    if (key.isNotEmpty())
        if (const auto* stored = values.getVarPointer(juce::Identifier(key)))
            return stored->clone();
    return defaultValue;
}

double AppSettings::getNumber(const juce::String& key, double fallback) const
{
    const auto value = getValue(key, fallback);
    if (!(value.isInt() || value.isInt64() || value.isDouble() || value.isBool() || value.isString()))
        return fallback;
    // A stored double or text can still convert to infinity or NaN, so finiteness is tested after
    // the conversion.
    const auto number = static_cast<double>(value);
    return std::isfinite(number) ? number : fallback;
}

void AppSettings::setValue(const juce::String& key, const juce::var& value)
{
    if (key.isEmpty())
        return; // no identifier can hold an empty name, and no reader asks for one
    // Cloned on the way in as well, so later changes to the caller's array or object do not reach
    // the store.
    values.set(juce::Identifier(key), value.clone());
}

juce::String AppSettings::get(const TextSetting& key) const
{
    // The default is UTF-8 text; building the String straight from a char pointer would expect
    // plain ASCII.
    return getValue(key.name, juce::String(juce::CharPointer_UTF8(key.defaultValue))).toString();
}

// A stored number also works as a switch: anything but 0 reads as true.
bool AppSettings::get(const FlagSetting& key) const { return static_cast<bool>(getValue(key.name, key.defaultValue)); }

double AppSettings::get(const NumberSetting& key) const { return getNumber(key.name, key.defaultValue); }

int AppSettings::get(const WholeSetting& key) const
{
    const auto stored = getNumber(key.name, key.defaultValue);
    // A stored 2.7 becomes 3 with nearest and 2 otherwise. The limits are applied while the value
    // is still a double, so 1e12 ends at the maximum instead of overflowing the int.
    const auto whole = key.rounding == WholeSetting::Rounding::nearest ? std::round(stored) : std::trunc(stored);
    return static_cast<int>(juce::jlimit(static_cast<double>(key.minimum), static_cast<double>(key.maximum), whole));
}

void AppSettings::set(const TextSetting& key, const juce::String& value) { setValue(key.name, value); }

void AppSettings::set(const FlagSetting& key, bool value) { setValue(key.name, value); }

void AppSettings::set(const NumberSetting& key, double value) { setValue(key.name, value); }

void AppSettings::set(const WholeSetting& key, int value) { setValue(key.name, value); }

void AppSettings::addSearchDirectory(const juce::File& folder)
{
    if (!folder.isDirectory())
        return;
    const auto path = folder.getFullPathName();
    // Removing before inserting moves a known folder to the front instead of listing it twice; the
    // comparison is case-sensitive. The loop below also shortens a list that was loaded over-long.
    searchDirectories.removeString(path, false);
    searchDirectories.insert(0, path);
    while (searchDirectories.size() > maxSearchDirectories)
        searchDirectories.remove(searchDirectories.size() - 1);
}

void AppSettings::addRecentFile(const juce::File& recentFile)
{
    // Only an empty path is refused; a file that does not exist is still listed.
    const auto path = recentFile.getFullPathName();
    if (path.isEmpty())
        return;
    recentFiles.removeString(path, false);
    recentFiles.insert(0, path);
    while (recentFiles.size() > maxRecentFiles)
        recentFiles.remove(recentFiles.size() - 1);
    // Comes after the list update and ignores a parent that is not an existing folder.
    addSearchDirectory(recentFile.getParentDirectory());
}
} // namespace mvs

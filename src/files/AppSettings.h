#pragma once

#include "files/DamagedFileKeeper.h"
#include "files/SaveStatus.h"
#include "files/SettingsKeys.h"

#include <juce_core/juce_core.h>

namespace mvs
{
// ~/.config/Marvessa/Player on Linux (the user's application-data folder); creates nothing.
juce::File getAppDataFolder();

// The store behind "settings.json": recent files, search directories and named values.
// Message thread only. Reads the file once at construction; writers call save() themselves.
// A file that cannot be read is kept aside at the first save, and every save's outcome goes
// to the save status, which logs and tells the screen when saving stops working.
class AppSettings
{
public:
    static constexpr int maxRecentFiles = 40;
    static constexpr int maxSearchDirectories = 20;

    // Also removes temporaries that a save killed mid-way left in the file's folder.
    explicit AppSettings(const juce::File& settingsFile);
    // "settings.json" inside a data folder (the application-data folder in both deliverables).
    static juce::File fileIn(const juce::File& dataFolder);
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    void load();
    bool save();

    juce::var getValue(const juce::String& key, const juce::var& defaultValue) const;
    // The stored value as a number by the var rules (a text gives the number it starts with:
    // "7" is 7, "loud" is 0), else the fallback: the file is outside input, so void, arrays,
    // objects and non-finite values never reach a conversion undefined for them. Callers clamp.
    double getNumber(const juce::String& key, double fallback) const;
    void setValue(const juce::String& key, const juce::var& value);

    // The keys of settingsKeys, each by its kind: default and range come from the key. Writers
    // store the value as given (a whole number as a number, a switch as true or false).
    juce::String get(const TextSetting& key) const;
    bool get(const FlagSetting& key) const;
    double get(const NumberSetting& key) const;
    int get(const WholeSetting& key) const;
    void set(const TextSetting& key, const juce::String& value);
    void set(const FlagSetting& key, bool value);
    void set(const NumberSetting& key, double value);
    void set(const WholeSetting& key, int value);

    void addSearchDirectory(const juce::File& folder);
    void addRecentFile(const juce::File& file);

    const juce::File& getFile() const noexcept { return file; }
    const juce::StringArray& getRecentFiles() const noexcept { return recentFiles; }
    const juce::StringArray& getSearchDirectories() const noexcept { return searchDirectories; }
    const juce::NamedValueSet& getValues() const noexcept { return values; }
    SaveStatus& getSaveStatus() noexcept { return saveStatus; }

private:
    juce::File file;
    juce::StringArray recentFiles;
    juce::StringArray searchDirectories;
    juce::NamedValueSet values;
    DamagedFileKeeper damaged;
    SaveStatus saveStatus;
};
} // namespace mvs

// A memory-only settings store for these tests until the real one is on this branch. Every
// definition is weak, so the real implementation in mvs_core takes over wherever it is linked.
#include "files/AppSettings.h"

namespace mvs
{
__attribute__((weak)) juce::File getAppDataFolder()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Marvessa")
        .getChildFile("Player");
}

__attribute__((weak)) AppSettings::AppSettings(const juce::File& settingsFile) : file(settingsFile) {}
__attribute__((weak)) void AppSettings::load() {}
__attribute__((weak)) bool AppSettings::save() { return true; }

__attribute__((weak)) juce::var AppSettings::getValue(const juce::String& key, const juce::var& defaultValue) const
{
    return values.getWithDefault(juce::Identifier(key), defaultValue);
}

__attribute__((weak)) void AppSettings::setValue(const juce::String& key, const juce::var& value)
{
    values.set(juce::Identifier(key), value);
}

__attribute__((weak)) void AppSettings::addSearchDirectory(const juce::File& folder)
{
    searchDirectories.addIfNotAlreadyThere(folder.getFullPathName());
}

__attribute__((weak)) void AppSettings::addRecentFile(const juce::File& f)
{
    recentFiles.addIfNotAlreadyThere(f.getFullPathName());
}
} // namespace mvs

#include "plugin/PluginProgramList.h"

#include "storage/PresetManager.h"

#include <algorithm>

namespace mvs
{
const char* const PluginProgramList::unusedName = "-";

int PluginProgramList::programFor(int presetIndex, int storedPresets) noexcept
{
    const auto index = presetIndex >= 0 ? presetIndex : storedPresets;
    return std::clamp(index, 0, numPrograms - 1);
}

bool PluginProgramList::update(const PresetManager& presets, const juce::File& currentPresetFile)
{
    const auto& entries = presets.entries();
    std::array<juce::String, numPrograms> fresh;
    for (size_t i = 0; i < fresh.size(); ++i)
        fresh[i] = i < entries.size() ? entries[i].name : juce::String(unusedName);

    const auto index = currentPresetFile == juce::File() ? -1 : presets.indexOf(currentPresetFile);
    const auto program = programFor(index, static_cast<int>(std::min<size_t>(entries.size(), numPrograms)));

    bool namesChanged = false;
    {
        const juce::SpinLock::ScopedLockType hold(lock);
        if (fresh != names)
        {
            // Swapped, not copied: the old strings are released below, outside the lock.
            std::swap(fresh, names);
            namesChanged = true;
        }
    }
    const auto previous = current.exchange(program, std::memory_order_acq_rel);
    return namesChanged || previous != program;
}

juce::String PluginProgramList::name(int index) const
{
    if (index < 0 || index >= numPrograms)
        return unusedName;
    const juce::SpinLock::ScopedLockType hold(lock);
    return names[static_cast<size_t>(index)];
}
} // namespace mvs

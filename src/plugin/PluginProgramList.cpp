/*
 * Maps the stored presets onto a fixed number of program slots that other threads can read while
 * update replaces them. update works on a private copy of the slots, loads what changed, then
 * swaps the result in under a spin lock; the readers take the same lock just long enough to copy a
 * string, file or shared pointer. Calls to update must not overlap, as each starts from the slots
 * the last one left.
 */
#include "plugin/PluginProgramList.h"

#include "files/PathUtils.h"
#include "storage/PresetManager.h"

#include <algorithm>

namespace mvs
{
const char* const PluginProgramList::unusedName = "-";

int PluginProgramList::programFor(int presetIndex, int storedPresets) noexcept
{
    // A session that is no stored preset shows as the first unused slot: with 3 presets, -1 gives
    // program 3. When every slot is taken, it falls on the last one.
    const auto index = presetIndex >= 0 ? presetIndex : storedPresets;
    return std::clamp(index, 0, numPrograms - 1);
}

bool PluginProgramList::update(const PresetManager& presets, const juce::File& currentPresetFile)
{
    const auto& entries = presets.entries();
    const auto count = static_cast<int>(std::min<size_t>(entries.size(), numPrograms));

    // Presets are loaded from disk into this copy, because a reader spinning on the lock must not
    // wait for file access.
    std::array<Slot, numPrograms> fresh;
    {
        const juce::SpinLock::ScopedLockType hold(lock);
        fresh = slots;
    }
    for (size_t i = 0; i < fresh.size(); ++i)
    {
        auto& slot = fresh[i];
        if (static_cast<int>(i) >= count)
        {
            slot = Slot();
            slot.name = unusedName;
            continue;
        }
        const auto& entry = entries[i];
        // Unchanged files keep their loaded preset. One that failed to load stays null and is
        // therefore tried again at each update.
        if (slot.preset == nullptr || slot.file != entry.file || slot.modified != entry.modified)
        {
            Preset loaded;
            slot.preset = presets.load(entry.file, loaded) ? std::make_shared<const Preset>(std::move(loaded)) : nullptr;
        }
        slot.name = entry.name;
        slot.file = entry.file;
        slot.modified = entry.modified;
    }

    const auto index = currentPresetFile == juce::File() ? -1 : presets.indexOf(currentPresetFile);
    // A preset stored beyond the last slot counts as none here, while programFor clamps its index
    // to the last program.
    const auto currentStored = index < count ? index : -1;
    const auto program = programFor(index, count);

    bool namesChanged = false;
    {
        const juce::SpinLock::ScopedLockType hold(lock);
        // Names are compared before the swap, while slots still holds the old ones.
        for (size_t i = 0; i < fresh.size(); ++i)
            namesChanged = namesChanged || fresh[i].name != slots[i].name;
        // Swapped, not copied: the old strings and presets are released below, outside the lock.
        std::swap(fresh, slots);
        currentFile = currentStored >= 0 ? currentPresetFile : juce::File();
    }
    stored.store(count, std::memory_order_release);
    currentIndex.store(currentStored, std::memory_order_release);
    const auto previous = current.exchange(program, std::memory_order_acq_rel);
    return namesChanged || previous != program;
}

juce::String PluginProgramList::name(int index) const
{
    if (index < 0 || index >= numPrograms)
        return unusedName;
    const juce::SpinLock::ScopedLockType hold(lock);
    return slots[static_cast<size_t>(index)].name;
}

juce::File PluginProgramList::file(int index) const
{
    if (index < 0 || index >= numPrograms)
        return {};
    const juce::SpinLock::ScopedLockType hold(lock);
    return slots[static_cast<size_t>(index)].file;
}

juce::File PluginProgramList::currentPresetFile() const
{
    const juce::SpinLock::ScopedLockType hold(lock);
    return currentFile;
}

std::shared_ptr<const Preset> PluginProgramList::preset(int index) const
{
    if (index < 0 || index >= numPrograms)
        return nullptr;
    const juce::SpinLock::ScopedLockType hold(lock);
    return slots[static_cast<size_t>(index)].preset;
}

int PluginProgramList::indexOf(const juce::File& presetFile) const
{
    if (presetFile == juce::File())
        return -1;
    // Unused slots lie past this count and are not searched.
    const auto count = storedPresets();
    const juce::SpinLock::ScopedLockType hold(lock);
    for (int i = 0; i < count; ++i)
        if (pathsEqual(slots[static_cast<size_t>(i)].file.getFullPathName(), presetFile.getFullPathName()))
            return i;
    return -1;
}
} // namespace mvs

#pragma once

#include "storage/Preset.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

namespace mvs
{
class PresetManager;

// The host's view of the programs: always 128 names (the stored presets in the preset
// manager's order, then "-"), each stored preset's content, and the current program. The
// message thread rebuilds it from the presets; the host reads it on any thread, so readers never
// touch the preset manager's list, which a rescan may be replacing at that moment, and a host's
// program change can put the preset's values in place without reading a file on its thread.
class PluginProgramList
{
public:
    static constexpr int numPrograms = 128;
    static const char* const unusedName; // "-"

    // Message thread. `currentPresetFile` is the session's current preset (empty when none).
    // A preset file is read again only when its entry changed. True when a name or the current
    // program changed.
    bool update(const PresetManager& presets, const juce::File& currentPresetFile);

    // Any thread. Before the first update: program 0, no stored presets and empty names; "-"
    // outside 0..127.
    int currentProgram() const noexcept { return current.load(std::memory_order_acquire); }
    // The stored preset's index that is current, -1 when the session is none of them.
    int currentPreset() const noexcept { return currentIndex.load(std::memory_order_acquire); }
    int storedPresets() const noexcept { return stored.load(std::memory_order_acquire); }
    juce::String name(int index) const;
    juce::File file(int index) const;
    juce::File currentPresetFile() const;
    // Null outside the stored presets and for a preset that could not be read.
    std::shared_ptr<const Preset> preset(int index) const;
    // The index of a stored preset's file, -1 when it is none of them.
    int indexOf(const juce::File& presetFile) const;

    // The program a host would show for the current preset: its index when it is stored
    // (127 for any later one). A session that is no stored preset shows the first slot past the
    // stored presets, so that every stored preset, the first one included, still counts as a
    // change for hosts that skip selecting what they think is current (only when all 128 slots
    // hold presets does the last one stand in).
    static int programFor(int presetIndex, int storedPresets) noexcept;

private:
    struct Slot
    {
        juce::String name;
        juce::File file;
        juce::Time modified;
        std::shared_ptr<const Preset> preset;

        bool operator==(const Slot& other) const
        {
            return name == other.name && file == other.file && modified == other.modified && preset == other.preset;
        }
    };

    // Guards slots and currentFile; held only to copy strings and pointers (reference counts).
    mutable juce::SpinLock lock;
    std::array<Slot, numPrograms> slots;
    juce::File currentFile;
    std::atomic<int> current { 0 };
    std::atomic<int> currentIndex { -1 };
    std::atomic<int> stored { 0 };
};
} // namespace mvs

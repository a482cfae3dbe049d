#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace mvs
{
class PresetManager;

// The host's view of the programs: always 128 names (the stored presets in the preset
// manager's order, then "-") and the current program. The message thread rebuilds it from the
// presets; the host reads it on any thread, so readers never touch the preset manager's list,
// which a rescan may be replacing at that moment.
class PluginProgramList
{
public:
    static constexpr int numPrograms = 128;
    static const char* const unusedName; // "-"

    // Message thread. `currentPresetFile` is the session's current preset (empty when none).
    // True when a name or the current program changed.
    bool update(const PresetManager& presets, const juce::File& currentPresetFile);

    // Any thread. Before the first update: program 0 and empty names; "-" outside 0..127.
    int currentProgram() const noexcept { return current.load(std::memory_order_acquire); }
    juce::String name(int index) const;

    // The program a host would show for the current preset: its index when it is stored
    // (127 for any later one). A session that is no stored preset shows the first slot past the
    // stored presets, so that every stored preset, the first one included, still counts as a
    // change for hosts that skip selecting what they think is current (only when all 128 slots
    // hold presets does the last one stand in).
    static int programFor(int presetIndex, int storedPresets) noexcept;

private:
    mutable juce::SpinLock lock; // guards names; held only to copy strings (reference counts)
    std::array<juce::String, numPrograms> names;
    std::atomic<int> current { 0 };
};
} // namespace mvs

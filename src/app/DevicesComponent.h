#pragma once

#include "devices/AudioDeviceHost.h"
#include "ui/screen/common/ShownWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace mvs
{
// The content of the standalone program's "DISPOSITIVOS" overlay: at a glance, whether sound
// goes to the computer's own speaker or headphones or to a USB interface, and whether a MIDI
// controller is connected and switched on. Three cards with a device icon, a green or red
// light, a title and a detail line, above a hint and the buttons "CONFIG" and "OK". Refreshes
// itself from the device host when it comes on screen and once a second while it stays there.
// Message thread only.
class DevicesComponent : public juce::Component, private juce::Timer
{
public:
    static constexpr int timerIntervalMs = 1000;

    struct StatusRow
    {
        int kind = 0; // icon: 0 speaker/headphones, 1 USB interface, 2 MIDI controller
        juce::String title;
        juce::String detail;
        bool active = false;
        juce::Rectangle<int> bounds;
    };

    explicit DevicesComponent(AudioDeviceHost& host);
    ~DevicesComponent() override;

    // Reads the device host and its MIDI manager again and repaints.
    void refresh();

    void paint(juce::Graphics& g) override;
    void resized() override;

    // "OK": the owner closes the overlays.
    std::function<void()> onClose;
    // "CONFIG": the owner shows the settings instead.
    std::function<void()> onOpenSettings;

    const std::array<StatusRow, 3>& getRows() const noexcept { return rows; }
    juce::TextButton& getOkButton() noexcept { return okButton; }
    juce::TextButton& getConfigButton() noexcept { return configButton; }
    juce::Label& getHint() noexcept { return hint; }
    bool isRefreshing() const { return isTimerRunning(); }

    // What the three cards say for a device status, the current type's output names and the
    // MIDI inputs (name, switched on) in the MIDI manager's order.
    struct MidiInput
    {
        juce::String name;
        bool enabled = false;
    };
    static std::array<StatusRow, 3> describe(const AudioDeviceHost::Status& status, const juce::StringArray& outputNames,
                                             const std::vector<MidiInput>& midiInputs);

    // The card icons, in a design box about 100 wide and 96 high.
    static juce::Path buildDeviceIcon(int kind);

private:
    void timerCallback() override { refresh(); }
    void drawCard(juce::Graphics& g, const StatusRow& row) const;

    AudioDeviceHost& host;
    std::array<StatusRow, 3> rows;
    juce::TextButton okButton { "OK" };
    juce::TextButton configButton { "CONFIG" };
    juce::Label hint;
    ShownWatcher shownWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DevicesComponent)
};
} // namespace mvs

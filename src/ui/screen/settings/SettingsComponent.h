#pragma once

#include "session/MidiLearn.h"
#include "ui/screen/ScreenHost.h"
#include "ui/screen/common/ShownWatcher.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace mvs
{
class SessionController;
struct SettingsLayout;

// The content of the "CONFIG" overlay: what belongs to the machine rather than to a preset.
// The audio output (the framework's device selector the screen host makes) with live
// figures of the device and of sample memory, the MIDI inputs (velocity curve, input channel,
// each device's switch and channel rewrite), the learned controllers with a button that
// clears them, the Program Change and preset-bar switches, the diagnostics export and an
// about text. Every change is stored in the settings file at once, by the screen host, the
// session, MIDI learn or the panel itself.
//
// Where the screen host has no audio block (the plug-in) the audio block, the figures and the
// input-channel chooser are hidden and the MIDI block is titled "TECLADO". While shown with
// an audio block a 1000 ms timer updates the figures and, every third tick, reopens the device
// when the list of outputs changed. Message thread only.
class SettingsComponent : public juce::Component, private ScreenHost::Listener, private juce::Timer
{
public:
    static constexpr int timerIntervalMs = 1000;
    static constexpr int outputCheckEveryTicks = 3;

    SettingsComponent(ScreenHost& host, SessionController& controller);
    ~SettingsComponent() override;

    // Called by the owner before it shows the panel: reads the device list, rebuilds the audio
    // selector and the device rows, updates the figures and starts the timer.
    void refresh();
    // Rebuilds the text of the learned controllers (the owner calls it when they change).
    void refreshMappings();

    void resized() override;

    // After the panel changed the velocity curve.
    std::function<void()> onVelocityCurveChanged;
    // After the preset-bar switch was stored.
    std::function<void()> onPresetBarChanged;

    // Texts, for the panel and its tests.
    static juce::String describeMidiTarget(const juce::String& id);
    static juce::String mappingLine(const MidiLearn::MappingInfo& mapping);
    static juce::String noMappingsText();
    static juce::String memoryText(std::int64_t loadedSampleBytes, std::int64_t ceilingBytes);
    using AudioFigures = ScreenHost::AudioFigures;
    static juce::String audioStatusText(const AudioFigures& figures);
    static juce::String aboutText(bool plugin);

    // The parts tests look at.
    juce::AudioDeviceSelectorComponent* getAudioSelector() const noexcept { return audioSelector.get(); }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getContent() noexcept { return content; }
    const std::vector<std::unique_ptr<juce::ToggleButton>>& getDeviceToggles() const noexcept { return deviceToggles; }
    const std::vector<std::unique_ptr<juce::ComboBox>>& getDeviceChannelBoxes() const noexcept
    {
        return deviceChannelBoxes;
    }
    const juce::StringArray& getKnownOutputNames() const noexcept { return knownOutputNames; }
    int getTickCount() const noexcept { return tickCount; }
    bool isTicking() const { return isTimerRunning(); }
    // Runs one timer tick now, as the timer would.
    void tickNow() { timerCallback(); }

private:
    void midiSetupChanged() override;
    void timerCallback() override;

    void createAudioSelector();
    void rebuildDeviceToggles();
    void updateMemoryStats();
    void updateAudioStats();
    void layoutContent();
    void placeChildren(const SettingsLayout& layout);
    juce::StringArray currentOutputNames() const;
    void velocityCurveChosen();
    void clearMappings();
    void exportDiagnostics();

    bool relayoutGuard = false;
    int tickCount = 0;
    ScreenHost& host;
    // The panel's form, fixed for its life: with the device blocks, or without (a plug-in).
    const bool showsDevices;
    SessionController& controller;

    juce::Viewport viewport;
    juce::Component content;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> audioSelector;
    juce::StringArray knownOutputNames;

    juce::Label audioHeader, audioStatus, memoryLine, midiHeader, velocityLabel, channelLabel, aboutLabel;
    juce::Label learnHeader, mappingsText;
    juce::TextButton clearMappingsButton { "Limpar mapeamentos MIDI" };
    juce::TextButton diagnosticsButton;
    juce::Label diagnosticsHint;
    juce::ToggleButton programChangeToggle { "Trocar preset por Program Change" };
    juce::ToggleButton presetBarToggle { "Barra de presets na tela" };
    juce::Label programChangeHint;
    int mappingLineCount = 1;
    juce::ComboBox velocityBox;
    juce::ComboBox channelBox;
    std::vector<std::unique_ptr<juce::ToggleButton>> deviceToggles;
    std::vector<std::unique_ptr<juce::ComboBox>> deviceChannelBoxes;
    juce::TextButton bluetoothButton { "Parear Bluetooth MIDI..." };

    // Stops the timer when the panel leaves the screen (its overlay closes).
    ShownWatcher shownWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsComponent)
};
} // namespace mvs

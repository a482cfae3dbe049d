#pragma once

namespace mvs
{
// The kinds of value settings.json holds under "values". Each key of the table below is one of
// them: its name in the file, what a missing value reads as, and for whole numbers the range a
// reader keeps to. AppSettings reads and writes them (AppSettings::get / set).

// A key whose reader decides default and limits itself (the plug-in editor's size, kept with
// the editor's own limits).
struct SettingKey
{
    const char* name;
};

// Text; a missing value reads as defaultValue.
struct TextSetting
{
    const char* name;
    const char* defaultValue = "";
};

// A switch, read by the var rules (a stored text "0" or "false" is off).
struct FlagSetting
{
    const char* name;
    bool defaultValue;
};

// A number, read as AppSettings::getNumber reads it; the parameter it feeds clamps it.
struct NumberSetting
{
    const char* name;
    double defaultValue;
};

// A whole number in minimum..maximum: a stored fraction goes to a whole number first (toward
// zero, or to the nearest one), then into the range.
struct WholeSetting
{
    enum class Rounding
    {
        towardZero,
        nearest
    };

    const char* name;
    int defaultValue;
    int minimum;
    int maximum;
    Rounding rounding = Rounding::towardZero;
};

// Every key of settings.json's "values" the program and the plug-in read or write.
namespace settingsKeys
{
// The audio device, as the device manager's state (XML on one line); the program only.
inline constexpr TextSetting audioDeviceState { "audioDeviceState" };

// MIDI: the switched-off inputs' identifiers and the inputs' fixed channels ("id<TAB>channel"),
// one a line; the velocity curve; the channel every input listens to (0: all); whether Program
// Change selects presets; the learned controllers (JSON on one line).
inline constexpr TextSetting midiDisabledDevices { "midi.disabledDevices" };
inline constexpr TextSetting midiDeviceChannels { "midi.deviceChannels" };
inline constexpr WholeSetting velocityCurve { "midi.velocityCurve", 0, 0, 3 };
inline constexpr WholeSetting midiInputChannel { "midi.inputChannel", 0, 0, 16 };
inline constexpr FlagSetting programChange { "midi.programChange", true };
inline constexpr TextSetting midiControllerMap { "midi.ccMap", "[]" };

// The main screen's preset bar.
inline constexpr FlagSetting presetBar { "ui.presetBar", true };

// The last transposition in semitones, brought back once per program run or plug-in instance.
inline constexpr WholeSetting transpose { "transpose", 0, -12, 12, WholeSetting::Rounding::nearest };

// Pads: volume in dB, the last key played (0..11), the pads' folder and their files per key
// ("key=path", one a line).
inline constexpr NumberSetting padsVolume { "pads.volume", -6.0 };
inline constexpr WholeSetting padsLastKey { "pads.lastKey", 0, 0, 11 };
inline constexpr TextSetting padsFolder { "pads.folder" };
inline constexpr TextSetting padsMap { "pads.map" };

// The plug-in editor's last size.
inline constexpr SettingKey pluginEditorWidth { "plugin.editorWidth" };
inline constexpr SettingKey pluginEditorHeight { "plugin.editorHeight" };
} // namespace settingsKeys
} // namespace mvs

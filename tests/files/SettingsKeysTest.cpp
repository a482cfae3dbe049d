/*
 * Pins down the contract between the typed setting keys and the settings store: the stored name of
 * a key, its default, its range, and the bytes a write leaves on disk. Bad or missing values are
 * put in through the untyped setter and read back through the typed getter. For writes, two stores
 * are filled in parallel, one by each route, and their saved files are compared as raw text. Tests
 * that need a store make it in their own temporary folder, so nothing carries over between them.
 */
#include "files/AppSettings.h"
#include "files/SettingsKeys.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

namespace
{
using mvs::AppSettings;
namespace keys = mvs::settingsKeys;

// Reads the bytes without converting line endings, so a difference in line breaks shows up in a
// comparison.
juce::String rawText(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return juce::String::fromUTF8(static_cast<const char*>(bytes.getData()), static_cast<int>(bytes.getSize()));
}
} // namespace

// Stored files name their values so: a renamed key would lose every user's setting.
TEST(SettingsKeys, EveryKeyKeepsItsStoredName)
{
    const std::pair<const char*, const char*> names[] = {
        { keys::audioDeviceState.name, "audioDeviceState" },
        { keys::midiDisabledDevices.name, "midi.disabledDevices" },
        { keys::midiDeviceChannels.name, "midi.deviceChannels" },
        { keys::velocityCurve.name, "midi.velocityCurve" },
        { keys::midiInputChannel.name, "midi.inputChannel" },
        { keys::programChange.name, "midi.programChange" },
        { keys::midiControllerMap.name, "midi.ccMap" },
        { keys::presetBar.name, "ui.presetBar" },
        { keys::transpose.name, "transpose" },
        { keys::padsVolume.name, "pads.volume" },
        { keys::padsLastKey.name, "pads.lastKey" },
        { keys::padsFolder.name, "pads.folder" },
        { keys::padsMap.name, "pads.map" },
        { keys::pluginEditorWidth.name, "plugin.editorWidth" },
        { keys::pluginEditorHeight.name, "plugin.editorHeight" },
    };
    // Holds std::string so that names are compared by content and not by pointer. Two keys with
    // the same name would overwrite each other's value in the store.
    std::set<std::string> distinct;
    for (const auto& [name, stored] : names)
    {
        EXPECT_STREQ(name, stored);
        distinct.insert(name);
    }
    EXPECT_EQ(distinct.size(), std::size(names));
}

TEST(SettingsKeys, TypedReadsTakeTheirDefaultAndRangeFromTheKey)
{
    mvs::test::TempFolder folder;
    AppSettings settings(folder.child("settings.json"));

    // Whole numbers toward zero, kept in range; anything that is no number is the default.
    struct WholeCase
    {
        const mvs::WholeSetting& key;
        juce::var stored; // void reads as missing
        int expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The curve's range is 0 to 3: 2.9 is cut to 2, 7 is lowered to 3 and -1 is raised to 0. The
    // text "3" counts as a number, "abc" does not. 1.0e300 does not fit an int, so the range has
    // to be applied before narrowing, and NaN has to be caught because it compares false with both
    // limits.
    const WholeCase wholes[] = {
        { keys::velocityCurve, {}, 0 },       { keys::velocityCurve, 2, 2 },
        { keys::velocityCurve, 2.9, 2 },      { keys::velocityCurve, "3", 3 },
        { keys::velocityCurve, 7, 3 },        { keys::velocityCurve, -1, 0 },
        { keys::velocityCurve, 1.0e300, 3 },  { keys::velocityCurve, nan, 0 },
        { keys::velocityCurve, "abc", 0 },    { keys::midiInputChannel, 16, 16 },
        { keys::midiInputChannel, 17, 16 },   { keys::midiInputChannel, 9.99, 9 },
        { keys::padsLastKey, 11.5, 11 },      { keys::padsLastKey, 12, 11 },
        { keys::padsLastKey, -0.5, 0 },
    };
    for (const auto& c : wholes)
    {
        // The untyped setter can store text, NaN or void under a whole-number key. Each row
        // overwrites the previous value of its key, so one store serves the whole table.
        settings.setValue(c.key.name, c.stored);
        EXPECT_EQ(settings.get(c.key), c.expected) << c.key.name << " " << c.stored.toString();
    }

    // Has to come before the first write to this key, because it reads the default.
    EXPECT_TRUE(settings.get(keys::presetBar)); // missing
    settings.setValue(keys::presetBar.name, false);
    EXPECT_FALSE(settings.get(keys::presetBar));
    // A stored number is accepted for a yes/no key, with 0 read as false.
    settings.setValue(keys::programChange.name, 0);
    EXPECT_FALSE(settings.get(keys::programChange));

    EXPECT_EQ(settings.get(keys::padsVolume), -6.0); // missing
    settings.setValue(keys::padsVolume.name, -12.5);
    EXPECT_EQ(settings.get(keys::padsVolume), -12.5);

    EXPECT_EQ(settings.get(keys::midiControllerMap), "[]");
    EXPECT_EQ(settings.get(keys::padsFolder), "");
    settings.setValue(keys::padsFolder.name, juce::String::fromUTF8("/m\xc3\xbasica/pads"));
    EXPECT_EQ(settings.get(keys::padsFolder), juce::String::fromUTF8("/m\xc3\xbasica/pads"));
}

// A typed write stores what the untyped one did, byte for byte.
TEST(SettingsKeys, TypedWritesStoreTheSameBytesAsUntypedOnes)
{
    mvs::test::TempFolder folder;
    AppSettings typed(folder.child("typed.json"));
    AppSettings untyped(folder.child("untyped.json"));

    // Both stores get the same values in the same order, so the comparison holds whether or not
    // the file keeps insertion order.
    typed.set(keys::midiInputChannel, 3);
    untyped.setValue("midi.inputChannel", 3);
    typed.set(keys::presetBar, false);
    untyped.setValue("ui.presetBar", false);
    typed.set(keys::padsVolume, -4.5);
    untyped.setValue("pads.volume", -4.5);
    typed.set(keys::padsMap, "0=a.wav\n3=b.wav");
    untyped.setValue("pads.map", "0=a.wav\n3=b.wav");
    typed.set(keys::transpose, -7);
    untyped.setValue("transpose", -7);

    ASSERT_TRUE(typed.save());
    ASSERT_TRUE(untyped.save());
    EXPECT_EQ(rawText(typed.getFile()), rawText(untyped.getFile()));
    // Two empty texts would also compare equal, so this shows that a value really reached the
    // file.
    EXPECT_TRUE(rawText(typed.getFile()).contains("\"midi.inputChannel\": 3")) << rawText(typed.getFile());
}

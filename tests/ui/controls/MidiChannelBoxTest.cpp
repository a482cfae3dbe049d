/*
 * Checks a combo box that picks a MIDI channel and stays in step with a layer's channel parameter.
 * Item ids are the channel plus one, with id 1 for all channels, which the parameter stores as 0.
 * A choice in the box goes to the attached parameter, and a change from the host or a preset comes
 * back as the selected item. Rebuilding the items changes only their text, never the selection or
 * the parameter.
 */
#include "ui/controls/MidiChannelBox.h"

#include "support/SessionFixture.h"

#include <gtest/gtest.h>

namespace mvs
{
namespace
{
// Counts every value the host would see from the parameter.
struct ParameterWatch : juce::AudioProcessorParameter::Listener
{
    // Listens from construction to destruction, so the parameter must outlive the watch.
    explicit ParameterWatch(juce::AudioProcessorParameter& p) : parameter(p) { parameter.addListener(this); }
    ~ParameterWatch() override { parameter.removeListener(this); }
    void parameterValueChanged(int, float) override { ++changes; }
    // Counts only the start of a gesture, so one begin and end pair adds 1.
    void parameterGestureChanged(int, bool starting) override { gestures += starting ? 1 : 0; }

    juce::AudioProcessorParameter& parameter;
    int changes = 0;
    int gestures = 0;
};

TEST(MidiChannelBox, OffersAllChannelsThenOneToSixteen)
{
    MidiChannelBox box;
    ASSERT_EQ(box.getNumItems(), 17);
    EXPECT_EQ(box.getItemText(0), "Todos");
    // Ids start at 1 because JUCE keeps id 0 for "nothing selected".
    EXPECT_EQ(box.getItemId(0), 1);
    for (int channel = 1; channel <= 16; ++channel)
    {
        EXPECT_EQ(box.getItemText(channel), juce::String(channel));
        EXPECT_EQ(box.getItemId(channel), channel + 1);
    }
    EXPECT_EQ(box.getSelectedId(), 1);
    EXPECT_EQ(box.getName(), juce::String());
    // Clicking it never takes the keyboard focus from where it is.
    EXPECT_FALSE(box.getWantsKeyboardFocus());
    EXPECT_FALSE(box.getMouseClickGrabsKeyboardFocus());
}

TEST(MidiChannelBox, FollowsTheLayerChannelParameterBothWays)
{
    test::SessionRig rig;
    auto& parameter = *rig.processor->params.layers[2].midiChannel;
    MidiChannelBox box;
    box.attach(parameter);
    EXPECT_EQ(box.getText(), "Todos");

    {
        ParameterWatch watch(parameter);
        box.setSelectedId(6, juce::sendNotificationSync); // the user picks channel 5
        EXPECT_EQ(parameter.get(), 5);
        EXPECT_EQ(watch.gestures, 1);
    }
    box.setSelectedItemIndex(16, juce::sendNotificationSync);
    EXPECT_EQ(parameter.get(), 16);

    // The host side works in the range 0 to 1, so the channel is converted first.
    parameter.setValueNotifyingHost(parameter.convertTo0to1(12.0f));
    EXPECT_EQ(box.getText(), "12");

    // A preset whose layer listens to every channel shows "Todos".
    Preset preset;
    // Three layers, so that index 2 is part of the preset.
    preset.layerCount = 3;
    preset.layers[2].midiChannel = 0;
    rig.session().applyPreset(preset, {});
    EXPECT_EQ(parameter.get(), 0);
    EXPECT_EQ(box.getText(), "Todos");

    // Attaching to another layer replaces the attachment.
    auto& other = *rig.processor->params.layers[3].midiChannel;
    other.setValueNotifyingHost(other.convertTo0to1(9.0f));
    box.attach(other);
    EXPECT_EQ(box.getText(), "9");
    // Id 2 is channel 1. It must reach the new layer only; the first one stays at the 0 set by the
    // preset.
    box.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(other.get(), 1);
    EXPECT_EQ(parameter.get(), 0);
}

TEST(MidiChannelBox, CompactLabelKeepsSelectionAndParameter)
{
    test::SessionRig rig;
    auto& parameter = *rig.processor->params.layers[0].midiChannel;
    MidiChannelBox box;
    box.attach(parameter);
    ParameterWatch watch(parameter);

    box.compactLabel = true;
    // Setting the flag alone is not enough: the test calls rebuildItems after each change of it.
    box.rebuildItems();
    EXPECT_EQ(box.getItemText(0), "TD");
    EXPECT_EQ(box.getText(), "TD");
    EXPECT_EQ(box.getNumItems(), 17);

    box.setSelectedId(8, juce::sendNotificationSync);
    ASSERT_EQ(parameter.get(), 7);
    // Taken after the pick of channel 7, so any later change could only come from a rebuild.
    const int changesBefore = watch.changes;
    box.compactLabel = false;
    box.rebuildItems();
    EXPECT_EQ(box.getItemText(0), "Todos");
    EXPECT_EQ(box.getSelectedId(), 8);
    box.compactLabel = true;
    box.rebuildItems();
    EXPECT_EQ(box.getSelectedId(), 8);
    EXPECT_EQ(parameter.get(), 7);
    EXPECT_EQ(watch.changes, changesBefore); // a rebuild never writes the parameter
}
} // namespace
} // namespace mvs

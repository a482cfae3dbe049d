/*
 * Checks how controller messages are learned, stored and applied to parameters and actions, and
 * what the message queue does when full. The fixture pushes a message and drains the queue by hand
 * on the test thread, so its effect can be read as soon as the call returns. Mappings come from
 * arming a target and sending a controller, from addMapping, or from the JSON under midi.ccMap,
 * which is read while a MidiLearn is being constructed. Tests of stored maps therefore write the
 * setting first and build the learner afterwards.
 */
#include "session/MidiLearn.h"

#include "files/AppSettings.h"
#include "session/ParameterHandles.h"
#include "support/BareProcessor.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace mvs
{
namespace
{
using ParameterHost = test::BareProcessor;

// Member order matters: learn is built from host, queue and settings, so it comes last and is
// destroyed first.
struct MidiLearnFixture : ::testing::Test
{
    test::TempFolder dir;
    ParameterHost host;
    ControllerQueue queue;
    AppSettings settings { dir.child("settings.json") };
    std::unique_ptr<MidiLearn> learn = std::make_unique<MidiLearn>(host, queue, settings);

    // The message fields are kind, number, channel and value. Kind 0 is a controller; the program
    // change test below uses kind 1.
    void send(int cc, int channel, int value)
    {
        queue.push({ 0, static_cast<std::uint8_t>(cc), static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(value) });
        learn->drainQueue();
    }
    // Returns the normalised 0 to 1 value, not decibels. The cast is needed because JUCE's
    // concrete parameter classes override getValue as private.
    float volume1() const { return static_cast<const juce::AudioProcessorParameter*>(host.handles.layers[0].volume)->getValue(); }
};
} // namespace

TEST(MidiLearnIds, TargetsAndButtons)
{
    const auto& ids = MidiLearn::targetIds();
    // Ten layers of 20 ids fill 0 to 199 and three global ids follow. This stops the test before
    // the indexing below if the list is shorter.
    ASSERT_EQ(ids.size(), 203);
    EXPECT_EQ(ids[0], "layer1_volume");
    EXPECT_EQ(ids[19], "layer1_mute");
    EXPECT_EQ(ids[200], "master_volume");
    EXPECT_EQ(ids[202], "pads_on");
    EXPECT_FALSE(MidiLearn::isLearnable("layer1_tune"));
    EXPECT_FALSE(MidiLearn::isLearnable("transpose"));
    EXPECT_FALSE(MidiLearn::isLearnable("master_low"));
    EXPECT_TRUE(MidiLearn::isLearnable("action_preset_next"));
    EXPECT_TRUE(MidiLearn::isToggleTarget("layer10_solo"));
    EXPECT_TRUE(MidiLearn::isToggleTarget("pads_on"));
    EXPECT_FALSE(MidiLearn::isToggleTarget("layer1_volume"));
}

TEST_F(MidiLearnFixture, LearnsThenFollowsOnItsChannelOnly)
{
    const float before = volume1();
    learn->startLearning("layer1_volume");
    EXPECT_EQ(learn->getLearningId(), "layer1_volume");
    send(7, 3, 100);
    EXPECT_TRUE(learn->getLearningId().isEmpty());
    EXPECT_FLOAT_EQ(volume1(), before); // the learning message is not applied
    EXPECT_EQ(learn->mappingFor("layer1_volume").cc, 7);
    EXPECT_EQ(learn->mappingFor("layer1_volume").channel, 3);
    EXPECT_TRUE(settings.getValue("midi.ccMap", "").toString().contains("\"layer1_volume\""));

    send(7, 3, 127);
    EXPECT_FLOAT_EQ(volume1(), 1.0f);
    send(7, 3, 0);
    EXPECT_FLOAT_EQ(volume1(), 0.0f);
    // Same controller number on channel 4: a match on the number alone would lift the volume back
    // to 1.
    send(7, 4, 127);
    EXPECT_FLOAT_EQ(volume1(), 0.0f);

    // Another target taking cc 7 / channel 3 steals it; relearning replaces the controller.
    learn->addMapping("master_volume", 7, 3, MidiLearn::Mode::toggle);
    // A cc of -1 is how mappingFor reports a target without a mapping.
    EXPECT_EQ(learn->mappingFor("layer1_volume").cc, -1);
    learn->addMapping("layer1_volume", 11, 3, MidiLearn::Mode::follow);
    EXPECT_EQ(learn->mappingFor("master_volume").cc, 7);
    EXPECT_EQ(learn->mappingFor("layer1_volume").cc, 11);
}

TEST_F(MidiLearnFixture, ArmingDiscardsWaitingMessagesAndIgnoresUnlearnableIds)
{
    // Pushed without draining, so the message is still waiting when learning is armed.
    queue.push({ 0, 20, 1, 127 });
    int programs = 0;
    // Packs both arguments into one number: program 5 on channel 10 adds 5 * 100 + 10 = 510.
    learn->onProgramChange = [&](int program, int channel) { programs += program * 100 + channel; };
    learn->startLearning("layer2_pan");
    learn->drainQueue();
    EXPECT_EQ(learn->getLearningId(), "layer2_pan"); // the waiting cc 20 was thrown away

    queue.push({ 1, 5, 10, 0 });
    learn->drainQueue();
    EXPECT_EQ(programs, 510);
    // A program change is delivered while armed but neither ends learning nor becomes the mapping.
    EXPECT_EQ(learn->getLearningId(), "layer2_pan");

    // An id that cannot be learned also cancels the learning already armed for layer2_pan.
    learn->startLearning("layer1_tune");
    EXPECT_TRUE(learn->getLearningId().isEmpty());
    learn->startLearning("layer1_nothing");
    EXPECT_TRUE(learn->getLearningId().isEmpty());
}

// Toggle mode acts on the change from released to pressed, so a repeated 127 does nothing until a
// release has come between. Follow mode copies the pressed state to the switch.
TEST_F(MidiLearnFixture, ButtonModes)
{
    auto* enabled = host.handles.layers[1].enabled;
    const bool start = enabled->get();
    learn->addMapping("layer2_enabled", 64, 1, MidiLearn::Mode::toggle);
    send(64, 1, 127);
    EXPECT_NE(enabled->get(), start);
    send(64, 1, 127); // held
    EXPECT_NE(enabled->get(), start);
    send(64, 1, 0);   // release
    EXPECT_NE(enabled->get(), start);
    send(64, 1, 127);
    EXPECT_EQ(enabled->get(), start);

    learn->setMode("layer2_enabled", MidiLearn::Mode::follow);
    send(64, 1, 127);
    EXPECT_TRUE(enabled->get());
    send(64, 1, 0);
    EXPECT_FALSE(enabled->get());

    // Continuous targets have no mode.
    learn->addMapping("layer1_volume", 1, 1, MidiLearn::Mode::toggle);
    // The file text is kept to show that the refused mode change leaves the stored settings as
    // they were.
    const auto before = settings.getFile().loadFileAsString();
    learn->setMode("layer1_volume", MidiLearn::Mode::follow);
    EXPECT_EQ(learn->mappingFor("layer1_volume").mode, MidiLearn::Mode::toggle);
    EXPECT_EQ(settings.getFile().loadFileAsString(), before);
}

TEST_F(MidiLearnFixture, ActionsFireByMode)
{
    int fired = 0;
    learn->registerAction("action_preset_next", [&] { ++fired; });
    learn->registerAction("layer1_volume", [&] { fired += 1000; }); // not an action: ignored
    learn->addMapping("action_preset_next", 30, 2, MidiLearn::Mode::toggle);
    send(30, 2, 127);
    send(30, 2, 0);
    // In toggle mode the press fires and the release does not; in follow mode below both fire,
    // taking the count from 1 to 3.
    EXPECT_EQ(fired, 1);
    learn->setMode("action_preset_next", MidiLearn::Mode::follow);
    send(30, 2, 127);
    send(30, 2, 0);
    EXPECT_EQ(fired, 3);
    // Registering a null callback removes the action, so the controller that is still mapped to it
    // fires nothing.
    learn->registerAction("action_preset_next", nullptr);
    send(30, 2, 127);
    EXPECT_EQ(fired, 3);
}

TEST_F(MidiLearnFixture, StoredMapLoadsLeniently)
{
    // Eight entries, four of which survive. Controller numbers 128 and -1, the unlearnable
    // layer1_tune and the bare number 5 are dropped, while odd channels, text numbers and unknown
    // modes are repaired.
    settings.setValue("midi.ccMap",
                      R"([{"param": "layer1_volume", "cc": 7, "channel": 0},)"
                      R"({"param": "layer1_pan", "cc": 128, "channel": 1},)"
                      R"({"param": "layer1_reverb", "cc": -1, "channel": 1},)"
                      R"({"param": "layer1_solo", "cc": "12x", "channel": 20, "mode": "FOLLOW"},)"
                      R"({"param": "layer1_mute", "channel": 2, "mode": "follow"},)"
                      R"({"param": "layer1_tune", "cc": 3, "channel": 1}, 5,)"
                      R"({"param": "action_preset_prev", "cc": 9, "channel": 16, "mode": "follow"}])");
    learn = std::make_unique<MidiLearn>(host, queue, settings);
    const auto all = learn->allMappings();
    ASSERT_EQ(all.size(), 4u);
    // Channels are clamped to 1 to 16: the stored 0 becomes 1, and 20 becomes 16 for the solo
    // entry.
    EXPECT_EQ(learn->mappingFor("layer1_volume").channel, 1);
    EXPECT_EQ(learn->mappingFor("layer1_solo").cc, 12);
    EXPECT_EQ(learn->mappingFor("layer1_solo").channel, 16);
    // Mode names are case sensitive, so "FOLLOW" is not recognised and falls back to toggle.
    EXPECT_EQ(learn->mappingFor("layer1_solo").mode, MidiLearn::Mode::toggle);
    // A missing cc reads as 0, which is a valid controller number, so the entry is kept.
    EXPECT_EQ(learn->mappingFor("layer1_mute").cc, 0);
    EXPECT_EQ(learn->mappingFor("layer1_mute").mode, MidiLearn::Mode::follow);
    EXPECT_EQ(learn->mappingFor("action_preset_prev").mode, MidiLearn::Mode::follow);

    // Saved back in id order as one line of JSON, with modes only where they mean something.
    learn->saveMap();
    const auto text = settings.getValue("midi.ccMap", "").toString();
    EXPECT_FALSE(text.containsAnyOf("\r\n"));
    // The action was last in the stored array, so finding it first shows that saving sorts by id.
    EXPECT_LT(text.indexOf("action_preset_prev"), text.indexOf("layer1_mute"));
    // Cuts out the text between the id and its closing brace, so a mode in a neighbouring entry
    // cannot affect the check.
    EXPECT_FALSE(text.fromFirstOccurrenceOf("layer1_volume", false, false).upToFirstOccurrenceOf("}", false, false).contains("mode"));

    // Covers text that is not JSON, an object instead of an array, an empty array and an
    // unfinished array. Each must leave an empty map.
    for (const char* broken : { "not json", "{}", "[]", "[[[[" })
    {
        settings.setValue("midi.ccMap", broken);
        learn = std::make_unique<MidiLearn>(host, queue, settings);
        EXPECT_TRUE(learn->allMappings().empty()) << broken;
    }
}

TEST_F(MidiLearnFixture, ClearAllWithoutMappingsWritesNothing)
{
    learn->clearAll();
    EXPECT_FALSE(settings.getFile().exists());
    learn->addMapping("pads_on", 5, 1, MidiLearn::Mode::toggle);
    learn->clearAll();
    // The default "x" tells a stored empty array from a missing key.
    EXPECT_EQ(settings.getValue("midi.ccMap", "x").toString(), "[]");
}

// A full queue refuses new messages instead of overwriting old ones. Of 600 pushes the first 511
// are accepted, and the first pop still gives number 0; overwriting would have left message 89 at
// the front.
TEST(ControllerQueue, HoldsAtMost511)
{
    ControllerQueue q;
    int accepted = 0;
    for (int i = 0; i < 600; ++i)
        accepted += q.push({ 0, static_cast<std::uint8_t>(i % 128), 1, 0 }) ? 1 : 0;
    EXPECT_EQ(accepted, 511);
    ControllerMessage m;
    ASSERT_TRUE(q.pop(m));
    EXPECT_EQ(m.number, 0);
    // The pop freed exactly one slot, so one push fits and the next is refused.
    EXPECT_TRUE(q.push({}));
    EXPECT_FALSE(q.push({}));
}
} // namespace mvs

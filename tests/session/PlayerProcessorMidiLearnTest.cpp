/*
 * Runs MIDI learn against a real PlayerProcessor, from incoming MIDI to the engine's settings. The
 * play helper puts messages in one audio block, processBlock queues the controllers and program
 * changes, and the message loop then runs until the queue is empty. A parameter moved this way
 * reaches the engine only with the following block, so tests that read engine state play an empty
 * block first.
 */
#include "session/PlayerProcessor.h"

#include "files/AppSettings.h"
#include "session/MidiLearn.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <vector>

namespace mvs
{
namespace
{
// Controllers reach MIDI learn the way they do in a running program: in a block's MIDI
// through processBlock (here the test thread plays the audio thread), then through the
// message loop, where MIDI learn's own timer drains the queue.
struct LearnThroughProcessor : ::testing::Test
{
    test::TempFolder dir;
    PlayerProcessor processor;
    AppSettings settings { dir.child("settings.json") };
    std::unique_ptr<MidiLearn> learn;

    // The processor is prepared before any block is played, and play uses the same block size of
    // 256.
    void SetUp() override
    {
        processor.prepareToPlay(48000.0, 256);
        learn = std::make_unique<MidiLearn>(processor, processor.controllerQueue, settings);
    }

    // Ends the learner while the processor, its queue and the settings still exist.
    void TearDown() override { learn.reset(); }

    void play(std::initializer_list<juce::MidiMessage> messages)
    {
        juce::AudioBuffer<float> buffer(2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        // Gives each message its own sample position, which keeps the listed order. The list must
        // stay shorter than the 256 samples of the block.
        int position = 0;
        for (const auto& m : messages)
            midi.addEvent(m, position++);
        processor.processBlock(buffer, midi);
        pumpUntilDrained();
    }

    // Takes the channel first, then the controller number, as JUCE does.
    void cc(int channel, int number, int value) { play({ juce::MidiMessage::controllerEvent(channel, number, value) }); }

    // Deterministic: returns as soon as the timer has taken every waiting message.
    void pumpUntilDrained()
    {
        // The five second limit turns a stalled timer into a test failure instead of a hang.
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;
        while (processor.controllerQueue.numWaiting() > 0 && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        ASSERT_EQ(processor.controllerQueue.numWaiting(), 0) << "MIDI learn's timer never drained the queue";
    }

    // The id must belong to a parameter, because the result is used without a null check.
    float normalised(const juce::String& id) { return learn->findParameter(id)->getValue(); }
};
} // namespace

TEST_F(LearnThroughProcessor, LearnsAndMovesAContinuousTargetOnItsChannelOnly)
{
    learn->startLearning("layer2_volume");
    // Notes, pitch wheel and aftertouch never reach MIDI learn, so they cannot be learned.
    play({ juce::MidiMessage::noteOn(1, 60, 0.5f), juce::MidiMessage::pitchWheel(1, 100),
           juce::MidiMessage::channelPressureChange(1, 30) });
    // Learning is still armed, so none of the three messages was taken as a controller.
    EXPECT_EQ(learn->getLearningId(), "layer2_volume");

    cc(3, 21, 10);
    EXPECT_TRUE(learn->getLearningId().isEmpty());
    const auto mapping = learn->mappingFor("layer2_volume");
    EXPECT_EQ(mapping.cc, 21);
    EXPECT_EQ(mapping.channel, 3);

    cc(3, 21, 127);
    EXPECT_FLOAT_EQ(normalised("layer2_volume"), 1.0f);
    // This and the next message send 0, so a wrong match would visibly pull the value down from 1.
    cc(4, 21, 0);
    EXPECT_FLOAT_EQ(normalised("layer2_volume"), 1.0f) << "another channel moves nothing";
    cc(3, 22, 0);
    EXPECT_FLOAT_EQ(normalised("layer2_volume"), 1.0f) << "another controller moves nothing";

    // The next block carries the moved parameter into the engine.
    cc(3, 21, 0);
    // The block that carried the controller ran before the timer moved the parameter. This second
    // block hands over -60 dB, the bottom of the range.
    play({});
    EXPECT_FLOAT_EQ(processor.engine.layerSettings[1].volume, -60.0f);
}

TEST_F(LearnThroughProcessor, SwitchTargetsActPerMode)
{
    learn->startLearning("layer1_mute");
    cc(1, 64, 127);
    ASSERT_EQ(learn->mappingFor("layer1_mute").cc, 64);
    // The learning message is a full press but does not flip the switch. It does not count as held
    // either, since the first 127 below flips without a release before it.
    ASSERT_FALSE(processor.params.layers[0].mute->get());

    // A controller value to send and the switch state expected after it.
    struct Step
    {
        int value;
        bool muted;
    };
    // Toggle: each press flips the switch, releases do nothing.
    const Step toggleSteps[] = { { 127, true }, { 0, true }, { 127, false }, { 100, false }, { 0, false }, { 64, true } };
    for (const auto& s : toggleSteps)
    {
        cc(1, 64, s.value);
        play({});
        EXPECT_EQ(processor.params.layers[0].mute->get(), s.muted) << "toggle " << s.value;
        EXPECT_EQ(processor.engine.layerSettings[0].mute, s.muted) << "toggle " << s.value;
    }

    // Follow: the switch is on exactly while the controller is pressed.
    learn->setMode("layer1_mute", MidiLearn::Mode::follow);
    // The steps 63 and 64 mark the two sides of the press threshold.
    const Step followSteps[] = { { 0, false }, { 127, true }, { 90, true }, { 10, false }, { 63, false }, { 64, true } };
    for (const auto& s : followSteps)
    {
        cc(1, 64, s.value);
        EXPECT_EQ(processor.params.layers[0].mute->get(), s.muted) << "follow " << s.value;
    }
    // The last step left the mute on, so a 0 that was wrongly accepted would switch it off.
    cc(2, 64, 0);
    EXPECT_TRUE(processor.params.layers[0].mute->get()) << "another channel moves nothing";
}

TEST_F(LearnThroughProcessor, ActionsAndProgramChangesArriveOnTheMessageThread)
{
    int nextCount = 0;
    learn->registerAction("action_preset_next", [&] {
        EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
        ++nextCount;
    });
    std::vector<std::pair<int, int>> programs;
    learn->onProgramChange = [&](int program, int channel) { programs.emplace_back(program, channel); };

    learn->startLearning("action_preset_next");
    cc(5, 80, 127);
    EXPECT_EQ(nextCount, 0) << "the learning message itself acts on nothing";

    cc(5, 80, 127);
    cc(5, 80, 0);
    // A value of 30 is below the press threshold, so in toggle mode it counts as released.
    cc(5, 80, 30);
    EXPECT_EQ(nextCount, 1) << "toggle mode fires on a press only";
    learn->setMode("action_preset_next", MidiLearn::Mode::follow);
    cc(5, 80, 0);
    cc(5, 80, 30);
    EXPECT_EQ(nextCount, 3) << "follow mode fires on every value";
    cc(6, 80, 127);
    EXPECT_EQ(nextCount, 3);

    // JUCE takes the channel first, while the callback receives the program first, so channel 10
    // with program 5 arrives as (5, 10). Both messages share a block and must keep their order.
    play({ juce::MidiMessage::programChange(10, 5), juce::MidiMessage::programChange(1, 0) });
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0], std::make_pair(5, 10));
    EXPECT_EQ(programs[1], std::make_pair(0, 1));
}

TEST_F(LearnThroughProcessor, LearningStealsTheControllerFromAnotherTarget)
{
    learn->startLearning("master_volume");
    cc(1, 7, 50);
    learn->startLearning("pads_volume");
    // The controller already belongs to master_volume; learning it again for another target moves
    // the mapping instead of sharing it.
    cc(1, 7, 50);
    EXPECT_EQ(learn->mappingFor("master_volume").cc, -1);
    EXPECT_EQ(learn->mappingFor("pads_volume").cc, 7);

    // Read after both learning steps, so only the next message could change it.
    const float masterBefore = normalised("master_volume");
    cc(1, 7, 127);
    EXPECT_FLOAT_EQ(normalised("pads_volume"), 1.0f);
    EXPECT_FLOAT_EQ(normalised("master_volume"), masterBefore);
    play({});
    // A controller value of 127 means normalised 1, which is 6 dB at the top of the pads range.
    // The empty block before this carried it to the pad player.
    EXPECT_FLOAT_EQ(processor.engine.getPadPlayer().volume.load(), 6.0f);
}
} // namespace mvs

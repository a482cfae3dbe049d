// The processor's block processing under the real-time rules: no heap traffic on the audio
// thread, and a message thread that syncs, moves parameters and drains the controller queue
// while blocks run. Lives in this binary because it carries the counting allocator.
#include "session/PlayerProcessor.h"

#include "support/AllocationCounter.h"
#include "support/SyntheticInstrument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace mvs
{
namespace
{
std::shared_ptr<Instrument> sine() { return test::makeInstrument({ test::makeSineSample(48000, 110.0) }, { test::makeRegion() }); }

// A block's worth of everything a host may send: notes, controllers, programs, wheels, sysex.
juce::MidiBuffer busyMidi(int blockSize, int round)
{
    juce::MidiBuffer midi;
    const int last = std::max(0, blockSize - 1);
    midi.addEvent(juce::MidiMessage::noteOn(1 + round % 3, 48 + round % 24, 0.7f), 0);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, round % 128), last / 3);
    midi.addEvent(juce::MidiMessage::controllerEvent(2, 64, round % 2 == 0 ? 127 : 0), last / 2);
    midi.addEvent(juce::MidiMessage::pitchWheel(1, (round * 997) % 16384), last / 2);
    midi.addEvent(juce::MidiMessage::programChange(10, round % 128), last);
    midi.addEvent(juce::MidiMessage::channelPressureChange(1, 40), last);
    const std::uint8_t sysex[] = { 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7 };
    midi.addEvent(sysex, sizeof(sysex), last);
    if (round % 4 == 3)
        midi.addEvent(juce::MidiMessage::noteOff(1 + round % 3, 48 + (round - 3) % 24), last);
    return midi;
}
} // namespace

TEST(PlayerProcessorRealtime, ProcessBlockNeverTouchesTheHeap)
{
    ASSERT_TRUE(test::AllocationCounter::hooksInstalled());
    const juce::ScopedNoDenormals noDenormals;

    PlayerProcessor processor;
    for (int layer = 0; layer < 3; ++layer)
        processor.engine.setLayerInstrument(layer, sine());
    processor.params.layers[1].midiChannel->setValueNotifyingHost(processor.params.layers[1].midiChannel->convertTo0to1(2.0f));
    processor.params.layers[0].reverb->setValueNotifyingHost(0.5f);
    processor.params.layers[0].delay->setValueNotifyingHost(0.5f);
    processor.params.layers[0].chorus->setValueNotifyingHost(0.5f);

    // Unprepared, prepared at several sizes, released: every path a host can drive.
    struct Phase
    {
        const char* what;
        int prepareBlock; // 0: leave the processor as it is
        int channels;
        int blockSize;
        bool release;
    };
    const Phase phases[] = {
        { "unprepared", 0, 2, 256, false },
        { "stereo", 512, 2, 512, false },
        { "short blocks", 0, 2, 7, false },
        { "block above the prepared size", 0, 2, 3000, false },
        { "mono", 0, 1, 512, false },
        { "extra channels", 0, 4, 128, false },
        { "small prepare", 32, 2, 32, false },
        { "released", 0, 2, 256, true },
    };

    int round = 0;
    for (const auto& phase : phases)
    {
        if (phase.prepareBlock > 0)
            processor.prepareToPlay(48000.0, phase.prepareBlock);
        if (phase.release)
            processor.releaseResources();

        juce::AudioBuffer<float> buffer(phase.channels, phase.blockSize);
        std::vector<juce::MidiBuffer> midi;
        for (int block = 0; block < 40; ++block)
            midi.push_back(busyMidi(phase.blockSize, round++));

        std::int64_t allocations = 0, frees = 0;
        for (int block = 0; block < 40; ++block)
        {
            // Between blocks the message thread replaces an instrument and moves parameters.
            if (block == 20)
                processor.engine.setLayerInstrument(0, sine());
            processor.params.masterLimiter->setValueNotifyingHost(block % 10 < 5 ? 1.0f : 0.0f);

            test::AllocationCounter counter;
            processor.processBlock(buffer, midi[static_cast<size_t>(block)]);
            allocations += counter.allocations();
            frees += counter.deallocations();

            ControllerMessage m;
            while (processor.controllerQueue.pop(m)) {}
        }
        EXPECT_EQ(allocations, 0) << phase.what;
        EXPECT_EQ(frees, 0) << phase.what;
    }
}

// The audio thread renders while the message thread syncs the records itself, moves
// parameters and drains the controller queue; ThreadSanitizer watches every shared field.
TEST(PlayerProcessorConcurrency, MessageThreadSyncsWhileBlocksRun)
{
    PlayerProcessor processor;
    processor.engine.setLayerInstrument(0, sine());
    processor.prepareToPlay(48000.0, 256);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<std::int64_t> audioAllocations { 0 };
    std::thread audio([&] {
        const juce::ScopedNoDenormals noDenormals;
        juce::AudioBuffer<float> buffer(2, 256);
        std::vector<juce::MidiBuffer> midi;
        for (int round = 0; round < 16; ++round)
            midi.push_back(busyMidi(256, round));
        test::AllocationCounter counter;
        for (int block = 0; !stop.load() || block < 200; ++block)
        {
            processor.processBlock(buffer, midi[static_cast<size_t>(block % 16)]);
            blocks.store(block + 1);
        }
        audioAllocations = counter.allocations() + counter.deallocations();
    });

    int received = 0;
    for (int step = 0; blocks.load() < 200 || step < 2000; ++step)
    {
        auto* volume = processor.params.layers[static_cast<size_t>(step % 10)].volume;
        volume->setValueNotifyingHost(static_cast<float>(step % 100) / 100.0f);
        processor.params.transpose->setValueNotifyingHost(static_cast<float>(step % 25) / 24.0f);
        processor.syncParametersToEngine();
        ControllerMessage m;
        while (processor.controllerQueue.pop(m))
        {
            EXPECT_GE(m.channel, 1);
            EXPECT_LE(m.channel, 16);
            ++received;
        }
        // Display readers on the message thread.
        EXPECT_GE(processor.engine.layerSettings[3].volume.load(), -60.0f);
        EXPECT_LE(std::abs(processor.engine.transpose.load()), 12);
        if (step % 64 == 0)
            std::this_thread::yield();
    }
    stop = true;
    audio.join();
    EXPECT_GT(received, 0);
    EXPECT_EQ(audioAllocations.load(), 0);
}
} // namespace mvs

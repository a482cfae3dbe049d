/*
 * Renders 480 blocks with effects, a pad, notes and changing settings, and counts heap use during
 * the rendering alone. Each of the 12 rounds first does the work that may allocate, such as
 * handing over instruments and posting events, then starts a counter and renders 40 blocks. The
 * final meter and run-count checks show that the blocks really made sound and used the effects.
 */
#include "engine/AudioEngine.h"

#include "support/AllocationCounter.h"
#include "support/EngineFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace mvs
{
TEST(EngineAllocation, WholeRenderWithEffectsHandOversAndPadsNeverTouchesTheHeap)
{
    // Without the hooks the counts would stay at zero and the test would pass without measuring
    // anything.
    ASSERT_TRUE(test::AllocationCounter::hooksInstalled());
    AudioEngine engine;
    engine.prepare(48000.0, 256);
    for (int l = 0; l < AudioEngine::numLayers; ++l)
    {
        engine.setLayerInstrument(l, test::makeDcInstrument(0.05f, 0.3f));
        auto& s = engine.layerSettings[static_cast<size_t>(l)];
        s.reverb = 40.0f;
        s.delay = 30.0f;
        s.chorus = 50.0f;
        s.vibe = 60.0f;
        s.tremolo = 50.0f;
        s.autopan = 50.0f;
        s.comp = 70.0f;
        s.low = 3.0f;
        s.cutoff = 3000.0f;
        // Layers cycle through channel settings 0, 1 and 2, so both the any-channel and the
        // filtered path run.
        s.midiChannel = l % 3;
    }
    auto pad = std::make_shared<PadFile>();
    pad->sample = test::makeSample(48000 * 3, 2, false, 48000.0, [](int i, int) { return (i % 200) * 50.0; });
    pad->sampleRate = 48000.0;
    engine.getPadPlayer().setPad(pad, 2);

    // Host MIDI built beforehand: building a MidiBuffer allocates, playing it must not.
    std::vector<juce::MidiBuffer> midi(8);
    // Buffer k strikes key 48 + 3k and releases the key number struck by buffer (k + 5) % 8, so
    // notes last across several blocks. The pedal goes down in even buffers and up in odd ones.
    for (int k = 0; k < 8; ++k)
    {
        midi[static_cast<size_t>(k)].addEvent(juce::MidiMessage::noteOn(1 + k % 3, 48 + k * 3, (juce::uint8) 100), k * 30);
        midi[static_cast<size_t>(k)].addEvent(juce::MidiMessage::noteOff(1 + (k + 5) % 3, 48 + ((k + 5) % 8) * 3), 200);
        midi[static_cast<size_t>(k)].addEvent(juce::MidiMessage::controllerEvent(1, 64, k % 2 == 0 ? 127 : 0), 90);
        midi[static_cast<size_t>(k)].addEvent(juce::MidiMessage::pitchWheel(2, 1000 * k), 120);
    }
    juce::AudioBuffer<float> out(2, 1024);
    std::mt19937 random(3);

    std::int64_t allocations = 0, frees = 0;
    for (int round = 0; round < 12; ++round)
    {
        // Message-thread work between rounds: hand-overs, audition, collector.
        engine.setLayerInstrument(round % AudioEngine::numLayers, test::makeDcInstrument(0.05f, 0.3f));
        // Rounds 0 and 6 start an audition and rounds 3 and 9 end it, so both changes happen just
        // before a counted stretch.
        if (round % 3 == 0)
            engine.setAuditionInstrument(round % 2 == 0 ? test::makeDcInstrument() : nullptr);
        engine.collectFades();
        for (int k = 0; k < 4; ++k)
            engine.postNoteOn(40 + static_cast<int>(random() % 40), 90);
        engine.postAuditionNoteOn(60);
        engine.postModWheel(static_cast<int>(random() % 128));

        // Created after the hand-overs, so their allocations are left out of the count.
        test::AllocationCounter counter;
        for (int b = 0; b < 40; ++b)
        {
            // The index runs from 0 to 9 and needs at least ten layer settings.
            engine.layerSettings[static_cast<size_t>(b % 10)].volume = -static_cast<float>(b % 7);
            engine.layerSettings[static_cast<size_t>(b % 10)].pan = static_cast<float>((b * 37) % 200 - 100);
            // Layers 0, 9, 8, 7 and 6 are switched off in turn, and each is switched on again ten
            // blocks later, in the next round for layer 6.
            engine.layerSettings[static_cast<size_t>(b % 10)].enabled = b % 9 != 0;
            engine.masterSettings.limiter = b % 20 != 0;
            engine.masterSettings.delayTime = 200.0f + static_cast<float>(b * 10);
            engine.masterSettings.low = static_cast<float>(b % 5);
            const int n = b % 5 == 0 ? 1024 : 256; // longer blocks are cut into sub-blocks
            // Wraps the memory allocated above, so a shorter block needs no buffer of its own
            // inside the counted stretch.
            juce::AudioBuffer<float> view(out.getArrayOfWritePointers(), 2, n);
            engine.render(view, midi[static_cast<size_t>(b % 8)]);
        }
        allocations += counter.allocations();
        frees += counter.deallocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(frees, 0);
    EXPECT_GT(engine.getLayer(0).meter.getLevel(0) + engine.getLayer(1).meter.getLevel(0), 0.0f);
    EXPECT_GT(engine.getMasterBus().reverbRuns, 0);
    EXPECT_GT(engine.getMasterBus().chorusRuns, 0);
}
} // namespace mvs

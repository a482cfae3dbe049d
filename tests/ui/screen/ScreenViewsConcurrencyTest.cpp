/*
 * Runs the layer, mixer strip, master and pad views on the message thread while a second thread
 * renders blocks through the same processor. The message thread then changes a layer and a master
 * parameter and pumps messages until two buttons light, so the changes have to reach the views
 * while rendering goes on. The test body and the audio thread share the rig's processor and an
 * atomic stop flag.
 */
#include "ui/screen/layers/LayerComponent.h"
#include "ui/screen/layers/MixerStripComponent.h"
#include "ui/screen/master/MasterComponent.h"
#include "ui/screen/master/MasterStripComponent.h"
#include "ui/screen/pads/PadStripComponent.h"

#include "session/PlayerProcessor.h"
#include "session/SessionController.h"

#include "ScreenRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace mvs
{
// The views read what the audio thread writes (settings records, meters, the clip counter, the
// pad key) while it renders; every such read is a relaxed atomic, so ThreadSanitizer stays quiet.
TEST(ScreenViewsConcurrency, ViewsPollTheEngineWhileTheAudioThreadRenders)
{
    test::ScreenRig rig;
    ASSERT_TRUE(rig.loadLayer(0, "Grand Piano"));
    auto& params = rig.processor().params;
    rig.setPlain(params.masterVolume, 6.0f);
    rig.setPlain(params.masterLimiter, 0.0f);

    LayerComponent row(0, rig.controller());
    MixerStripComponent strip(0, rig.controller());
    MasterComponent master(rig.processor());
    MasterStripComponent masterStrip(rig.processor());
    PadStripComponent pads(rig.controller());
    rig.show(row, 240, 560);
    strip.setSize(100, 420);
    master.setSize(240, 500);
    masterStrip.setSize(100, 420);
    pads.setSize(80, 220);

    std::atomic<bool> running { true };
    std::thread audio(
        [&]
        {
            juce::ScopedNoDenormals noDenormals;
            juce::AudioBuffer<float> buffer(2, test::SessionRig::blockSize);
            // A chord starts at blocks 0, 8, 16 and so on, and its notes end at blocks 6, 14, 22,
            // so meters both rise and fall while the views poll.
            for (int block = 0; running; ++block)
            {
                juce::MidiBuffer midi;
                if (block % 8 == 0)
                    for (const int note : { 36, 48, 55, 60, 64, 67, 72 })
                        midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(127)), 0);
                if (block % 8 == 6)
                    midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
                buffer.clear();
                rig.processor().processBlock(buffer, midi);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });

    // Parameter changes from the message thread meanwhile, as a user or MIDI learn makes them.
    params.layers[0].reverb->setValueNotifyingHost(0.4f);
    // These calls take the normalised 0 to 1 value, unlike setPlain above, which takes the
    // parameter's own units.
    params.masterLow->setValueNotifyingHost(0.7f);
    auto* fx = dynamic_cast<juce::Button*>(row.findChildWithID("fx"));
    auto* eq = dynamic_cast<juce::Button*>(master.findChildWithID("eq"));
    ASSERT_TRUE(fx != nullptr && eq != nullptr);
    const bool lit = test::pumpMessagesUntil([&] { return fx->getToggleState() && eq->getToggleState(); });
    test::pumpMessagesFor(300);
    // The loop tests the flag once per block, so join waits for the block in progress and its
    // sleep.
    running = false;
    audio.join();
    EXPECT_TRUE(lit);
}
} // namespace mvs

/*
 * Drives a whole engine with hand-placed MIDI events and checks the audio, voice state and meters
 * that result. Most tests go through EngineRig, which turns the limiter off, prepares at 48 kHz
 * and renders into one reused buffer. Its two voice queries differ on purpose: heldNotes leaves
 * out releasing voices, while active counts them, so a note that was let go but still rings shows
 * up in one and not the other. Settings and posted events are changed between render calls and
 * read by the next one. The sub-block, solo rule and unprepared-output tests use a bare
 * AudioEngine or its static functions.
 */
#include "engine/AudioEngine.h"

#include "support/EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mvs
{
namespace
{
constexpr double rate = 48000.0;

// The cast picks the overload that takes a velocity byte from 0 to 127; a plain int would be
// ambiguous between that one and the float one.
juce::MidiMessage on(int channel, int note, int velocity = 100)
{
    return juce::MidiMessage::noteOn(channel, note, static_cast<juce::uint8>(velocity));
}
juce::MidiMessage off(int channel, int note) { return juce::MidiMessage::noteOff(channel, note); }

struct EngineRig
{
    // The instrument is kept by the rig so that one test can load the same one into several
    // layers.
    explicit EngineRig(int maxBlock = 256, std::shared_ptr<Instrument> inst = test::makeDcInstrument(0.25f, 2.0f))
        : instrument(std::move(inst))
    {
        engine.masterSettings.limiter = false; // no look-ahead: output samples line up with events
        engine.prepare(rate, maxBlock);
    }

    // The returned reference is the rig's own buffer, so the next render on the same rig
    // overwrites what an earlier reference shows. Tests that compare outputs side by side need one
    // rig per output.
    juce::AudioBuffer<float>& render(int n, const juce::MidiBuffer& midi = {}, int channels = 2)
    {
        // The last flag reuses the allocation and nothing is cleared here, so old samples may
        // still be in the buffer; silence in the output has to come from the engine.
        out.setSize(channels, n, false, false, true);
        engine.render(out, midi);
        return out;
    }

    // Counts releasing voices too: after a note-off this stays at 1 while heldNotes is already
    // empty.
    int active(int layer) { return engine.getLayer(layer).activeVoices.load(); }

    // The notes of the layer's active voices that are not releasing, in voice order.
    std::vector<int> heldNotes(int layer)
    {
        std::vector<int> notes;
        // Voices are read in pool order, not by pitch or age, so an expected list such as 60, 64
        // also relies on the order in which voices were handed out.
        const auto& pool = engine.getLayer(layer).getVoices();
        for (int v = 0; v < VoicePool::numVoices; ++v)
            if (pool.voice(v).active && !pool.voice(v).ampEnvelope.inRelease())
                notes.push_back(pool.voice(v).note);
        return notes;
    }

    AudioEngine engine;
    std::shared_ptr<Instrument> instrument;
    juce::AudioBuffer<float> out;
};
} // namespace

TEST(AudioEngine, PrepareClampsTheSubBlockSize)
{
    // The requested size is held between 16 and 2048: 8 and 0 become 16, 4096 becomes 2048, and
    // sizes within the range pass unchanged.
    const struct
    {
        int maxBlock, subBlock;
    } cases[] = { { 8, 16 }, { 0, 16 }, { 16, 16 }, { 256, 256 }, { 2048, 2048 }, { 4096, 2048 } };
    for (const auto& c : cases)
    {
        AudioEngine engine;
        EXPECT_FALSE(engine.isPrepared());
        EXPECT_EQ(engine.getSubBlockSize(), 2048);
        engine.prepare(rate, c.maxBlock);
        EXPECT_TRUE(engine.isPrepared());
        EXPECT_EQ(engine.getSubBlockSize(), c.subBlock) << c.maxBlock;
        // The latency stays at 48 samples, 1 ms at this rate, whatever the block size.
        EXPECT_EQ(engine.getLatencySamples(), 48);
    }
}

TEST(AudioEngine, LongBlocksAreCutIntoFixedSubBlocksWithEventsAtTheirExactSample)
{
    // A host block of 4096 is over the limit, so the sub-block size stops at 2048 and the
    // 5000-sample render needs three passes.
    EngineRig rig(4096);
    ASSERT_EQ(rig.engine.getSubBlockSize(), 2048);
    rig.engine.setLayerInstrument(0, rig.instrument);
    const auto runsBefore = rig.engine.getMasterBus().delayRuns; // the delay runs every sub-block after prepare
    // Offset 3000 lies at sample 952 of the second sub-block.
    auto& out = rig.render(5000, test::midiOf({ { on(1, 60), 3000 } }));
    EXPECT_EQ(rig.engine.getMasterBus().delayRuns - runsBefore, 3); // 2048 + 2048 + 904
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(out.getSample(0, i), 0.0f) << i;
    // Looks three samples after the note-on, so the note's very first sample is not required to be
    // non-zero.
    EXPECT_GT(out.getSample(0, 3003), 0.0f);
    EXPECT_GT(out.getSample(0, 4999), 0.0f);
    EXPECT_EQ(rig.active(0), 1);
}

TEST(AudioEngine, HostEventsBeyondTheBlockActAtItsLastSample)
{
    EngineRig rig;
    rig.engine.setLayerInstrument(0, rig.instrument);
    // The block has 256 samples, so the note-off at 900 takes effect at sample 255, still after
    // the note-on at 10. Losing it would leave the note hanging.
    rig.render(256, test::midiOf({ { on(1, 60), 10 }, { off(1, 60), 900 } }));
    EXPECT_EQ(rig.active(0), 1);
    EXPECT_TRUE(rig.heldNotes(0).empty()) << "the late note-off was not lost";
}

TEST(AudioEngine, ChannelFilterAndAnyChannelNotes)
{
    EngineRig rig;
    // The three layers share one instrument, so the channel setting is the only thing that can
    // make their notes differ.
    for (int l = 0; l < 3; ++l)
        rig.engine.setLayerInstrument(l, rig.instrument);
    rig.engine.layerSettings[0].midiChannel = 3;
    rig.engine.layerSettings[1].midiChannel = 0; // every channel
    rig.engine.layerSettings[2].midiChannel = 4;

    rig.render(256, test::midiOf({ { on(3, 60), 0 } }));
    EXPECT_EQ(rig.heldNotes(0), std::vector<int> { 60 });
    EXPECT_EQ(rig.heldNotes(1), std::vector<int> { 60 });
    EXPECT_TRUE(rig.heldNotes(2).empty());

    // The on-screen keyboard's notes carry the any-channel flag.
    rig.engine.postNoteOn(64, 100);
    // Layer 2 listens to channel 4 and refused the channel 3 note, yet it takes 64 because the
    // flag skips the channel filter.
    rig.render(256);
    EXPECT_EQ(rig.heldNotes(0), (std::vector<int> { 60, 64 }));
    EXPECT_EQ(rig.heldNotes(2), std::vector<int> { 64 });
}

TEST(AudioEngine, LayerTuneRoundsAndClampsThenAddsToTheGlobalTranspose)
{
    // The tune is rounded with halves going away from zero, limited to 24 semitones either way,
    // and added to the transpose; the sum is then held within 0 to 127. So 2.5 gives 63 from 60,
    // 30 gives 84, and 20 - 24 - 12 = -16 ends at 0. NaN counts as no tuning, and infinity as the
    // upper limit.
    const struct
    {
        float tune;
        int transpose, played, sounding;
    } cases[] = {
        { 2.0f, -12, 60, 50 }, { 2.5f, 0, 60, 63 },   { -2.5f, 0, 60, 57 },  { 0.4f, 0, 60, 60 },
        { 30.0f, 0, 60, 84 },  { -30.0f, 0, 60, 36 }, { -24.0f, -12, 20, 0 }, { 24.0f, 12, 100, 127 },
        { std::numeric_limits<float>::quiet_NaN(), 0, 60, 60 }, { std::numeric_limits<float>::infinity(), 0, 60, 84 },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.engine.setLayerInstrument(0, rig.instrument);
        rig.engine.layerSettings[0].tune = c.tune;
        rig.engine.transpose = c.transpose;
        rig.render(64, test::midiOf({ { on(1, c.played), 0 } }));
        EXPECT_EQ(rig.heldNotes(0), std::vector<int> { c.sounding }) << c.tune << " " << c.transpose;

        // The note-off meets the note its note-on started, whatever changed meanwhile.
        rig.engine.layerSettings[0].tune = 11.0f;
        // Worked out afresh, the first case's note-off would aim at 60 + 11 + 5 = 76 and miss the
        // sounding 50, so the layer must remember what each key started.
        rig.engine.transpose = 5;
        rig.render(64, test::midiOf({ { off(1, c.played), 0 } }));
        EXPECT_TRUE(rig.heldNotes(0).empty()) << c.tune << " " << c.transpose;
        EXPECT_EQ(rig.active(0), 1) << "released, still ringing";
    }
}

TEST(AudioEngine, SoloAndMuteRules)
{
    struct LayerFlags
    {
        bool enabled, solo, mute;
    };
    const struct
    {
        LayerFlags a, b;
        // Passing looks at solo and mute alone, while audible also needs the layer to be enabled.
        // In the fifth case b passes because it is soloed, but it is not audible because it is
        // off.
        bool aAudible, bAudible, aPasses, bPasses;
    } cases[] = {
        { { true, false, false }, { true, false, false }, true, true, true, true },
        { { true, false, true }, { true, false, false }, false, true, false, true },
        { { true, true, false }, { true, false, false }, true, false, true, false },
        { { true, true, true }, { true, false, false }, true, false, true, false },   // solo beats mute
        { { true, false, false }, { false, true, false }, false, false, false, true }, // a disabled solo still mutes others
        { { false, false, false }, { true, false, false }, false, true, true, true },
    };
    for (const auto& c : cases)
    {
        // The remaining layers keep their defaults of enabled, not soloed and not muted, so only
        // the two layers set here decide the result.
        std::array<AudioEngine::LayerSettings, AudioEngine::numLayers> s;
        s[0].enabled = c.a.enabled;
        s[0].solo = c.a.solo;
        s[0].mute = c.a.mute;
        s[1].enabled = c.b.enabled;
        s[1].solo = c.b.solo;
        s[1].mute = c.b.mute;
        EXPECT_EQ(AudioEngine::isLayerAudible(s, 0), c.aAudible);
        EXPECT_EQ(AudioEngine::isLayerAudible(s, 1), c.bAudible);
        EXPECT_EQ(AudioEngine::passesSoloMute(s, 0), c.aPasses);
        EXPECT_EQ(AudioEngine::passesSoloMute(s, 1), c.bPasses);
    }
}

TEST(AudioEngine, SoloOnADisabledLayerSilencesTheOthersWhileTheyKeepPlaying)
{
    EngineRig rig;
    rig.engine.setLayerInstrument(0, rig.instrument);
    // A full reverb send gives the layer a second way into the mix, so the silence below also
    // covers the send and not just the dry signal.
    rig.engine.layerSettings[0].reverb = 100.0f;
    rig.render(256, test::midiOf({ { on(1, 60), 0 } }));
    EXPECT_GT(rig.out.getMagnitude(0, 0, 256), 0.0f);

    rig.engine.layerSettings[1].enabled = false;
    rig.engine.layerSettings[1].solo = true;
    // Four blocks, 1024 samples or about 21 ms, pass before the reverb is turned down, which
    // leaves time for the layer's output to fade.
    for (int b = 0; b < 4; ++b)
        rig.render(256);
    // Sends stop with the dry path: the reverb's tail may still ring, but nothing new feeds it.
    rig.engine.masterSettings.reverb = 0.0f;
    // Another 2048 samples let the reverb level settle at zero; after that the check can ask for
    // exact silence in the last block.
    for (int b = 0; b < 8; ++b)
        rig.render(256);
    EXPECT_EQ(rig.out.getMagnitude(0, 0, 256), 0.0f);
    // Solo silences the layer's output without stopping its voices, so the note is still there if
    // the solo is lifted.
    EXPECT_EQ(rig.active(0), 1);
    EXPECT_GT(rig.engine.getLayer(0).meter.getLevel(0), 0.0f) << "a silenced layer still moves its meter";
}

TEST(AudioEngine, SwitchingALayerOffReleasesItsChordOnceAndKeepsControllers)
{
    EngineRig rig;
    rig.engine.setLayerInstrument(0, rig.instrument);
    rig.render(256, test::midiOf({ { on(1, 60), 0 }, { on(1, 64), 0 }, { on(1, 67), 0 } }));
    ASSERT_EQ(rig.heldNotes(0).size(), 3u);

    rig.engine.layerSettings[0].enabled = false;
    rig.render(256);
    EXPECT_TRUE(rig.heldNotes(0).empty());
    EXPECT_EQ(rig.active(0), 3) << "the notes fade with their release";
    EXPECT_GT(rig.out.getMagnitude(0, 0, 256), 0.0f) << "released notes ring out audibly";

    // Voice 0 is one of the three fading chord notes. The reference stays bound to that slot, so
    // its increment can be read again after the next render.
    const auto& voice = rig.engine.getLayer(0).getVoices().voice(0);
    const double increment = voice.increment;
    rig.render(256, test::midiOf({ { on(1, 72), 0 }, { juce::MidiMessage::pitchWheel(1, 16383), 0 } }));
    EXPECT_EQ(rig.active(0), 3) << "a note-on for a disabled layer is ignored";
    // The wheel at 16383 is 8191 steps above its centre of 8192, which is 8191/8192 of a
    // two-semitone bend, a ratio of about 1.1224. It shows that a disabled layer still follows
    // controllers while its notes fade.
    EXPECT_NEAR(voice.increment / increment, std::exp2(2.0 * 8191.0 / 8192.0 / 12.0), 1.0e-9);

    // Enabled again, it plays; nothing was released twice on the way.
    rig.engine.layerSettings[0].enabled = true;
    rig.render(256, test::midiOf({ { on(1, 72), 0 } }));
    // Only the new 72 is held: the one sent while the layer was off was not stored up, and the old
    // chord is still releasing or gone.
    EXPECT_EQ(rig.heldNotes(0), std::vector<int> { 72 });
}

TEST(AudioEngine, AuditionStartReleasesTheLayersOnceAndHearsOnlyItsOwnEvents)
{
    EngineRig rig;
    rig.engine.setLayerInstrument(0, rig.instrument);
    rig.engine.setLayerInstrument(1, rig.instrument);
    // With layer 1 off, layer 0 is the only one that plays, next to the audition.
    rig.engine.layerSettings[1].enabled = false;
    rig.render(256, test::midiOf({ { on(1, 60), 0 } }));
    ASSERT_EQ(rig.heldNotes(0), std::vector<int> { 60 });

    rig.engine.setAuditionInstrument(test::makeDcInstrument(0.25f, 2.0f));
    EXPECT_TRUE(rig.engine.auditionActive.load());
    rig.engine.postAuditionNoteOn(70);
    // The note-on for 62 falls inside the block in which the audition starts. Note 60 is released
    // at the block's start, so 62 comes later and must survive it.
    rig.render(256, test::midiOf({ { on(1, 62), 100 } }));
    EXPECT_EQ(rig.heldNotes(0), std::vector<int> { 62 }) << "held notes released at the start, new ones play";
    rig.render(256);
    EXPECT_EQ(rig.heldNotes(0), std::vector<int> { 62 }) << "released once, not every sub-block";

    const auto& audition = rig.engine.getAuditionLayer();
    EXPECT_EQ(audition.activeVoices.load(), 1);
    // Only 70 reached the audition layer, and it did not turn up among layer 0's notes, so the two
    // event paths stay apart in both directions.
    EXPECT_EQ(audition.getVoices().voice(0).note, 70);

    rig.engine.postAllNotesOff();
    rig.render(256);
    EXPECT_TRUE(rig.heldNotes(0).empty());
    EXPECT_FALSE(audition.getVoices().voice(0).ampEnvelope.stage == Envelope::Stage::Sustain);
    // The all-notes-off event reaches the audition layer as well as the normal ones.
    EXPECT_TRUE(audition.getVoices().voice(0).ampEnvelope.inRelease());

    // Ending the audition releases its voices once; layer notes are untouched by that.
    rig.engine.postAuditionNoteOn(72);
    rig.render(256, test::midiOf({ { on(1, 65), 0 } }));
    rig.engine.setAuditionInstrument(nullptr);
    EXPECT_FALSE(rig.engine.auditionActive.load());
    rig.render(256);
    EXPECT_EQ(rig.heldNotes(0), std::vector<int> { 65 });
    // Note 70 may still be fading beside 72, so the test does not assume which slot holds which
    // note and checks every active voice.
    for (int v = 0; v < VoicePool::numVoices; ++v)
        if (audition.getVoices().voice(v).active)
        {
            EXPECT_TRUE(audition.getVoices().voice(v).ampEnvelope.inRelease());
        }
}

TEST(AudioEngine, MonoOutputFoldsToHalfLevelAndExtraChannelsAreCleared)
{
    // Three rigs, because each output is a reference into its own rig's buffer and all three are
    // compared sample by sample.
    EngineRig stereo, mono, wide;
    for (auto* rig : { &stereo, &mono, &wide })
    {
        rig->engine.setLayerInstrument(0, rig->instrument);
        rig->engine.layerSettings[0].pan = -100.0f;
    }
    const auto midi = test::midiOf({ { on(1, 60), 0 } });
    // The pan was set after prepare: it reaches hard left 960 samples into the block.
    auto& s = stereo.render(2048, midi, 2);
    auto& m = mono.render(2048, midi, 1);
    auto& w = wide.render(2048, midi, 4);
    for (int i = 0; i < 2048; ++i)
    {
        // The right channel is only required to be silent once the pan has arrived, 20 ms in;
        // before that it still carries part of the note.
        if (i >= 960)
        {
            ASSERT_EQ(s.getSample(1, i), 0.0f) << i;
        }
        ASSERT_EQ(w.getSample(0, i), s.getSample(0, i));
        // Mono is the average of left and right. The comparison holds during the pan move too,
        // since all three rigs receive the same events and settings.
        ASSERT_FLOAT_EQ(m.getSample(0, i), 0.5f * (s.getSample(0, i) + s.getSample(1, i))) << i;
        ASSERT_EQ(w.getSample(2, i), 0.0f);
        ASSERT_EQ(w.getSample(3, i), 0.0f);
    }
    EXPECT_GT(s.getSample(0, 2000), 0.0f);
    EXPECT_FLOAT_EQ(m.getSample(0, 2000), 0.5f * s.getSample(0, 2000)) << "hard left comes out at half level";
}

TEST(AudioEngine, UnpreparedOrEmptyOutputClearsAndKeepsQueuedEvents)
{
    AudioEngine engine;
    engine.postNoteOn(60, 100);
    // The buffer is filled with ones so that a render which merely returned early would be caught;
    // an unprepared engine has to clear its output itself.
    juce::AudioBuffer<float> out(2, 128);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(out.getWritePointer(ch), 1.0f, 128);
    engine.render(out, {});
    EXPECT_EQ(out.getMagnitude(0, 0, 128), 0.0f);
    EXPECT_EQ(out.getMagnitude(1, 0, 128), 0.0f);
    EXPECT_EQ(engine.eventFifo.waiting(), 1);

    engine.prepare(rate, 128);
    EXPECT_EQ(engine.eventFifo.waiting(), 0) << "prepare discards what was posted while stopped";
    engine.postNoteOn(60, 100);
    // A buffer without channels and one without samples are both treated as no block at all:
    // nothing is rendered and the posted note stays queued for the next real block.
    juce::AudioBuffer<float> none(0, 0);
    engine.render(none, {});
    juce::AudioBuffer<float> empty(2, 0);
    engine.render(empty, {});
    EXPECT_EQ(engine.eventFifo.waiting(), 1);

    engine.reset();
    EXPECT_FALSE(engine.isPrepared());
    engine.render(out, {});
    // The note posted earlier survives both reset and the unprepared render; it is prepare that
    // empties the queue.
    EXPECT_EQ(engine.eventFifo.waiting(), 1);
}

TEST(AudioEngine, ResetStopsEveryVoiceAtOnce)
{
    EngineRig rig;
    rig.engine.setLayerInstrument(0, rig.instrument);
    rig.engine.setAuditionInstrument(test::makeDcInstrument());
    rig.engine.postAuditionNoteOn(60);
    rig.render(256, test::midiOf({ { on(1, 60), 0 }, { on(1, 62), 0 } }));
    ASSERT_EQ(rig.active(0), 2);
    rig.engine.reset();
    EXPECT_EQ(rig.active(0), 0);
    EXPECT_EQ(rig.engine.getAuditionLayer().activeVoices.load(), 0);
    EXPECT_EQ(rig.engine.getLayer(0).getVoices().countActive(), 0);
    // Reset leaves the engine unprepared, and an unprepared render is silent in any case.
    // Preparing again makes the silence below prove that no voice came back.
    rig.engine.prepare(rate, 256);
    rig.render(256);
    EXPECT_EQ(rig.out.getMagnitude(0, 0, 256), 0.0f);
}

// The audio stopped (a device closed or lost): no block comes to let the meters fall, so
// they show silence at once instead of freezing at their last level.
TEST(AudioEngine, ResetClearsEveryMeter)
{
    EngineRig rig;
    rig.engine.setLayerInstrument(0, rig.instrument);
    rig.engine.setAuditionInstrument(test::makeDcInstrument());
    rig.engine.postAuditionNoteOn(60);
    rig.render(256, test::midiOf({ { on(1, 60), 0 } }));
    // The meters must be above zero first, or finding them at zero after reset would show nothing.
    ASSERT_GT(rig.engine.getLayer(0).meter.getLevel(0), 0.0f);
    ASSERT_GT(rig.engine.getMasterBus().meter.getLevel(0), 0.0f);
    ASSERT_GT(rig.engine.getAuditionLayer().meter.getLevel(0), 0.0f);
    rig.engine.reset();
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ(rig.engine.getLayer(0).meter.getLevel(channel), 0.0f);
        EXPECT_EQ(rig.engine.getAuditionLayer().meter.getLevel(channel), 0.0f);
        EXPECT_EQ(rig.engine.getMasterBus().meter.getLevel(channel), 0.0f);
    }
}

TEST(AudioEngine, PadsJoinTheMixBeforeTheMasterBus)
{
    EngineRig rig;
    auto pad = std::make_shared<PadFile>();
    pad->sampleRate = rate;
    pad->sample = test::makeSample(48000 * 4, 1, false, rate, [](int, int) { return 16384.0; });
    rig.engine.getPadPlayer().volume = 0.0f;
    rig.engine.getPadPlayer().setPad(pad, 3);
    rig.engine.masterSettings.volume = -6.0f;
    // Twenty blocks are 5120 samples, about 107 ms, enough for the pad to start and be heard.
    for (int b = 0; b < 20; ++b)
        rig.render(256);
    EXPECT_EQ(rig.engine.getPadPlayer().currentKey.load(), 3);
    EXPECT_TRUE(rig.engine.getPadPlayer().playing.load());
    const float last = rig.out.getSample(0, 255);
    EXPECT_GT(last, 0.0f);
    EXPECT_FLOAT_EQ(rig.out.getSample(1, 255), last);

    // Replacing the pad hands the old one to the release pool, which frees it on its timer.
    std::weak_ptr<PadFile> watch = pad;
    // Gives up the test's own reference, so the weak pointer can only expire once the engine has
    // let go of the pad as well.
    pad.reset();
    std::uint32_t now = 0;
    // The pool reads time through this function, so raising the local variable ages a retired pad
    // without waiting.
    rig.engine.setClock([&now] { return now; });
    rig.engine.getPadPlayer().setPad(nullptr, -1);
    // 900 blocks of 256 samples are 4.8 seconds at 48 kHz.
    for (int b = 0; b < 900; ++b) // past the two-second fade-out
        rig.render(256);
    EXPECT_FALSE(rig.engine.getPadPlayer().playing.load());
    now += 2000;
    // The timer callback is called by hand, because no message loop runs here to fire it.
    rig.engine.getReleasePool().timerCallback();
    EXPECT_TRUE(watch.expired());
}
} // namespace mvs

/*
 * Drives a PlayerProcessor by hand, in place of a host, and checks what comes back as audio,
 * latency, engine settings and queued controller messages. Parameter values enter in plain units
 * through setPlain and reach the engine records when syncParametersToEngine runs on the test's own
 * thread. Audio and MIDI go in together through processBlock, whose control and program changes
 * come out of controllerQueue and are collected with drain. Sound needs an instrument on a layer,
 * a prepareToPlay and then a note, in a block before or at the one measured; SoundingProcessor
 * supplies the instrument and leaves the preparing to the test.
 */
#include "session/PlayerProcessor.h"

#include "support/SyntheticInstrument.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace mvs
{
namespace
{
// Takes the value in the parameter's own units. The host call expects 0 to 1, so convertTo0to1
// comes first; it also snaps to a legal value, which is why a request of 40 on a range ending at
// 12 arrives as 12.
void setPlain(juce::RangedAudioParameter* parameter, float value)
{
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// Largest absolute sample over the channels, so a negative swing counts like a positive one. A
// buffer without channels gives 0.
float peak(const juce::AudioBuffer<float>& buffer)
{
    float p = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        p = std::max(p, buffer.getMagnitude(ch, 0, buffer.getNumSamples()));
    return p;
}

// The fill is needed because a new AudioBuffer does not clear its memory. The default of 0.5 is
// far from silence, so a later peak of 0 proves that the code under test wrote the buffer.
juce::AudioBuffer<float> filledBuffer(int channels, int samples, float value = 0.5f)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), value, samples);
    return buffer;
}

// Pops until the queue reports that it is empty, oldest message first. The queue is left empty, so
// a loop over cases can call this after each block and see just that block's messages.
std::vector<ControllerMessage> drain(ControllerQueue& queue)
{
    std::vector<ControllerMessage> out;
    ControllerMessage m;
    while (queue.pop(m))
        out.push_back(m);
    return out;
}

// Adds raw bytes rather than a juce::MidiMessage, so that a test can pass a message that stops
// short, such as a control change without its value byte.
void addBytes(juce::MidiBuffer& midi, std::vector<std::uint8_t> bytes, int position = 0)
{
    midi.addEvent(bytes.data(), static_cast<int>(bytes.size()), position);
}

// A processor with a sine on layer 1 that sounds as soon as a note arrives.
struct SoundingProcessor
{
    PlayerProcessor processor;

    SoundingProcessor()
    {
        // Layer indices count from 0, so index 0 is the first layer. The instrument goes in before
        // prepareToPlay has been called, and the tests rely on it still being there after a
        // release and a second prepare.
        processor.engine.setLayerInstrument(
            0, test::makeInstrument({ test::makeSineSample(48000, 100.0) }, { test::makeRegion() }));
    }

    // The buffer starts at zero, so a non-zero peak can only come from the rendering. The note has
    // no note-off and is still held when the next block is rendered.
    float renderNoteBlock(int samples = 512)
    {
        auto buffer = filledBuffer(2, samples, 0.0f);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
        processor.processBlock(buffer, midi);
        return peak(buffer);
    }

    // Sends no MIDI of its own, so call renderNoteBlock first: the sound expected here is the note
    // that an earlier block started.
    float renderBlock(int samples = 512)
    {
        auto buffer = filledBuffer(2, samples, 0.25f);
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        return peak(buffer);
    }
};
} // namespace

TEST(PlayerProcessor, FixedAnswers)
{
    // No prepareToPlay here: a host may ask these questions before it prepares a plugin, so the
    // answers must not depend on it.
    PlayerProcessor p;
    EXPECT_EQ(p.getName(), "Marvessa Player");
    EXPECT_DOUBLE_EQ(p.getTailLengthSeconds(), 10.0);
    EXPECT_TRUE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.isMidiEffect());
    EXPECT_FALSE(p.hasEditor());
    EXPECT_EQ(p.createEditor(), nullptr);
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    // Index 3 lies outside the single program. The request has no effect and the current program
    // stays 0.
    p.setCurrentProgram(3);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_TRUE(p.getProgramName(0).isEmpty());
    EXPECT_FALSE(p.supportsDoublePrecisionProcessing());
    EXPECT_EQ(p.getBypassParameter(), nullptr);

    // An instrument without audio input: no input bus and a single output bus. The ASSERT on the
    // count guards the getBus calls below, which would return null for a missing bus.
    EXPECT_EQ(p.getBusCount(true), 0);
    ASSERT_EQ(p.getBusCount(false), 1);
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(p.getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(p.getBus(false, 0)->isEnabled());

    // Ties the registered parameters to the count that ParameterHandles declares, so adding a
    // parameter in one place without the other fails here.
    EXPECT_EQ(p.getParameters().size(), ParameterHandles::numParameters);
    EXPECT_EQ(p.onSessionRestored, nullptr);
    EXPECT_FALSE(p.engine.isPrepared());
}

TEST(PlayerProcessor, BusLayouts)
{
    struct Case
    {
        const char* what;
        juce::AudioChannelSet output;
        bool supported;
    };
    const Case cases[] = {
        { "stereo", juce::AudioChannelSet::stereo(), true },
        { "mono", juce::AudioChannelSet::mono(), true },
        { "disabled", juce::AudioChannelSet::disabled(), false },
        { "5.1", juce::AudioChannelSet::create5point1(), false },
        { "quadraphonic", juce::AudioChannelSet::quadraphonic(), false },
    };
    PlayerProcessor p;
    for (const auto& c : cases)
    {
        // The input list stays empty to match the processor, which has no input bus. The layout is
        // built anew for each case, so it holds exactly one output.
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add(c.output);
        EXPECT_EQ(p.isBusesLayoutSupported(layout), c.supported) << c.what;
    }
}

TEST(PlayerProcessor, ConstructorMirrorsParameterDefaultsIntoEngine)
{
    // Nothing is synced in this test, so the values below must already have been put into the
    // engine while the processor was constructed.
    PlayerProcessor p;
    for (int i = 0; i < AudioEngine::numLayers; ++i)
    {
        const auto& s = p.engine.layerSettings[static_cast<size_t>(i)];
        EXPECT_FLOAT_EQ(s.cutoff, 20000.0f);
        EXPECT_FLOAT_EQ(s.release, 0.01f);
        EXPECT_FLOAT_EQ(s.autopanRate, 1.0f);
        EXPECT_TRUE(s.enabled);
        EXPECT_EQ(s.midiChannel, 0);
    }
    EXPECT_FLOAT_EQ(p.engine.masterSettings.reverb, 50.0f);
    EXPECT_FLOAT_EQ(p.engine.masterSettings.delayTime, 380.0f);
    EXPECT_TRUE(p.engine.masterSettings.limiter);
    EXPECT_FLOAT_EQ(p.engine.getPadPlayer().volume.load(), -6.0f);
    EXPECT_EQ(p.engine.transpose, 0);
}

// Every field of every record comes from its own parameter: each parameter gets a value
// distinct from its neighbours', then one sync on this (the message) thread.
TEST(PlayerProcessor, SyncCopiesEveryParameterIntoItsField)
{
    PlayerProcessor p;
    for (int i = 0; i < ParameterHandles::numLayers; ++i)
    {
        const auto& h = p.params.layers[static_cast<size_t>(i)];
        // Offsetting by the layer index makes a mix-up between layers visible as well as one
        // between fields. Layer 3, for example, gets volume -4, pan 13, cutoff 1003 and autopan
        // rate 2.3.
        const float k = static_cast<float>(i);
        setPlain(h.volume, -1.0f - k);
        setPlain(h.pan, 10.0f + k);
        setPlain(h.tune, -5.0f + k);
        setPlain(h.reverb, 11.0f + k);
        setPlain(h.delay, 12.0f + k);
        setPlain(h.cutoff, 1000.0f + k);
        setPlain(h.release, 0.5f + k);
        setPlain(h.chorus, 13.0f + k);
        setPlain(h.autopan, 14.0f + k);
        setPlain(h.autopanRate, 2.0f + k * 0.1f);
        setPlain(h.tremolo, 15.0f + k);
        setPlain(h.tremoloRate, 3.0f + k * 0.1f);
        setPlain(h.vibe, 16.0f + k);
        setPlain(h.vibeRate, 4.0f + k * 0.1f);
        setPlain(h.comp, 17.0f + k);
        setPlain(h.low, -3.0f - k * 0.5f);
        setPlain(h.mid, 2.0f + k * 0.5f);
        setPlain(h.high, -2.0f - k * 0.5f);
        // The three switches follow different periods so that swapping two of them shows up. Layer
        // 3 is enabled, soloed and not muted; layer 4 is disabled, not soloed and muted.
        setPlain(h.enabled, i % 2 == 0 ? 0.0f : 1.0f);
        setPlain(h.solo, i % 3 == 0 ? 1.0f : 0.0f);
        setPlain(h.mute, i % 4 == 0 ? 1.0f : 0.0f);
        // Starts at 3 because 0 is the default channel: layer 0 gets 3 and layer 1 gets 4, so a
        // channel that was not copied cannot pass.
        setPlain(h.midiChannel, static_cast<float>(i + 3));
    }
    setPlain(p.params.masterVolume, -7.0f);
    setPlain(p.params.masterLow, 1.5f);
    setPlain(p.params.masterMid, -2.5f);
    setPlain(p.params.masterHigh, 3.5f);
    setPlain(p.params.masterReverb, 21.0f);
    setPlain(p.params.masterDelay, 22.0f);
    setPlain(p.params.masterDelayTime, 600.0f);
    setPlain(p.params.masterDelayTail, 4000.0f);
    setPlain(p.params.masterChorus, 23.0f);
    setPlain(p.params.masterLimiter, 0.0f);
    setPlain(p.params.padsVolume, -12.5f);
    setPlain(p.params.transpose, -7.0f);

    p.syncParametersToEngine();

    for (int i = 0; i < ParameterHandles::numLayers; ++i)
    {
        SCOPED_TRACE(i);
        const auto& h = p.params.layers[static_cast<size_t>(i)];
        const auto& s = p.engine.layerSettings[static_cast<size_t>(i)];
        // Comparing with the parameter's own get() allows for any rounding the parameter applied
        // to the written value. The literal on the next line ties the pair to the number that was
        // asked for, -3 for layer 2.
        EXPECT_FLOAT_EQ(s.volume, h.volume->get());
        EXPECT_FLOAT_EQ(s.volume, -1.0f - static_cast<float>(i));
        EXPECT_FLOAT_EQ(s.pan, h.pan->get());
        EXPECT_FLOAT_EQ(s.tune, static_cast<float>(-5 + i));
        EXPECT_FLOAT_EQ(s.reverb, h.reverb->get());
        EXPECT_FLOAT_EQ(s.delay, h.delay->get());
        EXPECT_FLOAT_EQ(s.cutoff, h.cutoff->get());
        EXPECT_FLOAT_EQ(s.release, h.release->get());
        EXPECT_FLOAT_EQ(s.chorus, h.chorus->get());
        EXPECT_FLOAT_EQ(s.autopan, h.autopan->get());
        EXPECT_FLOAT_EQ(s.autopanRate, h.autopanRate->get());
        EXPECT_FLOAT_EQ(s.tremolo, h.tremolo->get());
        EXPECT_FLOAT_EQ(s.tremoloRate, h.tremoloRate->get());
        EXPECT_FLOAT_EQ(s.vibe, h.vibe->get());
        EXPECT_FLOAT_EQ(s.vibeRate, h.vibeRate->get());
        EXPECT_FLOAT_EQ(s.comp, h.comp->get());
        EXPECT_FLOAT_EQ(s.low, h.low->get());
        EXPECT_FLOAT_EQ(s.mid, h.mid->get());
        EXPECT_FLOAT_EQ(s.high, h.high->get());
        // These expectations repeat the patterns written above. Enabled was written as 0 on even
        // layers, so it must be true on the odd ones.
        EXPECT_EQ(s.enabled, i % 2 != 0);
        EXPECT_EQ(s.solo, i % 3 == 0);
        EXPECT_EQ(s.mute, i % 4 == 0);
        EXPECT_EQ(s.midiChannel, i + 3);
    }
    const auto& m = p.engine.masterSettings;
    EXPECT_FLOAT_EQ(m.volume, -7.0f);
    EXPECT_FLOAT_EQ(m.low, 1.5f);
    EXPECT_FLOAT_EQ(m.mid, -2.5f);
    EXPECT_FLOAT_EQ(m.high, 3.5f);
    EXPECT_FLOAT_EQ(m.reverb, 21.0f);
    EXPECT_FLOAT_EQ(m.delay, 22.0f);
    EXPECT_FLOAT_EQ(m.delayTime, 600.0f);
    EXPECT_FLOAT_EQ(m.delayTail, 4000.0f);
    EXPECT_FLOAT_EQ(m.chorus, 23.0f);
    EXPECT_FALSE(m.limiter);
    EXPECT_FLOAT_EQ(p.engine.getPadPlayer().volume.load(), -12.5f);
    EXPECT_EQ(p.engine.transpose, -7);
}

TEST(PlayerProcessor, SyncOnMessageThreadTakesEffectAtOnce)
{
    PlayerProcessor p;
    setPlain(p.params.layers[1].midiChannel, 3.0f);
    // Setting the parameter alone leaves the engine record at its old value. The sync then changes
    // layer 1 without touching its neighbour, layer 0.
    EXPECT_EQ(p.engine.layerSettings[1].midiChannel, 0);
    p.syncParametersToEngine();
    EXPECT_EQ(p.engine.layerSettings[1].midiChannel, 3);
    EXPECT_EQ(p.engine.layerSettings[0].midiChannel, 0);
}

TEST(PlayerProcessor, TransposeReachesEngineWithinTwelveSemitones)
{
    struct Case
    {
        float requested;
        int engine;
    };
    // The parameter does the fitting: 5.4 rounds to 5, and 40 stops at the upper end, 12. One
    // processor serves all the cases, so each sync also has to replace the value left by the case
    // before.
    const Case cases[] = { { 12.0f, 12 }, { -12.0f, -12 }, { 5.4f, 5 }, { 40.0f, 12 }, { -40.0f, -12 } };
    PlayerProcessor p;
    for (const auto& c : cases)
    {
        setPlain(p.params.transpose, c.requested);
        p.syncParametersToEngine();
        EXPECT_EQ(p.engine.transpose, c.engine) << c.requested;
    }
    // Even a raw normalised value at either end stays within range.
    for (const float normalised : { 0.0f, 1.0f })
    {
        // Goes around the conversion in setPlain and gives the two ends of the normalised range
        // directly.
        p.params.transpose->setValueNotifyingHost(normalised);
        p.syncParametersToEngine();
        EXPECT_GE(p.engine.transpose, -12);
        EXPECT_LE(p.engine.transpose, 12);
    }
}

TEST(PlayerProcessor, PadsOnIsLeftToTheSession)
{
    PlayerProcessor p;
    // The flag is compared with what it was before the sync, so the test holds whichever state the
    // pad player starts in.
    const bool playingBefore = p.engine.getPadPlayer().playing.load();
    setPlain(p.params.padsOn, 1.0f);
    p.syncParametersToEngine();
    EXPECT_EQ(p.engine.getPadPlayer().playing.load(), playingBefore);
}

TEST(PlayerProcessor, UnpreparedBlockIsSilentAndStillQueuesControllers)
{
    // The layer has an instrument and the block has a note, so the silence can only come from the
    // missing prepareToPlay.
    SoundingProcessor s;
    // Filled with 0.5: the block must be cleared, since leaving the host's buffer as it was would
    // send those samples to the output.
    auto buffer = filledBuffer(2, 256);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100), 10);
    s.processor.processBlock(buffer, midi);

    EXPECT_EQ(peak(buffer), 0.0f);
    const auto queued = drain(s.processor.controllerQueue);
    // One message from two events: the note is not queued, and the controller is, even though
    // nothing was rendered.
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].number, 7);
    EXPECT_EQ(queued[0].value, 100);

    // Events posted by the message thread wait for the first block that renders.
    ASSERT_TRUE(s.processor.engine.postNoteOn(64, 100));
    s.processor.processBlock(buffer, midi);
    // The posted note is still in the FIFO after another unprepared block. Taking it out without
    // rendering would lose it before the engine could play it.
    EXPECT_EQ(s.processor.engine.eventFifo.waiting(), 1);
}

TEST(PlayerProcessor, BlockWithoutSamplesOrChannelsStaysEmpty)
{
    PlayerProcessor p;
    p.prepareToPlay(48000.0, 512);
    // Hosts may send blocks that carry MIDI but no audio. Neither call may fail on the empty
    // buffers.
    juce::AudioBuffer<float> noChannels(0, 0);
    juce::AudioBuffer<float> noSamples(2, 0);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::programChange(2, 9), 0);
    p.processBlock(noChannels, midi);
    p.processBlock(noSamples, midi);
    // The same program change went in twice, once with each empty buffer, and both copies are
    // queued: the MIDI is read even if there is nothing to render.
    EXPECT_EQ(drain(p.controllerQueue).size(), 2u);
}

TEST(PlayerProcessor, ReleasedProcessorIsSilentUntilPreparedAgain)
{
    SoundingProcessor s;
    s.processor.prepareToPlay(48000.0, 512);
    // The first block starts the note and the second is measured, so the check does not depend on
    // how fast the sound rises within the first block.
    s.renderNoteBlock();
    EXPECT_GT(s.renderBlock(), 0.01f);

    s.processor.releaseResources();
    EXPECT_FALSE(s.processor.engine.isPrepared());
    // A new note goes in with each block. Several blocks are tried so that silence is shown to
    // last, not just to cover the first one.
    for (int block = 0; block < 4; ++block)
        EXPECT_EQ(s.renderNoteBlock(), 0.0f) << block;

    // Preparing again is enough to bring the sound back with the instrument set at the start. The
    // note is sent again, since the test does not count on one from before the release.
    s.processor.prepareToPlay(48000.0, 512);
    s.renderNoteBlock();
    EXPECT_GT(s.renderBlock(), 0.01f);
}

TEST(PlayerProcessor, MonoOutputIsRendered)
{
    SoundingProcessor s;
    s.processor.prepareToPlay(48000.0, 512);
    auto mono = filledBuffer(1, 512, 0.0f);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
    s.processor.processBlock(mono, midi);
    // Without the clear, the second block would start the same note again. The measured block thus
    // holds the continuing note.
    midi.clear();
    s.processor.processBlock(mono, midi);
    EXPECT_GT(mono.getMagnitude(0, 0, 512), 0.01f);
}

TEST(PlayerProcessor, DoublePrecisionBlockIsCleared)
{
    PlayerProcessor p;
    p.prepareToPlay(48000.0, 64);
    // A double buffer selects the other processBlock overload. The processor reports no double
    // precision support, so this call must output silence rather than render.
    juce::AudioBuffer<double> buffer(2, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample(ch, i, 0.5);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 1), 0);
    p.processBlock(buffer, midi);
    EXPECT_EQ(buffer.getMagnitude(0, 64), 0.0);
    // Unlike the float version, this overload does not read the MIDI, so the controller is not
    // queued.
    EXPECT_EQ(p.controllerQueue.numWaiting(), 0);
}

TEST(PlayerProcessor, LatencyIsTheLimiterLookAheadAtPrepare)
{
    struct Case
    {
        double rate;
        bool limiter;
        int latency;
    };
    // With the limiter on, the look-ahead is one millisecond in whole samples: 48 at 48 kHz, 96 at
    // 96 kHz, and 44 from 44.1 at 44.1 kHz. With it off, the latency is 0.
    const Case cases[] = { { 48000.0, true, 48 }, { 48000.0, false, 0 }, { 44100.0, true, 44 }, { 96000.0, true, 96 } };
    for (const auto& c : cases)
    {
        PlayerProcessor p;
        setPlain(p.params.masterLimiter, c.limiter ? 1.0f : 0.0f);
        // The parameter was set without a sync, so prepareToPlay has to take the limiter's current
        // state itself before it reports the latency.
        p.prepareToPlay(c.rate, 512);
        EXPECT_EQ(p.getLatencySamples(), c.latency) << c.rate << " " << c.limiter;
    }
}

TEST(PlayerProcessor, LatencyFollowsTheLimiterOnlyAtTheNextPrepare)
{
    PlayerProcessor p;
    p.prepareToPlay(48000.0, 256);
    ASSERT_EQ(p.getLatencySamples(), 48);

    setPlain(p.params.masterLimiter, 0.0f);
    auto buffer = filledBuffer(2, 256, 0.0f);
    juce::MidiBuffer midi;
    // The block runs with the limiter parameter already off, and the reported latency stays at 48.
    // The value changes to 0 only with the prepare that follows.
    p.processBlock(buffer, midi);
    EXPECT_EQ(p.getLatencySamples(), 48);
    p.prepareToPlay(48000.0, 256);
    EXPECT_EQ(p.getLatencySamples(), 0);

    // The same rule in the other direction: switching on keeps 0 through the block and gives 48
    // after the next prepare.
    setPlain(p.params.masterLimiter, 1.0f);
    p.processBlock(buffer, midi);
    EXPECT_EQ(p.getLatencySamples(), 0);
    p.prepareToPlay(48000.0, 256);
    EXPECT_EQ(p.getLatencySamples(), 48);
}

// Only control and program changes travel to MIDI learn; the channel comes from the status.
TEST(PlayerProcessor, QueuesOnlyControlAndProgramChanges)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool queued;
        // Initialised in the order kind, number, channel, value. Kind is 0 for a control change
        // and 1 for a program change. It is left empty and not read where nothing is queued.
        ControllerMessage expected;
    };
    // The channel is the low half of the status byte plus one: 0xBF gives 16 and 0xC9 gives 10.
    // Data bytes that are absent read as 0, so 0xB2 0x0A becomes controller 10 on channel 3 with
    // value 0. A program change has no second data byte, so its value is 0.
    const Case cases[] = {
        { "control change", { 0xB0, 0x07, 0x64 }, true, { 0, 7, 1, 100 } },
        { "control change ch16", { 0xBF, 0x40, 0x7F }, true, { 0, 64, 16, 127 } },
        { "program change", { 0xC9, 0x05 }, true, { 1, 5, 10, 0 } },
        { "program change ch1", { 0xC0, 0x00 }, true, { 1, 0, 1, 0 } },
        { "truncated control change", { 0xB2, 0x0A }, true, { 0, 10, 3, 0 } },
        { "status-only program change", { 0xC4 }, true, { 1, 0, 5, 0 } },
        { "note on", { 0x90, 0x3C, 0x64 }, false, {} },
        { "note off", { 0x80, 0x3C, 0x00 }, false, {} },
        { "poly aftertouch", { 0xA0, 0x3C, 0x40 }, false, {} },
        { "channel pressure", { 0xD3, 0x40 }, false, {} },
        { "pitch wheel", { 0xE0, 0x00, 0x40 }, false, {} },
        { "sysex", { 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7 }, false, {} },
        { "song position", { 0xF2, 0x10, 0x20 }, false, {} },
        { "clock", { 0xF8 }, false, {} },
        { "active sensing", { 0xFE }, false, {} },
        { "reset", { 0xFF }, false, {} },
    };
    PlayerProcessor p;
    p.prepareToPlay(48000.0, 128);
    for (const auto& c : cases)
    {
        juce::MidiBuffer midi;
        // Position 5 rather than 0, so that an event moved to the start of the block would be
        // noticed below.
        addBytes(midi, c.bytes, 5);
        // A MidiBuffer owns its bytes, so this copy keeps the original events whatever
        // processBlock does to the other one.
        const juce::MidiBuffer before(midi);
        auto buffer = filledBuffer(2, 128, 0.0f);
        p.processBlock(buffer, midi);

        const auto queued = drain(p.controllerQueue);
        ASSERT_EQ(queued.size(), c.queued ? 1u : 0u) << c.what;
        if (c.queued)
        {
            EXPECT_EQ(queued[0].kind, c.expected.kind) << c.what;
            EXPECT_EQ(queued[0].number, c.expected.number) << c.what;
            EXPECT_EQ(queued[0].channel, c.expected.channel) << c.what;
            EXPECT_EQ(queued[0].value, c.expected.value) << c.what;
        }

        // The host's MIDI leaves the call unchanged.
        ASSERT_EQ(midi.getNumEvents(), before.getNumEvents()) << c.what;
        const auto after = *midi.begin();
        const auto original = *before.begin();
        EXPECT_EQ(after.samplePosition, original.samplePosition) << c.what;
        // Checked with ASSERT because the memcmp below reads that many bytes from both events.
        ASSERT_EQ(after.numBytes, original.numBytes) << c.what;
        EXPECT_EQ(std::memcmp(after.data, original.data, static_cast<size_t>(after.numBytes)), 0) << c.what;
    }
}

TEST(PlayerProcessor, QueuesControllersInBufferOrder)
{
    PlayerProcessor p;
    p.prepareToPlay(48000.0, 256);
    juce::MidiBuffer midi;
    // Added out of order on purpose. MidiBuffer sorts by sample position, so the block holds the
    // note and controller 21 at 0, the program change at 100 and controller 20 at 200.
    midi.addEvent(juce::MidiMessage::controllerEvent(2, 20, 1), 200);
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 0);
    midi.addEvent(juce::MidiMessage::programChange(3, 4), 100);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 21, 2), 0);
    auto buffer = filledBuffer(2, 256, 0.0f);
    p.processBlock(buffer, midi);

    const auto queued = drain(p.controllerQueue);
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].number, 21);
    EXPECT_EQ(queued[1].kind, 1);
    EXPECT_EQ(queued[1].number, 4);
    EXPECT_EQ(queued[1].channel, 3);
    EXPECT_EQ(queued[2].number, 20);
    EXPECT_EQ(queued[2].channel, 2);
}

TEST(PlayerProcessor, FullControllerQueueDropsNewMessages)
{
    PlayerProcessor p;
    // The queue takes one message fewer than its capacity, 511 of 512. The modulo keeps the number
    // within a MIDI data byte.
    for (int i = 0; i < ControllerQueue::capacity - 1; ++i)
        ASSERT_TRUE(p.pushControllerMessage({ 0, static_cast<std::uint8_t>(i % 128), 1, 0 })) << i;
    // A push onto a full queue returns false and drops the new message, so messages already
    // waiting are not overwritten.
    EXPECT_FALSE(p.pushControllerMessage({ 0, 99, 1, 99 }));
    EXPECT_EQ(p.controllerQueue.numWaiting(), 511);

    // A block's controllers are dropped the same way, without disturbing what waits.
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 1), 0);
    auto buffer = filledBuffer(2, 64, 0.0f);
    p.processBlock(buffer, midi);
    EXPECT_EQ(p.controllerQueue.numWaiting(), 511);

    ControllerMessage first;
    // Number 0 is the first message pushed, which shows that the refused ones replaced nothing.
    // Taking it out frees one place, so the next push succeeds and the one after it fails again.
    ASSERT_TRUE(p.controllerQueue.pop(first));
    EXPECT_EQ(first.number, 0);
    EXPECT_TRUE(p.pushControllerMessage({ 1, 42, 2, 0 }));
    EXPECT_FALSE(p.pushControllerMessage({ 1, 43, 2, 0 }));

    const auto rest = drain(p.controllerQueue);
    // 510 of the first messages remain plus the one pushed after the pop, and that one must be
    // last.
    ASSERT_EQ(rest.size(), 511u);
    EXPECT_EQ(rest.back().kind, 1);
    EXPECT_EQ(rest.back().number, 42);
}

TEST(PlayerProcessor, ManyControllersInOneBlockFillTheQueueAndNoMore)
{
    PlayerProcessor p;
    p.prepareToPlay(48000.0, 1024);
    juce::MidiBuffer midi;
    // 600 controllers on successive samples are more than the queue holds. Numbers stay below 120,
    // where MIDI begins its channel mode messages.
    for (int i = 0; i < 600; ++i)
        midi.addEvent(juce::MidiMessage::controllerEvent(1, i % 120, i % 128), i);
    auto buffer = filledBuffer(2, 1024, 0.0f);
    p.processBlock(buffer, midi);
    const auto queued = drain(p.controllerQueue);
    ASSERT_EQ(queued.size(), 511u);
    // The first 511 events are kept, so the last one queued is event 510, whose number is 30.
    EXPECT_EQ(queued.back().number, 510 % 120);
}
} // namespace mvs

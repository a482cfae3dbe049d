/*
 * Drives a voice pool through note-ons, controllers and short renders, then inspects its voices
 * directly. The tests mostly use one looping region with a flat envelope, so a voice keeps
 * sounding until something releases, chokes or steals it, and each matching note-on adds one voice
 * with the next order number. Two kinds of release are told apart: a normal one runs for the
 * region's own time, while a forced one sets the voice's releasing flag and lasts 5 ms. Many
 * checks depend on how much was rendered between events, because envelope levels move only during
 * a render.
 */
#include "engine/VoicePool.h"
#include "support/SyntheticInstrument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace mvs
{
namespace
{
using Stage = Envelope::Stage;
// At this rate 48 samples are 1 ms and the forced release of 5 ms is 240 samples; the render
// lengths below are built on that.
constexpr double rate = 48000.0;

// A looping region over every key with a flat envelope and the given release.
Region loopingRegion(float release = 1.0f)
{
    // With no attack, a voice is already in its Sustain stage right after the note-on, before
    // anything is rendered; several tests check the stage at that point.
    Region r = test::makeRegion();
    r.ampEnv.attack = 0.0f;
    r.ampEnv.release = release;
    r.loopMode = LoopMode::continuous;
    r.loopStart = 0;
    r.loopEnd = 480;
    return r;
}

std::shared_ptr<Instrument> instrumentOf(std::vector<Region> regions)
{
    return test::makeInstrument({ test::makeSineSample(480, 48) }, std::move(regions));
}

// The pool receives a raw pointer, so the Rig holds the shared pointer that keeps the instrument
// alive. It is declared before the pool and therefore destroyed after it.
struct Rig
{
    explicit Rig(std::shared_ptr<Instrument> inst) : instrument(std::move(inst))
    {
        pool.prepare(rate);
        pool.setInstrument(instrument.get());
    }

    // n may be at most 4800, the length of the buffer. Clearing first makes a later magnitude
    // check reflect this render alone.
    void render(int n)
    {
        buffer.clear();
        pool.render(buffer, 0, n);
    }

    // Voices playing note on channel, in pool order.
    std::vector<const Voice*> voicesOf(int note, int channel = 1) const
    {
        std::vector<const Voice*> found;
        for (int i = 0; i < VoicePool::numVoices; ++i)
            if (pool.voice(i).active && pool.voice(i).note == note && pool.voice(i).channel == channel)
                found.push_back(&pool.voice(i));
        return found;
    }

    // Orders count voice starts from 1, so with one matching region per note the note-on with loop
    // index i has order i + 1. The result is null once that voice has ended or its slot was
    // restarted; callers that dereference it rely on the voice still being active.
    const Voice* voiceWithOrder(std::uint32_t order) const
    {
        for (int i = 0; i < VoicePool::numVoices; ++i)
            if (pool.voice(i).active && pool.voice(i).order == order)
                return &pool.voice(i);
        return nullptr;
    }

    // Counts normal and forced releases alike, unlike the voice's releasing flag, which marks
    // forced ones.
    int countReleasing() const
    {
        int n = 0;
        for (int i = 0; i < VoicePool::numVoices; ++i)
            n += pool.voice(i).active && pool.voice(i).ampEnvelope.inRelease() ? 1 : 0;
        return n;
    }

    std::shared_ptr<Instrument> instrument;
    VoicePool pool;
    juce::AudioBuffer<float> buffer { 2, 4800 };
};

EngineEvent controller(int channel, int number, int value)
{
    EngineEvent e;
    e.kind = EngineEventKind::Controller;
    e.channel = static_cast<std::uint8_t>(channel);
    e.number = static_cast<std::uint8_t>(number);
    e.value = static_cast<std::uint8_t>(value);
    return e;
}
} // namespace

// Both ends of the key and velocity ranges are inclusive. Note 64 at velocity 63 matches high,
// soft and all, giving 3 voices; at velocity 64 soft drops out, and at 101 all drops out too. The
// regions' default ranges cover the remaining values.
TEST(VoicePool, MatchesKeyAndVelocityRanges)
{
    Region low = loopingRegion(), high = loopingRegion(), soft = loopingRegion(), all = loopingRegion();
    low.hiKey = 59;
    high.loKey = 60;
    soft.hiVel = 63;
    soft.loKey = soft.hiKey = 64;
    all.loKey = 50;
    all.hiKey = 70;
    all.loVel = 20;
    all.hiVel = 100;
    struct Case
    {
        int note, velocity, voices;
    };
    const Case cases[] = {
        { 40, 100, 1 }, { 59, 100, 2 }, { 60, 100, 2 }, { 64, 63, 3 }, { 64, 64, 2 },
        { 64, 101, 1 }, { 70, 19, 1 }, { 71, 20, 1 },
    };
    for (const auto& c : cases)
    {
        Rig rig(instrumentOf({ low, high, soft, all }));
        rig.pool.noteOn(c.note, c.velocity, 1);
        EXPECT_EQ(rig.pool.countActive(), c.voices) << c.note << " " << c.velocity;
    }

    // A region whose sample index is out of range never matches (an unfinalised instrument).
    Instrument raw;
    // Built by hand rather than through instrumentOf, so that the bad index reaches the pool as it
    // stands: one sample exists, and the second region asks for index 3.
    raw.samples.push_back(test::makeSineSample(480, 48));
    raw.regions = { loopingRegion(), loopingRegion() };
    raw.regions[1].sampleIndex = 3;
    VoicePool pool;
    pool.prepare(rate);
    pool.setInstrument(&raw);
    pool.noteOn(60, 100, 1);
    EXPECT_EQ(pool.countActive(), 1);
}

TEST(VoicePool, OnlyTheFirstSixteenMatchingRegionsSound)
{
    std::vector<Region> regions;
    for (int i = 0; i < 20; ++i)
    {
        Region r = loopingRegion();
        r.tune = static_cast<float>(i); // tells the regions apart
        regions.push_back(r);
    }
    Rig rig(instrumentOf(regions));
    rig.pool.noteOn(60, 100, 1);
    ASSERT_EQ(rig.pool.countActive(), 16);
    std::vector<bool> seen(20, false);
    // Voices do not carry a region number, so the tune value set above identifies the region
    // behind each one.
    for (const Voice* v : rig.voicesOf(60))
        seen[static_cast<size_t>(v->region->tune)] = true;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], i < 16) << i;
}

TEST(VoicePool, RepeatedKeyReleasesItsVoiceOnTheSameChannelOnly)
{
    Rig rig(instrumentOf({ loopingRegion() }));
    rig.pool.noteOn(60, 100, 1);
    rig.pool.noteOn(60, 100, 2);
    rig.render(64);
    // Same key and channel as the first note. The release is 1 s, so the old voice is still in the
    // pool beside the new one, and it comes first because voices are listed in slot order.
    rig.pool.noteOn(60, 90, 1);

    const auto channel1 = rig.voicesOf(60, 1);
    ASSERT_EQ(channel1.size(), 2u);
    EXPECT_EQ(channel1[0]->ampEnvelope.stage, Stage::Release);
    EXPECT_FALSE(channel1[0]->releasing) << "a normal release, not a forced one";
    EXPECT_FLOAT_EQ(channel1[0]->ampEnvelope.releaseTime, 1.0f);
    EXPECT_EQ(channel1[1]->ampEnvelope.stage, Stage::Sustain);
    EXPECT_EQ(channel1[1]->velocity, 90);

    const auto channel2 = rig.voicesOf(60, 2);
    ASSERT_EQ(channel2.size(), 1u);
    EXPECT_EQ(channel2[0]->ampEnvelope.stage, Stage::Sustain);
}

// Group 1 is cut by group 1, so a closed hit silences the open one. The keys differ, which rules
// out the repeated-key release as the cause, and the releasing flag with its 5 ms time confirms
// the forced kind.
TEST(VoicePool, ExclusiveGroupChokesWithinFiveMilliseconds)
{
    juce::ScopedNoDenormals noDenormals;
    Region open = loopingRegion(2.0f), closed = loopingRegion(2.0f), layered = loopingRegion(2.0f);
    open.loKey = open.hiKey = 46;
    closed.loKey = closed.hiKey = 42;
    layered.loKey = layered.hiKey = 42; // a second region of the same note-on, same group
    for (Region* r : { &open, &closed, &layered })
    {
        r->group = 1;
        r->offBy = 1;
    }
    Region other = loopingRegion(2.0f);
    other.loKey = other.hiKey = 50;
    other.offBy = 2; // cut by another group

    Rig rig(instrumentOf({ open, closed, layered, other }));
    rig.pool.noteOn(46, 100, 1);
    rig.pool.noteOn(50, 100, 1);
    rig.render(64);
    rig.pool.noteOn(42, 100, 1);

    const auto openVoices = rig.voicesOf(46);
    ASSERT_EQ(openVoices.size(), 1u);
    EXPECT_TRUE(openVoices[0]->releasing);
    EXPECT_EQ(openVoices[0]->ampEnvelope.releaseTime, 0.005f);

    const auto closedVoices = rig.voicesOf(42);
    ASSERT_EQ(closedVoices.size(), 2u);
    for (const Voice* v : closedVoices)
        EXPECT_FALSE(v->ampEnvelope.inRelease()) << "the same note-on never chokes its own voices";
    EXPECT_FALSE(rig.voicesOf(50)[0]->ampEnvelope.inRelease());

    // This comes to 252 samples, slightly more than the 240 of the 5 ms release, so the choked
    // voice has left the pool. The two closed voices and the one on note 50 remain.
    rig.render(240 * 100 / 96 + 2);
    EXPECT_TRUE(rig.voicesOf(46).empty());
    EXPECT_EQ(rig.pool.countActive(), 3);

    // A second hit of the same group chokes the first one's voices.
    rig.pool.noteOn(42, 100, 2);
    // The second hit is on another channel, so choking works across channels, whereas the
    // repeated-key release does not.
    for (const Voice* v : rig.voicesOf(42, 1))
        EXPECT_TRUE(v->releasing);
}

// Stealing begins two voices below the pool's size of 160. The stolen voice fades in its own slot
// while the new note takes a free one, so the active count still rises by one, to 159 and then
// 160.
TEST(VoicePool, StealsTheOldestVoiceAtOneHundredFiftyEight)
{
    Rig rig(instrumentOf({ loopingRegion() }));
    // Notes 0..127 on channel 1, then on channel 2: no retrigger among them.
    auto play = [&](int i) { rig.pool.noteOn(i % 128, 100, 1 + i / 128); };
    for (int i = 0; i < 158; ++i)
        play(i);
    ASSERT_EQ(rig.pool.countActive(), 158);
    EXPECT_EQ(rig.countReleasing(), 0) << "nothing stolen below 158 active voices";

    // Index 158 is note 30 on channel 2, not played before, so the release seen below can come
    // only from stealing.
    play(158);
    EXPECT_EQ(rig.pool.countActive(), 159);
    ASSERT_NE(rig.voiceWithOrder(1), nullptr);
    EXPECT_TRUE(rig.voiceWithOrder(1)->releasing);
    EXPECT_EQ(rig.voiceWithOrder(1)->ampEnvelope.releaseTime, 0.005f);
    EXPECT_EQ(rig.countReleasing(), 1);

    play(159);
    EXPECT_EQ(rig.pool.countActive(), 160);
    EXPECT_TRUE(rig.voiceWithOrder(2)->releasing);
}

// Indices 20 to 24 go to channel 2 and become orders 21 to 25. Their keys are lifted while the
// pedal is down, so they are marked sustained instead of released. The next note then takes order
// 21 although order 1 is older, because a voice whose key is still held is the worse one to lose.
TEST(VoicePool, StealingPrefersPedalHeldVoices)
{
    Rig rig(instrumentOf({ loopingRegion() }));
    rig.pool.setSustain(2, true);
    for (int i = 0; i < 158; ++i)
    {
        const int channel = i >= 20 && i < 25 ? 2 : (i < 128 ? 1 : 3);
        rig.pool.noteOn(i % 128, 100, channel);
    }
    for (int i = 20; i < 25; ++i)
        rig.pool.noteOff(i, 2); // held only by the pedal now
    ASSERT_TRUE(rig.voiceWithOrder(21)->sustained);

    rig.pool.noteOn(100, 100, 4);
    EXPECT_TRUE(rig.voiceWithOrder(21)->releasing) << "oldest pedal-held voice";
    EXPECT_FALSE(rig.voiceWithOrder(1)->ampEnvelope.inRelease());
}

// Age is measured against the latest start before the new note. When note 10 arrives that is order
// 158, so order 155 is three starts old and is spared; when note 11 arrives it is order 159, and
// order 155 is four starts old and is taken. The long release keeps the first 154 voices active,
// so the threshold of 158 is reached without there being anything else to steal.
TEST(VoicePool, StealsOnlyVoicesFourStartsOld)
{
    Rig rig(instrumentOf({ loopingRegion(5.0f) }));
    for (int i = 0; i < 154; ++i)
        rig.pool.noteOn(i % 128, 100, 1 + i / 128);
    rig.pool.releaseAll(); // 154 ringing out: not candidates
    for (int i = 0; i < 4; ++i)
        rig.pool.noteOn(i, 100, 5);
    ASSERT_EQ(rig.pool.countActive(), 158);

    rig.pool.noteOn(10, 100, 5);
    EXPECT_EQ(rig.countReleasing(), 154) << "the four youngest voices are spared";
    for (std::uint32_t order = 155; order <= 159; ++order)
        EXPECT_FALSE(rig.voiceWithOrder(order)->releasing) << order;

    // One more start makes order 155 four starts old.
    rig.pool.noteOn(11, 100, 5);
    EXPECT_TRUE(rig.voiceWithOrder(155)->releasing);
}

// Order 10 has decayed for 10 ms when the pool fills up. Orders 1, 2 and 3 are stolen with no
// render afterwards, so they are still at full level, which makes order 10 the quietest. Rendering
// between these note-ons would change which voice is taken.
TEST(VoicePool, FullPoolRestartsTheQuietestReleasingVoice)
{
    Rig rig(instrumentOf({ loopingRegion() }));
    auto play = [&](int i) { rig.pool.noteOn(i % 128, 100, 1 + i / 128); };
    for (int i = 0; i < 158; ++i)
        play(i);
    rig.pool.noteOff(9, 1); // order 10 rings out over 1 s
    rig.render(480);
    for (int i = 158; i < 160; ++i)
        play(i); // steal orders 1 and 2, fill the two free voices
    ASSERT_EQ(rig.pool.countActive(), 160);

    play(160); // steals order 3; every voice busy
    EXPECT_EQ(rig.pool.countActive(), 160);
    EXPECT_EQ(rig.voiceWithOrder(10), nullptr) << "the quietest releasing voice was taken";
    // Order 10 sat in slot 9, as voices fill the pool from the front; the 161st start now occupies
    // that slot.
    EXPECT_EQ(rig.pool.voice(9).order, 161u);
    EXPECT_NE(rig.voiceWithOrder(1), nullptr);
}

TEST(VoicePool, FullPoolWithNoReleasingVoiceRestartsTheOldest)
{
    // Voices still in their delay have level 0: a forced release finishes them at once, so
    // they never count as releasing and the pool falls back to the oldest voice.
    Region delayed = loopingRegion();
    delayed.ampEnv.delay = 1.0f;
    Rig rig(instrumentOf({ delayed }));
    auto play = [&](int i) { rig.pool.noteOn(i % 128, 100, 1 + i / 128); };
    // All starts happen before any render, so no envelope gets past its one-second delay.
    for (int i = 0; i < 160; ++i)
        play(i);
    ASSERT_EQ(rig.pool.countActive(), 160);
    ASSERT_EQ(rig.countReleasing(), 0);

    play(160);
    EXPECT_EQ(rig.pool.voice(0).order, 161u) << "the oldest voice, first in the pool, restarted in place";
    EXPECT_EQ(rig.pool.voice(0).note, 160 % 128);
    EXPECT_EQ(rig.pool.countActive(), 160);
}

// Controller 64 counts as down from value 64 and as up at 63 or less. The region's release of 1 s
// far outlasts the 100 rendered samples, so the released voices are still there to be looked up.
TEST(VoicePool, SustainPedalIsPerChannel)
{
    Rig rig(instrumentOf({ loopingRegion() }));
    rig.pool.handleEvent(controller(1, 64, 127));
    rig.pool.handleEvent(controller(2, 64, 64));
    rig.pool.noteOn(60, 100, 1);
    rig.pool.noteOn(62, 100, 2);
    rig.pool.noteOn(64, 100, 3);
    rig.pool.noteOff(60, 1);
    rig.pool.noteOff(62, 2);
    rig.pool.noteOff(64, 3);
    rig.render(100);
    EXPECT_TRUE(rig.voicesOf(60, 1)[0]->sustained);
    EXPECT_FALSE(rig.voicesOf(60, 1)[0]->ampEnvelope.inRelease());
    EXPECT_FALSE(rig.voicesOf(62, 2)[0]->ampEnvelope.inRelease());
    EXPECT_TRUE(rig.voicesOf(64, 3)[0]->ampEnvelope.inRelease()) << "no pedal on channel 3";

    rig.pool.handleEvent(controller(2, 64, 63)); // below 64: up
    EXPECT_TRUE(rig.voicesOf(62, 2)[0]->ampEnvelope.inRelease());
    EXPECT_FALSE(rig.voicesOf(62, 2)[0]->sustained);
    EXPECT_FALSE(rig.voicesOf(60, 1)[0]->ampEnvelope.inRelease()) << "channel 1's pedal is still down";

    rig.pool.setSustain(1, false);
    EXPECT_TRUE(rig.voicesOf(60, 1)[0]->ampEnvelope.inRelease());
}

// The wheel value is centred on 8192 and scaled by 2 / 8192 semitones: 12288 gives 4096 / 8192 * 2
// = 1 semitone, and the top value 16383 stops just short of 2. No render follows the event, so the
// increment of a sounding voice has to change immediately. The second voice has the same note on
// channel 2 and must stay at exactly 1.
TEST(VoicePool, PitchWheelBendsItsChannelByUpToTwoSemitones)
{
    struct Case
    {
        int value;
        double semitones;
    };
    const Case cases[] = { { 16383, 2.0 * 8191 / 8192 }, { 0, -2.0 }, { 8192, 0.0 }, { 12288, 1.0 } };
    for (const auto& c : cases)
    {
        Rig rig(instrumentOf({ loopingRegion() }));
        rig.pool.noteOn(60, 100, 1);
        rig.pool.noteOn(60, 100, 2);
        EngineEvent bend;
        bend.kind = EngineEventKind::PitchWheel;
        bend.channel = 1;
        bend.pitchWheel = static_cast<std::uint16_t>(c.value);
        rig.pool.handleEvent(bend);
        EXPECT_NEAR(rig.voicesOf(60, 1)[0]->increment, std::pow(2.0, c.semitones / 12), 1e-12) << c.value;
        EXPECT_EQ(rig.voicesOf(60, 2)[0]->increment, 1.0);

        rig.pool.noteOn(64, 100, 1); // a new note starts with its channel's bend
        // Note 64 is four semitones above note 60, where the increment is 1, and the bend is added
        // to that interval.
        EXPECT_NEAR(rig.voicesOf(64, 1)[0]->increment, std::pow(2.0, (4 + c.semitones) / 12), 1e-12);
    }
}

// Each span is 1 ms, so the loop covers one full vibrato cycle and sees both extremes. The
// increment is read after each render and converted back to semitones. A peak near span 50 also
// shows that the cycle starts at zero and goes upwards.
TEST(VoicePool, ModWheelVibratoIsHalfASemitoneAtFiveHertz)
{
    Rig rig(instrumentOf({ loopingRegion(10.0f) }));
    rig.pool.noteOn(60, 100, 1);
    rig.pool.noteOn(60, 100, 2);
    rig.pool.handleEvent(controller(1, 1, 127));

    // The start values lie outside the expected swing on the side that lets the first reading
    // replace lowest, while highest waits for the first rise above zero.
    double highest = 0, lowest = 100;
    int peakSpan = -1;
    for (int span = 0; span < 200; ++span) // 200 spans of 48 samples: 0.2 s, one period
    {
        rig.render(48);
        const double semitones = 12 * std::log2(rig.voicesOf(60, 1)[0]->increment);
        if (semitones > highest)
        {
            highest = semitones;
            peakSpan = span;
        }
        lowest = std::min(lowest, semitones);
        ASSERT_EQ(rig.voicesOf(60, 2)[0]->increment, 1.0);
    }
    EXPECT_NEAR(highest, 0.5, 0.001);
    EXPECT_NEAR(lowest, -0.5, 0.001);
    EXPECT_NEAR(peakSpan, 50, 1) << "a quarter period of 5 Hz";

    rig.pool.handleEvent(controller(1, 1, 0));
    // Equality without a render in between: returning the wheel to 0 removes the vibrato at once,
    // whatever its phase.
    EXPECT_EQ(rig.voicesOf(60, 1)[0]->increment, 1.0);
}

// One voice has its key down and the other is held by the pedal, so both kinds are covered.
// Controller 120 empties the pool without a render. Controller 123 and the AllNotesOff event,
// chosen by -1, start normal releases even though the pedal is still down.
TEST(VoicePool, AllSoundOffSilencesAtOnceAndAllNotesOffRingsOut)
{
    juce::ScopedNoDenormals noDenormals;
    for (int kind : { 120, 123, -1 })
    {
        Rig rig(instrumentOf({ loopingRegion(0.1f) }));
        rig.pool.setSustain(1, true);
        rig.pool.noteOn(60, 100, 1);
        rig.pool.noteOn(64, 100, 1);
        rig.pool.noteOff(64, 1);
        if (kind < 0)
        {
            EngineEvent allOff;
            allOff.kind = EngineEventKind::AllNotesOff;
            rig.pool.handleEvent(allOff);
        }
        else
        {
            rig.pool.handleEvent(controller(1, kind, 0));
        }
        if (kind == 120)
        {
            EXPECT_EQ(rig.pool.countActive(), 0);
            continue;
        }
        EXPECT_EQ(rig.pool.countActive(), 2) << kind;
        EXPECT_EQ(rig.countReleasing(), 2) << "pedal-held voices too";
        EXPECT_FALSE(rig.voicesOf(64)[0]->sustained);
        // The release time of 0.1 s is 4800 samples, so the first block must still contain sound;
        // two further blocks leave ample time for both voices to end.
        rig.render(4800);
        EXPECT_GT(rig.buffer.getMagnitude(0, 0, 4800), 0.0f);
        rig.render(4800);
        rig.render(4800);
        EXPECT_EQ(rig.pool.countActive(), 0) << kind;
    }
}

// Changing the instrument does not cut its voices. They stay active, are counted as old, ignore
// the pitch wheel and end through their own release or on request. The old instrument must outlive
// them, which here the Rig's shared pointer ensures.
TEST(VoicePool, ReplacedInstrumentVoicesAreOldKeepTheirPitchAndFadeOnRequest)
{
    juce::ScopedNoDenormals noDenormals;
    Rig rig(instrumentOf({ loopingRegion(2.0f) }));
    rig.pool.noteOn(60, 100, 1);
    rig.pool.noteOn(62, 100, 1);
    rig.pool.noteOff(62, 1);

    auto next = instrumentOf({ loopingRegion(2.0f) });
    rig.pool.setInstrument(next.get());
    EXPECT_EQ(rig.pool.countActive(), 2);
    EXPECT_EQ(rig.pool.countOld(), 2);
    EXPECT_EQ(rig.pool.countOldSounding(), 1) << "the released one no longer counts as sounding";

    rig.pool.noteOn(64, 100, 1);
    rig.pool.setPitchWheel(1, 16383);
    EXPECT_EQ(rig.voicesOf(60)[0]->increment, 1.0) << "old voices keep their pitch";
    EXPECT_GT(rig.voicesOf(64)[0]->increment, 1.1);
    EXPECT_EQ(rig.voicesOf(64)[0]->instrument, next.get());

    // Note 60 was still held and note 62 was in its 2 s release; both are put on the 5 ms one, so
    // 260 samples are enough to clear them. The voice on note 64 belongs to the current instrument
    // and is left alone.
    rig.pool.releaseOldInstrumentVoices();
    EXPECT_EQ(rig.pool.countOldSounding(), 0);
    EXPECT_TRUE(rig.voicesOf(62)[0]->releasing) << "a running release is shortened too";
    rig.render(260);
    EXPECT_EQ(rig.pool.countOld(), 0);
    EXPECT_EQ(rig.pool.countActive(), 1);

    // The same instrument again changes nothing; an empty one plays nothing.
    rig.pool.setInstrument(next.get());
    EXPECT_EQ(rig.pool.countOld(), 0);
    Instrument empty;
    rig.pool.setInstrument(&empty);
    // An instrument without regions is treated as none. The one active voice counted below is
    // still note 64 of the previous instrument, not the new note 70.
    EXPECT_EQ(rig.pool.getInstrument(), nullptr);
    rig.pool.noteOn(70, 100, 1);
    EXPECT_EQ(rig.pool.countActive(), 1);
}
} // namespace mvs

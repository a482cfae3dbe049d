/*
 * Plays notes through an AudioEngine while its instruments are being replaced, and checks when a
 * replaced instrument is finally freed. Control follows one path: a setter publishes the new
 * instrument and puts the previous one on the retired list, a render lets the audio side adopt the
 * new one, collectFades moves retired instruments to the release pool, and the pool's timer
 * callback drops them. The order matters, because a collection without a render after the
 * replacement must keep the old instrument. Ages come from an injected clock, so minutes pass
 * without waiting.
 */
#include "engine/AudioEngine.h"

#include "support/EngineFixtures.h"

#include <gtest/gtest.h>

namespace mvs
{
namespace
{
// The clock lambda captures this, so a rig has to stay at the address where it was built. One
// block of 256 samples at 48 kHz lasts about 5.3 ms of audio, and rendering does not move the
// injected clock.
struct HandOverRig
{
    HandOverRig()
    {
        engine.setClock([this] { return now; });
        engine.prepare(48000.0, 256);
        out.setSize(2, 256);
    }

    void render(int blocks = 1)
    {
        for (int b = 0; b < blocks; ++b)
            engine.render(out, {});
    }

    // Renders until the layer's voices have all ended (bounded).
    void renderUntilSilent(const AudioEngine::Layer& layer)
    {
        // The limit of 2000 blocks is about 10.7 s of audio, so a voice that never ends fails the
        // test's later checks instead of hanging it.
        for (int b = 0; b < 2000 && layer.activeVoices.load() != 0; ++b)
            render();
    }

    // Moves the clock first and then runs one collection by hand, so the collector sees exactly
    // the age the test asks for.
    void collectAfter(std::uint32_t ms)
    {
        now += ms;
        engine.collectFades();
    }

    // Calls the pool's timer callback directly, which makes the moment of release exact instead of
    // depending on a real timer.
    void poolAfter(std::uint32_t ms)
    {
        now += ms;
        engine.getReleasePool().timerCallback();
    }

    // An index of numLayers or more selects the audition layer. The result is null when no voice
    // is active, and the pointer refers to a slot in the pool, so a later render can change what
    // it shows.
    const Voice* firstActiveVoice(int layer)
    {
        const auto& pool = layer < AudioEngine::numLayers ? engine.getLayer(layer).getVoices()
                                                          : engine.getAuditionLayer().getVoices();
        for (int v = 0; v < VoicePool::numVoices; ++v)
            if (pool.voice(v).active)
                return &pool.voice(v);
        return nullptr;
    }

    // The wrap is 7296 ms away. A 20000 ms step ends at 12704, and the unsigned difference to the
    // start is still 20000. The field is declared before the engine so that it outlives the engine
    // whose clock reads it.
    std::uint32_t now = 4294960000u; // close to the wrap: ages are unsigned differences
    AudioEngine engine;
    juce::AudioBuffer<float> out;
};
} // namespace

TEST(HandOver, HeldNoteKeepsItsOldInstrumentWhichIsFreedAfterItsLastVoice)
{
    HandOverRig rig;
    auto a = test::makeDcInstrument(0.25f, 0.05f);
    const Instrument* rawA = a.get();
    std::weak_ptr<Instrument> watch = a;
    // Moving the pointer in leaves the test with a weak and a raw pointer, neither of which keeps
    // the instrument alive. Its expiry then depends on the engine alone.
    rig.engine.setLayerInstrument(0, std::move(a));
    rig.engine.postNoteOn(60, 100);
    rig.render();

    auto b = test::makeDcInstrument(0.5f);
    rig.engine.setLayerInstrument(0, b);
    EXPECT_EQ(rig.engine.getLayerInstrument(0), b);
    EXPECT_EQ(rig.engine.retiredCount(), 1);
    rig.engine.postNoteOn(62, 100);
    // This render adopts b, marks the sounding voice as old and starts note 62. Key 60 is still
    // down, so voice 0 goes on reading the first instrument.
    rig.render();
    const auto& pool = rig.engine.getLayer(0).getVoices();
    EXPECT_EQ(pool.voice(0).instrument, rawA);
    EXPECT_TRUE(pool.voice(0).old);
    EXPECT_EQ(pool.voice(1).instrument, b.get()) << "new notes use the new instrument";
    EXPECT_EQ(rig.engine.getLayer(0).oldVoices.load(), 1);

    rig.collectAfter(250);
    EXPECT_EQ(rig.engine.retiredCount(), 1) << "its voice still reads it";
    EXPECT_EQ(rig.engine.getReleasePool().size(), 0);

    rig.engine.postNoteOff(60);
    // Waits on oldVoices rather than activeVoices, because note 62 is still held on the new
    // instrument and would keep the layer active.
    for (int i = 0; i < 2000 && rig.engine.getLayer(0).oldVoices.load() != 0; ++i)
        rig.render();
    rig.collectAfter(250);
    EXPECT_EQ(rig.engine.retiredCount(), 0);
    EXPECT_EQ(rig.engine.getReleasePool().size(), 1);

    // The pool's age counts from the collection just above. 1999 ms is one short of the limit, and
    // the next step of 1 ms reaches it exactly.
    rig.poolAfter(1999);
    EXPECT_FALSE(watch.expired()) << "at least 2000 ms in the pool";
    rig.poolAfter(1);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(rig.engine.getReleasePool().size(), 0);
}

TEST(HandOver, ReplacedInstrumentWaitsUntilTheAudioThreadAdoptedItsSuccessor)
{
    HandOverRig rig;
    rig.engine.setLayerInstrument(3, test::makeDcInstrument());
    rig.render();
    rig.engine.setLayerInstrument(3, test::makeDcInstrument());
    // The last render saw no old voice, but it ran before the replacement was published.
    rig.collectAfter(250);
    EXPECT_EQ(rig.engine.retiredCount(), 1);
    rig.render();
    rig.collectAfter(250);
    EXPECT_EQ(rig.engine.retiredCount(), 0);
    EXPECT_EQ(rig.engine.getReleasePool().size(), 1);

    // A disabled, silent layer adopts too, so its replaced instruments do not linger.
    rig.engine.layerSettings[4].enabled = false;
    // Two replacements without a render between them: the first instrument is retired before the
    // audio side has taken it up, and a single render is enough to clear it for collection.
    rig.engine.setLayerInstrument(4, test::makeDcInstrument());
    rig.engine.setLayerInstrument(4, test::makeDcInstrument());
    rig.render();
    rig.collectAfter(250);
    EXPECT_EQ(rig.engine.retiredCount(), 0);
}

// Covers both limits at their edges: a released tail is cut at 20000 ms but not at 19999, and a
// held note is cut with four instruments waiting but not with three. Age alone does not cut a held
// note, even after a minute.
TEST(HandOver, OldVoicesAreCutOnlyForLongTailsOrTooManyWaitingInstruments)
{
    enum class Scenario
    {
        tailYoungerThan20s,
        tailOf20s,
        heldNoteAfterAMinute,
        threeWaitingWithKeyHeld,
        fourWaitingWithKeyHeld
    };
    const struct
    {
        Scenario scenario;
        bool cut;
    } cases[] = { { Scenario::tailYoungerThan20s, false }, { Scenario::tailOf20s, true },
                  { Scenario::heldNoteAfterAMinute, false }, { Scenario::threeWaitingWithKeyHeld, false },
                  { Scenario::fourWaitingWithKeyHeld, true } };
    for (const auto& c : cases)
    {
        HandOverRig rig;
        const auto s = c.scenario;
        const bool heldKey = s == Scenario::heldNoteAfterAMinute || s == Scenario::threeWaitingWithKeyHeld
                             || s == Scenario::fourWaitingWithKeyHeld;
        rig.engine.setLayerInstrument(0, test::makeDcInstrument(0.25f, 60.0f));
        rig.engine.postNoteOn(60, 100);
        rig.render();
        if (!heldKey)
        {
            rig.engine.postNoteOff(60);
            rig.render();
        }
        const int replacements = s == Scenario::threeWaitingWithKeyHeld ? 3 : s == Scenario::fourWaitingWithKeyHeld ? 4 : 1;
        // Rendering after each replacement has the audio side adopt it. With four replacements the
        // waiting instruments are the original and the first three successors, while the fourth is
        // current.
        for (int r = 0; r < replacements; ++r)
        {
            rig.engine.setLayerInstrument(0, test::makeDcInstrument());
            rig.render();
        }
        const std::uint32_t age = s == Scenario::tailYoungerThan20s ? 19999 : s == Scenario::tailOf20s ? 20000
                                  : s == Scenario::heldNoteAfterAMinute ? 60000 : 250;
        rig.collectAfter(age);
        // Read before the next render, since the flag is the collector's request and the voices
        // end during rendering.
        EXPECT_EQ(rig.engine.getLayer(0).forceReleaseOld.load(), c.cut) << static_cast<int>(s);
        rig.render(2); // 10.7 ms: a 5 ms forced release has ended
        EXPECT_EQ(rig.engine.getLayer(0).oldVoices.load(), c.cut ? 0 : 1) << static_cast<int>(s);
        if (!c.cut && heldKey)
        {
            EXPECT_FALSE(rig.firstActiveVoice(0)->ampEnvelope.inRelease());
        }
        // No render follows this collection, so the younger tail still counts as waiting although
        // its age is now 20249 ms.
        rig.collectAfter(250);
        // The successors replaced in between never played a note, yet they wait too: one old voice
        // on the layer holds back its whole retired group, giving 3 in the case with three
        // replacements.
        EXPECT_EQ(rig.engine.retiredCount(), c.cut ? 0 : replacements) << static_cast<int>(s);
    }
}

TEST(HandOver, SameInstrumentRetiresNothingAndAnEmptyOneSilencesTheLayer)
{
    HandOverRig rig;
    auto a = test::makeDcInstrument();
    rig.engine.setLayerInstrument(0, a);
    rig.engine.setLayerInstrument(0, a);
    EXPECT_EQ(rig.engine.retiredCount(), 0);
    EXPECT_EQ(rig.engine.getLayer(0).pendingInstrument.load(), a.get());

    auto empty = test::makeInstrument({}, {});
    // The layer keeps the empty instrument as its current one but publishes null to the audio
    // side, so there is nothing for a note to start on. The instrument is still retired like
    // another when it is replaced.
    rig.engine.setLayerInstrument(0, empty);
    EXPECT_EQ(rig.engine.retiredCount(), 1);
    EXPECT_EQ(rig.engine.getLayerInstrument(0), empty);
    EXPECT_EQ(rig.engine.getLayer(0).pendingInstrument.load(), nullptr);
    rig.engine.postNoteOn(60, 100);
    rig.render();
    EXPECT_EQ(rig.engine.getLayer(0).activeVoices.load(), 0);

    rig.engine.setLayerInstrument(0, nullptr);
    EXPECT_EQ(rig.engine.retiredCount(), 2);
    EXPECT_EQ(rig.engine.getLayerInstrument(0), nullptr);
    // Replacing null with null leaves nothing to retire, so the count stays at 2.
    rig.engine.setLayerInstrument(0, nullptr);
    EXPECT_EQ(rig.engine.retiredCount(), 2);

    rig.engine.setLayerInstrument(-1, a); // out of range: ignored
    rig.engine.setLayerInstrument(10, a);
    EXPECT_EQ(rig.engine.getLayerInstrument(10), nullptr);
}

TEST(HandOver, PoolKeepsWhatSomethingElseStillHolds)
{
    HandOverRig rig;
    auto cached = test::makeDcInstrument();
    std::weak_ptr<Instrument> watch = cached;
    rig.engine.setLayerInstrument(0, cached);
    rig.render();
    rig.engine.setLayerInstrument(0, test::makeDcInstrument());
    rig.render();
    rig.collectAfter(250);
    ASSERT_EQ(rig.engine.getReleasePool().size(), 1);
    // Well past the 2000 ms limit, so what keeps the entry is the second owner and not its age.
    rig.poolAfter(5000);
    EXPECT_EQ(rig.engine.getReleasePool().size(), 1) << "a cache still holds it";
    // Dropping the outside reference frees nothing by itself, because the pool still owns the
    // instrument. The next timer pass finds itself the last owner and releases it.
    cached.reset();
    EXPECT_FALSE(watch.expired());
    rig.poolAfter(1000);
    EXPECT_TRUE(watch.expired());
}

TEST(HandOver, AuditionInstrumentIsRetiredLikeALayerInstrument)
{
    HandOverRig rig;
    auto a = test::makeDcInstrument(0.25f, 0.05f);
    std::weak_ptr<Instrument> watch = a;
    rig.engine.setAuditionInstrument(std::move(a));
    rig.engine.postAuditionNoteOn(60);
    rig.render();
    ASSERT_EQ(rig.engine.getAuditionLayer().activeVoices.load(), 1);

    rig.engine.setAuditionInstrument(test::makeDcInstrument());
    EXPECT_TRUE(rig.engine.auditionActive.load());
    rig.render();
    // Twenty rounds of 1250 ms add up to 25 s, beyond the 20 s limit for tails. The audition key
    // is still down, so its voice is not cut.
    for (int t = 0; t < 20; ++t)
    {
        rig.collectAfter(250);
        rig.poolAfter(1000);
    }
    EXPECT_FALSE(watch.expired()) << "a held audition note still reads it";
    EXPECT_EQ(rig.engine.getAuditionLayer().oldVoices.load(), 1);

    rig.engine.postAuditionNoteOff(60);
    rig.renderUntilSilent(rig.engine.getAuditionLayer());
    rig.collectAfter(250);
    rig.poolAfter(2000);
    EXPECT_TRUE(watch.expired());

    // Ending the audition releases its notes; the instrument waits for them as well.
    auto b = rig.engine.getAuditionInstrument();
    std::weak_ptr<Instrument> watchB = b;
    // The local pointer has to go, or the test itself would keep the instrument alive and watchB
    // could not expire.
    b.reset();
    rig.engine.postAuditionNoteOn(64);
    rig.render();
    rig.engine.setAuditionInstrument(nullptr);
    EXPECT_FALSE(rig.engine.auditionActive.load());
    rig.render();
    // Index 10 selects the audition layer here. After one block the note may have ended already or
    // still be in its release, and both are right.
    EXPECT_TRUE(rig.firstActiveVoice(10) == nullptr || rig.firstActiveVoice(10)->ampEnvelope.inRelease());
    rig.renderUntilSilent(rig.engine.getAuditionLayer());
    rig.collectAfter(250);
    rig.poolAfter(2000);
    EXPECT_TRUE(watchB.expired());
}

// The engine is destroyed with instruments in several places: current on a layer, replaced while
// their notes are held, and in the audition slot. The clock has moved just 250 ms, so the
// destructor has to free them without the pool's 2000 ms wait. The weak pointers live outside the
// inner scope to be read afterwards.
TEST(HandOver, DestroyingTheEngineFreesEverythingItHeld)
{
    std::vector<std::weak_ptr<Instrument>> watches;
    {
        HandOverRig rig;
        for (int l = 0; l < AudioEngine::numLayers; ++l)
        {
            auto first = test::makeDcInstrument();
            auto second = test::makeDcInstrument();
            watches.push_back(first);
            watches.push_back(second);
            rig.engine.setLayerInstrument(l, first);
            rig.engine.postNoteOn(60, 100);
            rig.render();
            rig.engine.setLayerInstrument(l, second);
        }
        auto audition = test::makeDcInstrument();
        watches.push_back(audition);
        rig.engine.setAuditionInstrument(audition);
        rig.render();
        rig.collectAfter(250);
    }
    for (const auto& w : watches)
        EXPECT_TRUE(w.expired());
}

TEST(HandOver, TimersRunTheCollectorAndThePoolOnTheMessageThread)
{
    // Real timers, injected ages: the test waits only for the timers' own periods.
    std::uint32_t now = 0;
    AudioEngine engine;
    engine.setClock([&now] { return now; });
    engine.prepare(48000.0, 256);
    juce::AudioBuffer<float> out(2, 256);
    auto a = test::makeDcInstrument();
    std::weak_ptr<Instrument> watch = a;
    engine.setLayerInstrument(0, std::move(a));
    engine.render(out, {});
    engine.setLayerInstrument(0, test::makeDcInstrument());
    engine.render(out, {});

    // The condition is tested once more on return, so a change made by the last 20 ms of
    // dispatching still counts.
    const auto pumpUntil = [](auto&& done) {
        for (int i = 0; i < 150 && !done(); ++i) // at most 3 s
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        return done();
    };
    // The injected clock still stands at 0, so the collector's real timer has to do this on its
    // own, and the pool cannot yet have aged its entry.
    EXPECT_TRUE(pumpUntil([&] { return engine.retiredCount() == 0; }));
    EXPECT_EQ(engine.getReleasePool().size(), 1);
    now += 2000;
    EXPECT_TRUE(pumpUntil([&] { return watch.expired(); }));
}
} // namespace mvs

/*
 * Stress-tests the exchange of instruments between two threads. An audio thread renders blocks and
 * toggles layers, while the test's own thread swaps instruments, posts notes, steps a fake clock
 * and runs the release pool by hand. After each block the audio thread looks for active voices
 * whose instrument has been destroyed. Once that thread has joined, the remaining notes are
 * rendered out and the count of living instruments has to match what the engine still holds, then
 * zero after the engine is gone.
 */
#include "engine/AudioEngine.h"

#include "support/EngineFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace mvs
{
namespace
{
std::atomic<int> instrumentsAlive { 0 };
// Made minus alive is the number destroyed so far, which later proves that the run did free
// instruments.
std::atomic<int> instrumentsMade { 0 };

// An instrument that marks itself destroyed and whose memory is kept (never reused) until
// the test ends (its deleter destroys it and quarantines the block), so a voice still pointing at it after its destruction is seen as such
// rather than reading some newer object. Its sample data is freed normally, so a voice
// reading it would also trip AddressSanitizer.
struct TrackedInstrument : Instrument
{
    TrackedInstrument()
    {
        ++instrumentsAlive;
        ++instrumentsMade;
    }
    ~TrackedInstrument()
    {
        // Set in the derived destructor, so before the base part frees samples and regions. The
        // release store pairs with the acquire load in destroyedInstrumentsInUse.
        destroyed.store(true, std::memory_order_release);
        --instrumentsAlive;
    }

    static std::mutex& quarantineLock()
    {
        // The deleter runs on whichever thread drops the last reference, so access to the list
        // needs this lock.
        static std::mutex m;
        return m;
    }
    static std::vector<void*>& quarantine()
    {
        static std::vector<void*> q;
        return q;
    }
    static void emptyQuarantine()
    {
        const std::lock_guard<std::mutex> lock(quarantineLock());
        // The destructors have already run, so just the raw memory is given back. Call this once
        // no voice can point into these blocks.
        for (void* p : quarantine())
            ::operator delete(p);
        quarantine().clear();
    }

    std::atomic<bool> destroyed { false };
};

std::shared_ptr<Instrument> makeTracked(float releaseSeconds)
{
    auto source = test::makeDcInstrument(0.1f, releaseSeconds, 2400);
    // Allocation and construction are separate steps so that the deleter can run the destructor
    // and still keep the block.
    auto* tracked = new (::operator new(sizeof(TrackedInstrument))) TrackedInstrument();
    tracked->name = "tracked";
    tracked->samples = std::move(source->samples);
    tracked->regions = std::move(source->regions);
    return std::shared_ptr<Instrument>(tracked, [](Instrument* p) {
        auto* t = static_cast<TrackedInstrument*>(p);
        t->~TrackedInstrument();
        const std::lock_guard<std::mutex> lock(TrackedInstrument::quarantineLock());
        TrackedInstrument::quarantine().push_back(t);
    });
}

int destroyedInstrumentsInUse(AudioEngine& engine)
{
    int bad = 0;
    // The index one past the last layer stands for the audition layer, so its voices are checked
    // as well.
    for (int l = 0; l <= AudioEngine::numLayers; ++l)
    {
        const auto& pool = l < AudioEngine::numLayers ? engine.getLayer(l).getVoices() : engine.getAuditionLayer().getVoices();
        for (int v = 0; v < VoicePool::numVoices; ++v)
        {
            const Voice& voice = pool.voice(v);
            // The downcast holds because this test hands the engine only instruments from
            // makeTracked, or null.
            if (voice.active && voice.instrument != nullptr
                && static_cast<const TrackedInstrument*>(voice.instrument)->destroyed.load(std::memory_order_acquire))
                ++bad;
        }
    }
    return bad;
}
} // namespace

TEST(HandOverConcurrency, SwappingInstrumentsWhileTheAudioThreadPlaysNeverFreesOneInUse)
{
    {
        std::uint32_t now = 1000; // read only on this (message) thread
        AudioEngine engine;
        // The clock reads now by reference, so now is declared before the engine and outlives it.
        engine.setClock([&now] { return now; });
        engine.prepare(48000.0, 128);
        for (int l = 0; l < AudioEngine::numLayers; ++l)
            engine.setLayerInstrument(l, makeTracked(0.02f));

        std::atomic<bool> stop { false };
        std::atomic<int> violations { 0 };
        std::atomic<std::int64_t> blocks { 0 };
        std::atomic<std::int64_t> blocksWithOldVoices { 0 };

        std::thread audio([&] {
            juce::AudioBuffer<float> out(2, 128);
            juce::MidiBuffer midi;
            // Each thread has its own generator, since std::mt19937 must not be shared unlocked.
            // The seeds are fixed, but the interleaving of the threads still varies.
            std::mt19937 random(11);
            while (!stop.load())
            {
                // The processor writes the settings on this thread before each block.
                if (random() % 16 == 0)
                {
                    auto& s = engine.layerSettings[random() % AudioEngine::numLayers];
                    s.enabled = !s.enabled.load();
                }
                engine.render(out, midi);
                // Runs between two blocks on the rendering thread, so the voices are not changing
                // under the check.
                violations += destroyedInstrumentsInUse(engine);
                for (int l = 0; l < AudioEngine::numLayers; ++l)
                    if (engine.getLayer(l).oldVoices.load() > 0)
                    {
                        ++blocksWithOldVoices;
                        break;
                    }
                // Counted last, so a thread that sees the new number knows the check of that block
                // is finished.
                ++blocks;
            }
        });

        std::mt19937 random(5);
        std::vector<int> held;
        // Releases run from 5 ms to 30 s: short ones let instruments retire quickly, while long
        // ones can leave old voices ringing across many swaps.
        const float releases[] = { 0.005f, 0.02f, 0.1f, 0.5f, 30.0f };
        for (int iteration = 0; iteration < 1500; ++iteration)
        {
            for (int l = 0; l < AudioEngine::numLayers; ++l)
                if (random() % 3 == 0)
                    engine.setLayerInstrument(l, random() % 8 == 0 ? nullptr : makeTracked(releases[random() % 5]));
            if (random() % 6 == 0)
                engine.setAuditionInstrument(random() % 3 == 0 ? nullptr : makeTracked(releases[random() % 5]));

            const int note = 36 + static_cast<int>(random() % 48);
            engine.postNoteOn(note, 100);
            held.push_back(note);
            // Beyond six held notes the oldest is released, so notes overlap the swaps without
            // piling up.
            if (held.size() > 6 || random() % 2 == 0)
            {
                engine.postNoteOff(held.front());
                held.erase(held.begin());
            }
            if (random() % 4 == 0)
                engine.postAuditionNoteOn(note);
            if (random() % 4 == 0)
                engine.postAuditionNoteOff(note);

            now += 60;
            engine.collectFades();
            // Called by hand on every fourth round, so retired instruments gather between passes
            // and no timer has to run.
            if (iteration % 4 == 0)
                engine.getReleasePool().timerCallback();

            // Let the audio thread move on before the next round of swaps.
            const auto target = blocks.load() + 1;
            // Waits for one more finished block. That block may have begun before this round's
            // swaps, so swaps can land in the middle of a render.
            while (blocks.load() < target)
                std::this_thread::yield();
        }
        stop = true;
        // After the join this thread alone uses the engine, so it may call render itself below.
        audio.join();
        EXPECT_EQ(violations.load(), 0);
        // The run really handed over under load: old voices rang and instruments were freed.
        EXPECT_GT(blocksWithOldVoices.load(), 100);
        EXPECT_GT(instrumentsMade.load() - instrumentsAlive.load(), 1000);

        // Everything retired drains once the notes end: only the current instruments stay.
        engine.postAllNotesOff();
        juce::AudioBuffer<float> out(2, 128);
        // A round renders 40 * 128 = 5120 samples, about 107 ms, so 400 rounds cover some 42 s,
        // longer than the 30 s release. The limit turns an instrument that does not drain into a
        // failed check instead of an endless loop.
        for (int round = 0; round < 400 && engine.retiredCount() + engine.getReleasePool().size() > 0; ++round)
        {
            for (int b = 0; b < 40; ++b)
                engine.render(out, {});
            now += 1000;
            engine.collectFades();
            engine.getReleasePool().timerCallback();
        }
        EXPECT_EQ(engine.retiredCount(), 0);
        EXPECT_EQ(engine.getReleasePool().size(), 0);
        // Null slots hold nothing and no instrument is put in two slots, so the filled slots equal
        // the instruments that should be alive.
        int current = engine.getAuditionInstrument() != nullptr ? 1 : 0;
        for (int l = 0; l < AudioEngine::numLayers; ++l)
            current += engine.getLayerInstrument(l) != nullptr ? 1 : 0;
        EXPECT_EQ(instrumentsAlive.load(), current);
    }
    // The engine was destroyed at the end of the block above, which has to drop its last
    // references. The quarantine is emptied only after that.
    EXPECT_EQ(instrumentsAlive.load(), 0);
    TrackedInstrument::emptyQuarantine();
}
} // namespace mvs

/*
 * Drives the instrument loader with a scripted reader in place of real file parsing, to check
 * queueing, cancellation, delivery, error codes and the cache. The test thread posts requests, the
 * loader thread runs the script, and finished loads come back as callbacks while the test pumps
 * the message loop. Jobs that are withdrawn while still queued are answered inside the call that
 * withdraws them, without pumping. A "hold" request keeps the loader thread busy, so a test can
 * build up a known queue before letting it go on. The cache tests at the end use the cache
 * directly, with no thread involved.
 */
#include "formats/InstrumentLoader.h"

#include "files/PathUtils.h"
#include "formats/LoadCancellation.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace mvs
{
namespace
{
using namespace std::chrono_literals;

constexpr std::int64_t mebibyte = 1024 * 1024;

// An instrument whose sample memory is counted from its frames; no data is allocated, so
// tests can speak of hundreds of megabytes without taking them.
std::shared_ptr<Instrument> fakeInstrument(std::int64_t ownBytes, bool mapped = false)
{
    auto instrument = std::make_shared<Instrument>();
    Sample sample;
    sample.channels = 1;
    // One channel at two bytes a frame: 1 MiB becomes 524288 frames. The count is 32-bit, so sizes
    // have to stay below 4 GiB.
    sample.frames = static_cast<std::int32_t>(ownBytes / 2);
    sample.sampleRate = 44100.0;
    instrument->samples.push_back(std::move(sample));
    // An empty mapping is enough, because the loader's accounting is tested on its presence and no
    // sample data is read from it.
    if (mapped)
        instrument->mappedFile = std::make_shared<MappedFile>();
    return instrument;
}

// Stands in for the readers on the loader thread. A request named "hold" blocks until it is
// released or its load is cancelled, polling the token the way a reader does between samples.
class ScriptedLoads
{
public:
    // Read on the loader thread, while a test writes it without the lock. Change it only before
    // the first load is posted.
    std::int64_t instrumentBytes = mebibyte;

    // Runs on the loader thread and holds the lock for the whole call, except while it waits in
    // the hold loop.
    LoadResult operator()(const LoadRequest& request)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Recorded before any scripted behaviour, so loads that throw or get cancelled count as
        // started too. Cache hits and jobs withdrawn from the queue do not appear here.
        started.push_back(request);
        changed.notify_all();

        if (request.name == "throw-bad-alloc")
            throw std::bad_alloc();
        if (request.name == "throw-other")
            throw std::runtime_error("reader bug");
        // Grows the file after the request was made but before its result exists, as if another
        // program wrote to it in the middle of a load.
        if (request.name == "touch-during-load")
            juce::File(request.file.path).appendText("more");

        LoadResult result(request);
        if (request.name == "hold")
        {
            while (!released)
            {
                // The flag is checked before each wait, so a load that is already cancelled leaves
                // without waiting at all.
                if (loadCancellationRequested())
                {
                    ++stoppedByCancellation;
                    changed.notify_all();
                    result.code = LoadError::cancelled;
                    return result;
                }
                // A cancellation does not signal this condition variable, so the wait has to time
                // out for the token to be polled again. Waiting also gives up the lock, which lets
                // release() and the counters in.
                changed.wait_for(lock, 1ms);
            }
        }
        result.instrument = fakeInstrument(instrumentBytes);
        return result;
    }

    // The flag stays set, so later "hold" requests on the same script run straight through.
    void release()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }

    // Blocks without pumping messages, so no posted delivery can run meanwhile and the received
    // list stays as it was. Gives false after ten seconds, so a stuck loader fails the test
    // instead of hanging it.
    bool waitUntilStarted(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return started.size() >= count; });
    }

    std::size_t startedCount()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return started.size();
    }

    // Returns a copy, so the caller can walk the list without the lock while the loader thread
    // adds to it.
    std::vector<LoadRequest> startedRequests()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return started;
    }

    int cancellationsSeen()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return stoppedByCancellation;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<LoadRequest> started;
    bool released = false;
    int stoppedByCancellation = 0;
};

LoadRequest requestFor(std::int32_t layer, std::int32_t presetIndex, const juce::String& name = "quick",
                       const juce::String& path = {})
{
    LoadRequest request;
    request.layer = layer;
    request.presetIndex = presetIndex;
    request.name = name;
    if (path.isNotEmpty())
    {
        request.file.path = path;
        request.file.fileName = fileNamePart(path);
    }
    return request;
}

// Ties a loader to its script and collects what it delivers. The reader function holds its own
// shared reference to the script, and the rig keeps another, so counters can still be read after
// the loader is destroyed.
struct LoaderRig
{
    explicit LoaderRig(std::int64_t budget = 512 * mebibyte)
        : scripted(std::make_shared<ScriptedLoads>()),
          loader(std::make_unique<InstrumentLoader>(budget, [s = scripted](const LoadRequest& q) { return (*s)(q); }))
    {
    }

    // The callback points back at the rig, so the rig must outlive every message loop run that
    // could deliver to it. Storing the result also keeps its instrument alive, which makes later
    // pointer comparisons meaningful: a freed address cannot be reused by the next instrument.
    InstrumentLoader::Callback collect()
    {
        return [this](const LoadResult& r) { received.push_back(r); };
    }

    // Runs the message loop, which is what lets finished loads be delivered. It waits for at least
    // this many results, so tests that care about extra ones check for them separately.
    bool waitForResults(std::size_t count)
    {
        return test::pumpMessagesUntil([&] { return received.size() >= count; });
    }

    // Must be declared before the loader, because the loader's initializer copies this pointer and
    // members are initialized in declaration order.
    std::shared_ptr<ScriptedLoads> scripted;
    std::unique_ptr<InstrumentLoader> loader;
    std::vector<LoadResult> received; // message thread only
};
} // namespace

TEST(InstrumentLoaderConcurrency, NewerQueuedRequestAnswersOlderOneOfItsLayerAtOnce)
{
    LoaderRig rig;
    rig.loader->load(requestFor(0, 0, "hold"), rig.collect()); // keeps the thread busy
    ASSERT_TRUE(rig.scripted->waitUntilStarted(1));

    rig.loader->load(requestFor(4, 7), rig.collect());
    rig.loader->load(requestFor(3, 1), rig.collect());
    // Nothing has pumped messages so far, so the result that appears after the next call can only
    // have been delivered inside it.
    ASSERT_TRUE(rig.received.empty());
    rig.loader->load(requestFor(3, 2), rig.collect());

    // The replaced job is answered inside the newer load, with its own request's fields.
    ASSERT_EQ(rig.received.size(), 1u);
    EXPECT_EQ(rig.received[0].code, LoadError::cancelled);
    EXPECT_EQ(rig.received[0].layer, 3);
    EXPECT_EQ(rig.received[0].presetIndex, 1);
    EXPECT_EQ(rig.received[0].instrument, nullptr);

    rig.scripted->release();
    // Four results for four requests: the replaced one, already here, then the held load and the
    // two left in the queue, oldest first.
    ASSERT_TRUE(rig.waitForResults(4));
    EXPECT_EQ(rig.received[1].layer, 0);
    EXPECT_EQ(rig.received[1].code, LoadError::ok);
    EXPECT_EQ(rig.received[2].layer, 4); // another layer's queued job is untouched
    EXPECT_EQ(rig.received[2].presetIndex, 7);
    EXPECT_EQ(rig.received[2].code, LoadError::ok);
    EXPECT_EQ(rig.received[3].layer, 3);
    EXPECT_EQ(rig.received[3].presetIndex, 2);
    EXPECT_EQ(rig.received[3].code, LoadError::ok);
    EXPECT_NE(rig.received[3].instrument, nullptr);

    // The replaced request never reached the reader.
    for (const auto& started : rig.scripted->startedRequests())
        EXPECT_FALSE(started.layer == 3 && started.presetIndex == 1);
}

TEST(InstrumentLoaderConcurrency, NewerRequestStopsRunningLoadOfSameSlotOnly)
{
    struct Case
    {
        std::int32_t runningLayer;
        std::int32_t newerLayer;
        bool runningIsCancelled;
    };
    // A new request cancels a running one when both fall in the same slot, after the layer is
    // limited to 0 to 63. Layers 0 and -5 share slot 0, and 63 and 70 share slot 63, while 4 and 3
    // do not meet.
    const Case cases[] = {
        { 3, 3, true },
        { 0, -5, true },  // below the range: slot 0
        { 63, 70, true }, // above the range: slot 63
        { 4, 3, false },
        { 10, 9, false }, // the audition has a slot of its own
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "running " << c.runningLayer << ", newer " << c.newerLayer);
        LoaderRig rig;
        rig.loader->load(requestFor(c.runningLayer, 1, "hold"), rig.collect());
        ASSERT_TRUE(rig.scripted->waitUntilStarted(1));
        rig.loader->load(requestFor(c.newerLayer, 2), rig.collect());

        if (!c.runningIsCancelled)
        {
            // Gives a wrongly cancelled load time to be delivered before the list is checked. Only
            // then is the hold released, since nothing else would end it in these rows.
            test::pumpMessagesFor(20);
            EXPECT_TRUE(rig.received.empty());
            rig.scripted->release();
        }
        ASSERT_TRUE(rig.waitForResults(2));

        // Both arrive, in the order requested.
        EXPECT_EQ(rig.received[0].layer, c.runningLayer);
        EXPECT_EQ(rig.received[0].presetIndex, 1);
        EXPECT_EQ(rig.received[0].code, c.runningIsCancelled ? LoadError::cancelled : LoadError::ok);
        EXPECT_EQ(rig.received[0].instrument == nullptr, c.runningIsCancelled);
        // The result names the layer as requested, such as -5 or 70, and not the slot it was
        // limited to.
        EXPECT_EQ(rig.received[1].layer, c.newerLayer);
        EXPECT_EQ(rig.received[1].code, LoadError::ok);
        // A superseded load gives up at its next check instead of running to its end.
        EXPECT_EQ(rig.scripted->cancellationsSeen(), c.runningIsCancelled ? 1 : 0);
    }
}

TEST(InstrumentLoaderConcurrency, CancelAllAnswersQueuedJobsOldestFirstAndCancelsRunningOne)
{
    LoaderRig rig;
    rig.loader->load(requestFor(0, 0, "hold"), rig.collect());
    ASSERT_TRUE(rig.scripted->waitUntilStarted(1));
    rig.loader->load(requestFor(1, 11), rig.collect());
    rig.loader->load(requestFor(2, 12), rig.collect());
    rig.loader->load(requestFor(3, 13), rig.collect());

    // The three queued jobs are answered before this call returns. The running one is only told to
    // stop, and its result needs the message loop.
    rig.loader->cancelAll();
    ASSERT_EQ(rig.received.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(rig.received[static_cast<std::size_t>(i)].code, LoadError::cancelled);
        EXPECT_EQ(rig.received[static_cast<std::size_t>(i)].presetIndex, 11 + i);
    }

    ASSERT_TRUE(rig.waitForResults(4));
    EXPECT_EQ(rig.received[3].layer, 0);
    EXPECT_EQ(rig.received[3].code, LoadError::cancelled);
    EXPECT_EQ(rig.received[3].instrument, nullptr);
    // Only the held load reached the reader; the three queued ones were dropped before it.
    EXPECT_EQ(rig.scripted->startedCount(), 1u);

    // The loader keeps working afterwards.
    rig.loader->load(requestFor(5, 0), rig.collect());
    ASSERT_TRUE(rig.waitForResults(5));
    EXPECT_EQ(rig.received[4].code, LoadError::ok);
}

TEST(InstrumentLoaderConcurrency, CancelLayerWithdrawsOnlyThatLayer)
{
    LoaderRig rig;
    rig.loader->load(requestFor(0, 0, "hold"), rig.collect());
    ASSERT_TRUE(rig.scripted->waitUntilStarted(1));
    rig.loader->load(requestFor(1, 11), rig.collect());
    rig.loader->load(requestFor(10, 12), rig.collect());

    // The queued audition request is answered now; layer 1 stays queued.
    rig.loader->cancelLayer(10);
    // Checked without pumping, so the answer must have come from inside the cancel call.
    ASSERT_EQ(rig.received.size(), 1u);
    EXPECT_EQ(rig.received[0].layer, 10);
    EXPECT_EQ(rig.received[0].code, LoadError::cancelled);

    // The running load of layer 0 gives up; layer 1 still loads.
    rig.loader->cancelLayer(0);
    // The hold is not released in this test, so cancellation is the only way the loader thread
    // gets on to layer 1.
    ASSERT_TRUE(rig.waitForResults(3));
    EXPECT_EQ(rig.scripted->cancellationsSeen(), 1);
    for (const auto& r : rig.received)
    {
        const auto expected = r.layer == 1 ? LoadError::ok : LoadError::cancelled;
        EXPECT_EQ(r.code, expected) << r.layer;
    }
}

TEST(InstrumentLoaderConcurrency, DeliveryPendingWhenLoaderIsDestroyedCallsNothing)
{
    test::TempFolder folder;
    const auto file = folder.child("piano.sf2");
    ASSERT_TRUE(file.replaceWithText("x"));

    LoaderRig rig;
    rig.loader->load(requestFor(2, 0, "quick", file.getFullPathName()), rig.collect());
    ASSERT_TRUE(rig.waitForResults(1)); // now cached

    // Created after the first load so that its log line is not captured.
    test::LogCapture log;
    int calls = 0;
    rig.loader->load(requestFor(2, 0, "quick", file.getFullPathName()), [&](const LoadResult&) { ++calls; }); // hit
    // The log counts layers from 1, so this request for layer 3 shows up below as layer=4.
    rig.loader->load(requestFor(3, 0), [&](const LoadResult&) { ++calls; });                                // miss
    // The thread logs a finished load right before posting it, and finishes its job before it exits,
    // so both deliveries wait in the message queue once the loader is gone.
    // Waits without running the message loop, which would run the deliveries.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (log.linesStartingWith("MVS load: layer=4 ").isEmpty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(log.linesStartingWith("MVS load: layer=4 ").size(), 1);
    // The loader has to go before messages are pumped. In the opposite order both deliveries would
    // run and the counter would reach 2.
    rig.loader.reset();

    test::pumpMessagesFor(50);
    EXPECT_EQ(calls, 0);
}

TEST(InstrumentLoaderConcurrency, ShutdownDuringLongLoadReturnsPromptly)
{
    LoaderRig rig;
    int calls = 0;
    rig.loader->load(requestFor(1, 0, "hold"), [&](const LoadResult&) { ++calls; });
    ASSERT_TRUE(rig.scripted->waitUntilStarted(1));

    const auto started = std::chrono::steady_clock::now();
    // The hold is not released, so this returns only because destruction cancels the running load.
    rig.loader.reset();
    const auto elapsed = std::chrono::steady_clock::now() - started;

    // The load left by itself at its next check; the thread was not waited out or killed.
    EXPECT_EQ(rig.scripted->cancellationsSeen(), 1);
    // A generous limit for slow machines; the script polls about once a millisecond, so the usual
    // time is far shorter.
    EXPECT_LT(elapsed, 5s);
    // Runs whatever was posted during shutdown, so a late callback would be counted.
    test::pumpMessagesFor(50);
    EXPECT_EQ(calls, 0);
}

TEST(InstrumentLoaderConcurrency, ExceptionsFromALoadBecomeCodes)
{
    const std::pair<const char*, LoadError> cases[] = {
        { "throw-bad-alloc", LoadError::outOfMemory },
        { "throw-other", LoadError::corrupted },
    };
    test::LogCapture log;
    LoaderRig rig;
    std::int32_t layer = 0;
    // Each request gets a layer of its own, otherwise the second would replace or cancel the first
    // and its code would be "cancelled".
    for (const auto& [name, code] : cases)
        rig.loader->load(requestFor(layer++, 0, name), rig.collect());
    ASSERT_TRUE(rig.waitForResults(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(rig.received[i].code, cases[i].second);
        EXPECT_EQ(rig.received[i].userMessage(), loadErrorText(cases[i].second));
        // The log tells which failure it was.
        const auto lines = log.linesStartingWith("MVS load: layer=" + juce::String(i + 1) + " ");
        ASSERT_EQ(lines.size(), 1);
        // A failed load's line ends with the numeric code and the same text the user sees.
        EXPECT_TRUE(lines[0].endsWith(" ms (falhou) erro=" + juce::String(static_cast<int>(cases[i].second)) + " "
                                      + loadErrorText(cases[i].second)))
            << lines[0];
    }

    rig.loader->load(requestFor(layer, 0), rig.collect()); // the thread survived
    ASSERT_TRUE(rig.waitForResults(std::size(cases) + 1));
    EXPECT_EQ(rig.received.back().code, LoadError::ok);
}

TEST(InstrumentLoaderConcurrency, SecondLoadOfUnchangedFileComesFromCache)
{
    test::TempFolder folder;
    const auto file = folder.child("Strings.sf2");
    ASSERT_TRUE(file.replaceWithText("stand-in"));
    const auto path = file.getFullPathName();

    test::LogCapture log;
    LoaderRig rig;
    rig.loader->load(requestFor(2, 5, "quick", path), rig.collect());
    ASSERT_TRUE(rig.waitForResults(1));
    ASSERT_EQ(rig.received[0].code, LoadError::ok);
    // Layer 2 is logged as layer=3, while the preset is logged as given.
    const auto firstLines = log.linesStartingWith("MVS load: layer=3 \"Strings.sf2\" preset=5 ");
    ASSERT_EQ(firstLines.size(), 1);
    EXPECT_TRUE(firstLines[0].endsWith(" ms copiado 1.0 MB")) << firstLines[0];

    log.clear();
    // Only the name differs from the first request. The name is not part of the cache key, so this
    // is still a hit.
    rig.loader->load(requestFor(2, 5, "again", path), rig.collect());
    ASSERT_TRUE(rig.waitForResults(2));
    EXPECT_EQ(rig.received[1].code, LoadError::ok);
    EXPECT_EQ(rig.received[1].name, "again"); // the request's own fields
    // Same pointer: a hit shares the cached instrument and makes no copy.
    EXPECT_EQ(rig.received[1].instrument, rig.received[0].instrument);
    EXPECT_EQ(rig.scripted->startedCount(), 1u);
    // The log was cleared before this load, so the comparison shows that a hit writes exactly one
    // line.
    EXPECT_EQ(log.lines(), juce::StringArray("MVS load: layer=3 \"Strings.sf2\" do cache"));

    // Another preset of the same file is another entry.
    rig.loader->load(requestFor(2, 6, "quick", path), rig.collect());
    ASSERT_TRUE(rig.waitForResults(3));
    EXPECT_EQ(rig.scripted->startedCount(), 2u);
}

TEST(InstrumentLoaderConcurrency, ChangedFileIsReadAgain)
{
    // Size and write time are tested apart, so that a check of only one of them would fail. With
    // duringLoad, the file is 8 bytes at the request and 12 when the load ends. Had the cache
    // noted its state only after reading, the next load would match it and get an instrument older
    // than the file.
    enum class Change { size, writeTime, duringLoad };
    for (const auto change : { Change::size, Change::writeTime, Change::duringLoad })
    {
        SCOPED_TRACE(static_cast<int>(change));
        test::TempFolder folder;
        const auto file = folder.child("Organ.sf2");
        ASSERT_TRUE(file.replaceWithText("stand-in"));
        const auto path = file.getFullPathName();

        LoaderRig rig;
        rig.loader->load(requestFor(0, 0, change == Change::duringLoad ? "touch-during-load" : "quick", path),
                         rig.collect());
        ASSERT_TRUE(rig.waitForResults(1));
        ASSERT_EQ(rig.received[0].code, LoadError::ok);

        if (change == Change::size)
        {
            ASSERT_TRUE(file.appendText("grown"));
        }
        if (change == Change::writeTime)
        {
            // Leaves the size alone. Five minutes is far more than the coarsest file time step, so
            // the change cannot be lost to rounding.
            ASSERT_TRUE(file.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::minutes(5)));
        }

        rig.loader->load(requestFor(0, 0, "quick", path), rig.collect());
        ASSERT_TRUE(rig.waitForResults(2));
        EXPECT_EQ(rig.scripted->startedCount(), 2u);
        // The first instrument is still held by the received list, so different pointers really
        // mean a new load.
        EXPECT_NE(rig.received[1].instrument, rig.received[0].instrument);

        // The fresh load is cached in turn.
        rig.loader->load(requestFor(0, 0, "quick", path), rig.collect());
        ASSERT_TRUE(rig.waitForResults(3));
        EXPECT_EQ(rig.scripted->startedCount(), 2u);
    }
}

TEST(InstrumentLoaderConcurrency, VanishedFileIsStillServedFromCache)
{
    test::TempFolder folder;
    const auto file = folder.child("Bass.sf2");
    ASSERT_TRUE(file.replaceWithText("stand-in"));

    LoaderRig rig;
    rig.loader->load(requestFor(1, 0, "quick", file.getFullPathName()), rig.collect());
    ASSERT_TRUE(rig.waitForResults(1));
    // With the file gone there is no size or time left to compare, and the entry is expected to
    // stay valid rather than count as changed.
    ASSERT_TRUE(file.deleteFile());

    rig.loader->load(requestFor(1, 0, "quick", file.getFullPathName()), rig.collect());
    ASSERT_TRUE(rig.waitForResults(2));
    EXPECT_EQ(rig.received[1].code, LoadError::ok);
    EXPECT_EQ(rig.received[1].instrument, rig.received[0].instrument);
    EXPECT_EQ(rig.scripted->startedCount(), 1u);
}

TEST(InstrumentLoaderConcurrency, BudgetKeepsMostRecentlyUsedInstruments)
{
    test::TempFolder folder;
    juce::String paths[3];
    for (int i = 0; i < 3; ++i)
    {
        const auto file = folder.child("Timbre" + juce::String(i) + ".sf2");
        ASSERT_TRUE(file.replaceWithText("stand-in"));
        paths[i] = file.getFullPathName();
    }

    // At 200 MiB each, two instruments take 400 of the 512 MiB, and a third would need 600, so the
    // cache holds at most two.
    LoaderRig rig(512 * mebibyte);
    rig.scripted->instrumentBytes = 200 * mebibyte;
    // Counts from the current number of results, so it can be called again and again on the same
    // rig.
    auto loadAndWait = [&](int which) {
        const auto before = rig.received.size();
        rig.loader->load(requestFor(0, 0, "quick", paths[which]), rig.collect());
        return rig.waitForResults(before + 1);
    };

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(loadAndWait(i));
    EXPECT_EQ(rig.scripted->startedCount(), 3u);
    // After loading 0, 1 and 2 in turn, 0 was the oldest and had to go, leaving 1 and 2.
    EXPECT_EQ(rig.loader->getCache().size(), 2u);
    EXPECT_EQ(rig.loader->getCache().usedBytes(), 400 * mebibyte);

    ASSERT_TRUE(loadAndWait(1)); // hit: 1 becomes the most recent, 2 the oldest
    EXPECT_EQ(rig.scripted->startedCount(), 3u);
    ASSERT_TRUE(loadAndWait(0)); // evicted earlier: read again, and evicts 2
    EXPECT_EQ(rig.scripted->startedCount(), 4u);
    // Another hit, which makes 0 the oldest. Loading 2 afterwards has to read it again, as it was
    // evicted by the reload of 0.
    ASSERT_TRUE(loadAndWait(1));
    EXPECT_EQ(rig.scripted->startedCount(), 4u);
    ASSERT_TRUE(loadAndWait(2));
    EXPECT_EQ(rig.scripted->startedCount(), 5u);
}

TEST(InstrumentLoaderCache, WhatAnInstrumentCountsAgainstTheBudget)
{
    struct Case
    {
        const char* what;
        std::int64_t ownBytes;
        bool mapped;
        std::int64_t expectedBytes; // 0: not cached
    };
    // A purely mapped instrument has no bytes of its own but is charged a fixed amount, so
    // mappings cannot pile up for free. Once it has copied samples, those 2 MiB are the whole
    // charge and the fixed amount is not added. An instrument that counts as 0 is not cached, nor
    // is one of 65 MiB in a 64 MiB budget.
    const Case cases[] = {
        { "copied", 3 * mebibyte, false, 3 * mebibyte },
        { "mapped", 0, true, InstrumentLoader::mappedInstrumentBytes },
        { "mapped with some copied samples", 2 * mebibyte, true, 2 * mebibyte },
        { "no sample memory and no mapping", 0, false, 0 },
        { "larger than the whole budget", 65 * mebibyte, false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        InstrumentLoader::Cache cache(64 * mebibyte);
        FileReference file;
        file.path = "/nowhere/x.sf2";
        cache.insert(file, 0, fakeInstrument(c.ownBytes, c.mapped), {});
        EXPECT_EQ(cache.usedBytes(), c.expectedBytes);
        EXPECT_EQ(cache.size(), c.expectedBytes > 0 ? 1u : 0u);
        EXPECT_EQ(cache.find(file, 0) != nullptr, c.expectedBytes > 0);
    }

    // A budget of 0 turns caching off, since any instrument with a size is larger than it.
    InstrumentLoader::Cache disabled(0);
    disabled.insert(FileReference(), 0, fakeInstrument(mebibyte), {});
    EXPECT_EQ(disabled.size(), 0u);
}

TEST(InstrumentLoaderCache, KeyIsBookmarkPathAndPresetMatchedExactly)
{
    FileReference file;
    file.bookmark = "content://tree/doc";
    file.path = "/sons/Piano.sf2";
    EXPECT_EQ(InstrumentLoader::Cache::keyFor(file, 12), "content://tree/doc|/sons/Piano.sf2|12");

    InstrumentLoader::Cache cache(64 * mebibyte);
    cache.insert(file, 12, fakeInstrument(mebibyte), {});
    auto otherCase = file;
    // Paths that differ only in case are separate entries, even on systems where they would open
    // the same file.
    otherCase.path = "/sons/piano.sf2";
    EXPECT_EQ(cache.find(otherCase, 12), nullptr);
    EXPECT_EQ(cache.find(file, 11), nullptr);
    EXPECT_NE(cache.find(file, 12), nullptr);

    // Re-inserting under the same key replaces the entry.
    cache.insert(file, 12, fakeInstrument(2 * mebibyte), {});
    EXPECT_EQ(cache.size(), 1u);
    // The replaced entry's 1 MiB must be taken off the total first, or this would read 3 MiB.
    EXPECT_EQ(cache.usedBytes(), 2 * mebibyte);
}

TEST(InstrumentLoaderCache, DefaultBudgetIsAQuarterOfMemoryWithinLimits)
{
    // 262144 is a quarter of the bytes in a mebibyte, so 16384 MB of memory gives 4 GiB. Widening
    // comes before the product because 8192 MB would already overflow 32 bits.
    const std::int64_t quarter = std::int64_t{juce::SystemStats::getMemorySizeInMegabytes()} * 262144;
    // With 1024 MB the quarter is 256 MiB and is raised to 512 MiB; with 65536 MB it is 16 GiB and
    // is lowered to 8 GiB.
    const std::int64_t expected = std::clamp<std::int64_t>(quarter, 512 * mebibyte, 8192 * mebibyte);
    EXPECT_EQ(InstrumentLoader::defaultCacheBudget(), expected);
}
} // namespace mvs

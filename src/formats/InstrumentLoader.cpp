/*
 * Loads instruments on one background thread and hands the results back on the message thread,
 * with a cache in front. load answers from the cache or queues a job; run takes jobs in order, and
 * runJob loads one, delivers it and then warms up its mapped samples. Each layer slot holds the id
 * of its newest request, and a job whose id no longer matches when it is delivered arrives as
 * cancelled. The queue is shared under queueLock. The cache has no lock: load reads it and the
 * messages posted by deliver fill it, so load belongs on the message thread.
 */
#include "formats/InstrumentLoader.h"

#include "files/PathUtils.h"
#include "formats/LoadCancellation.h"
#include "formats/LoadPipeline.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace mvs
{
namespace
{
constexpr std::int64_t minimumCacheBudget = std::int64_t{512} * 1024 * 1024;
constexpr std::int64_t maximumCacheBudget = std::int64_t{8} * 1024 * 1024 * 1024;

// Seconds of each mapped sample that the warm-up pulls in, so the first notes never wait for the disk.
constexpr double warmUpSeconds = 0.3;

bool pointsIntoMapping(const Instrument& instrument)
{
    return std::any_of(instrument.samples.begin(), instrument.samples.end(),
                       [](const Sample& s) { return s.externalData != nullptr; });
}

// The tail of the load's log line, hence the leading space. It needs a null instrument to report a
// failure; one sample in the mapping is enough for "mapeado".
juce::String memoryNote(const LoadResult& result)
{
    if (result.instrument == nullptr)
        return " (falhou) erro=" + juce::String(static_cast<int>(result.code)) + " " + loadErrorText(result.code);
    const auto& instrument = *result.instrument;
    const double megabytes = static_cast<double>(instrumentMemoryBytes(instrument)) / 1048576.0;
    return juce::String(pointsIntoMapping(instrument) ? " mapeado" : " copiado") + " " + juce::String(megabytes, 1)
           + " MB";
}
} // namespace

//==============================================================================
juce::String InstrumentLoader::Cache::keyFor(const FileReference& file, std::int32_t presetIndex)
{
    // The preset index is part of the key, so two presets of one file are separate entries. find
    // takes the path back out of this text, so the layout must stay in step with it.
    return file.bookmark + "|" + file.path + "|" + juce::String(presetIndex);
}

// Entries are kept with the most recently used first. A hit moves to the front; an entry whose
// file has changed is dropped and reported as a miss, which makes load read the file again.
std::shared_ptr<Instrument> InstrumentLoader::Cache::find(const FileReference& file, std::int32_t presetIndex)
{
    const auto key = keyFor(file, presetIndex);
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const CacheEntry& e) { return e.key == key; });
    if (found == entries.end())
        return nullptr;

    bool valid = true;
    if (found->fileSize >= 0)
    {
        // Only entries of local files carry a stamp; their key is "|<path>|<preset>".
        const auto path = key.substring(key.indexOfChar('|') + 1, key.lastIndexOfChar('|'));
        // Cutting at the first and last '|' keeps a path that contains one itself: "|/s/a|b.sf2|3"
        // gives "/s/a|b.sf2".
        const auto local = fileFromStoredPath(path);
        // A vanished file keeps its entry: the samples live in memory or in a mapping that stays valid.
        if (isRegularFile(local))
            valid = local.getSize() == found->fileSize && modificationTimeMs(local) == found->modifiedMs;
    }

    if (!valid)
    {
        totalBytes -= found->bytes;
        entries.erase(found);
        return nullptr;
    }

    // Brings the hit to the front and shifts the entries before it back by one, so their relative
    // order survives.
    std::rotate(entries.begin(), found, found + 1);
    return entries.front().instrument;
}

// Keeps totalBytes equal to the sum of the entries' bytes, so every erase here and in find must
// subtract first. An instrument larger than the whole budget is not cached, rather than emptying
// the cache for it.
void InstrumentLoader::Cache::insert(const FileReference& file, std::int32_t presetIndex,
                                     std::shared_ptr<Instrument> instrument, FileStamp stamp)
{
    if (instrument == nullptr || budgetBytes < 1)
        return;

    std::int64_t bytes = instrumentMemoryBytes(*instrument);
    if (bytes < 1)
    {
        // An instrument that counts no bytes is kept only if it has a mapped file, and then at a
        // fixed nominal cost, so that mapped entries also use up the budget and get evicted.
        if (instrument->mappedFile == nullptr)
            return;
        bytes = mappedInstrumentBytes;
    }
    if (bytes > budgetBytes)
        return;

    auto key = keyFor(file, presetIndex);
    const auto existing = std::find_if(entries.begin(), entries.end(), [&](const CacheEntry& e) { return e.key == key; });
    if (existing != entries.end())
    {
        totalBytes -= existing->bytes;
        entries.erase(existing);
    }

    CacheEntry entry{ std::move(key), std::move(instrument), bytes, -1, -1 };
    // With a bookmark the size stays -1, which tells find to skip the check against the file.
    if (file.bookmark.isEmpty())
    {
        entry.fileSize = stamp.fileSize;
        entry.modifiedMs = stamp.modifiedMs;
    }
    totalBytes += bytes;
    entries.insert(entries.begin(), std::move(entry));

    // Evicts from the least recently used end. The new entry sits in front and fits the budget
    // alone, so it is never the one removed. Eviction only drops the cache's reference; other
    // holders keep the instrument alive.
    while (totalBytes > budgetBytes && !entries.empty())
    {
        totalBytes -= entries.back().bytes;
        entries.pop_back();
    }
}

//==============================================================================
std::int64_t InstrumentLoader::defaultCacheBudget()
{
    // JUCE on Linux reports whole MiB already; the figure is used as it is.
    const std::int64_t megabytes = juce::SystemStats::getMemorySizeInMegabytes();
    // 262144 is a quarter of a mebibyte, so the budget is a quarter of the memory: 16384 MiB gives
    // 4 GiB, while 1024 MiB would give 256 MiB and is raised to 512 MiB.
    return std::clamp<std::int64_t>(megabytes * 262144, minimumCacheBudget, maximumCacheBudget);
}

InstrumentLoader::FileStamp InstrumentLoader::stampOf(const FileReference& file)
{
    if (file.bookmark.isNotEmpty())
        return {};
    const auto local = fileFromStoredPath(file.path);
    if (!isRegularFile(local))
        return {};
    return { local.getSize(), modificationTimeMs(local) };
}

InstrumentLoader::InstrumentLoader()
    : InstrumentLoader(defaultCacheBudget(), [](const LoadRequest& request) { return loadInstrument(request); })
{
}

InstrumentLoader::InstrumentLoader(std::int64_t cacheBudgetBytes, LoadFunction function)
    : juce::Thread("MVS Instrument Loader"),
      cache(cacheBudgetBytes),
      alive(std::make_shared<std::atomic<bool>>(true)),
      loadFunction(std::move(function))
{
    // Set before the thread starts, because deliver copies it on that thread.
    self = this;
    startThread(juce::Thread::Priority::normal);
}

InstrumentLoader::~InstrumentLoader()
{
    // Cleared first, so messages already posted do nothing when they run; they share ownership of
    // the flag and may outlive the loader. Jobs still queued get their cancelled callback from
    // cancelAll, inside this destructor.
    alive->store(false);
    cancelAll();
    // A running load polls this through its cancellation token and stops at the next sample or
    // region, so the wait below ends promptly and the thread is never killed in practice.
    stopRequested.store(true);
    signalThreadShouldExit();
    notify();
    stopThread(10000);
}

// Keeps the index inside layerRequestIds for any layer: -1 uses slot 0, and layers past the end
// share the last slot.
int InstrumentLoader::slotFor(std::int32_t layer)
{
    return std::clamp(layer, 0, requestSlots - 1);
}

LoadResult InstrumentLoader::cancelledResult(const LoadRequest& request)
{
    LoadResult result(request);
    result.code = LoadError::cancelled;
    return result;
}

// A cache hit calls back later through a posted message, never from inside this call. A miss
// replaces the layer's queued jobs, whose callbacks run as cancelled before this returns.
void InstrumentLoader::load(const LoadRequest& request, Callback callback)
{
    auto& slot = layerRequestIds[static_cast<std::size_t>(slotFor(request.layer))];
    const auto file = request.effectiveFile();

    if (auto instrument = cache.find(file, request.presetIndex))
    {
        // A fresh id makes any running older load of the layer arrive as cancelled.
        slot.store(++nextRequestId);
        juce::Logger::writeToLog("MVS load: layer=" + juce::String(request.layer + 1) + " \"" + file.fileName
                                 + "\" do cache");
        LoadResult result(request);
        result.instrument = std::move(instrument);
        juce::MessageManager::callAsync(
            [flag = alive, f = std::move(callback), r = std::move(result)]
            {
                if (flag->load() && f)
                    f(r);
            });
        return;
    }

    const auto id = ++nextRequestId;
    // Stored before the job is queued: the thread could otherwise finish the job while the slot
    // still held an older id, and deliver it as cancelled.
    slot.store(id);

    std::vector<Job> replaced;
    {
        const juce::ScopedLock lock(queueLock);
        for (auto it = queue.begin(); it != queue.end();)
        {
            if (it->request.layer == request.layer)
            {
                replaced.push_back(std::move(*it));
                it = queue.erase(it);
            }
            else
            {
                ++it;
            }
        }
        queue.push_back(Job{ request, std::move(callback), id, {} });
    }
    notify();

    // Outside the lock: a callback may well call load again.
    for (auto& job : replaced)
        if (job.callback)
            job.callback(cancelledResult(job.request));
}

// Queued jobs are answered here at once. A running load is not in the queue; the fresh ids make it
// stale, and its own cancelled result comes through deliver.
void InstrumentLoader::cancelAll()
{
    std::deque<Job> taken;
    {
        const juce::ScopedLock lock(queueLock);
        taken.swap(queue);
        for (auto& slot : layerRequestIds)
            slot.store(++nextRequestId);
    }
    for (auto& job : taken)
        if (job.callback)
            job.callback(cancelledResult(job.request));
}

void InstrumentLoader::cancelLayer(std::int32_t layer)
{
    std::vector<Job> taken;
    {
        const juce::ScopedLock lock(queueLock);
        for (auto it = queue.begin(); it != queue.end();)
        {
            if (it->request.layer == layer)
            {
                taken.push_back(std::move(*it));
                it = queue.erase(it);
            }
            else
            {
                ++it;
            }
        }
        // Renewed even when nothing was queued, since the layer's load may be the one running.
        layerRequestIds[static_cast<std::size_t>(slotFor(layer))].store(++nextRequestId);
    }
    for (auto& job : taken)
        if (job.callback)
            job.callback(cancelledResult(job.request));
}

void InstrumentLoader::run()
{
    while (!threadShouldExit())
    {
        Job job;
        bool haveJob = false;
        {
            const juce::ScopedLock lock(queueLock);
            if (!queue.empty())
            {
                job = std::move(queue.front());
                queue.pop_front();
                haveJob = true;
            }
        }
        if (!haveJob)
        {
            // A notify that comes between the queue check and this wait is not lost: the thread's
            // event stays signalled, so the wait returns at once.
            wait(-1);
            continue;
        }

        try
        {
            runJob(std::move(job));
        }
        catch (...)
        {
            // Only allocation outside the load itself can fail here; the thread lives on for
            // later requests.
        }
    }
}

void InstrumentLoader::runJob(Job job)
{
    const auto file = job.request.effectiveFile();
    // Stamped before reading, so a file that changes during the load is read again next time.
    job.stamp = stampOf(file);

    // The token watches both reasons to stop: the loader shutting down, and a newer id in the
    // layer's slot.
    const CancelToken token(&stopRequested, &layerRequestIds[static_cast<std::size_t>(slotFor(job.request.layer))],
                            job.requestId);
    const double started = juce::Time::getMillisecondCounterHiRes();
    LoadResult result;
    {
        const ScopedLoadCancellation scope(token);
        try
        {
            result = loadFunction(job.request);
        }
        catch (const std::bad_alloc&)
        {
            result = LoadResult(job.request);
            result.code = LoadError::outOfMemory;
        }
        catch (...)
        {
            // A reader that threw met data it could not handle.
            result = LoadResult(job.request);
            result.code = LoadError::corrupted;
        }
    }
    const double elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;

    juce::Logger::writeToLog("MVS load: layer=" + juce::String(job.request.layer + 1) + " \"" + file.fileName
                             + "\" preset=" + juce::String(job.request.presetIndex) + " " + juce::String(elapsedMs, 1)
                             + " ms" + memoryNote(result));

    // This extra reference keeps the mapping alive for warmUp, since the result is moved away and
    // the message thread may release it meanwhile.
    auto instrument = result.instrument;
    deliver(std::move(job), std::move(result));
    if (instrument != nullptr && instrument->mappedFile != nullptr)
        warmUp(*instrument);
}

void InstrumentLoader::deliver(Job job, LoadResult result)
{
    const auto slot = static_cast<std::size_t>(slotFor(job.request.layer));
    if (layerRequestIds[slot].load() != job.requestId)
    {
        result.instrument.reset();
        result.code = LoadError::cancelled;
    }

    juce::MessageManager::callAsync(
        [flag = alive, loader = self, f = std::move(job.callback), r = std::move(result),
         file = job.request.effectiveFile(), preset = job.request.presetIndex, stamp = job.stamp]
        {
            if (!flag->load())
                return;
            // Only good results are cached, and before the callback runs, so a callback that loads
            // the same file again can already find it.
            if (r.code == LoadError::ok && r.instrument != nullptr)
                if (auto* owner = loader.get())
                    owner->cache.insert(file, preset, r.instrument, stamp);
            if (f)
                f(r);
        });
}

// Runs on the loader thread after delivery, so it delays the next queued job but not this result.
// The instrument must have a mappedFile.
void InstrumentLoader::warmUp(const Instrument& instrument) const
{
    const double started = juce::Time::getMillisecondCounterHiRes();
    for (const auto& sample : instrument.samples)
    {
        if (stopRequested.load())
            return;
        if (sample.externalData == nullptr)
            continue;
        // At 44100 Hz this is 13230 frames, passed on as 26460 at two bytes a frame; a sample of
        // 5000 frames is taken whole.
        const auto frames = std::min<std::int64_t>(static_cast<std::int64_t>(std::floor(sample.sampleRate * warmUpSeconds)),
                                                   sample.frames);
        if (frames > 0)
            instrument.mappedFile->prefault(sample.externalData, frames * 2);
    }
    const double elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;
    if (elapsedMs >= 1.0)
        juce::Logger::writeToLog("MVS aquecimento: " + juce::String(elapsedMs, 1) + " ms, depois de entregar");
}
} // namespace mvs

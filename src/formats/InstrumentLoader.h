#pragma once

#include "files/FileReference.h"
#include "formats/LoadRecords.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace mvs
{
// Runs instrument loads on its own thread, one at a time, and answers on the message thread.
// Only the newest request of each layer counts; recently loaded instruments are served from
// a memory-bounded cache. Every public member is called on the message thread.
class InstrumentLoader : private juce::Thread
{
public:
    using Callback = std::function<void(const LoadResult&)>;
    // Runs on the loader thread; the default is loadInstrument. Must honour the installed
    // cancellation token (LoadCancellation.h) to stop early.
    using LoadFunction = std::function<LoadResult(const LoadRequest&)>;

    static constexpr int requestSlots = 64;
    static constexpr std::int64_t mappedInstrumentBytes = 8 * 1024 * 1024;

    // What the cache compares a file against; -1 when not recorded.
    struct FileStamp
    {
        std::int64_t fileSize = -1;
        std::int64_t modifiedMs = -1;
    };

    struct Job
    {
        LoadRequest request;
        Callback callback;
        std::uint64_t requestId = 0;
        FileStamp stamp; // taken on the loader thread when the job starts
    };

    struct CacheEntry
    {
        juce::String key;
        std::shared_ptr<Instrument> instrument;
        std::int64_t bytes = 0; // what the entry counts against the budget
        std::int64_t fileSize = -1;
        std::int64_t modifiedMs = -1;
    };

    // Message thread only: no lock.
    class Cache
    {
    public:
        explicit Cache(std::int64_t budget) : budgetBytes(budget) {}

        static juce::String keyFor(const FileReference& file, std::int32_t presetIndex);

        // The instrument when a valid entry exists (it becomes the most recent); a stale
        // entry (its local file changed size or write time) is dropped.
        std::shared_ptr<Instrument> find(const FileReference& file, std::int32_t presetIndex);
        void insert(const FileReference& file, std::int32_t presetIndex, std::shared_ptr<Instrument> instrument,
                    FileStamp stamp);

        std::int64_t budget() const { return budgetBytes; }
        std::int64_t usedBytes() const { return totalBytes; }
        std::size_t size() const { return entries.size(); }
        const std::vector<CacheEntry>& allEntries() const { return entries; }

    private:
        std::vector<CacheEntry> entries; // most recently used first
        std::int64_t totalBytes = 0;
        std::int64_t budgetBytes = 0;
    };

    // A quarter of the physical memory, within 512 MiB .. 8 GiB.
    static std::int64_t defaultCacheBudget();

    // The size and write time of a local file (no bookmark) as the cache records them.
    static FileStamp stampOf(const FileReference& file);

    InstrumentLoader();
    InstrumentLoader(std::int64_t cacheBudgetBytes, LoadFunction loadFunction);
    ~InstrumentLoader() override;

    InstrumentLoader(const InstrumentLoader&) = delete;
    InstrumentLoader& operator=(const InstrumentLoader&) = delete;

    // The callback is called at most once: later on the message thread with the result, or
    // right here with code cancelled when this request replaces a queued one of its layer
    // (that one's callback). A delivery still pending when the loader is destroyed calls nothing.
    void load(const LoadRequest& request, Callback callback);

    // Answers every queued job with code cancelled now; a running job's result will be cancelled.
    void cancelAll();

    // The same for one layer (0..9, or 10 for the audition): its queued job is answered
    // cancelled now and a running one gives up. A result already posted is still delivered,
    // so callers that must ignore it compare their own request generation.
    void cancelLayer(std::int32_t layer);

    const Cache& getCache() const { return cache; }

private:
    void run() override;
    void runJob(Job job);
    void deliver(Job job, LoadResult result);
    void warmUp(const Instrument& instrument) const;

    static int slotFor(std::int32_t layer);
    static LoadResult cancelledResult(const LoadRequest& request);

    Cache cache;
    juce::CriticalSection queueLock;
    std::deque<Job> queue;
    std::array<std::atomic<std::uint64_t>, requestSlots> layerRequestIds{};
    std::atomic<std::uint64_t> nextRequestId{0};
    std::shared_ptr<std::atomic<bool>> alive;

    LoadFunction loadFunction;
    std::atomic<bool> stopRequested{false}; // lets a running load give up at shutdown
    // Made once on the message thread; the loader thread only copies it into posted deliveries,
    // which reach the loader through it and only after checking it on the message thread.
    juce::WeakReference<InstrumentLoader> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE(InstrumentLoader)
};
} // namespace mvs

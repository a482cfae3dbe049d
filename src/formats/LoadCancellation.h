#pragma once

#include <atomic>
#include <cstdint>

namespace mvs
{
// Cooperative stop for a running instrument load. The loader thread installs one token for
// the duration of a job (ScopedLoadCancellation); a reader polls loadCancellationRequested()
// between samples and regions and, when it returns true, gives up with LoadError::cancelled.
// A poll costs one thread-local read and at most two relaxed atomic loads, so it is cheap
// enough for every sample. Without an installed token (probes on the message thread, tests
// that call the readers directly) it is always false.
class CancelToken
{
public:
    CancelToken() = default;

    // stopFlag: set when the loader shuts down. currentId/ownId: the job is stale once the
    // newest id issued for its layer differs from its own. Either pointer may be null.
    CancelToken(const std::atomic<bool>* stopFlag, const std::atomic<std::uint64_t>* currentId,
                std::uint64_t ownId) noexcept
        : stop(stopFlag), newestId(currentId), id(ownId)
    {
    }

    bool isCancelled() const noexcept
    {
        if (stop != nullptr && stop->load(std::memory_order_relaxed))
            return true;
        return newestId != nullptr && newestId->load(std::memory_order_relaxed) != id;
    }

private:
    const std::atomic<bool>* stop = nullptr;
    const std::atomic<std::uint64_t>* newestId = nullptr;
    std::uint64_t id = 0;
};

namespace detail
{
inline thread_local const CancelToken* installedCancelToken = nullptr;
}

// Installs a token on the calling thread for the lifetime of the scope; scopes nest.
class ScopedLoadCancellation
{
public:
    explicit ScopedLoadCancellation(const CancelToken& token) noexcept
        : previous(detail::installedCancelToken)
    {
        detail::installedCancelToken = &token;
    }
    ~ScopedLoadCancellation() { detail::installedCancelToken = previous; }

    ScopedLoadCancellation(const ScopedLoadCancellation&) = delete;
    ScopedLoadCancellation& operator=(const ScopedLoadCancellation&) = delete;

private:
    const CancelToken* previous;
};

// True when the load running on this thread is no longer wanted.
inline bool loadCancellationRequested() noexcept
{
    const auto* token = detail::installedCancelToken;
    return token != nullptr && token->isCancelled();
}
} // namespace mvs

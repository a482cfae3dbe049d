#pragma once

#include <csignal>
#include <sys/resource.h>

namespace mvs::test
{
// Makes writes beyond a few bytes fail for this process while it lives: the file-size limit
// binds root too, so a "disk full" write failure can be provoked where permissions cannot.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t maxBytes)
    {
        active = ::getrlimit(RLIMIT_FSIZE, &saved) == 0;
        previousHandler = std::signal(SIGXFSZ, SIG_IGN); // a failed write, not a killed process
        rlimit limit = saved;
        limit.rlim_cur = maxBytes;
        active = active && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

    bool isActive() const { return active; }

private:
    rlimit saved {};
    void (*previousHandler)(int) = SIG_DFL;
    bool active = false;
};
} // namespace mvs::test

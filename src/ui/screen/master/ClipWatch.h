#pragma once

#include <cstdint>

namespace mvs
{
// One clip view's reading of the master bus's clip counter: lit when the counter moved since
// this view's previous look. Each view has its own, so every view sees each clip, whichever
// looks first. Message thread.
class ClipWatch
{
public:
    // Clips counted before the view existed do not light it.
    explicit ClipWatch(std::uint32_t currentCount) noexcept : lastCount(currentCount) {}

    // Whether the bus clipped since the previous call.
    bool update(std::uint32_t currentCount) noexcept
    {
        const bool clipped = currentCount != lastCount;
        lastCount = currentCount;
        return clipped;
    }

private:
    std::uint32_t lastCount;
};
} // namespace mvs

#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace mvs
{
// A control change or program change copied out of the audio thread's MIDI.
struct ControllerMessage
{
    std::uint8_t kind = 0;    // 0 control change, 1 program change
    std::uint8_t number = 0;  // controller or program number
    std::uint8_t channel = 1; // 1..16
    std::uint8_t value = 0;   // 0 for a program change
};

// Single-producer (audio thread), single-consumer (message thread) queue of 512 fixed slots;
// one slot stays free, so at most 511 messages wait. A full queue drops the new message.
class ControllerQueue
{
public:
    static constexpr int capacity = 512;

    bool push(const ControllerMessage& message) noexcept
    {
        const auto scope = fifo.write(1);
        if (scope.blockSize1 + scope.blockSize2 < 1)
            return false;
        slots[static_cast<size_t>(scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = message;
        return true;
    }

    bool pop(ControllerMessage& message) noexcept
    {
        const auto scope = fifo.read(1);
        if (scope.blockSize1 + scope.blockSize2 < 1)
            return false;
        message = slots[static_cast<size_t>(scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
        return true;
    }

    int numWaiting() const noexcept { return fifo.getNumReady(); }

private:
    juce::AbstractFifo fifo { capacity };
    std::array<ControllerMessage, capacity> slots {};
};
} // namespace mvs

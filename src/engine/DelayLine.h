#pragma once

#include <algorithm>
#include <vector>

namespace mvs
{
// A circular buffer of floats, sized on the message thread (or in prepare) and then used on
// the audio thread without allocation. read(d) before push returns the sample pushed d
// samples earlier; after push it returns the one pushed d - 1 samples before the newest.
class DelayLine
{
public:
    // Zero-filled, write index 0.
    void resize(int newSize)
    {
        buffer.assign(static_cast<size_t>(std::max(newSize, 1)), 0.0f);
        writeIndex = 0;
    }

    void clear() noexcept { std::fill(buffer.begin(), buffer.end(), 0.0f); }

    // delay must lie in 0..size.
    inline float read(int delay) const noexcept
    {
        int index = writeIndex - delay;
        if (index < 0)
            index += size();
        return buffer[static_cast<size_t>(index)];
    }

    inline void push(float x) noexcept
    {
        buffer[static_cast<size_t>(writeIndex)] = x;
        if (++writeIndex >= size())
            writeIndex = 0;
    }

    int size() const noexcept { return static_cast<int>(buffer.size()); }
    int getWriteIndex() const noexcept { return writeIndex; }

    // Block access for callers that run one stage over many samples: the index that
    // read(delay) would read after `ahead` more pushes (|ahead - delay| below size), the
    // raw buffer, and pushes of a whole block.
    inline int indexAt(int delay, int ahead) const noexcept
    {
        int index = writeIndex + ahead - delay;
        if (index < 0)
            index += size();
        else if (index >= size())
            index -= size();
        return index;
    }
    float* data() noexcept { return buffer.data(); }
    // Moves the write index as n pushes would, for a caller that wrote the samples itself.
    inline void skip(int n) noexcept
    {
        writeIndex += n;
        while (writeIndex >= size())
            writeIndex -= size();
    }
    const float* data() const noexcept { return buffer.data(); }
    // n pushes of x[0..n), in at most two straight runs.
    inline void push(const float* x, int n) noexcept
    {
        const int first = std::min(n, size() - writeIndex);
        std::copy(x, x + first, buffer.data() + writeIndex);
        std::copy(x + first, x + n, buffer.data());
        skip(n);
    }

    // visit(i, value) for i < n with the values read(delay) returns after ahead + i more
    // pushes (ahead + i < delay for every i, or a place the caller has written already):
    // two straight runs around the wrap, which the compiler can vectorise.
    template <typename Visit>
    inline void forEachRead(int delay, int ahead, int n, Visit&& visit) const noexcept
    {
        const int start = indexAt(delay, ahead);
        const int first = std::min(n, size() - start);
        const float* from = buffer.data() + start;
        for (int i = 0; i < first; ++i)
            visit(i, from[i]);
        const float* wrapped = buffer.data();
        for (int i = first; i < n; ++i)
            visit(i, wrapped[i - first]);
    }

private:
    std::vector<float> buffer = std::vector<float>(1, 0.0f);
    int writeIndex = 0;
};
} // namespace mvs

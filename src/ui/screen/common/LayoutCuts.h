#pragma once

#include <algorithm>

namespace mvs::layout
{
// The carving rules the screen layouts share: a cut takes what it wants or what is left,
// whichever is smaller, and nothing handed to a child is ever negative.
constexpr int atLeastZero(int v) noexcept { return std::max(v, 0); }
constexpr int cut(int wanted, int left) noexcept { return std::max(std::min(wanted, left), 0); }

// A running remainder along one axis: take(n) cuts up to n from the front and returns what
// it got; `position` is where the next cut starts.
struct Span
{
    int position = 0;
    int left = 0;

    int take(int wanted) noexcept
    {
        const int got = cut(wanted, left);
        position += got;
        left -= got;
        return got;
    }
};
} // namespace mvs::layout

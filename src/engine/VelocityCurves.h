#pragma once

#include <cstdint>

namespace mvs
{
// The four velocity curves: 0 unchanged, 1 soft playing louder (power 0.65), 2 softer
// (power 1.45), 3 fixed full velocity. Velocity 0 stays 0; a struck note never becomes 0.
// The table is built during static initialisation, before any audio thread exists.
constexpr int velocityCurveCount = 4;

// curve is clamped to 0..3 and velocity to 0..127.
std::uint8_t applyVelocityCurve(int curve, int velocity) noexcept;
} // namespace mvs

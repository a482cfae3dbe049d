/*
 * Precomputes four 128-entry tables so that a velocity lookup costs two clamps and one read.
 */
#include "engine/VelocityCurves.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mvs
{
namespace
{
using CurveTable = std::array<std::array<std::uint8_t, 128>, velocityCurveCount>;

std::uint8_t curvePoint(double power, int v)
{
    // Velocity 64 gives 81 with power 0.65 and 47 with 1.45. The lower clamp matters for 1.45,
    // where velocity 1 would round to 0.
    const long rounded = std::lround(std::pow(v / 127.0, power) * 127.0);
    return static_cast<std::uint8_t>(std::clamp(rounded, 1L, 127L));
}

CurveTable buildCurves()
{
    CurveTable table {};
    // Starts at 1, so entry 0 keeps its zero in each curve.
    for (int v = 1; v < 128; ++v)
    {
        table[0][static_cast<size_t>(v)] = static_cast<std::uint8_t>(v);
        table[1][static_cast<size_t>(v)] = curvePoint(0.65, v);
        table[2][static_cast<size_t>(v)] = curvePoint(1.45, v);
        table[3][static_cast<size_t>(v)] = 127;
    }
    return table;
}

const CurveTable curves = buildCurves();
} // namespace

std::uint8_t applyVelocityCurve(int curve, int velocity) noexcept
{
    const auto c = static_cast<size_t>(std::clamp(curve, 0, velocityCurveCount - 1));
    const auto v = static_cast<size_t>(std::clamp(velocity, 0, 127));
    return curves[c][v];
}
} // namespace mvs

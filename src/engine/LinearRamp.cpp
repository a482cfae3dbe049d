/*
 * Keeps the exact requested value beside JUCE's smoother, whose own target may differ by a
 * rounding-sized amount that setTarget ignores; snapToTarget removes that difference.
 */
#include "engine/LinearRamp.h"

#include <cmath>
#include <limits>

namespace mvs
{
LinearRamp::LinearRamp(float initial) noexcept : target(initial), smoothed(initial) {}

void LinearRamp::prepare(double sampleRate) noexcept
{
    rampLength = static_cast<int>(std::floor(rampSeconds * sampleRate));
    // Read before reset, which would replace it with the ramp's target, and then restored so that
    // preparing again causes no jump in value.
    const float now = smoothed.getCurrentValue();
    smoothed.reset(rampLength); // also ends any running ramp at its target
    smoothed.setCurrentAndTargetValue(now);
}

bool LinearRamp::approximatelyEqual(float a, float b) noexcept
{
    if (a == b)
        return true;
    const float difference = std::abs(a - b);
    return difference <= std::numeric_limits<float>::min()
           || difference <= std::numeric_limits<float>::epsilon() * std::max(std::abs(a), std::abs(b));
}

void LinearRamp::setTarget(float newTarget) noexcept
{
    target = newTarget;
    if (approximatelyEqual(newTarget, smoothed.getTargetValue()))
        return;
    smoothed.setTargetValue(newTarget);
}

void LinearRamp::snapToTarget() noexcept
{
    smoothed.setCurrentAndTargetValue(target);
}
} // namespace mvs

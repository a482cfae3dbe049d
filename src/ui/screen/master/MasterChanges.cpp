/*
 * Tests seven master settings against tolerances around their defaults: a delay time of 380.8
 * counts as unchanged, 381.5 as changed.
 */
#include "ui/screen/master/MasterChanges.h"

#include <cmath>

namespace mvs
{
bool masterHasChanges(const AudioEngine::MasterSettings& s) noexcept
{
    return std::abs(s.low.load()) > 0.05f
        || std::abs(s.mid.load()) > 0.05f
        || std::abs(s.high.load()) > 0.05f
        || std::abs(s.reverb.load() - 50.0f) > 0.25f
        || std::abs(s.delay.load() - 50.0f) > 0.25f
        || std::abs(s.delayTime.load() - 380.0f) > 1.0f
        || std::abs(s.delayTail.load() - 2500.0f) > 10.0f;
}
} // namespace mvs

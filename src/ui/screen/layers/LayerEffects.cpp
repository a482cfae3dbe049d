#include "ui/screen/layers/LayerEffects.h"

#include <cmath>

namespace mvs
{
bool layerHasActiveEffects(const AudioEngine::LayerSettings& s) noexcept
{
    // Each threshold sits just past what a fader left at its detent can read.
    return std::abs(s.pan.load()) > 0.5f
        || std::abs(s.tune.load()) > 0.01f
        || std::abs(s.reverb.load()) > 0.25f
        || std::abs(s.delay.load()) > 0.25f
        || std::abs(s.chorus.load()) > 0.25f
        || std::abs(s.comp.load()) > 0.25f
        || std::abs(s.release.load() - 0.01f) > 0.005f
        || std::abs(s.low.load()) > 0.05f
        || std::abs(s.mid.load()) > 0.05f
        || std::abs(s.high.load()) > 0.05f
        || s.cutoff.load() < 19600.0f
        || std::abs(s.autopan.load()) > 0.25f
        || std::abs(s.tremolo.load()) > 0.25f
        || std::abs(s.vibe.load()) > 0.25f;
}
} // namespace mvs

/*
 * Runs the same noise through several effects twice, once as a single long block and once in small
 * pieces, and requires identical samples. A table holds a factory for each effect, and two small
 * adapters give effects with different process signatures the same in-place form. Both runs get a
 * unit of their own, so no state passes from one to the other.
 */
#include "engine/Chorus.h"
#include "engine/Compressor.h"
#include "engine/Limiter.h"
#include "engine/StereoDelay.h"
#include "engine/ThreeBandEq.h"
#include "engine/Vibe.h"
#include "support/SignalProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

namespace
{
constexpr double rate = 44100.0;
using Processor = std::function<void(juce::AudioBuffer<float>&, int)>;

// Wraps an effect that writes separate outputs as an in-place processor.
template <typename Unit>
Processor separateOutputs(std::shared_ptr<Unit> unit)
{
    // The lambda holds the shared pointer by value, so the unit and its state live on from block
    // to block. The separate output buffer keeps the input intact until the whole block has been
    // processed.
    return [unit](juce::AudioBuffer<float>& buffer, int n) {
        juce::AudioBuffer<float> out(2, n);
        unit->process(buffer.getReadPointer(0), buffer.getReadPointer(1), out.getWritePointer(0),
                      out.getWritePointer(1), n);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom(ch, 0, out, ch, 0, n);
    };
}

template <typename Unit>
Processor inPlace(std::shared_ptr<Unit> unit)
{
    return [unit](juce::AudioBuffer<float>& buffer, int n) { unit->process(buffer, n); };
}

struct UnitCase
{
    const char* name;
    std::function<Processor()> make; // a freshly prepared unit
};

const UnitCase unitCases[] = {
    { "eq", [] {
          auto eq = std::make_shared<mvs::ThreeBandEq>();
          eq->prepare(rate);
          // Gains are set after prepare, which forgets earlier ones; in the other order the
          // equaliser would be bypassed and the comparison would prove nothing.
          eq->setGains(9.0f, -4.0f, 6.0f);
          return inPlace(eq);
      } },
    { "compressor", [] {
          auto c = std::make_shared<mvs::Compressor>();
          c->prepare(rate);
          c->thresholdDb = -20.0f;
          c->ratio = 4.0f;
          c->makeupGain = 1.5f;
          c->bypass = false;
          return inPlace(c);
      } },
    { "vibe", [] {
          auto v = std::make_shared<mvs::Vibe>();
          v->prepare(rate);
          v->depthTarget = 0.8f;
          v->rate = 3.0f;
          return inPlace(v);
      } },
    { "limiter", [] {
          auto l = std::make_shared<mvs::Limiter>();
          l->prepare(rate);
          return inPlace(l);
      } },
    { "delay", [] {
          auto d = std::make_shared<mvs::StereoDelay>();
          d->prepare(rate);
          d->setParameters({ 45.0f, 0.8f, 5000.0f, 1.0f });
          return separateOutputs(d);
      } },
    { "chorus", [] {
          auto c = std::make_shared<mvs::Chorus>();
          c->prepare(rate);
          return separateOutputs(c);
      } },
};
} // namespace

TEST(SignalUnits, OutputDoesNotDependOnSubBlockSize)
{
    // Every unit keeps its state between calls: one long call and many odd-sized ones agree
    // sample for sample.
    juce::AudioBuffer<float> input(2, 12000);
    std::mt19937 random(11);
    // The first 6000 samples reach 1.5, beyond full scale, and the rest at most 0.075, so units
    // that react to level are taken through both loud and quiet input.
    std::uniform_real_distribution<float> noise(-1.5f, 1.5f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample(ch, i, noise(random) * (i < 6000 ? 1.0f : 0.05f));

    for (const auto& unit : unitCases)
    {
        SCOPED_TRACE(unit.name);
        juce::AudioBuffer<float> whole(input), pieces(input);
        mvs::test::inBlocks(whole, whole.getNumSamples(), unit.make());
        // 17 does not divide 12000: 705 full blocks leave 15 samples, so block edges fall at
        // uneven places.
        mvs::test::inBlocks(pieces, 17, unit.make());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ(whole.getSample(ch, i), pieces.getSample(ch, i)) << ch << " " << i;
    }
}

/*
 * Adds the reverb, delay and chorus returns to the engine's stereo mix, then shapes, limits, clips
 * and meters that mix in place. Each process call first turns the current settings into ramp
 * targets, so level changes glide instead of jumping. The three effects share one wet buffer in
 * turn, so a return has to be added before the next effect overwrites it. Silence counters and a
 * flag carry over between calls and decide which effects still run. prepare must come first,
 * because it sizes the wet buffer that bounds how many samples process handles.
 */
#include "engine/EngineMasterBus.h"

#include <algorithm>
#include <cmath>

namespace mvs
{
EngineMasterBus::EngineMasterBus(const EngineMasterSettings* masterSettings) noexcept : settings(masterSettings)
{
    // These match the default settings: 380 ms with a 2500 ms tail gives 0.001^(380/2500), about
    // 0.35, in updateTargets.
    delayParameters.timeMs = 380.0f;
    delayParameters.feedback = 0.35f;
    delayParameters.toneHz = 5000.0f;
    delayParameters.crossFeed = 1.0f;
}

void EngineMasterBus::prepare(double newSampleRate, int subBlockSize)
{
    sampleRate = newSampleRate;
    for (LinearRamp* ramp :
         { &volumeRamp, &reverbReturnRamp, &delayReturnRamp, &chorusReturnRamp, &lowRamp, &midRamp, &highRamp })
        ramp->prepare(sampleRate);

    // The wet buffer is reallocated only when its shape changes, so preparing again at the same
    // size keeps the memory.
    const int wetSize = std::max(subBlockSize, 16);
    if (wet.getNumChannels() != 2 || wet.getNumSamples() != wetSize)
        wet.setSize(2, wetSize);
    wet.clear();

    reverbUnit.prepare(sampleRate);
    delayUnit.prepare(sampleRate);
    chorusUnit.prepare(sampleRate);

    chorusWasActive = false;
    // About one second counted in sub-blocks, at least 8: 48000 Hz with 64 samples gives 750.
    reverbHoldBlocks = std::max(static_cast<int>(sampleRate / wetSize), 8);
    // Starting at the hold count leaves the reverb idle until its send first sounds.
    reverbSilentBlocks = reverbHoldBlocks;
    delaySilentBlocks = reverbHoldBlocks;
    reverbRuns = delayRuns = chorusRuns = 0;

    eq.prepare(sampleRate);
    limiterUnit.prepare(sampleRate);
    // Targets are set before the snap, so the first block starts at the current settings instead
    // of gliding there from old values.
    updateTargets();
    for (LinearRamp* ramp :
         { &volumeRamp, &reverbReturnRamp, &delayReturnRamp, &chorusReturnRamp, &lowRamp, &midRamp, &highRamp })
        ramp->snapToTarget();
    meter.prepare(sampleRate);
}

void EngineMasterBus::reset() noexcept
{
    reverbUnit.clear();
    delayUnit.clear();
    limiterUnit.reset();
}

void EngineMasterBus::updateTargets() noexcept
{
    const float volume = settings->volume.load();
    // Decibels to linear gain: -6 dB gives about 0.5. At -60 dB and below the gain is exactly 0,
    // not 0.001, so the bottom of the range is silent.
    volumeRamp.setTarget(volume > -60.0f ? std::pow(10.0f, volume * 0.05f) : 0.0f);
    reverbReturnRamp.setTarget(std::clamp(settings->reverb.load() / 100.0f, 0.0f, 1.0f));
    delayReturnRamp.setTarget(std::clamp(settings->delay.load() / 100.0f, 0.0f, 1.0f));
    chorusReturnRamp.setTarget(std::clamp(settings->chorus.load() / 100.0f, 0.0f, 1.0f));
    // The three equaliser ramps carry decibels, not linear gains.
    lowRamp.setTarget(std::clamp(settings->low.load(), -12.0f, 12.0f));
    midRamp.setTarget(std::clamp(settings->mid.load(), -12.0f, 12.0f));
    highRamp.setTarget(std::clamp(settings->high.load(), -12.0f, 12.0f));

    const float time = std::clamp(settings->delayTime.load(), 40.0f, 1200.0f);
    // The signal passes the feedback once per delay time, so tail / time passes must multiply to
    // 0.001. The cap of 0.95 wins for short delays with long tails: 40 ms and 8000 ms would need
    // about 0.966, so those echoes die sooner, after roughly 5.4 s.
    const float tail = std::clamp(settings->delayTail.load(), 500.0f, 8000.0f);
    // Echoes fall by 60 dB over the tail time.
    const double feedback =
        std::exp(std::log(0.001) * std::max(static_cast<double>(time), 1.0) / std::max(static_cast<double>(tail), 1.0));
    delayParameters.timeMs = time;
    delayParameters.feedback = static_cast<float>(std::clamp(feedback, 0.0, 0.95));
    delayParameters.toneHz = 5000.0f;
    delayParameters.crossFeed = 1.0f;
    delayUnit.setParameters(delayParameters);

    const bool limiterSetting = settings->limiter.load();
    // The limiter gets no audio while off, so a switch resets it rather than letting it resume
    // with what it held before. prepare also passes through here, which makes getLatencySamples
    // match the setting afterwards.
    if (limiterSetting != limiterOn)
    {
        limiterOn = limiterSetting;
        limiterUnit.reset();
    }
}

float EngineMasterBus::busPeak(const juce::AudioBuffer<float>& bus, int numSamples) noexcept
{
    // A buffer still flagged as cleared is known to be silent, which saves scanning it.
    if (bus.hasBeenCleared() || numSamples < 1)
        return 0.0f;
    return std::max(bus.getMagnitude(0, 0, numSamples), bus.getMagnitude(1, 0, numSamples));
}

void EngineMasterBus::addReturn(juce::AudioBuffer<float>& mix, LinearRamp& ramp, int numSamples) noexcept
{
    float* left = mix.getWritePointer(0);
    float* right = mix.getWritePointer(1);
    const float* wetLeft = wet.getReadPointer(0);
    const float* wetRight = wet.getReadPointer(1);
    // One ramp value serves both channels of a frame, keeping them in balance. Once the ramp has
    // settled the gain is constant, so the vector calls can do the work, and a gain of 0 skips it.
    if (ramp.isRamping())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float g = ramp.getNextValue();
            left[i] += g * wetLeft[i];
            right[i] += g * wetRight[i];
        }
        return;
    }
    const float g = ramp.getCurrentValue();
    if (g > 0.0f)
    {
        juce::FloatVectorOperations::addWithMultiply(left, wetLeft, g, numSamples);
        juce::FloatVectorOperations::addWithMultiply(right, wetRight, g, numSamples);
    }
}

void EngineMasterBus::process(juce::AudioBuffer<float>& mix, const juce::AudioBuffer<float>& reverbBus,
                              const juce::AudioBuffer<float>& delayBus, const juce::AudioBuffer<float>& chorusBus,
                              int numSamples) noexcept
{
    // Only mix and wet bound the count; the three buses must be at least this long.
    numSamples = std::clamp(numSamples, 0, std::min(mix.getNumSamples(), wet.getNumSamples()));
    updateTargets();
    // getMagnitude reports 0 for a buffer flagged as cleared, which would cut the reverb tail
    // short, and clipOutput would return early.
    mix.getWritePointer(0); // both marked as holding signal
    wet.getWritePointer(0);
    float* wetLeft = wet.getWritePointer(0);
    float* wetRight = wet.getWritePointer(1);

    // Reverb: runs while its send sounds, then until its own tail stayed below the tail
    // threshold for reverbHoldBlocks sub-blocks.
    const bool reverbAudible = busPeak(reverbBus, numSamples) > reverbSendThreshold;
    if (reverbAudible)
        reverbSilentBlocks = 0;
    const bool reverbRan = reverbAudible || reverbSilentBlocks < reverbHoldBlocks;
    if (reverbRan)
    {
        reverbUnit.process(reverbBus.getReadPointer(0), reverbBus.getReadPointer(1), wetLeft, wetRight, numSamples);
        ++reverbRuns;
        if (!reverbAudible)
        {
            const float tail = std::max(wet.getMagnitude(0, 0, numSamples), wet.getMagnitude(1, 0, numSamples));
            // A single block back at or above the threshold restarts the count, so a tail that
            // swells again is not cut off.
            reverbSilentBlocks = tail < reverbTailThreshold ? reverbSilentBlocks + 1 : 0;
        }
    }
    else
    {
        // The reverb did not run, so wet still holds an earlier effect's output, which must not
        // reach the mix.
        juce::FloatVectorOperations::clear(wetLeft, numSamples);
        juce::FloatVectorOperations::clear(wetRight, numSamples);
    }
    // An idle reverb still goes through addReturn while its ramp moves: this adds zeros but
    // advances the ramp, so the level is current when the reverb wakes.
    if (reverbRan || reverbReturnRamp.isRamping())
        addReturn(mix, reverbReturnRamp, numSamples);

    // Delay: runs while its send sounds and for L sub-blocks after it.
    const bool delayAudible = busPeak(delayBus, numSamples) > delaySendThreshold;
    if (delayAudible)
        delaySilentBlocks = 0;
    // Delay time plus tail, converted to sub-blocks of the current length: 380 + 2500 ms at 48000
    // Hz and 64 samples is 2160, so the limit becomes 2162.
    const double runOn = (static_cast<double>(settings->delayTime.load()) + settings->delayTail.load()) * sampleRate
                         / 1000.0 / std::max(numSamples, 1);
    // Bounded before the cast: a non-finite or huge setting must not make it undefined.
    const int limit = 2 + static_cast<int>(std::isfinite(runOn) ? std::clamp(runOn, -1.0e9, 1.0e9) : 0.0);
    const bool delayRunning = delayAudible || delaySilentBlocks < limit;
    if (delayRunning)
    {
        delayUnit.process(delayBus.getReadPointer(0), delayBus.getReadPointer(1), wetLeft, wetRight, numSamples);
        ++delayRuns;
        if (!delayAudible)
            ++delaySilentBlocks;
    }
    else
    {
        juce::FloatVectorOperations::clear(wetLeft, numSamples);
        juce::FloatVectorOperations::clear(wetRight, numSamples);
    }
    if (delayRunning || delayReturnRamp.isRamping())
        addReturn(mix, delayReturnRamp, numSamples);

    // Chorus: runs while its send sounds and one sub-block after.
    const float chorusPeak = busPeak(chorusBus, numSamples);
    if (chorusPeak > chorusSendThreshold || chorusWasActive)
    {
        chorusUnit.process(chorusBus.getReadPointer(0), chorusBus.getReadPointer(1), wetLeft, wetRight, numSamples);
        ++chorusRuns;
        // Updated after the run, so the first silent block is still processed and the next one is
        // not.
        chorusWasActive = chorusPeak > chorusSendThreshold;
        addReturn(mix, chorusReturnRamp, numSamples);
    }
    else
    {
        // Keeps the return level moving in time while the chorus is idle.
        chorusReturnRamp.skip(numSamples);
    }

    // The equaliser takes one gain set per sub-block, the value each ramp reaches at its end.
    lowRamp.skip(numSamples);
    midRamp.skip(numSamples);
    highRamp.skip(numSamples);
    eq.setGains(lowRamp.getCurrentValue(), midRamp.getCurrentValue(), highRamp.getCurrentValue());
    eq.process(mix, numSamples);

    // Volume precedes the limiter and the clip, so turning it up drives them instead of lifting
    // the output past the clip level.
    volumeRamp.smoothed.applyGain(mix, numSamples);

    if (limiterOn)
        limiterUnit.process(mix, numSamples);

    // Clipping comes before metering, so the meter shows what is really sent out.
    clipOutput(mix, numSamples);
    meter.process(mix, numSamples);
}

void EngineMasterBus::clipOutput(juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    numSamples = std::clamp(numSamples, 0, buffer.getNumSamples());
    if (numSamples < 1 || buffer.hasBeenCleared())
        return;
    bool any = false;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        // A peak of exactly clipLevel does not count as a clip. Channels below it are not written,
        // and a call counts once even when both channels clip.
        if (buffer.getMagnitude(ch, 0, numSamples) > clipLevel)
        {
            float* data = buffer.getWritePointer(ch);
            juce::FloatVectorOperations::clip(data, data, -clipLevel, clipLevel, numSamples);
            any = true;
        }
    }
    if (any)
    {
        clipped.store(1, std::memory_order_relaxed);
        clipCount.store(clipCount.load() + 1); // the only writer, so no read-modify-write
    }
}
} // namespace mvs

/*
 * Renders one layer for a sub-block: it adopts a newly published instrument, moves modulators and
 * ramps, plays the voices between events, then applies vibe, equaliser, compressor, gain and pan,
 * sends and meter in that order. Other threads meet it through atomics: publishInstrument hands in
 * a pointer and returns a number, and publishCounts reports which number is in use and how many
 * old voices still sound. A hand-over therefore completes only when render or
 * syncWithoutRendering, or prepare, runs afterwards. prepare comes first, since it supplies the
 * sample rate to the phase steps and ramps.
 */
#include "engine/EngineLayer.h"

#include <algorithm>
#include <cmath>

namespace mvs
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Phase step of a block-rate oscillator: it moves once per sub-block by the whole span.
double advancePhase(double phase, double rateHz, int numSamples, double sampleRate) noexcept
{
    phase += rateHz * twoPi * numSamples / sampleRate;
    // Removes whole turns in one go, since a long sub-block at a low sample rate may step past
    // more than one.
    if (phase > twoPi)
        phase -= std::floor(phase / twoPi) * twoPi;
    return phase;
}

// An instrument without regions or samples counts as none, so publishing it silences new notes
// just as a null pointer does.
bool isPlayable(const Instrument* instrument) noexcept
{
    return instrument != nullptr && !instrument->regions.empty() && !instrument->samples.empty();
}
} // namespace

EngineLayer::EngineLayer(int layerIndex, const EngineLayerSettings* layerSettings) noexcept
    : index(layerIndex), settings(layerSettings)
{
}

void EngineLayer::prepare(double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    for (LinearRamp* ramp : { &gainRamp, &leftRamp, &rightRamp, &cutoffRamp, &reverbSendRamp, &delaySendRamp,
                              &chorusSendRamp, &lowRamp, &midRamp, &highRamp })
        ramp->prepare(sampleRate);
    vibeUnit.prepare(sampleRate);
    eq.prepare(sampleRate);
    compressor.prepare(sampleRate);
    // Targets are set before the snap, so the first block starts at the current settings instead
    // of gliding towards them.
    updateTargets();
    for (LinearRamp* ramp : { &gainRamp, &leftRamp, &rightRamp, &cutoffRamp, &reverbSendRamp, &delaySendRamp,
                              &chorusSendRamp, &lowRamp, &midRamp, &highRamp })
        ramp->snapToTarget();
    voices.prepare(sampleRate);
    syncInstrument();
    meter.prepare(sampleRate);
    publishCounts();
}

// The pointer is stored before the count is raised, so a reader that sees the new count also sees
// this pointer or a later one. The layer keeps a bare pointer: the caller must hold the instrument
// until a later number is adopted and its old voices are gone.
std::uint32_t EngineLayer::publishInstrument(const Instrument* instrument) noexcept
{
    pendingInstrument.store(isPlayable(instrument) ? instrument : nullptr, std::memory_order_release);
    return publishedHandOvers.fetch_add(1, std::memory_order_release) + 1;
}

void EngineLayer::syncInstrument() noexcept
{
    // The exchange consumes the request, so it acts once. It runs before the new pointer is taken
    // and so concerns voices that were old already, not those made old below.
    if (forceReleaseOld.exchange(false, std::memory_order_acq_rel))
        voices.releaseOldInstrumentVoices();

    // The count first: the pointer read after it is at least as new as that publication.
    const std::uint32_t published = publishedHandOvers.load(std::memory_order_acquire);
    const Instrument* p = pendingInstrument.load(std::memory_order_acquire);
    // Recorded even when the pointer is unchanged; otherwise republishing the same instrument
    // would leave its number unadopted. Two publications between syncs are covered by the later
    // number.
    handOverInUse = published;
    if (p == voices.getInstrument())
        return;
    voices.setInstrument(p); // marks every active voice old
}

// Lets a hand-over be adopted and reported on a layer that produces no sound in this sub-block.
void EngineLayer::syncWithoutRendering() noexcept
{
    syncInstrument();
    publishCounts();
}

void EngineLayer::publishCounts() noexcept
{
    int active = 0, old = 0, oldNotReleasing = 0; // one pass over the pool
    for (int v = 0; v < VoicePool::numVoices; ++v)
    {
        const Voice& voice = voices.voice(v);
        if (!voice.active)
            continue;
        ++active;
        if (voice.old)
        {
            ++old;
            oldNotReleasing += voice.ampEnvelope.inRelease() ? 0 : 1;
        }
    }
    activeVoices = active;
    oldVoices = old;
    oldVoicesNotReleasing = oldNotReleasing;
    // Released after the counts: a reader that sees this number sees counts at least this new.
    adoptedHandOvers.store(handOverInUse, std::memory_order_release);
}

void EngineLayer::killAllVoices() noexcept
{
    voices.killAll();
    activeVoices = 0;
    oldVoices = 0;
    oldVoicesNotReleasing = 0;
}

void EngineLayer::advanceAutopan(int numSamples) noexcept
{
    const float raw = settings->autopan.load();
    const float d = std::clamp(raw / 100.0f, 0.0f, 1.0f);
    if (d <= 0.0f || raw < 0.0f)
    {
        // Restarting at phase 0 makes the next use of autopan begin at the centre instead of
        // jumping to one side.
        autopanPhase = 0.0;
        autopanOffset = 0.0f;
        return;
    }
    const double rate = std::clamp(static_cast<double>(settings->autopanRate.load()), 0.05, 8.0);
    autopanPhase = advancePhase(autopanPhase, rate, numSamples, sampleRate);
    autopanOffset = static_cast<float>(std::sin(autopanPhase)) * d;
}

void EngineLayer::advanceTremolo(int numSamples) noexcept
{
    const float d = std::clamp(settings->tremolo.load() / 100.0f, 0.0f, 1.0f);
    if (d <= 0.0f)
    {
        tremoloPhase = 0.0;
        tremoloGain = 1.0f;
        return;
    }
    const double rate = std::clamp(static_cast<double>(settings->tremoloRate.load()), 0.1, 12.0);
    tremoloPhase = advancePhase(tremoloPhase, rate, numSamples, sampleRate);
    // Only ever attenuates: a depth of 0.5 swings the gain between 0.5 and 1, never above the
    // volume setting.
    tremoloGain = 1.0f - (1.0f - static_cast<float>(std::sin(tremoloPhase))) * d * 0.5f;
}

// Call after advanceAutopan and advanceTremolo, whose latest offset and gain go into the targets
// here.
void EngineLayer::updateTargets() noexcept
{
    const float volume = settings->volume.load();
    // -60 dB and below is true silence; above it -12 dB, for example, gives 0.251.
    const float gain = volume > -60.0f ? std::pow(10.0f, volume * 0.05f) : 0.0f;
    gainRamp.setTarget(gain * tremoloGain);

    const float p = std::clamp(settings->pan.load() / 100.0f + autopanOffset, -1.0f, 1.0f);
    // A balance law: the side panned towards stays at 1 and the other fades. p = 0.5 gives left
    // 0.5 and right 1, and the centre leaves both at 1.
    leftRamp.setTarget(std::min(1.0f - p, 1.0f));
    rightRamp.setTarget(std::min(1.0f + p, 1.0f));

    cutoffRamp.setTarget(std::clamp(settings->cutoff.load(), 20.0f, 20000.0f));
    reverbSendRamp.setTarget(std::clamp(settings->reverb.load() / 100.0f, 0.0f, 1.0f));
    delaySendRamp.setTarget(std::clamp(settings->delay.load() / 100.0f, 0.0f, 1.0f));
    chorusSendRamp.setTarget(std::clamp(settings->chorus.load() / 100.0f, 0.0f, 1.0f));
    lowRamp.setTarget(std::clamp(settings->low.load(), -12.0f, 12.0f));
    midRamp.setTarget(std::clamp(settings->mid.load(), -12.0f, 12.0f));
    highRamp.setTarget(std::clamp(settings->high.load(), -12.0f, 12.0f));
}

// One amount drives every parameter. comp = 50 gives a = 0.5, ratio 3.5, threshold -17 dB and
// makeup 8.5 dB, which is 70% of the 12.1 dB reduction a 0 dB envelope would get.
void EngineLayer::updateCompressor() noexcept
{
    const float a = std::clamp(settings->comp.load() / 100.0f, 0.0f, 1.0f);
    compressor.kneeDb = 6.0f;
    compressor.bypass = a < 0.001f;
    compressor.ratio = 1.0f + 5.0f * a;
    compressor.thresholdDb = -2.0f - 30.0f * a;
    compressor.makeupDb = (1.0f - 1.0f / compressor.ratio) * (-compressor.thresholdDb) * 0.7f;
    compressor.makeupGain = std::pow(10.0f, compressor.makeupDb / 20.0f);
}

void EngineLayer::applyGainAndPan(juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    float* left = buffer.getWritePointer(0); // marks the buffer as holding signal
    float* right = buffer.getWritePointer(1);
    // With all three ramps at rest a constant multiply gives the same result; if one still moves,
    // the loop steps all three together to keep them aligned.
    if (!gainRamp.isRamping() && !leftRamp.isRamping() && !rightRamp.isRamping())
    {
        const float g = gainRamp.getCurrentValue();
        juce::FloatVectorOperations::multiply(left, g * leftRamp.getCurrentValue(), numSamples);
        juce::FloatVectorOperations::multiply(right, g * rightRamp.getCurrentValue(), numSamples);
        return;
    }
    for (int i = 0; i < numSamples; ++i)
    {
        const float g = gainRamp.getNextValue();
        left[i] *= leftRamp.getNextValue() * g;
        right[i] *= rightRamp.getNextValue() * g;
    }
}

void EngineLayer::addToSend(juce::AudioBuffer<float>& bus, juce::AudioBuffer<float>& buffer, LinearRamp& ramp,
                            int numSamples) noexcept
{
    if (ramp.isRamping())
    {
        float* busLeft = bus.getWritePointer(0);
        float* busRight = bus.getWritePointer(1);
        const float* left = buffer.getReadPointer(0);
        const float* right = buffer.getReadPointer(1);
        for (int i = 0; i < numSamples; ++i)
        {
            const float s = ramp.getNextValue();
            busLeft[i] += s * left[i];
            busRight[i] += s * right[i];
        }
        return;
    }
    const float s = ramp.getCurrentValue();
    // Returning before the bus is touched keeps its clear flag, so a later layer can still copy
    // instead of add.
    if (s <= 0.0f || numSamples < 1 || buffer.hasBeenCleared())
        return;
    // JUCE keeps one clear flag per buffer: read it once, before the first write drops it.
    const bool busClear = bus.hasBeenCleared();
    for (int ch = 0; ch < 2; ++ch)
    {
        if (busClear)
            juce::FloatVectorOperations::copyWithMultiply(bus.getWritePointer(ch), buffer.getReadPointer(ch), s,
                                                          numSamples);
        else
            juce::FloatVectorOperations::addWithMultiply(bus.getWritePointer(ch), buffer.getReadPointer(ch), s,
                                                         numSamples);
    }
}

// Passes on wheel, controller and all-notes-off events without starting or ending single notes.
// Sample offsets are ignored, as nothing is rendered here.
void EngineLayer::handleControlEvents(const EngineBlockEvent* events, int count) noexcept
{
    for (int e = 0; e < count; ++e)
    {
        const auto kind = events[e].event.kind;
        if (kind == EngineEventKind::NoteOn || kind == EngineEventKind::NoteOff)
            continue;
        voices.handleEvent(events[e].event);
    }
}

void EngineLayer::render(juce::AudioBuffer<float>& out, juce::AudioBuffer<float>& reverbBus,
                         juce::AudioBuffer<float>& delayBus, juce::AudioBuffer<float>& chorusBus, bool sendsOn,
                         const EngineBlockEvent* events, int numEvents, int numSamples) noexcept
{
    numSamples = std::clamp(numSamples, 0, out.getNumSamples());
    out.clear(0, numSamples);
    syncInstrument();
    advanceAutopan(numSamples);
    advanceTremolo(numSamples);
    updateTargets();
    // The voices get one cutoff per sub-block, the value the ramp reaches at its end.
    cutoffRamp.skip(numSamples);

    // The vibrato is sampled once per sub-block, from the vibe as it stands before this
    // sub-block's processing.
    const float vibeDepth = vibeUnit.getDepth();
    // Full depth bends by 50 cents either way: at the sine's peak the factor is 2^(0.5 / 12),
    // about 1.029.
    voices.controls.pitchFactor =
        vibeDepth > 0.0f ? std::exp2(std::sin(static_cast<double>(vibeUnit.getPhase())) * vibeDepth * 50.0 / 100.0 / 12.0)
                         : 1.0;
    voices.controls.bend = 1.0;
    voices.controls.cutoff = cutoffRamp.getCurrentValue();
    voices.controls.release = settings->release.load();

    int position = 0;
    for (int e = 0; e < numEvents; ++e)
    {
        // Events split the rendering: one at offset 100 of 256 gives runs of 100 and 156 samples,
        // with the event between them. An offset at or behind the current position renders nothing
        // and applies at once, so events should arrive in time order.
        const int offset = std::clamp(events[e].sampleOffset, 0, numSamples);
        if (offset > position)
        {
            voices.render(out, position, offset - position);
            position = offset;
        }
        voices.handleEvent(events[e].event);
    }
    if (position < numSamples)
        voices.render(out, position, numSamples - position);

    // Counted after the last voice run, so voices that ended in this sub-block are no longer
    // reported.
    publishCounts();

    vibeUnit.depthTarget = std::clamp(settings->vibe.load() / 100.0f, 0.0f, 1.0f);
    vibeUnit.rate = std::clamp(settings->vibeRate.load(), 0.05f, 8.0f);
    vibeUnit.process(out, numSamples);

    lowRamp.skip(numSamples);
    midRamp.skip(numSamples);
    highRamp.skip(numSamples);
    eq.setGains(lowRamp.getCurrentValue(), midRamp.getCurrentValue(), highRamp.getCurrentValue());
    eq.process(out, numSamples);

    updateCompressor();
    compressor.process(out, numSamples);

    // Comes before the sends and the meter, so both follow the layer's volume and pan.
    applyGainAndPan(out, numSamples);

    if (sendsOn)
    {
        addToSend(reverbBus, out, reverbSendRamp, numSamples);
        addToSend(delayBus, out, delaySendRamp, numSamples);
        addToSend(chorusBus, out, chorusSendRamp, numSamples);
    }
    else
    {
        // The ramps keep moving while the sends are off, so switching them on again does not
        // resume from stale levels.
        reverbSendRamp.skip(numSamples);
        delaySendRamp.skip(numSamples);
        chorusSendRamp.skip(numSamples);
    }

    meter.process(out, numSamples);
}
} // namespace mvs

/*
 * Turns note, pedal, wheel and controller events into voice starts, releases and pitch changes,
 * and mixes the active voices into an audio buffer. A note-on gathers its matching regions, makes
 * room if the pool is crowded, then starts one voice per region in the slot findFreeVoice picks.
 * Pedal, bend and modulation are kept per channel, and a render first folds the last two into the
 * voices through updatePitch, then renders them, then moves the shared vibrato phase on.
 * noteCounter numbers the starts in order, and both choking and stealing judge a voice's age by
 * that number.
 */
#include "engine/VoicePool.h"

#include <algorithm>
#include <cmath>

namespace mvs
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double vibratoHz = 5.0;
// Peak swing each way at full depth: 2^(0.5 / 12) is about 1.029, so the pitch moves by roughly 3
// percent.
constexpr double vibratoSemitones = 0.5;
constexpr double bendSemitones = 2.0;
} // namespace

VoicePool::VoicePool() noexcept : kernels(&VoiceKernels::best())
{
    // Bends are frequency ratios, so neutral is 1; the zeros the array starts with would multiply
    // every increment down to 0.
    channelBend.fill(1.0);
    lfoIncrement = twoPi * vibratoHz / sampleRate;
}

int VoicePool::channelIndex(int channel) noexcept
{
    // Channel 1 maps to slot 0 and channel 16 to slot 15. Numbers outside that range share the
    // nearest end slot instead of indexing past the arrays.
    return std::clamp(channel - 1, 0, numChannels - 1);
}

void VoicePool::prepare(double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // A voice is given the sample rate when it starts, so voices started at the previous rate are
    // ended rather than carried over.
    killAll();
    sustainDown.fill(false);
    channelBend.fill(1.0);
    modDepth.fill(0.0);
    lfoPhase = 0.0;
    // At 48000 Hz the step is about 0.00065 radians per sample. The fallback keeps a rate of zero
    // or below from dividing by zero or running the phase backwards.
    lfoIncrement = twoPi * vibratoHz / (newSampleRate > 0.0 ? newSampleRate : 44100.0);
}

void VoicePool::setInstrument(const Instrument* newInstrument) noexcept
{
    // Setting the same instrument again must not mark its voices old, since they would then stop
    // following bend and vibrato.
    if (newInstrument == instrument)
        return;
    for (auto& v : voices)
        if (v.active)
            v.old = true;
    // An instrument with nothing to play is stored as null, so noteOn needs just one test before
    // it reads regions and samples.
    const bool playable = newInstrument != nullptr && !newInstrument->regions.empty() && !newInstrument->samples.empty();
    instrument = playable ? newInstrument : nullptr;
}

void VoicePool::handleEvent(const EngineEvent& event) noexcept
{
    switch (event.kind)
    {
        // By MIDI convention a note-on with velocity 0 is a note-off.
        case EngineEventKind::NoteOn:
            if (event.value > 0)
                noteOn(event.number, event.value, event.channel);
            else
                noteOff(event.number, event.channel);
            break;
        case EngineEventKind::NoteOff:
            noteOff(event.number, event.channel);
            break;
        case EngineEventKind::PitchWheel:
            setPitchWheel(event.channel, event.pitchWheel);
            break;
        case EngineEventKind::Controller:
            switch (event.number)
            {
                case 1:
                    // Depth runs from 0 to 1: a value of 64 gives about 0.504, and the cap at 127
                    // keeps the top at exactly 1.
                    modDepth[static_cast<size_t>(channelIndex(event.channel))] = std::min<int>(event.value, 127) / 127.0;
                    updatePitch();
                    break;
                case 64: setSustain(event.channel, event.value >= 64); break;
                // Controllers 120 and 123 act on the voices of every channel, whatever channel the
                // event names.
                case 120: killAll(); break;
                case 123: releaseAll(); break;
                default: break;
            }
            break;
        case EngineEventKind::AllNotesOff:
            releaseAll();
            break;
    }
}

void VoicePool::noteOn(int note, int velocity, int channel) noexcept
{
    if (instrument == nullptr)
        return;

    int matchCount = 0;
    const auto sampleCount = instrument->samples.size();
    for (const Region& r : instrument->regions)
    {
        // Key and velocity ranges include both ends. A region whose sample index is negative or
        // past the list is skipped here, so no voice is started on it.
        if (r.loKey <= note && note <= r.hiKey && r.loVel <= velocity && velocity <= r.hiVel && r.sampleIndex >= 0
            && static_cast<size_t>(r.sampleIndex) < sampleCount)
        {
            // The array holds maxMatches regions; once it is full, later ones in the instrument's
            // order are ignored.
            matches[static_cast<size_t>(matchCount++)] = &r;
            if (matchCount == maxMatches)
                break;
        }
    }
    // Leaving here, before the release below, means a key that matches no region does not cut its
    // earlier voices.
    if (matchCount == 0)
        return;

    // A repeated key on the same channel lets its previous voices ring out normally.
    for (auto& v : voices)
        if (v.active && v.note == note && v.channel == channel && !v.ampEnvelope.inRelease())
            v.release();

    // With c0 at 40, three layered regions get orders 41 to 43, so the test against c0 spares them
    // from each other's groups.
    const std::uint32_t c0 = noteCounter;
    VoiceControls voiceControls = controls;
    // The starting bend leaves vibrato out; the next updatePitch multiplies it in.
    voiceControls.bend = channelBend[static_cast<size_t>(channelIndex(channel))];

    for (int m = 0; m < matchCount; ++m)
    {
        const Region* region = matches[static_cast<size_t>(m)];

        // Exclusive group: choke what this group cuts off, but never voices this same
        // note-on has just started (their order is above c0).
        if (region->group != 0)
            for (auto& v : voices)
                if (v.active && v.region != nullptr && v.region->offBy == region->group
                    && !v.ampEnvelope.inRelease() && v.order <= c0)
                    v.forceRelease();

        // Checked before every start, so a layered note can push out several voices. The threshold
        // lies two below the pool size, so stealing begins while slots are still free.
        stealIfCrowded();

        Voice& chosen = findFreeVoice();
        ++noteCounter;
        chosen.start(instrument, region, note, velocity, channel, sampleRate, voiceControls, noteCounter);
    }
}

// Forces at most one voice into release: the oldest one held by the pedal, else the oldest other.
// Releasing voices count towards the threshold but are never chosen. A voice of order 10 qualifies
// once the counter reaches 14, and the sum is taken in 64 bits so that it cannot wrap.
void VoicePool::stealIfCrowded() noexcept
{
    if (countActive() < stealThreshold)
        return;

    Voice* oldestSustained = nullptr;
    Voice* oldestOther = nullptr;
    for (auto& v : voices)
    {
        if (!v.active || v.ampEnvelope.inRelease())
            continue;
        // Only voices that at least four starts have followed.
        if (static_cast<std::uint64_t>(v.order) + minStartsBeforeSteal > noteCounter)
            continue;
        // A reference to the pointer, so the one comparison below updates whichever candidate this
        // voice competes for.
        Voice*& best = v.sustained ? oldestSustained : oldestOther;
        if (best == nullptr || v.order < best->order)
            best = &v;
    }
    if (Voice* victim = oldestSustained != nullptr ? oldestSustained : oldestOther)
        victim->forceRelease();
}

Voice& VoicePool::findFreeVoice() noexcept
{
    for (auto& v : voices)
        if (!v.active)
            return v;

    // Every slot is active from here on, so the returned voice is cut off; the lowest envelope
    // level among releasing voices makes that least audible.
    Voice* quietest = nullptr;
    for (auto& v : voices)
        if (v.ampEnvelope.inRelease() && (quietest == nullptr || v.ampEnvelope.level < quietest->ampEnvelope.level))
            quietest = &v;
    if (quietest != nullptr)
        return *quietest;

    Voice* oldest = &voices[0];
    for (auto& v : voices)
        if (v.order < oldest->order)
            oldest = &v;
    return *oldest;
}

void VoicePool::noteOff(int note, int channel) noexcept
{
    const bool pedal = sustainDown[static_cast<size_t>(channelIndex(channel))];
    for (auto& v : voices)
    {
        if (!v.active || v.note != note || v.channel != channel || v.ampEnvelope.inRelease())
            continue;
        // While the pedal is down the release is only postponed: the voice is marked, and
        // setSustain releases it when the pedal comes up.
        if (pedal)
            v.sustained = true;
        else
            v.release();
    }
}

void VoicePool::setSustain(int channel, bool down) noexcept
{
    sustainDown[static_cast<size_t>(channelIndex(channel))] = down;
    if (down)
        return;
    // Voices whose keys are still down carry no sustained mark, so they sound on after the pedal
    // is lifted.
    for (auto& v : voices)
    {
        if (v.active && v.sustained && v.channel == channel)
        {
            v.sustained = false;
            v.release();
        }
    }
}

void VoicePool::setPitchWheel(int channel, int value) noexcept
{
    // The centre, 8192, gives a ratio of exactly 1; 0 gives 2^(-2 / 12), about 0.891, and 16383
    // just under 2^(2 / 12), about 1.122.
    channelBend[static_cast<size_t>(channelIndex(channel))] =
        std::exp2(bendSemitones * ((value - 8192) / 8192.0) / 12.0);
    updatePitch();
}

void VoicePool::updatePitch() noexcept
{
    // Voices of a replaced instrument keep the pitch and cutoff they had.
    VoiceControls voiceControls = controls;
    // One sine serves all channels, so their vibrato swings in step. It is read once per call, so
    // each voice's pitch holds still within a render block.
    const double vibrato = std::sin(lfoPhase);
    for (auto& v : voices)
    {
        if (!v.active || v.old)
            continue;
        const auto ch = static_cast<size_t>(channelIndex(v.channel));
        double b = channelBend[ch];
        if (modDepth[ch] > 0.0)
            b *= std::exp2(vibrato * modDepth[ch] * vibratoSemitones / 12.0);
        // Computed from baseIncrement each time, never from the last increment, so bend and
        // vibrato do not build up over calls.
        v.increment = controls.pitchFactor * v.baseIncrement * b;
        voiceControls.bend = b;
        v.updateFilter(voiceControls);
    }
}

void VoicePool::advanceVibrato(int numSamples) noexcept
{
    lfoPhase += numSamples * lfoIncrement;
    // Takes off whole turns however long the block was: a phase of 15 holds two turns and becomes
    // about 2.43.
    if (lfoPhase > twoPi)
        lfoPhase -= std::floor(lfoPhase / twoPi) * twoPi;
}

// Reference picks the voice renderer at compile time. Both forms share the range checks, pitch
// update and vibrato step, so a comparison between them measures voice rendering alone.
template <bool Reference>
void VoicePool::renderVoices(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (numSamples < 1 || buffer.getNumChannels() < 1)
        return;
    jassert(startSample >= 0 && startSample + numSamples <= buffer.getNumSamples());
    // Where the assertion is compiled out, the range is trimmed instead: 64 samples from 500 in a
    // buffer of 512 become 12.
    numSamples = std::min(numSamples, buffer.getNumSamples() - startSample);
    if (startSample < 0 || numSamples < 1)
        return;

    // Without flushing, a decay towards sustain 0 would stall on denormals and never end.
    juce::ScopedNoDenormals noDenormals;
    updatePitch();
    float* left = buffer.getWritePointer(0, startSample); // also marks the buffer as not clear
    // With a single channel both sides add into it, which sums the stereo picture to mono.
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer(1, startSample) : left;
    if constexpr (Reference)
    {
        for (auto& v : voices)
            if (v.active)
                v.renderReference(left, right, numSamples);
    }
    else
    {
        // Unfiltered voices one by one; filtered ones gathered into groups that fill the
        // kernels' filter lanes, whatever their place in the pool (the sum's order is free).
        std::array<Voice*, numVoices> filtered;
        // The pointer array starts uninitialised; only its first filteredCount entries may be
        // read.
        int filteredCount = 0;
        for (auto& v : voices)
        {
            if (!v.active)
                continue;
            if (v.filterActive)
                filtered[static_cast<size_t>(filteredCount++)] = &v;
            else
                v.render(left, right, numSamples, *kernels);
        }
        const int lanes = kernels->filterLanes;
        for (int first = 0; first < filteredCount;)
        {
            // Packs voices in order until the next one does not fit: with 8 lanes, needs of 2, 2,
            // 2, 1 and 2 put four voices in this call and leave the fifth for the next. No voice
            // may need more lanes than the kernels have, or count would stay 0 and the loop would
            // never advance.
            int count = 0, used = 0;
            while (first + count < filteredCount)
            {
                const int need = filtered[static_cast<size_t>(first + count)]->filterLanes();
                if (used + need > lanes)
                    break;
                used += need;
                ++count;
            }
            Voice::renderFiltered(filtered.data() + first, count, left, right, numSamples, *kernels);
            first += count;
        }
    }
    advanceVibrato(numSamples);
}

void VoicePool::render(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    renderVoices<false>(buffer, startSample, numSamples);
}

void VoicePool::renderReference(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    renderVoices<true>(buffer, startSample, numSamples);
}

void VoicePool::releaseAll() noexcept
{
    for (auto& v : voices)
    {
        if (!v.active)
            continue;
        // Clearing the mark takes the voice off the pedal, so a later pedal-up does not release it
        // a second time.
        v.sustained = false;
        v.release();
    }
}

void VoicePool::killAll() noexcept
{
    for (auto& v : voices)
        v.kill();
}

void VoicePool::releaseOldInstrumentVoices() noexcept
{
    for (auto& v : voices)
        if (v.active && v.old)
            v.forceRelease();
}

int VoicePool::countActive() const noexcept
{
    return static_cast<int>(std::count_if(voices.begin(), voices.end(), [](const Voice& v) { return v.active; }));
}

int VoicePool::countOld() const noexcept
{
    return static_cast<int>(
        std::count_if(voices.begin(), voices.end(), [](const Voice& v) { return v.active && v.old; }));
}

// Reaches 0 once every old voice is releasing, while countOld goes on counting their tails.
int VoicePool::countOldSounding() const noexcept
{
    return static_cast<int>(std::count_if(voices.begin(), voices.end(), [](const Voice& v) {
        return v.active && v.old && !v.ampEnvelope.inRelease();
    }));
}
} // namespace mvs

/*
 * Turns posted events and a block of MIDI into mixed audio, and swaps instruments while sound goes
 * on. The post functions fill eventFifo; render() drains it together with the block's MIDI into
 * blockEvents, cuts the block into sub-blocks, and for each one runs the layers, the audition
 * layer, the pad player and the master bus over shared buses. prepare() must come before render(),
 * which gives silence otherwise. Layers are handed bare instrument pointers, so a replaced
 * instrument waits in `retired` until collectFades() finds it unused and passes it to releasePool.
 */
#include "engine/AudioEngine.h"

#include "engine/VelocityCurves.h"

#include <algorithm>
#include <cmath>

namespace mvs
{
// Packs an event for eventFifo and returns what push() reports. The casts only narrow, so callers
// clamp first: a note of 300 would otherwise turn into 44. anyChannel lets the event past the
// layers' channel filters.
bool AudioEngine::post(EventKind kind, int number, int value, int pitchWheel, bool auditionOnly) noexcept
{
    Event e;
    e.kind = kind;
    e.number = static_cast<std::uint8_t>(number);
    e.value = static_cast<std::uint8_t>(value);
    e.pitchWheel = static_cast<std::uint16_t>(pitchWheel);
    e.anyChannel = true;
    e.auditionOnly = auditionOnly;
    return eventFifo.push(e);
}

// Velocity is kept at 1 or more because a note-on with 0 is handled as a note-off. The 8192, the
// pitch wheel's centre, just fills a field that notes do not use.
bool AudioEngine::postNoteOn(int note, int velocity) noexcept
{
    return post(EventKind::NoteOn, std::clamp(note, 0, 127), std::clamp(velocity, 1, 127), 8192, false);
}

bool AudioEngine::postNoteOff(int note) noexcept
{
    return post(EventKind::NoteOff, std::clamp(note, 0, 127), 0, 8192, false);
}

bool AudioEngine::postPitchWheel(int value) noexcept
{
    return post(EventKind::PitchWheel, 0, 0, std::clamp(value, 0, 16383), false);
}

bool AudioEngine::postModWheel(int value) noexcept
{
    return post(EventKind::Controller, 1, std::clamp(value, 0, 127), 8192, false);
}

bool AudioEngine::postAllNotesOff() noexcept
{
    return post(EventKind::AllNotesOff, 0, 0, 8192, false);
}

// The auditionOnly flag makes renderSubBlock() withhold this note from the layers and give it to
// the audition layer, and only while auditionActive is set. Velocity is 96 before the velocity
// curve.
bool AudioEngine::postAuditionNoteOn(int note) noexcept
{
    return post(EventKind::NoteOn, std::clamp(note, 0, 127), 96, 8192, true);
}

bool AudioEngine::postAuditionNoteOff(int note) noexcept
{
    return post(EventKind::NoteOff, std::clamp(note, 0, 127), 0, 8192, true);
}

// Fills blockEvents and returns their count. Posted events come first, at offset 0; MIDI follows
// in buffer order with its own offsets. Both go through queueBlockEvent(), so transposition and
// velocity curve apply to both alike.
int AudioEngine::collectEvents(const juce::MidiBuffer& midi, int numSamples) noexcept
{
    blockVelocityCurve = velocityCurve.load();
    blockEventCount = 0;

    Event queued;
    while (eventFifo.pop(queued))
        queueBlockEvent(queued, 0);

    const int lastSample = std::max(0, numSamples - 1);
    for (const auto metadata : midi)
    {
        if (metadata.numBytes < 1)
            continue;
        // A message cut short reads its missing data bytes as 0.
        const std::uint8_t status = metadata.data[0];
        const std::uint8_t d1 = metadata.numBytes > 1 ? metadata.data[1] : 0;
        const std::uint8_t d2 = metadata.numBytes > 2 ? metadata.data[2] : 0;

        Event e;
        e.channel = static_cast<std::uint8_t>((status & 0x0F) + 1);
        switch (status & 0xF0)
        {
            case 0x90:
                e.kind = d2 != 0 ? EventKind::NoteOn : EventKind::NoteOff;
                e.number = d1;
                e.value = d2;
                break;
            case 0x80:
                e.kind = EventKind::NoteOff;
                e.number = d1;
                e.value = d2;
                break;
            case 0xE0:
                e.kind = EventKind::PitchWheel;
                // Two 7-bit halves, the low one first: d1 = 0 with d2 = 64 gives 8192, the centre,
                // and 127 with 127 gives 16383.
                e.pitchWheel = static_cast<std::uint16_t>((d2 & 0x7F) * 128 + (d1 & 0x7F));
                break;
            case 0xB0:
                e.kind = EventKind::Controller;
                e.number = d1;
                e.value = d2;
                break;
            default:
                continue; // aftertouch, program change, pressure, system: handled elsewhere or not at all
        }
        // An offset outside the block would match no sub-block in render() and the event would be
        // lost, so it is pulled to the nearest sample.
        queueBlockEvent(e, std::clamp(metadata.samplePosition, 0, lastSample));
    }
    return blockEventCount;
}

void AudioEngine::clearHeldNotes() noexcept
{
    for (auto& held : heldNotes)
        held = 0;
}

// Applies the velocity curve and the global transposition, updates the held-note and wheel state,
// then stores the event. The state changes come before the capacity check, so they happen even for
// an event that a full blockEvents drops.
void AudioEngine::queueBlockEvent(Event event, int sampleOffset) noexcept
{
    switch (event.kind)
    {
        case EventKind::NoteOn:
            if (event.value > 0)
            {
                event.value = applyVelocityCurve(blockVelocityCurve, event.value);
                const int played = std::min<int>(event.number, 127);
                heldNotes[static_cast<size_t>(played)] = 1;
                // The shift really used is remembered under the played key, so the note-off finds
                // the sounding note even if transpose changes meanwhile. Key 60 with transpose 5
                // gives 65 and stores 5; key 120 with 12 stops at 127 and stores 7; key 3 with -12
                // stops at 0 and stores -3.
                int t = transpose.load() + played;
                if (t >= 0)
                {
                    t = std::min(t, 127);
                    noteTransposeMemory[static_cast<size_t>(played)] = static_cast<std::int8_t>(t - played);
                }
                else
                {
                    t = 0;
                    noteTransposeMemory[static_cast<size_t>(played)] = static_cast<std::int8_t>(-played);
                }
                event.number = static_cast<std::uint8_t>(t);
                break;
            }
            [[fallthrough]];
        case EventKind::NoteOff:
        {
            const int played = std::min<int>(event.number, 127);
            heldNotes[static_cast<size_t>(played)] = 0;
            event.number = static_cast<std::uint8_t>(
                std::clamp(played + noteTransposeMemory[static_cast<size_t>(played)], 0, 127));
            break;
        }
        case EventKind::PitchWheel:
            pitchWheelValue = event.pitchWheel;
            break;
        case EventKind::Controller:
            // Controllers 120 and 123 are MIDI's all sound off and all notes off. Only the
            // held-note state is cleared here; the event itself is still queued for the layers.
            if (event.number == 120 || event.number == 123)
                clearHeldNotes();
            else if (event.number == 1)
                modWheelValue = event.value;
            break;
        case EventKind::AllNotesOff:
            clearHeldNotes();
            break;
    }

    if (blockEventCount >= maxBlockEvents)
        return;
    blockEvents[static_cast<size_t>(blockEventCount)] = { event, sampleOffset };
    ++blockEventCount;
}
} // namespace mvs

namespace mvs
{
AudioEngine::AudioEngine() : releasePool(std::make_unique<ReleasePool>())
{
    auditionSettings.volume = -12.0f;
    for (int i = 0; i < numLayers; ++i)
        layers[static_cast<size_t>(i)] = std::make_unique<Layer>(i, &layerSettings[static_cast<size_t>(i)]);
    auditionLayer = std::make_unique<Layer>(Layer::auditionIndex, &auditionSettings);

    ReleasePool* pool = releasePool.get();
    padPlayer.setRetiredSink([pool](std::shared_ptr<const PadFile> pad) { pool->add(std::move(pad)); });
    fadeCollector.startTimer(fadeCollectorPeriodMs);
}

// Both timers stop first. The pad is dropped while the sink is still in place, and the sink, which
// holds a bare pointer to releasePool, is removed before the pool is destroyed.
AudioEngine::~AudioEngine()
{
    fadeCollector.stopTimer();
    releasePool->stopTimer();
    {
        const std::lock_guard<std::mutex> lock(retiredLock);
        retired.clear();
    }
    padPlayer.setPad(nullptr, -1);
    padPlayer.setRetiredSink({});
    releasePool.reset();
    for (auto& instrument : instruments)
        instrument.reset();
    auditionInstrument.reset();
}

// Buses are reallocated only when the sub-block size changed, otherwise just cleared. Clearing
// eventFifo drops events posted before this call. `prepared` is set last, once everything render()
// relies on has its size and rate.
void AudioEngine::prepare(double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    subBlockSize = std::clamp(maxBlockSize, minSubBlockSize, maxSubBlockSize);

    for (auto* buffer : { &layerBuffer, &mixBus, &reverbBus, &delayBus, &chorusBus })
    {
        if (buffer->getNumChannels() != 2 || buffer->getNumSamples() != subBlockSize)
            buffer->setSize(2, subBlockSize);
        buffer->clear();
    }

    for (auto& layer : layers)
        layer->prepare(sampleRate);
    auditionLayer->prepare(sampleRate);
    masterBus.prepare(sampleRate, subBlockSize);
    padPlayer.prepare(sampleRate);
    eventFifo.clear();
    prepared = true;
}

void AudioEngine::reset() noexcept
{
    prepared = false;
    for (auto& layer : layers)
    {
        layer->killAllVoices();
        layer->meter.clear();
    }
    auditionLayer->killAllVoices();
    auditionLayer->meter.clear();
    masterBus.reset();
    masterBus.meter.clear();
}

bool AudioEngine::anyLayerSoloed(const std::array<LayerSettings, numLayers>& settings) noexcept
{
    return std::any_of(settings.begin(), settings.end(), [](const LayerSettings& s) { return s.solo.load(); });
}

// Once any layer is soloed, mutes no longer count: a layer both soloed and muted passes, an
// unmuted one without solo does not. A solo on a disabled layer counts too, since `enabled` is not
// looked at.
bool AudioEngine::passesSoloMute(const std::array<LayerSettings, numLayers>& settings, int index) noexcept
{
    const auto& s = settings[static_cast<size_t>(index)];
    return anyLayerSoloed(settings) ? s.solo.load() : !s.mute.load();
}

bool AudioEngine::isLayerAudible(const std::array<LayerSettings, numLayers>& settings, int index) noexcept
{
    return settings[static_cast<size_t>(index)].enabled.load() && passesSoloMute(settings, index);
}

void AudioEngine::render(juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    const int blockLength = output.getNumSamples();
    if (!prepared || blockLength < 1 || output.getNumChannels() < 1)
    {
        output.clear();
        return;
    }

    const int count = collectEvents(midi, blockLength);
    // Sub-blocks keep the work within the buses sized in prepare(). With a subBlockSize of 256, a
    // block of 600 runs as 256, 256 and 88 samples; an event at 520 falls in the third and gets
    // offset 8.
    for (int start = 0; start < blockLength; start += subBlockSize)
    {
        const int len = std::min(subBlockSize, blockLength - start);
        int n = 0;
        for (int e = 0; e < count; ++e)
        {
            const BlockEvent& be = blockEvents[static_cast<size_t>(e)];
            if (be.sampleOffset >= start && be.sampleOffset < start + len)
                subBlockEvents[static_cast<size_t>(n++)] = { be.event, be.sampleOffset - start };
        }
        renderSubBlock(output, start, len, subBlockEvents.data(), n);
    }
}

void AudioEngine::renderLayer(Layer& layer, bool audible, const BlockEvent* events, int count,
                              int numSamples) noexcept
{
    layer.render(layerBuffer, reverbBus, delayBus, chorusBus, audible, events, count, numSamples);
    if (audible && numSamples > 0 && !layerBuffer.hasBeenCleared())
    {
        mixBus.addFrom(0, 0, layerBuffer, 0, 0, numSamples);
        mixBus.addFrom(1, 0, layerBuffer, 1, 0, numSamples);
    }
}

void AudioEngine::renderSubBlock(juce::AudioBuffer<float>& output, int startSample, int numSamples,
                                 const BlockEvent* events, int eventCount) noexcept
{
    numSamples = std::clamp(numSamples, 0, subBlockSize);
    for (auto* bus : { &mixBus, &reverbBus, &delayBus, &chorusBus })
        bus->clear(0, numSamples);

    const bool a = auditionActive.load();
    // Comparing with the last sub-block's state shows the moment auditioning starts or ends, so
    // the releases below run once per change.
    const bool a0 = auditionWasActive;
    auditionWasActive = a;

    for (int i = 0; i < numLayers; ++i)
    {
        const auto& s = layerSettings[static_cast<size_t>(i)];
        Layer& layer = *layers[static_cast<size_t>(i)];
        const int ch = s.midiChannel.load();

        // This layer's events; an enabled layer's notes move by its transposition, with a
        // per-note memory so a note-off meets the note its note-on started.
        const bool enabled = s.enabled.load();
        const float tune = s.tune.load();
        // Rounded to whole semitones, halves away from zero: 2.5 gives 3. NaN is caught first
        // because std::clamp lets it through and converting it to int is undefined.
        const int t = std::isnan(tune) ? 0 : static_cast<int>(std::round(std::clamp(tune, -24.0f, 24.0f)));
        auto& memory = layerNoteTransposeMemory[static_cast<size_t>(i)];
        int n = 0;
        for (int e = 0; e < eventCount; ++e)
        {
            const BlockEvent& be = events[e];
            if (be.event.auditionOnly || !(be.event.anyChannel || ch < 1 || be.event.channel == ch))
                continue;
            BlockEvent routed = be;
            if (enabled)
            {
                const int note = be.event.number & 0x7F;
                const bool noteOn = be.event.kind == EventKind::NoteOn && be.event.value > 0;
                const bool noteOff =
                    be.event.kind == EventKind::NoteOff || (be.event.kind == EventKind::NoteOn && be.event.value == 0);
                if (noteOn)
                {
                    // Works on the number queueBlockEvent() has already shifted. Note 60 with t =
                    // 7 gives 67 and stores 7, so a note-off for 60 still ends 67 after the tune
                    // has gone back to 0. Note 5 with t = -12 stops at 0 and stores -5.
                    int moved = note + t;
                    if (moved < 0)
                    {
                        memory[static_cast<size_t>(note)] = static_cast<std::int8_t>(-note);
                        moved = 0;
                    }
                    else
                    {
                        moved = std::min(moved, 127);
                        memory[static_cast<size_t>(note)] = static_cast<std::int8_t>(moved - note);
                    }
                    routed.event.number = static_cast<std::uint8_t>(moved);
                }
                else if (noteOff)
                {
                    routed.event.number =
                        static_cast<std::uint8_t>(std::clamp(note + memory[static_cast<size_t>(note)], 0, 127));
                }
            }
            layerEvents[static_cast<size_t>(n++)] = routed;
        }

        if (!enabled)
        {
            if (layerWasEnabled[static_cast<size_t>(i)])
            {
                layer.releaseAllVoices(); // switching a layer off releases its notes once
                layerWasEnabled[static_cast<size_t>(i)] = false;
            }
            if (n > 0)
                layer.handleControlEvents(layerEvents.data(), n);
            if (layer.activeVoices.load() != 0)
            {
                // Uses passesSoloMute() because isLayerAudible() is false for a disabled layer and
                // would cut its release tail off.
                renderLayer(layer, passesSoloMute(layerSettings, i), nullptr, 0, numSamples);
            }
            else
            {
                layer.syncWithoutRendering();
                layer.meter.decayOnly(numSamples);
            }
            continue;
        }

        layerWasEnabled[static_cast<size_t>(i)] = true;
        if (a && !a0)
            layer.releaseAllVoices();
        renderLayer(layer, isLayerAudible(layerSettings, i), layerEvents.data(), n, numSamples);
    }

    if (a)
    {
        int n = 0;
        for (int e = 0; e < eventCount; ++e)
            if (events[e].event.auditionOnly || events[e].event.kind == EventKind::AllNotesOff)
                auditionEvents[static_cast<size_t>(n++)] = events[e];
        renderLayer(*auditionLayer, true, auditionEvents.data(), n, numSamples);
    }
    else if (a0)
    {
        // The released voices ring out over the following sub-blocks through the branch below, for
        // as long as activeVoices is not 0.
        auditionLayer->releaseAllVoices();
        renderLayer(*auditionLayer, true, nullptr, 0, numSamples);
    }
    else if (auditionLayer->activeVoices.load() != 0)
    {
        renderLayer(*auditionLayer, true, nullptr, 0, numSamples);
    }
    else
    {
        auditionLayer->syncWithoutRendering();
    }

    // The pad player gets the mix bus before the master bus runs, so what it writes there goes
    // through the master processing as well.
    padPlayer.process(mixBus.getWritePointer(0), mixBus.getWritePointer(1), numSamples);

    masterBus.process(mixBus, reverbBus, delayBus, chorusBus, numSamples);

    const float* left = mixBus.getReadPointer(0);
    const float* right = mixBus.getReadPointer(1);
    if (output.getNumChannels() == 1)
    {
        float* out = output.getWritePointer(0, startSample);
        juce::FloatVectorOperations::add(out, left, right, numSamples);
        juce::FloatVectorOperations::multiply(out, 0.5f, numSamples);
        return;
    }
    output.copyFrom(0, startSample, left, numSamples);
    output.copyFrom(1, startSample, right, numSamples);
    for (int ch = 2; ch < output.getNumChannels(); ++ch)
        output.clear(ch, startSample, numSamples);
}

std::uint32_t AudioEngine::now() const
{
    return clock ? clock() : juce::Time::getMillisecondCounter();
}

void AudioEngine::setClock(Clock newClock)
{
    clock = newClock;
    releasePool->setClock(std::move(newClock));
}

// The layer may go on playing the old instrument for a while, so its owner moves to `retired`
// instead of being freed here. The hand-over number stored with it lets collectFades() tell when
// the layer has taken up the new one. Setting the same instrument again does nothing.
void AudioEngine::setLayerInstrument(int layer, std::shared_ptr<Instrument> instrument)
{
    if (layer < 0 || layer >= numLayers)
        return;
    auto& current = instruments[static_cast<size_t>(layer)];
    if (current == instrument)
        return;
    const std::uint32_t handOver = layers[static_cast<size_t>(layer)]->publishInstrument(instrument.get());
    if (current != nullptr)
    {
        const std::lock_guard<std::mutex> lock(retiredLock);
        retired.push_back({ std::move(current), layer, now(), handOver });
    }
    current = std::move(instrument);
}

void AudioEngine::setAuditionInstrument(std::shared_ptr<Instrument> instrument)
{
    // Worked out first, as the pointer is moved away below. An instrument without regions or
    // samples is published but leaves auditioning off, as does null.
    const bool playable = instrument != nullptr && !instrument->regions.empty() && !instrument->samples.empty();
    if (auditionInstrument != instrument)
    {
        // Retired like a layer's instrument: audition voices may outlive any fixed delay.
        const std::uint32_t handOver = auditionLayer->publishInstrument(instrument.get());
        if (auditionInstrument != nullptr)
        {
            const std::lock_guard<std::mutex> lock(retiredLock);
            retired.push_back({ std::move(auditionInstrument), Layer::auditionIndex, now(), handOver });
        }
        auditionInstrument = std::move(instrument);
    }
    auditionActive = playable;
}

std::shared_ptr<Instrument> AudioEngine::getLayerInstrument(int layer) const
{
    if (layer < 0 || layer >= numLayers)
        return {};
    return instruments[static_cast<size_t>(layer)];
}

int AudioEngine::retiredCount() const
{
    const std::lock_guard<std::mutex> lock(retiredLock);
    return static_cast<int>(retired.size());
}

// An entry leaves the list only when its layer has adopted the replacement and has no old voices
// left. The others stay for a later call, and a layer whose old voices linger is asked to cut
// them.
void AudioEngine::collectFades()
{
    std::vector<std::shared_ptr<Instrument>> handOverList;
    {
        const std::uint32_t t = now();
        const std::lock_guard<std::mutex> lock(retiredLock);
        std::array<int, numLayers + 1> waiting {};
        for (const auto& entry : retired)
            ++waiting[static_cast<size_t>(std::clamp<int>(entry.layer, 0, numLayers))];

        for (size_t i = 0; i < retired.size();)
        {
            const auto& entry = retired[i];
            const int l = std::clamp<int>(entry.layer, 0, numLayers);
            Layer& layer = layerAt(l);
            // The adoption number first (acquire), then counts at least that recent.
            const bool replacementAdopted =
                static_cast<std::int32_t>(layer.adoptedHandOver() - entry.handOver) >= 0;
            if (replacementAdopted && layer.oldVoices.load() == 0)
            {
                handOverList.push_back(std::move(retired[i].instrument));
                retired.erase(retired.begin() + static_cast<std::ptrdiff_t>(i));
                --waiting[static_cast<size_t>(l)];
                continue;
            }
            // Old voices are cut when none is still unreleased and the entry is at least
            // tailCutAgeMs old, or when maxWaitingPerLayer entries wait on this layer. The
            // unsigned difference copes with clock wrap-around: from 4294967290 to 10 is 16 ms.
            if ((layer.oldVoicesNotReleasing.load() == 0 && static_cast<std::uint32_t>(t - entry.timeMs) >= tailCutAgeMs)
                || waiting[static_cast<size_t>(l)] >= maxWaitingPerLayer)
                layer.forceReleaseOld = true;
            ++i;
        }
    }
    // Done after retiredLock is released, so setLayerInstrument() need not wait for add().
    for (auto& instrument : handOverList)
        releasePool->add(std::move(instrument));
}
} // namespace mvs

#pragma once

#include "engine/EngineEvents.h"
#include "engine/EngineLayer.h"
#include "engine/EngineMasterBus.h"
#include "engine/EngineSettings.h"
#include "engine/EventFifo.h"
#include "engine/Instrument.h"
#include "engine/PadPlayer.h"
#include "engine/RelaxedAtomic.h"
#include "engine/ReleasePool.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace mvs
{
// The real-time sampler: ten instrument layers and the audition layer, the event intake,
// the pads, the master bus, and the hand-over that lets replaced instruments ring out and
// be freed on the message thread.
//
// Threads: prepare, reset, render and renderSubBlock run on the audio thread (or with the
// audio stopped) and never allocate, lock or free. The instrument and pad hand-overs, the
// fade collector and the release pool belong to the message thread.
class AudioEngine
{
public:
    using EventKind = EngineEventKind;
    using Event = EngineEvent;
    using BlockEvent = EngineBlockEvent;
    using Layer = EngineLayer;
    using MasterBus = EngineMasterBus;
    using LayerSettings = EngineLayerSettings;
    using MasterSettings = EngineMasterSettings;

    static constexpr int numLayers = 10;
    static constexpr int maxBlockEvents = 2048;
    static constexpr int minSubBlockSize = 16;
    static constexpr int maxSubBlockSize = 2048;
    static constexpr int fadeCollectorPeriodMs = 250;
    static constexpr std::uint32_t tailCutAgeMs = 20000; // release tails still sounding are cut
    static constexpr int maxWaitingPerLayer = 4;          // replaced instruments before held notes are cut

    // Millisecond counter (32 bits, wrapping); tests inject their own.
    using Clock = std::function<std::uint32_t()>;

    // A replaced instrument whose voices may still sound. handOver is the number of the
    // publication that replaced it on its layer: it may leave only once the audio thread
    // has adopted that publication and a later render found no old voice on the layer.
    struct RetiredInstrument
    {
        std::shared_ptr<Instrument> instrument;
        std::int32_t layer = 0; // 0..9, or 10 for the audition layer
        std::uint32_t timeMs = 0;
        std::uint32_t handOver = 0;
    };

    // Runs collectFades every 250 ms on the message thread.
    class FadeCollector : public juce::Timer
    {
    public:
        explicit FadeCollector(AudioEngine& owner) : engine(owner) {}
        ~FadeCollector() override { stopTimer(); }
        void timerCallback() override { engine.collectFades(); }

    private:
        AudioEngine& engine;
    };

    AudioEngine();
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Audio stopped: sub-blocks become clamp(maxBlockSize, 16, 2048) samples long.
    void prepare(double newSampleRate, int maxBlockSize);
    // Audio thread or stopped: every voice stops at once; render only clears until prepare.
    void reset() noexcept;
    // Audio thread: one host block.
    void render(juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi) noexcept;
    void renderSubBlock(juce::AudioBuffer<float>& output, int startSample, int numSamples,
                        const BlockEvent* events, int eventCount) noexcept;

    static bool anyLayerSoloed(const std::array<LayerSettings, numLayers>& settings) noexcept;
    static bool passesSoloMute(const std::array<LayerSettings, numLayers>& settings, int index) noexcept;
    static bool isLayerAudible(const std::array<LayerSettings, numLayers>& settings, int index) noexcept;

    // Message thread: instrument hand-over.
    void setLayerInstrument(int layer, std::shared_ptr<Instrument> instrument);
    void setAuditionInstrument(std::shared_ptr<Instrument> instrument);
    std::shared_ptr<Instrument> getLayerInstrument(int layer) const;
    std::shared_ptr<Instrument> getAuditionInstrument() const { return auditionInstrument; }
    // The fade collector's work; public so that tests can pump it with an injected clock.
    void collectFades();
    int retiredCount() const;
    void setClock(Clock newClock);

    bool isPrepared() const noexcept { return prepared; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getSubBlockSize() const noexcept { return subBlockSize; }
    // The limiter's look-ahead when it is on; what the processor reports as latency.
    int getLatencySamples() const noexcept { return masterBus.getLatencySamples(); }

    Layer& getLayer(int index) noexcept { return *layers[static_cast<size_t>(index)]; }
    const Layer& getLayer(int index) const noexcept { return *layers[static_cast<size_t>(index)]; }
    Layer& getAuditionLayer() noexcept { return *auditionLayer; }
    MasterBus& getMasterBus() noexcept { return masterBus; }
    PadPlayer& getPadPlayer() noexcept { return padPlayer; }
    ReleasePool& getReleasePool() noexcept { return *releasePool; }

    // Message thread: each builds one event that acts on every layer and queues it.
    // False when the queue was full and the event was dropped.
    bool postNoteOn(int note, int velocity) noexcept;
    bool postNoteOff(int note) noexcept;
    bool postPitchWheel(int value) noexcept;
    bool postModWheel(int value) noexcept;
    bool postAllNotesOff() noexcept;
    bool postAuditionNoteOn(int note) noexcept;
    bool postAuditionNoteOff(int note) noexcept;

    // Audio thread, once per host block: the queued events (all at offset 0, in push
    // order) and then the host's MIDI in buffer order become blockEvents. A MIDI event
    // whose position lies outside [0, numSamples) is moved to the nearest sample inside.
    // Returns the number of block events.
    int collectEvents(const juce::MidiBuffer& midi,
                      int numSamples = std::numeric_limits<int>::max()) noexcept;

    // Audio thread: applies curve, transposition and the held/wheel state, then appends.
    void queueBlockEvent(Event event, int sampleOffset) noexcept;

    std::array<LayerSettings, numLayers> layerSettings;
    MasterSettings masterSettings;
    // Centred at -12 dB without modulation, equaliser, compression or sends; nobody writes it.
    LayerSettings auditionSettings;

    // Written by the message thread when an audition instrument is set; read once per sub-block.
    RelaxedAtomic<bool> auditionActive { false };

    EventFifo eventFifo;

    // Audio thread: the current block's events, rebuilt by collectEvents.
    std::array<BlockEvent, maxBlockEvents> blockEvents {};
    int blockEventCount = 0;

    // Written by the audio thread, read by the UI for display.
    std::array<RelaxedAtomic<std::uint8_t>, 128> heldNotes {}; // by incoming note number
    RelaxedAtomic<std::int32_t> pitchWheelValue { 8192 };
    RelaxedAtomic<std::int32_t> modWheelValue { 0 };

    // Written from outside: transpose (semitones -12..12) by the processor before each
    // block, velocityCurve (0..3) by the message thread; both read at block start.
    RelaxedAtomic<std::int32_t> transpose { 0 };
    RelaxedAtomic<std::int32_t> velocityCurve { 0 };

    // Audio thread: the global transposition the last note-on of each incoming note got,
    // so its note-off moves by the same amount even if transpose changed meanwhile.
    std::array<std::int8_t, 128> noteTransposeMemory {};

    // Audio thread: per layer, the layer transposition the last note-on of each note got.
    std::array<std::array<std::int8_t, 128>, numLayers> layerNoteTransposeMemory {};

private:
    Layer& layerAt(int index) noexcept { return index >= numLayers ? *auditionLayer : *layers[static_cast<size_t>(index)]; }
    std::uint32_t now() const;
    void renderLayer(Layer& layer, bool audible, const BlockEvent* events, int count, int numSamples) noexcept;

    bool post(EventKind kind, int number, int value, int pitchWheel, bool auditionOnly) noexcept;
    void clearHeldNotes() noexcept;

    int blockVelocityCurve = 0; // velocityCurve as read at the start of the current block

    bool prepared = false;
    double sampleRate = 44100.0;
    int subBlockSize = maxSubBlockSize;

    std::array<std::unique_ptr<Layer>, numLayers> layers;
    std::unique_ptr<Layer> auditionLayer;
    MasterBus masterBus { &masterSettings };

    // Audio thread.
    bool auditionWasActive = false;
    std::array<bool, numLayers> layerWasEnabled {};
    juce::AudioBuffer<float> layerBuffer, mixBus, reverbBus, delayBus, chorusBus;
    std::array<BlockEvent, maxBlockEvents> subBlockEvents {};
    std::array<BlockEvent, maxBlockEvents> layerEvents {};
    std::array<BlockEvent, maxBlockEvents> auditionEvents {};

    // Message thread. The pool outlives the pad player, whose retired recordings it takes.
    std::unique_ptr<ReleasePool> releasePool;
    PadPlayer padPlayer;
    std::array<std::shared_ptr<Instrument>, numLayers> instruments;
    std::shared_ptr<Instrument> auditionInstrument;
    mutable std::mutex retiredLock; // guards retired only; never held while adding to the pool
    std::vector<RetiredInstrument> retired;
    Clock clock;
    FadeCollector fadeCollector { *this };
};
} // namespace mvs

#pragma once

#include "engine/Envelope.h"
#include "engine/Instrument.h"
#include "engine/VoiceKernels.h"

#include <cstdint>

namespace mvs
{
// Per-layer values a voice takes at start and at every pitch update of its pool.
struct VoiceControls
{
    double pitchFactor = 1.0; // the layer's vibe vibrato factor
    double bend = 1.0;        // pitch-bend ratio of the voice's channel, mod-wheel vibrato included
    float cutoff = 20000.0f;  // the layer's low-pass cutoff, Hz
    float release = -1.0f;    // the layer's release, s; at or below 0.01001 the region's own holds
};

// One region of an instrument playing one note: 4-point Catmull-Rom read at a
// pitch-dependent rate, looping, amplitude envelope, resonant low-pass with its own
// envelope, constant-power pan; accumulates into a stereo pair. Audio thread only.
// Regions must have passed Instrument::finalizeRegions (all frame indices in bounds).
class Voice
{
public:
    static constexpr float forcedReleaseTime = 0.005f; // seconds

    // False (and nothing changed) when the region's sample has fewer than 2 frames.
    bool start(const Instrument* newInstrument, const Region* newRegion, int newNote, int newVelocity,
               int newChannel, double outputSampleRate, const VoiceControls& controls,
               std::uint32_t newOrder) noexcept;

    void release() noexcept;
    // A 5 ms release that also shortens a release already running.
    void forceRelease() noexcept;
    // Immediate silence.
    void kill() noexcept;

    void updateFilter(const VoiceControls& controls) noexcept;
    void updateIncrement(const VoiceControls& controls) noexcept;

    // Accumulates numSamples into outLeft/outRight, choosing the renderer by sample type,
    // with the given inner loops (the fastest this processor runs unless told otherwise).
    void render(float* outLeft, float* outRight, int numSamples,
                const VoiceKernels& kernels = VoiceKernels::best()) noexcept;
    void renderInt16(const std::int16_t* left, const std::int16_t* right, bool stereo, float scale,
                     float* outLeft, float* outRight, int numSamples,
                     const VoiceKernels& kernels = VoiceKernels::best()) noexcept;
    void renderFloat(const float* left, const float* right, bool stereo, float scale,
                     float* outLeft, float* outRight, int numSamples,
                     const VoiceKernels& kernels = VoiceKernels::best()) noexcept;

    // Filter chains (lanes) the voice takes in renderFiltered: one per channel.
    int filterLanes() const noexcept { return sample != nullptr && sample->channels >= 2 ? 2 : 1; }

    // Renders count active voices with the filter on together: their filters, each one long
    // dependency chain, run side by side in kernels.lowPass. The voices' lanes together
    // must not exceed kernels.filterLanes.
    static void renderFiltered(Voice* const* group, int count, float* outLeft, float* outRight, int numSamples,
                               const VoiceKernels& kernels) noexcept;

    // The plain per-sample form with the general fetch rule: a baseline for the benchmarks.
    void renderReference(float* outLeft, float* outRight, int numSamples) noexcept;

    const Instrument* instrument = nullptr;
    const Region* region = nullptr;
    const Sample* sample = nullptr;

    bool active = false;
    bool releasing = false;    // given a forced short release
    bool old = false;          // its instrument has since been replaced
    bool sustained = false;    // released while the sustain pedal was down
    bool looping = false;
    bool filterActive = false;
    bool filterReset = false;

    std::int32_t note = 0, velocity = 0, channel = 1;
    std::uint32_t order = 0;   // the pool's start counter when it started; higher is younger

    double sampleRate = 44100.0;
    double position = 0.0;     // frames
    double increment = 1.0;    // frames per output sample
    double baseIncrement = 1.0; // without bend and vibrato

    // Frame indices into the sample; end and loopEnd are exclusive. (startFrame is the
    // region's start; the name start belongs to the method.)
    std::int64_t startFrame = 0, end = 0, loopStart = 0, loopEnd = 0;

    float gainLeft = 0.0f, gainRight = 0.0f;
    Envelope ampEnvelope, filterEnvelope;

    float g = 0.0f, k = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float bandLeft = 0.0f, lowLeft = 0.0f, bandRight = 0.0f, lowRight = 0.0f;
    float lastCutoff = -1.0f;

private:
    // Interpolated, unfiltered values of the next count samples into yLeft (and yRight for
    // stereo data), moving the position; fewer when a one-shot runs out (then inactive).
    int interpolate(const VoiceKernels& kernels, float* yLeft, float* yRight, int count) noexcept;
    template <typename T>
    int interpolateData(const VoiceKernels& kernels, const T* left, const T* right, float* yLeft, float* yRight,
                        int count) noexcept;
    template <typename T>
    void renderData(const T* left, const T* right, bool stereo, float scale, float* outLeft, float* outRight,
                    int numSamples, const VoiceKernels& kernels) noexcept;
    template <typename T>
    float fetch(const T* data, std::int64_t j) const noexcept;
    // The filter envelope is read only at the next filter update: it moves in closed form.
    void advanceFilterEnvelope(int numSamples) noexcept;
    float dataScale() const noexcept { return sample->isFloat ? 1.0f : 1.0f / 32768.0f; }
};
} // namespace mvs

// A MIDI performance from a SoundFont, rendered by the whole engine at 48 kHz in 256-sample
// blocks, as fast as one core allows: the counterpart of a reference player's fast render of
// the same file. bench/against-fluidsynth.sh runs it beside that player and prints the ratios.
//
// Set by the environment (the script sets all of them):
//   MVS_PERF_SF2      the SoundFont (default: FluidR3_GM of Debian's fluid-soundfont-gm)
//   MVS_PERF_MIDI     the standard MIDI file to play; without it the benchmark is skipped
//   MVS_PERF_PROGRAMS comma-separated GM programs: layer N plays the first preset of bank 0
//                     with that program, on MIDI channel N + 1 (default "0")
//   MVS_PERF_EFFECTS  1: reverb, delay and chorus sends and the master effects on; 0: all off
//   MVS_PERF_FILTER   a layer cutoff in Hz (default 20000: the layer filter open)
// "render_s" is the time of the render alone (loading excluded), "realtime" the seconds of
// audio per second of rendering, "voices_peak" the most voices sounding at once.
#include "engine/AudioEngine.h"
#include "formats/LoadPipeline.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

juce::String environment(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0 ? juce::String(value) : juce::String(fallback);
}

std::shared_ptr<mvs::Instrument> loadProgram(const juce::File& soundFont, int program, juce::String& error)
{
    mvs::InstrumentProbe probe;
    const mvs::FileReference file(soundFont);
    if (mvs::probeInstrument(file, probe) != mvs::LoadError::ok)
    {
        error = "cannot read " + soundFont.getFullPathName();
        return nullptr;
    }
    for (const auto& info : probe.instruments)
    {
        if (info.bank != 0 || info.program != program)
            continue;
        mvs::LoadRequest request;
        request.file = file;
        request.presetIndex = info.index;
        const auto result = mvs::loadInstrument(request);
        if (result.code != mvs::LoadError::ok || result.instrument == nullptr)
            break;
        return result.instrument;
    }
    error = "no playable preset for program " + juce::String(program);
    return nullptr;
}

// The file's events in 256-sample blocks at 48 kHz, tempo changes included.
std::vector<juce::MidiBuffer> readBlocks(const juce::File& midiFile, juce::String& error)
{
    juce::MidiFile midi;
    juce::FileInputStream in(midiFile);
    if (!in.openedOk() || !midi.readFrom(in))
    {
        error = "cannot read " + midiFile.getFullPathName();
        return {};
    }
    midi.convertTimestampTicksToSeconds();
    juce::MidiMessageSequence all;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        all.addSequence(*midi.getTrack(t), 0.0);
    all.sort();
    const double length = all.getEndTime();
    std::vector<juce::MidiBuffer> blocks(static_cast<size_t>(length * rate / block) + 1);
    for (int i = 0; i < all.getNumEvents(); ++i)
    {
        const auto& message = all.getEventPointer(i)->message;
        if (message.isMetaEvent())
            continue;
        const auto frame = static_cast<std::int64_t>(message.getTimeStamp() * rate);
        blocks[static_cast<size_t>(frame / block)].addEvent(message, static_cast<int>(frame % block));
    }
    return blocks;
}

void BM_Performance(benchmark::State& state)
{
    const auto midiPath = environment("MVS_PERF_MIDI", "");
    if (midiPath.isEmpty())
    {
        state.SkipWithError("MVS_PERF_MIDI names no file (bench/against-fluidsynth.py sets it)");
        return;
    }
    const juce::File soundFont(environment("MVS_PERF_SF2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"));
    const auto programs = juce::StringArray::fromTokens(environment("MVS_PERF_PROGRAMS", "0"), ",", "");
    const bool effects = environment("MVS_PERF_EFFECTS", "0") == "1";
    const float cutoff = environment("MVS_PERF_FILTER", "20000").getFloatValue();

    juce::String error;
    const auto blocks = readBlocks(juce::File(midiPath), error);
    auto engine = std::make_unique<mvs::AudioEngine>();
    engine->prepare(rate, block);
    for (int l = 0; l < mvs::AudioEngine::numLayers; ++l)
    {
        auto& s = engine->layerSettings[static_cast<size_t>(l)];
        s.enabled = l < programs.size();
        if (!s.enabled.load() || !error.isEmpty())
            continue;
        const auto instrument = loadProgram(soundFont, programs[l].getIntValue(), error);
        engine->setLayerInstrument(l, instrument);
        s.midiChannel = l + 1;
        s.cutoff = cutoff;
        s.reverb = effects ? 30.0f : 0.0f;
        s.delay = effects ? 10.0f : 0.0f;
        s.chorus = effects ? 20.0f : 0.0f;
    }
    if (!error.isEmpty())
    {
        state.SkipWithError(error.toRawUTF8());
        return;
    }
    auto& master = engine->masterSettings;
    master.limiter = effects;
    master.reverb = effects ? 50.0f : 0.0f;
    master.delay = effects ? 50.0f : 0.0f;
    master.chorus = effects ? 100.0f : 0.0f;

    juce::AudioBuffer<float> out(2, block);
    const juce::MidiBuffer none;
    const juce::ScopedNoDenormals noDenormals;
    for (int b = 0; b < 40; ++b) // the hand-overs adopted, the effects' first runs done
        engine->render(out, none);

    double seconds = 0.0;
    int peak = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (const auto& midi : blocks)
        {
            engine->render(out, midi);
            benchmark::DoNotOptimize(out.getReadPointer(0)[0]);
            int sounding = 0;
            for (int l = 0; l < programs.size(); ++l)
                sounding += engine->getLayer(l).activeVoices.load();
            peak = std::max(peak, sounding);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double iterations = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["render_s"] = seconds / iterations;
    state.counters["realtime"] = static_cast<double>(blocks.size()) * block / rate / (seconds / iterations);
    state.counters["voices_peak"] = peak;
}
BENCHMARK(BM_Performance)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace

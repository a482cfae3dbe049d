// SFZ build throughput: an 88-region instrument over generated samples (2 s stereo each),
// decoded from the page cache. Reports output sample data per second and its ratio to a
// plain read of the same files measured in the same run.
#include "formats/SfzParser.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <map>

namespace
{
// One region per key: r runs from 0 to 87 and fixture() writes key=21+r, so the instrument covers
// keys 21 to 108.
constexpr int regionCount = 88;
// Two seconds at the 44100 Hz that the writer and the sine formula use; change them together.
constexpr int framesPerSample = 88200;

// Holds paths only: the audio stays on disk, so each build has to open and decode the files again.
struct Fixture
{
    juce::File folder;
    juce::File sfz;
    juce::Array<juce::File> samples;
};

// The static's initialiser runs once per process, so the folder is emptied before the first
// fixture and later calls leave the generated files alone.
juce::File benchRoot()
{
    static const juce::File root = [] {
        auto f = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("mvs-bench-sfz");
        f.deleteRecursively();
        f.createDirectory();
        return f;
    }();
    return root;
}

// Generates the files for one format and bit depth on first use and then returns the stored entry,
// for example under "wav16". The framework may call a benchmark function several times while it
// settles the iteration count, and those calls must not write the files again. The reference stays
// valid because std::map doesn't move its elements when others are added.
const Fixture& fixture(const juce::String& kind, int bits)
{
    static std::map<juce::String, Fixture> made;
    const auto key = kind + juce::String(bits);
    if (auto it = made.find(key); it != made.end())
        return it->second;

    Fixture f;
    f.folder = benchRoot().getChildFile(key);
    f.folder.createDirectory();
    std::unique_ptr<juce::AudioFormat> format;
    if (kind == "wav")
        format = std::make_unique<juce::WavAudioFormat>();
    else
        format = std::make_unique<juce::FlacAudioFormat>();

    juce::String text = "<group> ampeg_release=0.3\n";
    juce::AudioBuffer<float> buffer(2, framesPerSample);
    for (int r = 0; r < regionCount; ++r)
    {
        // Equal temperament from 27.5 Hz at key 21: r = 48 gives 27.5 * 2^4 = 440 Hz at key 69,
        // and r = 87 about 4186 Hz, well below half the sample rate.
        const double hz = 27.5 * std::pow(2.0, r / 12.0);
        // The second channel runs 7 frames ahead, so the two channels hold different data.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < framesPerSample; ++i)
                buffer.setSample(c, i, 0.4f * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * hz * (i + c * 7) / 44100.0)));
        const auto file = f.folder.getChildFile("note" + juce::String(r) + "." + kind);
        auto out = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer(format->createWriterFor(out.get(), 44100.0, 2, bits, {}, 0));
        // The writer now owns the stream and deletes it; without the release it would be deleted
        // twice.
        out.release();
        writer->writeFromAudioSampleBuffer(buffer, 0, framesPerSample);
        // Destroying the writer completes and closes the file, which must happen before anything
        // reads it or asks for its size.
        writer.reset();
        f.samples.add(file);
        // The bare file name is enough because the .sfz is written to the same folder as its
        // samples.
        text << "<region> sample=" << file.getFileName() << " key=" << (21 + r) << "\n";
    }
    f.sfz = f.folder.getChildFile("bench.sfz");
    f.sfz.replaceWithText(text);
    return made.emplace(key, f).first->second;
}

// Seconds for reading every sample file whole into memory: the baseline of the same run.
double rawReadSeconds(const Fixture& f)
{
    // loadFileAsData appends, so the block grows to hold all the files together.
    juce::MemoryBlock block;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& file : f.samples)
        file.loadFileAsData(block);
    benchmark::DoNotOptimize(block.getData());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void buildInstrument(benchmark::State& state, const char* kind, int bits)
{
    const auto& f = fixture(kind, bits);
    juce::int64 fileBytes = 0;
    for (const auto& file : f.samples)
        fileBytes += file.getSize();
    rawReadSeconds(f); // into the page cache

    std::int64_t outputBytes = 0;
    double buildSeconds = 0.0, readSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        mvs::SfzDocument document;
        std::shared_ptr<mvs::Instrument> instrument;
        juce::StringArray warnings;
        // The order matters: the build needs a loaded document, and the instrument is only
        // dereferenced once both calls returned ok. The region count catches a build that left out
        // samples and would look too fast.
        if (mvs::SfzParser::load(mvs::FileReference(f.sfz), document) != mvs::LoadError::ok
            || mvs::SfzParser::buildInstrument(document, 0, instrument, warnings) != mvs::LoadError::ok
            || instrument->regions.size() != static_cast<size_t>(regionCount))
        {
            state.SkipWithError("build failed");
            return;
        }
        buildSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Assigned, not summed: every iteration builds the same instrument, and the totals below
        // multiply by the iteration count.
        outputBytes = mvs::instrumentMemoryBytes(*instrument);
        state.PauseTiming();
        // Freed outside both measured spans, and before the raw read so that the two don't occupy
        // memory together.
        instrument.reset();
        readSeconds += rawReadSeconds(f);
        state.ResumeTiming();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(outputBytes * iterations));
    // For example, 10 builds of 60 MB each in 2 s of build time give 300 MB/s; a ratio of 2 in
    // time_vs_raw_read means building took twice as long as reading the files.
    state.counters["output_MB_per_s"] = outputBytes * iterations / buildSeconds / 1.0e6;
    state.counters["file_MB_per_s"] = static_cast<double>(fileBytes) * iterations / buildSeconds / 1.0e6;
    state.counters["time_vs_raw_read"] = buildSeconds / readSeconds;
}
} // namespace

static void BM_SfzBuildWav16(benchmark::State& s) { buildInstrument(s, "wav", 16); }
static void BM_SfzBuildWav24(benchmark::State& s) { buildInstrument(s, "wav", 24); }
static void BM_SfzBuildFlac16(benchmark::State& s) { buildInstrument(s, "flac", 16); }
static void BM_SfzBuildFlac24(benchmark::State& s) { buildInstrument(s, "flac", 24); }
// Wall-clock time, in keeping with the steady_clock sums behind the counters.
BENCHMARK(BM_SfzBuildWav16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SfzBuildWav24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SfzBuildFlac16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SfzBuildFlac24)->Unit(benchmark::kMillisecond)->UseRealTime();

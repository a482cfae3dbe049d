// libFuzzer entry for the SoundFont 2 reader: arbitrary bytes are opened as a stream and a
// few presets are built. Any crash, hang, sanitizer report or huge allocation is a finding.
//
//   CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DMVS_BUILD_FUZZ=ON \
//       -DMVS_SANITIZE=address -DMVS_BUILD_TESTS=OFF -DMVS_BUILD_BENCH=OFF
//   cmake --build build-fuzz --target mvs_fuzz_sf2
//   build-fuzz/fuzz/mvs_fuzz_sf2 -max_total_time=60 -max_len=600000 -rss_limit_mb=2048 CORPUS SEEDS
//
// SEEDS: a folder holding ../shared/testdata/sf2-reference/*.sf2 and *.sf3 (read, not copied in).
#include "formats/Sf2File.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace
{
// Dropped sample headers are logged; a fuzzer run needs no log.
class SilentLogger : public juce::Logger
{
    void logMessage(const juce::String&) override {}
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static SilentLogger logger;
    juce::Logger::setCurrentLogger(&logger);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    mvs::Sf2File file;
    if (file.openStream(std::make_unique<juce::MemoryInputStream>(data, size, false)) != mvs::LoadError::ok)
        return 0;
    // A hostile hydra may list a million presets; building the first few covers the builder
    // without making one input take seconds.
    const int presetCount = static_cast<int>(std::min<std::size_t>(file.presets.size(), 16));
    for (int p = 0; p < presetCount; ++p)
    {
        std::shared_ptr<mvs::Instrument> instrument;
        (void) file.buildInstrument(p, instrument, std::int64_t { 64 } << 20);
    }
    return 0;
}

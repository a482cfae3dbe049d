// libFuzzer entry for the SoundFont 2 reader: arbitrary bytes are opened as a stream and a
// few presets are built. Any crash, hang, sanitizer report or huge allocation is a finding.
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

// Host state bytes: the bounded reader must never crash, hang or allocate beyond the input
// (run with -malloc_limit_mb), and a tree it accepts must survive the framework's own
// encoding and a second read byte for byte. Accepted states are then restored into a processor,
// whose parameters must stay normalised.
#include "session/PlayerProcessor.h"
#include "session/ProcessorState.h"
#include "session/StateTreeReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto tree = mvs::StateTreeReader::read(data, size, mvs::ProcessorState::treeType);
    if (!tree.isValid())
        return 0;
    if (!tree.hasType(mvs::ProcessorState::treeType))
        std::abort();

    juce::MemoryBlock again;
    {
        juce::MemoryOutputStream out(again, false);
        tree.writeToStream(out);
    }
    const auto reread = mvs::StateTreeReader::read(again.getData(), again.getSize(), mvs::ProcessorState::treeType);
    if (!reread.isValid())
        std::abort();
    // Compared as bytes: a NaN double never equals itself as a value.
    juce::MemoryBlock third;
    {
        juce::MemoryOutputStream out(third, false);
        reread.writeToStream(out);
    }
    if (third != again)
        std::abort();

    static mvs::PlayerProcessor processor;
    processor.setStateInformation(data, static_cast<int>(size));
    for (const auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();
        if (!(value >= 0.0f && value <= 1.0f))
            std::abort();
    }
    return 0;
}

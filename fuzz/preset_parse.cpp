// Preset text from hostile bytes: parsing must never crash, hang or over-allocate, and an
// accepted preset must hold only in-range values that survive a write and a second read.
#include "storage/Preset.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*>(data);
    if (!juce::CharPointer_UTF8::isValidString(text, (int) size))
        return 0;
    mvs::Preset preset;
    if (!mvs::Preset::parse(juce::String::fromUTF8(text, (int) size), preset))
        return 0;
    if (preset.layerCount < 1 || preset.layerCount > 10)
        std::abort();
    mvs::Preset again;
    if (!mvs::Preset::parse(preset.toText(), again) || !(again == preset))
        std::abort();
    return 0;
}

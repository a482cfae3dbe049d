// Bytes of a stored JSON file (settings, library, presets) through the bounded reader, then the
// writer: nothing may crash, hang or grow without bound, what the writer produces reads back,
// and after one round (numbers settle on at most 15 decimals) writing is stable.
#include "files/JsonReader.h"
#include "files/JsonWriter.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* text = reinterpret_cast<const char*>(data);
    if (size > (1u << 20) || !juce::CharPointer_UTF8::isValidString(text, static_cast<int>(size)))
        return 0;
    const auto parsed = mvs::JsonReader::parse(juce::String::fromUTF8(text, static_cast<int>(size)));
    if (parsed.isVoid())
        return 0;
    const auto first = mvs::JsonReader::parse(mvs::JsonWriter::toMultiLine(parsed));
    if (first.isVoid())
        std::abort();
    const auto settled = mvs::JsonWriter::toMultiLine(first);
    const auto second = mvs::JsonReader::parse(settled);
    if (second.isVoid() || mvs::JsonWriter::toMultiLine(second) != settled)
        std::abort();
    return 0;
}

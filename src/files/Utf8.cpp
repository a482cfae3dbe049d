/*
 * Walks the bytes one sequence at a time, rebuilding each code point from its lead and
 * continuation bytes before judging it; empty input passes.
 */
#include "files/Utf8.h"

#include <cstdint>

namespace mvs
{
bool isStrictUtf8(const void* data, std::size_t length) noexcept
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t i = 0;
    while (i < length)
    {
        const auto lead = bytes[i];
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        int extra = 0;
        std::uint32_t codePoint = 0;
        std::uint32_t minimum = 0;
        if ((lead & 0xe0) == 0xc0)
        {
            extra = 1;
            codePoint = lead & 0x1fu;
            minimum = 0x80;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            extra = 2;
            codePoint = lead & 0x0fu;
            minimum = 0x800;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            extra = 3;
            codePoint = lead & 0x07u;
            minimum = 0x10000;
        }
        else
        {
            return false;
        }
        // length - i still counts the lead byte, so a sequence with two continuation bytes needs
        // at least 3 left.
        if (length - i <= static_cast<std::size_t>(extra))
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const auto next = bytes[i + static_cast<std::size_t>(k)];
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }
        // The minimum catches overlong forms: 0xE0 0x80 0xAF decodes to 0x2F, below 0x800, while
        // 0xE2 0x82 0xAC gives 0x20AC and passes.
        if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}
} // namespace mvs

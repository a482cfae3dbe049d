/*
 * Stores a zone's generators as raw 16-bit amounts beside a bitset telling which were given, so
 * that a stored 0 differs from an absent one. Readers check that bit first and then interpret the
 * same bits as signed, unsigned or a byte pair.
 */
#include "formats/Sf2Zone.h"

#include <utility>

namespace mvs
{
void Sf2Zone::set(std::uint16_t oper, std::uint16_t amount) noexcept
{
    // Unknown numbers are dropped here, which keeps the array index below in range.
    if (oper >= Sf2Generator::count)
        return;
    amounts[oper] = amount;
    present.set(oper);
}

bool Sf2Zone::has(int oper) const noexcept
{
    return oper >= 0 && oper < Sf2Generator::count && present.test(static_cast<size_t>(oper));
}

int Sf2Zone::value(int oper) const noexcept
{
    return has(oper) ? static_cast<int>(static_cast<std::int16_t>(amounts[static_cast<size_t>(oper)])) : 0;
}

int Sf2Zone::valueOr(int oper, int fallback) const noexcept
{
    return has(oper) ? value(oper) : fallback;
}

unsigned Sf2Zone::unsignedValue(int oper) const noexcept
{
    return has(oper) ? amounts[static_cast<size_t>(oper)] : 0u;
}

Sf2Zone::Range Sf2Zone::range(int oper) const noexcept
{
    Range r;
    if (!has(oper))
        return r;
    const auto amount = amounts[static_cast<size_t>(oper)];
    // The low byte is the lower bound: 0x7F3C reads as 60 to 127.
    r.low = static_cast<std::uint8_t>(amount & 0xFF);
    r.high = static_cast<std::uint8_t>(amount >> 8);
    if (r.low > r.high)
        std::swap(r.low, r.high);
    return r;
}

Sf2Zone Sf2Zone::over(const Sf2Zone& global) const noexcept
{
    // Starts from the global zone and overwrites just what this zone has, so global values survive
    // where it is silent.
    Sf2Zone merged = global;
    for (int oper = 0; oper < Sf2Generator::count; ++oper)
        if (has(oper))
            merged.set(static_cast<std::uint16_t>(oper), amounts[static_cast<size_t>(oper)]);
    return merged;
}
} // namespace mvs

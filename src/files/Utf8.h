#pragma once

#include <cstddef>

namespace mvs
{
// Strict UTF-8: no stray continuation byte, no truncated sequence, no overlong form, no
// surrogate, nothing above U+10FFFF and no NUL. The framework's own check lets overlong forms
// through, and its decoder then reads them as other characters (0xC0 0xAD as '-'), so a byte
// scan and the framework would see different text.
bool isStrictUtf8(const void* bytes, std::size_t length) noexcept;
} // namespace mvs

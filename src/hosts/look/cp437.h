// Code page 437 as Unicode: the graphic form of every byte, so that any byte of screen
// memory shows as a printable glyph and never reaches a terminal as a control code.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace rivex {

// The UTF-8 encoding of the glyph for each code.
const std::array<std::string_view, 256>& Cp437Utf8();
// The Unicode code point of each code's glyph (0 shows as a blank, 255 as a no-break space).
char32_t Cp437CodePoint(std::uint8_t code);
// The code for a Unicode code point, or -1 when code page 437 has none.
int Cp437FromUnicode(char32_t code_point);

}  // namespace rivex

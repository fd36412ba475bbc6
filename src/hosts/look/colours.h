// The colours a VGA shows: 6-bit DAC components made 8-bit, a DAC entry's colour, a text
// colour's through the attribute registers, and what a text attribute's bits show.
#pragma once

#include <cstdint>
#include <span>

namespace rivex {

// The 8-bit form of a 6-bit DAC component.
constexpr std::uint8_t Expand6To8(std::uint8_t v) {
  return static_cast<std::uint8_t>((v * 255 + 31) / 63);
}

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A text attribute as the display shows it: bits 0-3 the foreground colour, bits 4-6 the
// background, and bit 7 blinking, so that the background has three bits.
struct ShownAttribute {
  int fg, bg;
  bool blink;
};
constexpr ShownAttribute ShowAttribute(std::uint8_t attr) {
  return {attr & 15, (attr >> 4) & 7, (attr & 0x80) != 0};
}

// The colour a text colour (0-15) shows in: attribute register, then DAC entry.
Rgb TextColour(std::span<const std::uint8_t> dac, std::span<const std::uint8_t> attribute_registers,
               int colour);
// The colour of a DAC entry.
Rgb DacColour(std::span<const std::uint8_t> dac, int index);

}  // namespace rivex

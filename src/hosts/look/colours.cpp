/*
 * Looks up the colours on display, a text colour passing through its attribute register first.
 */
#include "hosts/look/colours.h"

namespace rivex {

Rgb DacColour(std::span<const std::uint8_t> dac, int index) {
  // Entries are three bytes each: index 2 reads bytes 6 to 8.
  return {Expand6To8(dac[3 * index]), Expand6To8(dac[3 * index + 1]),
          Expand6To8(dac[3 * index + 2])};
}

Rgb TextColour(std::span<const std::uint8_t> dac, std::span<const std::uint8_t> attribute_registers,
               int colour) {
  return DacColour(dac, attribute_registers[colour & 15] & 0x3F);
}

}  // namespace rivex

/*
 * Classifies the adapter from the BIOS answers and derives the cursor shape from its font height.
 * Nothing is cached, so CursorOn repeats the queries each time.
 */
#include "probe/display_probe.h"

namespace rivex {

namespace {
constexpr std::uint16_t kEgaInfoRequest = 0x0010;  // BH = 0, BL = 10h
}

bool DisplayProbe::HasEgaBios() {
  // An older BIOS hands BX back unchanged, so any difference means an EGA or VGA BIOS.
  return m_.bios.GetEgaInfo(kEgaInfoRequest).bx != kEgaInfoRequest;
}

AdapterClass DisplayProbe::QueryAdapterClass() {
  if (HasEgaBios()) {
    const std::uint8_t bh = static_cast<std::uint8_t>(m_.bios.GetEgaInfo(kEgaInfoRequest).bx >> 8);
    return bh == 0 ? AdapterClass::kEgaColour : AdapterClass::kEgaMono;
  }
  const int initial_mode = (m_.bios.Equipment() >> 4) & 3;
  return initial_mode == 3 ? AdapterClass::kMono : AdapterClass::kColour;
}

std::uint16_t DisplayProbe::FontHeight() {
  switch (QueryAdapterClass()) {
    case AdapterClass::kMono:
      return 14;
    case AdapterClass::kColour:
      return 8;
    default:
      return m_.bios.GetFontInfo(0, 0, 0).cx;  // only an EGA or VGA BIOS is asked
  }
}

void DisplayProbe::CursorOff() {
  // Bit 5 of the start line turns the cursor off.
  m_.bios.SetCursorShape(0x20, 0);
}

void DisplayProbe::CursorOn() {
  const std::uint16_t h = FontHeight();
  m_.bios.SetCursorShape(static_cast<std::uint8_t>(h - 2), static_cast<std::uint8_t>(h - 1));
}

}  // namespace rivex

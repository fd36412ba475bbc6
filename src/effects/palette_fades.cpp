#include "effects/palette_fades.h"

namespace rivex {

namespace {
bool InRetrace(Machine& m) {
  return (m.vga.In(Vga::kInputStatus) & Vga::kStatusRetrace) != 0;
}
}  // namespace

void PaletteFades::ReadPaletteEntry(std::uint8_t index, std::uint8_t& red, std::uint8_t& green,
                                    std::uint8_t& blue) {
  m_.vga.Out(Vga::kDacReadIndex, index);
  red = m_.vga.In(Vga::kDacData);
  green = m_.vga.In(Vga::kDacData);
  blue = m_.vga.In(Vga::kDacData);
}

// The index goes out for every entry; the DAC's own advance is not relied on.
void PaletteFades::WritePaletteEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green,
                                     std::uint8_t blue) {
  m_.vga.Out(Vga::kDacWriteIndex, index);
  m_.vga.Out(Vga::kDacData, red);
  m_.vga.Out(Vga::kDacData, green);
  m_.vga.Out(Vga::kDacData, blue);
}

// Returns as a retrace begins: a retrace already in progress is first let finish.
void PaletteFades::WaitRetrace() {
  while (InRetrace(m_)) {
  }
  while (!InRetrace(m_)) {
  }
}

void PaletteFades::SavePalette() {
  for (int i = 0; i < 256; ++i) {
    ReadPaletteEntry(static_cast<std::uint8_t>(i), SavedPalette[3 * i], SavedPalette[3 * i + 1],
                     SavedPalette[3 * i + 2]);
  }
}

void PaletteFades::BlackPalette() {
  WaitRetrace();
  for (int i = 0; i < 256; ++i) WritePaletteEntry(static_cast<std::uint8_t>(i), 0, 0, 0);
}

// Entry 0 is neither read nor written: it keeps whatever it holds.
void PaletteFades::FadeOut() {
  for (int step = 0; step < kFadeSteps; ++step) {
    WaitRetrace();
    for (int i = 1; i < 256; ++i) {
      std::uint8_t rgb[3];
      ReadPaletteEntry(static_cast<std::uint8_t>(i), rgb[0], rgb[1], rgb[2]);
      for (std::uint8_t& c : rgb) {
        if (c > 0) --c;
      }
      WritePaletteEntry(static_cast<std::uint8_t>(i), rgb[0], rgb[1], rgb[2]);
    }
  }
}

// A component only rises, one unit a step, and stops at its saved value.
void PaletteFades::FadeIn() {
  for (int step = 0; step < kFadeSteps; ++step) {
    WaitRetrace();
    for (int i = 0; i < 256; ++i) {
      std::uint8_t rgb[3];
      ReadPaletteEntry(static_cast<std::uint8_t>(i), rgb[0], rgb[1], rgb[2]);
      for (int c = 0; c < 3; ++c) {
        if (rgb[c] < SavedPalette[3 * i + c]) ++rgb[c];
      }
      WritePaletteEntry(static_cast<std::uint8_t>(i), rgb[0], rgb[1], rgb[2]);
    }
  }
}

// Called during a retrace, returns when that same retrace ends.
void RetraceWait::WaitRetraceEnd() {
  while (!InRetrace(m_)) {
  }
  while (InRetrace(m_)) {
  }
}

}  // namespace rivex

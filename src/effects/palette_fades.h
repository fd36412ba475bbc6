// Palette fades: every change of screen hides behind the VGA palette. The old screen
// fades to black, the new one is drawn while all colours are black, then fades back in.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.h"

namespace rivex {

// 256 entries of red, green, blue, each 0 to 63; entry i at byte 3 * i.
using Palette = std::array<std::uint8_t, kDacBytes>;

class PaletteFades {
 public:
  static constexpr int kFadeSteps = 64;

  explicit PaletteFades(Machine& machine) : m_(machine) {}

  void SavePalette();
  void BlackPalette();
  void FadeOut();
  void FadeIn();

  // The fade-in target; written only by SavePalette.
  Palette SavedPalette{};

 private:
  void ReadPaletteEntry(std::uint8_t index, std::uint8_t& red, std::uint8_t& green,
                        std::uint8_t& blue);
  void WritePaletteEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green,
                         std::uint8_t blue);
  void WaitRetrace();

  Machine& m_;
};

// The retrace wait the menus make before each key read and the pager before each redraw.
class RetraceWait {
 public:
  explicit RetraceWait(Machine& machine) : m_(machine) {}
  void Init() {}  // nothing to set up

  // Returns when the vertical retrace in progress, or else the next one, has ended.
  void WaitRetraceEnd();

 private:
  Machine& m_;
};

}  // namespace rivex

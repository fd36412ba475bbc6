// The farewell show: the logo picture fades in and out, then the farewell text screen with
// its two credit lines fades in, and the program ends.
#pragma once

#include <cstdint>

#include "effects/palette_fades.h"
#include "platform/machine.h"
#include "probe/display_probe.h"
#include "writers/direct_writer.h"

namespace rivex {

class Farewell {
 public:
  Farewell(Machine& machine, PaletteFades& fades, DirectWriter& direct, DisplayProbe& probe)
      : m_(machine), fades_(fades), direct_(direct), probe_(probe) {}

  // Runs the whole show from the issue menu on screen, then ends the program with 0.
  [[noreturn]] void FarewellShow();

  // Mode 13h through the BIOS, then the logo's palette in one block load.
  void SetPictureMode();
  void ShowPicture();
  // 64,000 bytes from `source` to the start of the picture memory.
  void CopyToPictureMemory(const std::uint8_t* source);
  // The farewell screen over all 2,000 cells of the colour text memory.
  void RestoreFarewellScreen();

 private:
  Machine& m_;
  PaletteFades& fades_;
  DirectWriter& direct_;
  DisplayProbe& probe_;
};

}  // namespace rivex

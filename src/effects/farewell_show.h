// The farewell show: the logo picture, then the farewell text screen; ends the program.
#pragma once

#include "effects/palette_fades.h"
#include "platform/machine.h"
#include "probe/display_probe.h"
#include "writers/direct_writer.h"

namespace rivex {

// Unfinished: only the end of the show, with exit code 0, is here.
class Farewell {
 public:
  Farewell(Machine& machine, PaletteFades& fades, DirectWriter& direct, DisplayProbe& probe)
      : m_(machine), fades_(fades), direct_(direct), probe_(probe) {}
  [[noreturn]] void FarewellShow() { m_.dos.Exit(0); }

 private:
  Machine& m_;
  [[maybe_unused]] PaletteFades& fades_;
  [[maybe_unused]] DirectWriter& direct_;
  [[maybe_unused]] DisplayProbe& probe_;
};

}  // namespace rivex

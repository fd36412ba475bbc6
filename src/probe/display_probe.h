// The display probe: hides and shows the hardware cursor. Showing it draws an underline
// in the cell's bottom two scan lines, so the probe finds the adapter and its font height.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace rivex {

enum class AdapterClass : std::uint8_t {
  kMono = 0,     // monochrome adapter without an EGA or VGA BIOS
  kColour = 1,   // colour adapter without an EGA or VGA BIOS
  kEgaMono = 2,  // EGA or VGA with a monochrome display
  kEgaColour = 3,
};

class DisplayProbe {
 public:
  explicit DisplayProbe(Machine& machine) : m_(machine) {}
  void Init() {}  // the probe asks the BIOS afresh at every call

  void CursorOff();
  void CursorOn();
  AdapterClass QueryAdapterClass();
  bool HasEgaBios();
  std::uint16_t FontHeight();

 private:
  Machine& m_;
};

}  // namespace rivex

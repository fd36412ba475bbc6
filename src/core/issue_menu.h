// The issue menu: title art, the program's name, and the catalogued issues to choose from.
#pragma once

#include <cstdint>

#include "core/flush_keyboard.h"
#include "core/issue_catalogue.h"
#include "effects/farewell_show.h"
#include "effects/palette_fades.h"
#include "platform/machine.h"

namespace rivex {

// Unfinished: shows an empty screen and ends the program on Esc.
class IssueMenuScreen {
 public:
  IssueMenuScreen(Machine& machine, PaletteFades& fades, Farewell& farewell)
      : m_(machine), fades_(fades), farewell_(farewell) {}
  std::int16_t IssueMenu() {
    fades_.SavePalette();
    fades_.BlackPalette();
    m_.console.ClearWindow();
    fades_.FadeIn();
    for (;;) {
      FlushKeyboard(m_);
      if (m_.keyboard.ReadKey() == 27) farewell_.FarewellShow();
    }
  }

 private:
  Machine& m_;
  PaletteFades& fades_;
  Farewell& farewell_;
};

}  // namespace rivex

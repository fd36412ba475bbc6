// The issue menu: title art, the program's name, and the catalogued issues to choose from.
// The program's first screen, and the one it comes back to after every issue.
#pragma once

#include <cstdint>

#include "core/issue_catalogue.h"
#include "effects/farewell_show.h"
#include "effects/palette_fades.h"
#include "effects/title_screens.h"
#include "platform/bounded_string.h"
#include "platform/machine.h"
#include "probe/display_probe.h"
#include "writers/colour_writer.h"
#include "writers/direct_writer.h"
#include "writers/menu_frame.h"

namespace rivex {

// The number an issue file's name stands for: its extension read as a number, 0 when the
// extension is not one (ZYRAN.0AB) or there is none.
std::int16_t IssueNumberOf(const BoundedString<12>& file_name);

class IssueMenuScreen {
 public:
  static constexpr int kListRows = 7;
  static constexpr int kFirstListRow = 8;

  IssueMenuScreen(Machine& machine, PaletteFades& fades, RetraceWait& retrace, DirectWriter& direct,
                  ColourWriter& colour, DisplayProbe& probe, TitleScreens& titles,
                  Farewell& farewell, const IssueCatalogue& catalogue)
      : m_(machine),
        fades_(fades),
        retrace_(retrace),
        direct_(direct),
        colour_(colour),
        probe_(probe),
        titles_(titles),
        farewell_(farewell),
        catalogue_(catalogue) {}

  // Shows the menu and returns the chosen issue's number on Enter, with the screen faded
  // out, cleared and in a fresh text mode 3. On Esc the farewell show ends the program.
  std::int16_t IssueMenu();

  // The list state, set afresh by every call: the selection starts on the first issue.
  std::int8_t TopEntry = 1;
  std::int8_t LastEntry = 0;
  std::int8_t SelectedEntry = 1;

 private:
  void DrawScreen();
  void DrawList();

  Machine& m_;
  PaletteFades& fades_;
  RetraceWait& retrace_;
  DirectWriter& direct_;
  ColourWriter& colour_;
  DisplayProbe& probe_;
  TitleScreens& titles_;
  Farewell& farewell_;
  const IssueCatalogue& catalogue_;
};

}  // namespace rivex

/*
 * Draws the menu rules through the console and builds the title as coded text, which shows its
 * colours only through ColourWriter.
 */
#include "writers/menu_frame.h"

#include <string>

namespace rivex {

void DrawMenuRules(Machine& m, int title_row, int help_row) {
  const std::string rule_line(kScreenColumns, kLineChar);
  m.console.SetForeground(8);
  m.console.SetBackground(0);
  m.console.WindowGoto(1, title_row);
  m.console.Write(rule_line);
  m.console.WindowGoto(1, help_row);
  m.console.Write(rule_line);
}

String255 MenuTitleLine() {
  String255 title("~13");
  title.Append(ProgramName.view());
  // Two digits, as a code takes up the two characters after "~".
  title.Append("~08");
  title.Append(kLineChar);
  title.Append("~13");
  title.Append(ProgramVersion.view());
  return title;
}

}  // namespace rivex

// The title art behind the two menus, drawn by writing its built-in lines to AnsiOut,
// whose device interprets the escape sequences in them.
#pragma once

#include "ansi/text_device.h"

namespace rivex {

class TitleScreens {
 public:
  explicit TitleScreens(AnsiDevice& ansi) : ansi_(ansi) {}

  // Clears the window and draws rows 1 to 5 and 16 to 24; leaves the cursor at column 1
  // of row 25 and ConsoleAttr 7.
  void DrawIssueArt();
  // On a cleared window, draws rows 15 to 25 and scrolls them up to rows 14 to 24; leaves
  // the cursor at column 1 of row 25 and ConsoleAttr 7.
  void DrawArticleArt();

 private:
  AnsiDevice& ansi_;
};

}  // namespace rivex

// The title art behind the two menus, drawn through AnsiOut.
#pragma once

#include "ansi/text_device.h"
#include "platform/machine.h"

namespace rivex {

// Unfinished: the art comes with the built-in assets.
class TitleScreens {
 public:
  TitleScreens(Machine& machine, AnsiDevice& ansi) : m_(machine), ansi_(ansi) {}
  void DrawIssueArt() {}
  void DrawArticleArt() {}

 private:
  [[maybe_unused]] Machine& m_;
  [[maybe_unused]] AnsiDevice& ansi_;
};

}  // namespace rivex

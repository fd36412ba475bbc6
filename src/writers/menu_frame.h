// What both menus draw over their title art: two rules of line characters, with the
// program's name and version centred on the first.
#pragma once

#include "platform/bounded_string.h"
#include "platform/machine.h"

namespace rivex {

// Shown in the title lines of both menus; the version has a capital letter O.
inline constexpr BoundedString<12> ProgramName{"Rivex"};
inline constexpr BoundedString<12> ProgramVersion{"1.O1"};

inline constexpr char kLineChar = '\xC4';  // a horizontal line in code page 437

// The rule, 80 line characters in colour 8 on black, written through the console on the
// title row and on the help row.
void DrawMenuRules(Machine& machine, int title_row, int help_row);

// The title line: the name and version in colour 13, the line character between in 8.
String255 MenuTitleLine();

}  // namespace rivex

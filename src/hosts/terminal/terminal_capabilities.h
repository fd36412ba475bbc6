// Which of the sequences the renderer draws with the terminal takes, as its terminfo entry
// says: a way of drawing that needs one the entry lacks is never chosen.
#pragma once

namespace rivex {

struct TerminalCapabilities {
  // Cells erased or scrolled in take the background in force (bce); without it they take
  // the terminal's own default background, so blanks must be written.
  bool back_colour_erase = true;
  bool erase_characters = true;     // ECH, CSI n X
  bool erase_line = true;           // EL, CSI K
  bool erase_display = true;        // ED, CSI 2 J
  bool scroll_region = true;        // DECSTBM, CSI top ; bottom r
  bool scroll_lines = true;         // SU and SD, CSI n S and CSI n T
  bool reverse_index = true;        // RI, ESC M
  bool insert_delete_lines = true;  // IL and DL, CSI n L and CSI n M
  bool row_absolute = true;         // VPA, CSI n d
  bool column_absolute = true;      // CHA, CSI n G
  bool relative_moves = true;       // CUU, CUD, CUF and CUB with a count, CSI n A to D
  friend bool operator==(const TerminalCapabilities&, const TerminalCapabilities&) = default;
};

// The capabilities of the terminal `term` names, from its terminfo entry: each holds only
// where the entry has it in the form the renderer writes. Where there is no entry to read
// (no name, a name that has none, or one that could reach outside the database, such as a
// path), every capability holds, as in the terminals of today.
TerminalCapabilities CapabilitiesOfTerminal(const char* term);

}  // namespace rivex

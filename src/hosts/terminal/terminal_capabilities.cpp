#include "hosts/terminal/terminal_capabilities.h"

#include <unistd.h>

#include <string>
#include <string_view>

// Last: the terminfo header defines a macro for every capability's name.
#include <term.h>

namespace rivex {

namespace {

// A name as terminfo entries are named: letters, digits and a few marks, never a path.
bool PlainName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name[0] == '.' || name[0] == '-') return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '+' || c == '_';
    if (!plain) return false;
  }
  return true;
}

// The entry's string capability `name`, or empty where it has none.
std::string_view Entry(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// What a capability writes, without the padding ("$<5>") that terminals of old needed.
std::string WithoutPadding(std::string_view written) {
  std::string out;
  for (std::size_t at = 0; at < written.size(); ++at) {
    const std::size_t end = written.substr(at, 2) == "$<" ? written.find('>', at) : written.npos;
    if (end != written.npos) {
      at = end;
    } else {
      out += written[at];
    }
  }
  return out;
}

// Whether the capability, given `a` (and `b`), is the sequence `expected`.
bool Writes(const char* name, std::string_view expected, int a = 0, int b = 0) {
  const std::string_view value = Entry(name);
  if (value.empty()) return false;
  const char* written = tiparm(value.data(), a, b);
  return written != nullptr && WithoutPadding(written) == expected;
}

}  // namespace

TerminalCapabilities CapabilitiesOfTerminal(const char* term) {
  TerminalCapabilities has;
  if (term == nullptr || !PlainName(term)) return has;
  int error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != 0) return has;  // no entry
  has.back_colour_erase = tigetflag("bce") > 0;
  has.erase_characters = Writes("ech", "\x1b[5X", 5);
  has.erase_line = Writes("el", "\x1b[K");
  has.erase_display =
      Writes("ed", "\x1b[J") || WithoutPadding(Entry("clear")).find("\x1b[2J") != std::string::npos;
  has.scroll_region = Writes("csr", "\x1b[3;10r", 2, 9);
  has.scroll_lines = Writes("indn", "\x1b[5S", 5) && Writes("rin", "\x1b[5T", 5);
  has.reverse_index = Writes("ri", "\x1bM");
  has.insert_delete_lines = Writes("il", "\x1b[5L", 5) && Writes("dl", "\x1b[5M", 5);
  has.row_absolute = Writes("vpa", "\x1b[5d", 4);
  has.column_absolute = Writes("hpa", "\x1b[5G", 4);
  has.relative_moves = Writes("cuu", "\x1b[5A", 5) && Writes("cud", "\x1b[5B", 5) &&
                       Writes("cuf", "\x1b[5C", 5) && Writes("cub", "\x1b[5D", 5);
  del_curterm(cur_term);
  return has;
}

}  // namespace rivex

#include "hosts/terminal/terminal_capabilities.h"

#include <gtest/gtest.h>

namespace rivex {
namespace {

TerminalCapabilities Without(std::initializer_list<bool TerminalCapabilities::*> lacking) {
  TerminalCapabilities can;
  for (bool TerminalCapabilities::*capability : lacking) can.*capability = false;
  return can;
}

using C = TerminalCapabilities;

// Entries of the terminfo database every system has, each as it reads; where there is no
// entry to read, everything holds.
TEST(TerminalCapabilities, EachComesFromTheTerminalsEntry) {
  const struct {
    const char* term;
    TerminalCapabilities can;
  } cases[] = {
      {"xterm-256color", {}},
      {"screen", Without({&C::back_colour_erase, &C::erase_characters})},
      {"linux", Without({&C::scroll_lines})},
      // The padding of old terminals is no part of the sequence.
      {"vt100", Without({&C::back_colour_erase, &C::erase_characters, &C::scroll_lines,
                         &C::insert_delete_lines, &C::row_absolute, &C::column_absolute})},
      {"no-such-terminal-anywhere", {}},
      {nullptr, {}},
      {"", {}},
      // A path is never read as an entry, though this one names screen's.
      {"/lib/terminfo/s/screen", {}},
      {"../s/screen", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CapabilitiesOfTerminal(c.term), c.can) << (c.term ? c.term : "no TERM");
  }
}

}  // namespace
}  // namespace rivex

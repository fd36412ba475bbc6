// build/rivex: the magazine reader in a terminal. The exit status is the program's exit
// code, or 128 + the number of the signal that ended it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>

#include "core/program.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/terminal/tty.h"
#include "platform/machine.h"

namespace {

constexpr const char* kUsage = "usage: rivex [--help]\n";
constexpr const char* kHelp =
    "usage: rivex [--help]\n"
    "\n"
    "Reads the disk magazine in the current folder (ZYRAN.0nn and ZYRAN_C.0nn) in a\n"
    "terminal of at least 80x25.\n"
    "\n"
    "  issue menu    Up, Down choose   Enter open    Esc quit, with the farewell show\n"
    "  article menu  Up, Down choose   Enter read    Esc back to the issues\n"
    "  pager         Up, Down a line   PgUp, PgDn a page   Esc back to the articles\n"
    "\n"
    "Esc is the way out; Ctrl-C is a key like any other, as it was on the PC.\n"
    "Ctrl-Z suspends the reader as it does any program.\n";

// Whether TERM names a terminal that can show a full screen.
bool TerminalCanShowScreens() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    std::fprintf(stderr, "rivex: unknown argument '%s'\n%s", argv[i], kUsage);
    return 2;
  }
  if (!rivex::Tty::StandardStreamsAreTerminals()) {
    std::fputs("rivex: standard input and output must be a terminal\n", stderr);
    return 1;
  }
  if (!TerminalCanShowScreens()) {
    std::fputs("rivex: this terminal cannot show a full screen (TERM is dumb or not set)\n",
               stderr);
    return 1;
  }
  try {
    rivex::TerminalHost host(rivex::TerminalHost::OptionsFromEnvironment());
    try {
      rivex::Machine machine(host);
      rivex::Program program(machine);
      const int status = program.Run();
      host.Finish(machine.CurrentFrame(), status);
      return status;
    } catch (const rivex::TerminalSignalled& ended) {
      host.Leave();
      return 128 + ended.signal;
    }
  } catch (const std::exception& e) {  // the host has given the terminal back by now
    std::fprintf(stderr, "rivex: %s\n", e.what());
  } catch (...) {
    std::fputs("rivex: unexpected failure\n", stderr);
  }
  return 1;
}

// build/rivex: the magazine reader in a terminal. The exit status is the program's exit
// code, or 128 + the number of the signal that ended it.
#include <cstdio>
#include <exception>

#include "core/program.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/terminal/tty.h"
#include "platform/machine.h"

int main() {
  if (!rivex::Tty::StandardStreamsAreTerminals()) {
    std::fputs("rivex: standard input and output must be a terminal\n", stderr);
    return 1;
  }
  try {
    rivex::TerminalHost host;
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

// build/rivex: the magazine reader in a terminal.
#include <unistd.h>

#include <cstdio>

#include "core/program.h"
#include "hosts/terminal/terminal_host.h"
#include "platform/machine.h"

int main() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("rivex: standard input and output must be a terminal\n", stderr);
    return 1;
  }
  rivex::TerminalHost host;
  rivex::Machine machine(host);
  rivex::Program program(machine);
  const int status = program.Run();
  host.Finish(machine.CurrentFrame(), status);
  return status;
}

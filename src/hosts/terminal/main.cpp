// build/rivex: the magazine reader in a terminal. The exit status is the program's exit
// code, or 128 + the number of the signal that ended it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>

#include "core/program.h"
#include "hosts/archive/zip_folder.h"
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
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (path == nullptr && !arg.empty() && arg[0] != '-') {
      path = argv[i];
      continue;
    }
    std::fprintf(stderr, "rivex: unknown argument '%s'\n%s", argv[i], kUsage);
    return 2;
  }
  // The folder DOS reads: a folder is entered; an archive is opened and read through here,
  // so that a damaged one ends before the terminal is taken.
  std::unique_ptr<rivex::DosFolder> folder;
  if (path != nullptr) {
    struct stat st {};
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
      if (chdir(path) != 0) {
        std::fprintf(stderr, "rivex: %s: %s\n%s", path, std::strerror(errno), kUsage);
        return 2;
      }
    } else {
      try {
        folder = rivex::OpenArchive(path);
      } catch (const rivex::ArchiveError& e) {
        std::fprintf(stderr, "rivex: %s\n%s", e.what(), kUsage);
        return 2;
      }
    }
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
    rivex::TerminalHost host;
    try {
      rivex::Machine machine(host, {}, std::move(folder));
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

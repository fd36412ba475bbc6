// build/rivex-vga: the magazine reader in a window, as a VGA monitor showed it. The exit
// status is the program's exit code; closing the window ends the process with 0.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "core/program.h"
#include "hosts/vga/vga_host.h"
#include "platform/machine.h"

namespace {

constexpr int kMaxFactor = 16;

constexpr const char* kUsage = "usage: rivex-vga [--scale N] [DIR]\n";
constexpr const char* kHelp =
    "usage: rivex-vga [--scale N] [DIR]\n"
    "\n"
    "Reads the disk magazine in DIR (default: the current folder; ZYRAN.0nn and\n"
    "ZYRAN_C.0nn) in a window that shows it as a VGA monitor did.\n"
    "\n"
    "  --scale N     the window at N times 720x540 (default: the largest that fits)\n"
    "\n"
    "  issue menu    Up, Down choose   Enter open    Esc quit, with the farewell show\n"
    "  article menu  Up, Down choose   Enter read    Esc back to the issues\n"
    "  pager         Up, Down a line   PgUp, PgDn a page   Esc back to the articles\n"
    "  Alt+Enter     full screen, and back\n"
    "\n"
    "Once the magazine has ended, the window keeps its last screen until a key is\n"
    "pressed. Closing the window ends the reader at once.\n";

int UsageError(const std::string& what) {
  std::fprintf(stderr, "rivex-vga: %s\n%s", what.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int factor = 0;
  const char* folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--scale") {
      if (i + 1 == argc) return UsageError("--scale needs a number");
      const std::string_view value = argv[++i];
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), factor);
      if (error != std::errc() || end != value.data() + value.size() || factor < 1 ||
          factor > kMaxFactor) {
        return UsageError("--scale takes a whole number from 1 to " + std::to_string(kMaxFactor) +
                          ", not '" + std::string(value) + "'");
      }
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      return UsageError("unknown option '" + std::string(arg) + "'");
    }
    if (arg == "--") {
      if (i + 1 < argc) folder = argv[++i];
      if (i + 1 < argc) return UsageError("one folder at most");
      break;
    }
    if (folder != nullptr) return UsageError("one folder at most");
    folder = argv[i];
  }
  // The program finds its issues in the current folder, as it did under DOS.
  if (folder != nullptr && chdir(folder) != 0) {
    std::fprintf(stderr, "rivex-vga: cannot open the folder '%s': %s\n", folder,
                 std::strerror(errno));
    return 1;
  }
  try {
    rivex::VgaHost host(factor);
    try {
      rivex::Machine machine(host);
      rivex::Program program(machine);
      const int status = program.Run();
      host.Finish(machine.CurrentFrame(), status);
      return status;
    } catch (const rivex::WindowClosed&) {
      return 0;
    }
  } catch (const std::exception& e) {  // no window to be had, among others
    std::fprintf(stderr, "rivex-vga: %s\n", e.what());
  } catch (...) {
    std::fputs("rivex-vga: unexpected failure\n", stderr);
  }
  return 1;
}

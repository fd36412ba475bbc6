// build/rivex-vga: the magazine reader in a window, as a VGA monitor showed it. The exit
// status is the program's exit code; closing the window ends the process with 0, a command
// line it cannot follow with kUsageStatus.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/program.h"
#include "hosts/archive/zip_folder.h"
#include "hosts/messages/message_text.h"
#include "hosts/messages/program_end.h"
#include "hosts/vga/vga_host.h"
#include "platform/machine.h"

namespace {

constexpr int kMaxFactor = 16;

constexpr const char* kUsage =
    "usage: rivex-vga [--scale N] [--] [DIR | ARCHIVE.zip] | -h | --help\n";
constexpr const char* kHelp =
    "usage: rivex-vga [--scale N] [--] [DIR | ARCHIVE.zip]\n"
    "       rivex-vga -h | --help\n"
    "\n"
    "Reads the disk magazine in DIR (default: the current folder; ZYRAN.0nn and\n"
    "ZYRAN_C.0nn), or in a ZIP archive of them, in a window that shows it as a VGA\n"
    "monitor did.\n"
    "\n"
    "  --scale N     the window at N times 720x540, N from 1 to 16 (default: the\n"
    "                largest that fits)\n"
    "  -h, --help    this text\n"
    "  --            what follows is the folder or archive, even if it starts with -\n"
    "\n"
    "  issue menu    Up, Down choose   Enter open    Esc quit, with the farewell show\n"
    "  article menu  Up, Down choose   Enter read    Esc back to the issues\n"
    "  pager         Up, Down a line   PgUp, PgDn a page   Esc back to the articles\n"
    "  Alt+Enter     full screen, and back\n"
    "\n"
    "Once the magazine has ended, the window keeps its last screen until a key is\n"
    "pressed. Closing the window ends the reader at once.\n";

// A message names the user's paths and arguments: none of their bytes reaches the terminal
// raw.
void Say(const std::string& message) {
  std::fprintf(stderr, "rivex-vga: %s\n", rivex::VisibleText(message).c_str());
}

int UsageError(const std::string& what) {
  Say(what);
  std::fputs(kUsage, stderr);
  return rivex::kUsageStatus;
}

// The folder DOS reads, as the terminal reader takes it: a folder is entered, anything else
// is opened as a ZIP archive (a FIFO or a device is refused there). Nothing when it cannot
// be, after saying why.
std::optional<std::unique_ptr<rivex::DosFolder>> FolderNamed(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    if (chdir(path.c_str()) == 0) return std::unique_ptr<rivex::DosFolder>();
    Say("cannot open the folder '" + path + "': " + std::strerror(errno));
    return std::nullopt;
  }
  try {
    return rivex::OpenArchive(path);
  } catch (const rivex::ArchiveError& e) {
    // The archive's message starts with its name, which this one gives already; where it
    // shows the name otherwise, its message is given as it is.
    std::string why = e.what();
    if (const std::string named = rivex::VisibleText(path) + ": "; why.starts_with(named)) {
      Say("cannot open the folder '" + path + "': " + why.substr(named.size()));
    } else {
      Say(why);
    }
    return std::nullopt;
  }
}

// What the command line asks for: the window's scale (0: the largest that fits) and the
// folder or archive, or an exit status at once (help, a usage error).
struct WindowCommandLine {
  int factor = 0;
  const char* folder = nullptr;
  std::optional<int> status;
};

// The value of --scale, or the usage error's status.
std::optional<int> ParseFactor(std::string_view value, int& factor) {
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), factor);
  if (error != std::errc() || end != value.data() + value.size() || factor < 1 ||
      factor > kMaxFactor) {
    return UsageError("--scale takes a whole number from 1 to " + std::to_string(kMaxFactor) +
                      ", not '" + std::string(value) + "'");
  }
  return std::nullopt;
}

WindowCommandLine ParseWindowCommandLine(int argc, char** argv) {
  WindowCommandLine line;
  const auto done = [&line](int status) {
    line.status = status;
    return line;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return done(0);
    }
    if (arg == "--scale") {
      if (i + 1 == argc) return done(UsageError("--scale needs a number"));
      if (const auto status = ParseFactor(argv[++i], line.factor)) return done(*status);
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      return done(UsageError("unknown option '" + std::string(arg) + "'"));
    }
    if (arg == "--") {
      if (i + 1 < argc) line.folder = argv[++i];
      if (i + 1 < argc) return done(UsageError("one folder at most"));
      break;
    }
    if (line.folder != nullptr) return done(UsageError("one folder at most"));
    line.folder = argv[i];
  }
  return line;
}

// The program run in a window of `factor` on the DOS folder; what stays to say goes to
// stderr once the window is gone.
int ReadInWindow(int factor, std::unique_ptr<rivex::DosFolder> dos_folder) {
  const auto* archive = dynamic_cast<const rivex::ZipFolder*>(dos_folder.get());
  try {
    rivex::VgaHost host(factor);
    try {
      rivex::Machine machine(host, {}, std::move(dos_folder));
      rivex::Program program(machine);
      const int status = program.Run();
      host.Finish(machine.CurrentFrame(), status);
      // The report has gone with the window: what it said stays on stderr.
      const std::vector<std::string> notes =
          archive != nullptr ? archive->Notes() : std::vector<std::string>();
      for (const std::string& words :
           rivex::WordsAfterTheRun(status, machine.dos.FileAtExit(), notes)) {
        Say(words);
      }
      return status;
    } catch (const rivex::WindowClosed&) {
      return 0;
    }
  } catch (const std::exception& e) {  // no window to be had, among others
    Say(e.what());
  } catch (...) {
    std::fputs("rivex-vga: unexpected failure\n", stderr);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const WindowCommandLine line = ParseWindowCommandLine(argc, argv);
  if (line.status) return *line.status;
  // The program finds its issues in the current folder, as it did under DOS, or in the
  // archive's.
  std::unique_ptr<rivex::DosFolder> dos_folder;
  if (line.folder != nullptr) {
    auto named = FolderNamed(line.folder);
    if (!named) return 1;
    dos_folder = std::move(*named);
  }
  return ReadInWindow(line.factor, std::move(dos_folder));
}

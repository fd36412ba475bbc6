/*
 * Reads the arguments once, left to right, into a CommandLine, and holds the usage and help texts.
 * The first argument it cannot take ends the pass with a usage error, even after a help or version
 * request; otherwise the last such request decides the action. The program's own name must not be
 * among the arguments, for it would be taken as the path.
 */
#include "hosts/terminal/command_line.h"

namespace rivex {

const char* const kUsageLine = "usage: rivex [--] [DIR | ARCHIVE.zip] | -h | --help | --version";

// Shows the options of kUsageLine over two lines, so a new option changes both texts and
// ParseCommandLine.
const char* const kHelpText =
    "usage: rivex [--] [DIR | ARCHIVE.zip]\n"
    "       rivex -h | --help | --version\n"
    "\n"
    "Reads the disk magazine Zyran (issue files ZYRAN.0nn with their contents files\n"
    "ZYRAN_C.0nn) in DIR, in a ZIP archive, or in the current folder, in a terminal\n"
    "of at least 80x25.\n"
    "\n"
    "  -h, --help    this text\n"
    "  --version     the reader's version and the build's\n"
    "  --            what follows is the folder or archive, even if it starts with -\n"
    "\n"
    "  issue menu    Up, Down choose   Enter open    Esc quit, with the farewell show\n"
    "  article menu  Up, Down choose   Enter read    Esc back to the issues\n"
    "  pager         Up, Down a line   PgUp, PgDn a page   Esc back to the articles\n"
    "\n"
    "Esc is the way out; Ctrl-C is a key like any other, as it was on the PC.\n"
    "Ctrl-Z suspends the reader as it does any program.\n"
    "\n"
    "An archive is read in place; where several of its folders hold issues, name one\n"
    "as ARCHIVE.zip/FOLDER.\n"
    "\n"
    "Environment: RIVEX_COLOR=truecolor|256|16 sets the colours the terminal is sent,\n"
    "RIVEX_GRAPHICS=kitty|sixel|blocks how the farewell logo is drawn,\n"
    "RIVEX_PALETTE=on|off whether fades change the terminal's own palette.\n";

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  const auto fail = [&line](std::string error) {
    line.action = CommandLine::Action::kUsageError;
    line.error = std::move(error);
    return line;
  };
  // A flag of its own, as an empty first argument leaves line.path empty yet still counts as the
  // one path.
  bool path_given = false, options_ended = false;
  for (const std::string& arg : arguments) {
    if (!options_ended && (arg == "--help" || arg == "-h")) {
      line.action = CommandLine::Action::kHelp;
    } else if (!options_ended && arg == "--version") {
      line.action = CommandLine::Action::kVersion;
    } else if (!options_ended && arg == "--") {
      options_ended = true;
    } else if (!options_ended && arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is too short to come here and is taken as a path.
      return fail("unknown option '" + arg + "'");
    } else if (path_given) {
      return fail("one folder or archive at a time, not '" + line.path + "' and '" + arg + "'");
    } else {
      line.path = arg;
      path_given = true;
    }
  }
  // An empty line.path stands for the current folder, so an empty argument would otherwise pass
  // for none at all.
  if (path_given && line.path.empty()) return fail("an empty path names no folder");
  return line;
}

}  // namespace rivex

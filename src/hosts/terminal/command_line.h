// build/rivex's own command line: the emulated program takes none, so what it names is the
// folder the program sees, or a request for the help or the version.
#pragma once

#include <string>
#include <vector>

namespace rivex {

struct CommandLine {
  enum class Action { kRead, kHelp, kVersion, kUsageError };
  Action action = Action::kRead;
  std::string path;   // the magazine's folder or archive; empty: the current folder
  std::string error;  // for a usage error: the problem, in one line
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage line, and the whole help.
extern const char* const kUsageLine;
extern const char* const kHelpText;

}  // namespace rivex

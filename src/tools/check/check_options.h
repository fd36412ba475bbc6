// The command line of build/rivex-check: what to check and in which form to say it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tools/check/magazine_check.h"

namespace rivex {

struct CheckOptions {
  bool json = false;
  std::vector<std::string> paths;  // folders and files; none: the current folder
};
struct CheckHelp {};
struct CheckVersion {};
struct CheckUsageError {
  std::string message;
};

std::variant<CheckOptions, CheckHelp, CheckVersion, CheckUsageError> ParseCheckArguments(
    std::span<const std::string_view> args);

// The folders to read for the paths: each folder named whole, and the folder of each named
// file with the files named in it. A path that is neither, or a file that is neither an
// issue file nor a contents file, is an error that names it.
std::variant<std::vector<CheckRequest>, CheckUsageError> PlanChecks(
    const std::vector<std::string>& paths);

extern const char* const kCheckUsage;
extern const char* const kCheckHelp;

}  // namespace rivex

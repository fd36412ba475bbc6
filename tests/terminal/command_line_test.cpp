/*
 * Runs ParseCommandLine over a table of argument lists and compares the action, path and error
 * text it returns with what each row wants.
 */
#include "hosts/terminal/command_line.h"

#include <gtest/gtest.h>

namespace rivex {
namespace {

TEST(CommandLine, NamesAFolderOrAsksForHelpOrTheVersion) {
  using Action = CommandLine::Action;
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::string path, error;
  };
  // A path already read is kept whatever follows it: "mags" then "-h" asks for help with path
  // "mags", and "a" then "b" is an error with path "a".
  const Case cases[] = {
      {{}, Action::kRead, "", ""},
      {{"mags"}, Action::kRead, "mags", ""},
      {{"--help"}, Action::kHelp, "", ""},
      {{"mags", "-h"}, Action::kHelp, "mags", ""},
      {{"--version"}, Action::kVersion, "", ""},
      {{"--", "-odd-name"}, Action::kRead, "-odd-name", ""},
      {{"-"}, Action::kRead, "-", ""},
      {{"--colour"}, Action::kUsageError, "", "unknown option '--colour'"},
      {{"a", "b"}, Action::kUsageError, "a", "one folder or archive at a time, not 'a' and 'b'"},
      {{""}, Action::kUsageError, "", "an empty path names no folder"},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    std::string what;
    // Brackets tell an empty argument, "[]", from no arguments at all, which leave the label
    // empty.
    for (const std::string& a : c.arguments) what += "[" + a + "]";
    EXPECT_EQ(line.action, c.action) << what;
    EXPECT_EQ(line.path, c.path) << what;
    EXPECT_EQ(line.error, c.error) << what;
  }
}

}  // namespace
}  // namespace rivex

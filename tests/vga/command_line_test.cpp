// build/rivex-vga before it opens a window: its arguments, its folder, and a machine with
// no display to open one on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "vga/child_process.h"

namespace rivex {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::EnvChanges;
using testing::VgaBinary;

// No display of any kind: SDL's video drivers all find nothing to open.
const EnvChanges kNoDisplay = {{"DISPLAY", std::nullopt},
                               {"WAYLAND_DISPLAY", std::nullopt},
                               {"SDL_VIDEODRIVER", std::nullopt}};

struct Ended {
  int status;
  std::string output;
};

Ended RunVga(const std::vector<std::string>& args, const EnvChanges& env,
             const std::string& folder = {}) {
  std::vector<std::string> argv = {VgaBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess child(argv, env, folder);
  EXPECT_TRUE(child.started());
  const std::optional<int> status = child.WaitForEnd(20s);
  EXPECT_TRUE(status.has_value()) << "rivex-vga did not end";
  return {status.value_or(-1), child.output()};
}

TEST(VgaCommandLine, HelpPrintsTheUsage) {
  const Ended ended = RunVga({"--help"}, kNoDisplay);
  EXPECT_EQ(ended.status, 0);
  EXPECT_NE(ended.output.find("usage: rivex-vga [--scale N] [--] [DIR | ARCHIVE.zip]"), std::string::npos)
      << ended.output;
  EXPECT_NE(ended.output.find("Alt+Enter"), std::string::npos) << ended.output;
}

TEST(VgaCommandLine, WrongArgumentsAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  for (const Case& c :
       {Case{{"--frobnicate"}, "unknown option '--frobnicate'"},
        Case{{"one", "two"}, "one folder at most"}, Case{{"--scale"}, "--scale needs a number"},
        Case{{"--scale", "0"}, "not '0'"}, Case{{"--scale", "2x"}, "not '2x'"}}) {
    const Ended ended = RunVga(c.args, kNoDisplay);
    EXPECT_EQ(ended.status, 64) << c.says;
    EXPECT_NE(ended.output.find(c.says), std::string::npos) << ended.output;
    EXPECT_NE(ended.output.find("usage:"), std::string::npos) << ended.output;
  }
}

TEST(VgaCommandLine, AFolderThatCannotBeEnteredIsNamed) {
  testing::TempDir dir;
  dir.Write("plain-file", "not a folder");
  for (const std::string& folder :
       {(dir.path() / "missing").string(), (dir.path() / "plain-file").string()}) {
    const Ended ended = RunVga({folder}, kNoDisplay);
    EXPECT_EQ(ended.status, 1) << folder;
    EXPECT_NE(ended.output.find("cannot open the folder '" + folder + "'"), std::string::npos)
        << ended.output;
  }
}

// Without a display there is no window: a message that says so, and status 1, whether SDL
// picks its driver itself or is told to use X11.
TEST(VgaCommandLine, NoDisplayIsToldAndEndsWithOne) {
  EnvChanges x11 = kNoDisplay;
  x11["SDL_VIDEODRIVER"] = "x11";
  for (const EnvChanges& env : {kNoDisplay, x11}) {
    const std::string driver = env.at("SDL_VIDEODRIVER").value_or("unset");
    const Ended ended = RunVga({std::string(RIVEX_SOURCE_DIR) + "/examples"}, env);
    EXPECT_EQ(ended.status, 1) << "SDL_VIDEODRIVER " << driver;
    EXPECT_NE(ended.output.find("rivex-vga: cannot open a window: no video device"),
              std::string::npos)
        << "SDL_VIDEODRIVER " << driver << ": " << ended.output;
    EXPECT_NE(ended.output.find("neither DISPLAY nor WAYLAND_DISPLAY is set"), std::string::npos)
        << "SDL_VIDEODRIVER " << driver << ": " << ended.output;
  }
}

// The path is taken as the terminal reader takes it: a folder, or else an archive. A FIFO
// is refused at once (opening it must not wait for a writer), and a name with bytes a
// terminal would obey is shown in the message, never sent raw.
TEST(VgaCommandLine, WhatIsNoFolderIsOpenedAsAnArchiveAndNamedVisibly) {
  testing::TempDir dir;
  const std::string hostile = "mag\x1b]0;title\x07\x1b[2J\x9b";
  dir.Write(hostile, "not an archive");
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  const std::string shown = "mag?]0;title??[2J";
  const struct {
    std::string path;
    std::vector<std::string> says;
  } cases[] = {
      {(dir.path() / "pipe").string(),
       {"cannot open the folder '" + (dir.path() / "pipe").string() +
        "': neither a folder nor a ZIP archive"}},
      {(dir.path() / hostile).string(), {shown, ": neither a folder nor a ZIP archive"}},
      {(dir.path() / (hostile + "-gone")).string(), {shown, "-gone", "No such file or directory"}},
  };
  for (const auto& c : cases) {
    const Ended ended = RunVga({c.path}, kNoDisplay);
    EXPECT_EQ(ended.status, 1) << c.path;
    for (const std::string& said : c.says) {
      EXPECT_NE(ended.output.find(said), std::string::npos) << ended.output;
    }
    for (const char b : ended.output) {
      const auto byte = static_cast<unsigned char>(b);
      EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F)) << ended.output;
    }
  }
}

}  // namespace
}  // namespace rivex

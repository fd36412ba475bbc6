// How build/rivex ends as a process when the program fails: run in a pseudo-terminal in a
// folder whose issue cannot be opened, opened with Enter.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_child.h"
#include "support/temp_dir.h"

namespace rivex {
namespace {

using namespace std::chrono_literals;

// build/rivex as a child whose terminal is an 80x25 pty, started in `folder`.
class RivexInPty {
  testing::PtyChild pty_;

 public:
  // `environment`: NAME=value settings for the child.
  explicit RivexInPty(const std::string& folder, std::vector<std::string> environment = {})
      : pty_(80, 25, [&] {
          for (std::string& setting : environment) putenv(setting.data());
          const std::string binary = std::string(RIVEX_BINARY_DIR) + "/rivex";
          if (chdir(folder.c_str()) == 0) execl(binary.c_str(), binary.c_str(), nullptr);
          return 127;
        }) {}

  bool started() const { return pty_.started(); }

  // Types `keys` every `every` until the child ends, reading all it writes; its exit
  // status, or nothing when it has not ended within `limit`.
  std::optional<int> TypeUntilEnd(std::string_view keys, std::chrono::milliseconds every,
                                  std::chrono::milliseconds limit) {
    const auto start = std::chrono::steady_clock::now();
    auto next_keys = start + every;
    while (std::chrono::steady_clock::now() - start < limit) {
      Read(10);
      if (const std::optional<int> status = pty_.Ended()) {
        while (Read(50)) {
        }
        return status;
      }
      if (std::chrono::steady_clock::now() >= next_keys) {
        if (!pty_.Type(keys)) return std::nullopt;
        next_keys += every;
      }
    }
    return std::nullopt;
  }

  std::string& output = pty_.output;  // everything the child wrote to its terminal
  // What the terminal answers to the start-up questions (they end with the device
  // attributes request), once they have come.
  std::string answers;
  // Whether every question after a frame is answered too, as a terminal does.
  bool answers_every_frame = false;

  // Reads until `needle` has come after `from`, for `limit` at most.
  bool ReadUntil(std::string_view needle, std::size_t from = 0,
                 std::chrono::milliseconds limit = 5s) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (output.find(needle, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      Read(10);
    }
    return true;
  }
  void Signal(int s) { pty_.Signal(s); }
  // Types `bytes`, then reads what comes for `then`.
  void Type(std::string_view bytes, std::chrono::milliseconds then = 0ms) {
    pty_.Type(bytes);
    const auto until = std::chrono::steady_clock::now() + then;
    while (std::chrono::steady_clock::now() < until) Read(10);
  }
  // The exit status (1000 + n for a death by signal n), or nothing within `limit`.
  std::optional<int> Wait(std::chrono::milliseconds limit = 5s) {
    return TypeUntilEnd({}, limit + 1s, limit);
  }

 private:
  // Reads what is there within `timeout_ms`; false when nothing came.
  bool Read(int timeout_ms) {
    if (!pty_.ReadSome(timeout_ms)) return false;
    if (!answered_ && !answers.empty() && output.find("\x1b[c") != std::string::npos) {
      answered_ = true;
      asked_at_ = output.find("\x1b[c") + 3;
      pty_.Type(answers);
    }
    for (std::size_t at; answered_ && answers_every_frame &&
                         (at = output.find("\x1b[c", asked_at_)) != std::string::npos;) {
      asked_at_ = at + 3;
      pty_.Type("\x1b[?62;c");
    }
    return true;
  }
  bool answered_ = false;
  std::size_t asked_at_ = 0;  // the questions before this offset have been answered
};

// The report is the last screen, left on the terminal's main screen, and the process
// status carries the exit code: 2 for a missing contents file, 5 for one that is a FIFO
// (which a plain open would wait on for good). After it, on the main screen, one line on
// stderr says the same in words, with the file.
TEST(RivexExit, AFailedOpenEndsWithItsNumberAndTheReportOnTheScreen) {
  struct Case {
    const char* name;
    bool fifo;
    int status;
    const char* says;
  };
  for (const Case& c :
       {Case{"no contents file", false, 2, "rivex: ZYRAN_C.001: file not found (error 2)\r\n"},
        Case{"a FIFO", true, 5, "rivex: ZYRAN_C.001: access denied (error 5)\r\n"}}) {
    testing::TempDir dir;
    dir.Write("ZYRAN.001", "%ISSUE_ID no contents file\r\nSTART 1;\r\ntext\r\nEND 1;\r\n");
    if (c.fifo) {
      ASSERT_EQ(mkfifo((dir.path() / "ZYRAN_C.001").c_str(), 0600), 0);
    }
    RivexInPty rivex(dir.path().string());
    ASSERT_TRUE(rivex.started());
    // Enter is typed until the menu takes it: keys typed while it fades in are discarded.
    const std::optional<int> status = rivex.TypeUntilEnd("\r", 300ms, 20s);
    ASSERT_TRUE(status.has_value()) << c.name << ": build/rivex did not end";
    EXPECT_EQ(*status, c.status) << c.name;
    const std::size_t left = rivex.output.rfind("\x1b[?1049l");  // the alternate screen left
    ASSERT_NE(left, std::string::npos) << c.name;
    const std::string after = rivex.output.substr(left);
    for (const std::string& text : {std::string("Oh shit."), std::string("Something fucked up."),
                                    "EC: " + std::to_string(c.status), std::string("MA: 100000"),
                                    std::string("Have a nice day. :>")}) {
      EXPECT_NE(after.find(text), std::string::npos) << c.name << ": " << text;
    }
    EXPECT_TRUE(after.ends_with(c.says)) << c.name << ": " << after.substr(after.size() - 80);
    EXPECT_EQ(after.find(c.says), after.size() - std::string_view(c.says).size()) << c.name;
  }
}

// A terminal's palette as it answers for it: entry k is rgb:1111/2222/kkkk.
std::string PaletteAnswersOfATerminal() {
  std::string answers;
  for (int k = 0; k < 16; ++k) {
    answers += "\x1b]4;" + std::to_string(k) + ";rgb:1111/2222/" +
               std::string(4, "0123456789abcdef"[k]) + "\x1b\\";
  }
  return answers + "\x1b[?62;c";
}
// The one string that gives that palette back.
std::string ThatPaletteGivenBack() {
  std::string bytes = "\x1b]4";
  for (int k = 0; k < 16; ++k) {
    bytes += ";" + std::to_string(k) + ";rgb:1111/2222/" + std::string(4, "0123456789abcdef"[k]);
  }
  return bytes + "\x1b\\";
}
constexpr std::string_view kPaletteSet = "\x1b]4;0;rgb:";  // a first frame sets entry 0

std::vector<std::string> PaletteTerminal(const char* rivex_palette = nullptr) {
  std::vector<std::string> environment = {"TERM=xterm-256color", "COLORTERM=truecolor",
                                          "RIVEX_GRAPHICS=blocks"};
  if (rivex_palette != nullptr)
    environment.push_back(std::string("RIVEX_PALETTE=") + rivex_palette);
  return environment;
}

// A folder with one readable issue: the issue menu waits there for keys.
void WriteAnIssue(testing::TempDir& dir) {
  dir.Write("ZYRAN.001", "%ISSUE_ID an issue\r\nSTART 1;\r\ntext\r\nEND 1;\r\n");
  dir.Write("ZYRAN_C.001",
            "Feature            An article                                 Anyone\r\n");
}

// Whether the terminal's palette was given back after the last change Rivex made to it.
bool GivenBackAfterTheLastChange(const std::string& output) {
  const std::string back = ThatPaletteGivenBack();
  const std::size_t at = output.rfind(back);
  if (at == std::string::npos || output.find(kPaletteSet) >= at) return false;
  return output.find("\x1b]4;", at + back.size()) == std::string::npos;
}

// Every signal that ends the process, and a crash, give the terminal's palette back as it
// answered for it, after the leave sequence; a stop gives it back and, when the process
// goes on, sets the entries again.
TEST(RivexExit, EverySignalGivesThePaletteBack) {
  struct Case {
    int signal;
    int status;
  };
  for (const Case& c :
       {Case{SIGTERM, 128 + SIGTERM}, Case{SIGHUP, 128 + SIGHUP}, Case{SIGINT, 128 + SIGINT},
        Case{SIGQUIT, 128 + SIGQUIT}, Case{SIGUSR1, 128 + SIGUSR1}, Case{SIGALRM, 128 + SIGALRM},
        Case{SIGRTMIN + 2, 128 + SIGRTMIN + 2}, Case{SIGSEGV, 1000 + SIGSEGV},
        Case{SIGABRT, 1000 + SIGABRT}}) {
    testing::TempDir dir;
    WriteAnIssue(dir);
    RivexInPty rivex(dir.path().string(), PaletteTerminal());
    rivex.answers = PaletteAnswersOfATerminal();
    ASSERT_TRUE(rivex.started());
    ASSERT_TRUE(rivex.ReadUntil(kPaletteSet)) << c.signal;
    rivex.Signal(c.signal);
    const std::optional<int> status = rivex.Wait();
    ASSERT_TRUE(status.has_value()) << c.signal;
    EXPECT_EQ(*status, c.status) << c.signal;
    EXPECT_TRUE(GivenBackAfterTheLastChange(rivex.output)) << c.signal;
    EXPECT_TRUE(rivex.output.ends_with("\x1b[?1049l" + ThatPaletteGivenBack()))
        << c.signal << ": " << rivex.output.substr(rivex.output.size() - 60);
  }
}

// Ctrl-Z gives the palette back; with no shell to stop it for (its group is orphaned) the
// process goes on at once, and its next frame sets every entry again.
TEST(RivexExit, AStopGivesThePaletteBackAndGoingOnSetsItAgain) {
  testing::TempDir dir;
  WriteAnIssue(dir);
  RivexInPty rivex(dir.path().string(), PaletteTerminal());
  rivex.answers = PaletteAnswersOfATerminal();
  ASSERT_TRUE(rivex.started());
  ASSERT_TRUE(rivex.ReadUntil(kPaletteSet));
  const std::size_t before = rivex.output.size();
  rivex.Signal(SIGTSTP);
  ASSERT_TRUE(rivex.ReadUntil(ThatPaletteGivenBack(), before));
  const std::size_t back = rivex.output.find(ThatPaletteGivenBack(), before);
  EXPECT_TRUE(rivex.ReadUntil(std::string(kPaletteSet) + "00/00/00;1;", back));
  rivex.Signal(SIGTERM);
  EXPECT_EQ(rivex.Wait(), 128 + SIGTERM);
  EXPECT_TRUE(GivenBackAfterTheLastChange(rivex.output));
}

// The normal end (Esc at the issue menu, the farewell show) and the error report alike give
// the palette back; a terminal that did not answer for its palette, or RIVEX_PALETTE=off,
// never has an entry set.
TEST(RivexExit, TheEndAndTheReportGiveThePaletteBackAndNoAnswerLeavesItAlone) {
  struct Case {
    const char* name;
    bool contents;        // the issue can be opened
    const char* keys;     // typed until the end
    bool answer;          // the terminal answers for its palette
    const char* palette;  // RIVEX_PALETTE
    int status;
  };
  for (const Case& c : {Case{"the end", true, "\x1b", true, nullptr, 0},
                        Case{"the report", false, "\r", true, nullptr, 2},
                        Case{"no answer", true, "\x1b", false, nullptr, 0},
                        Case{"turned off", true, "\x1b", true, "off", 0}}) {
    testing::TempDir dir;
    if (c.contents) {
      WriteAnIssue(dir);
    } else {
      dir.Write("ZYRAN.001", "%ISSUE_ID no contents file\r\nSTART 1;\r\ntext\r\nEND 1;\r\n");
    }
    RivexInPty rivex(dir.path().string(), PaletteTerminal(c.palette));
    rivex.answers = c.answer ? PaletteAnswersOfATerminal() : "\x1b[?62;c";
    ASSERT_TRUE(rivex.started());
    const std::optional<int> status = rivex.TypeUntilEnd(c.keys, 300ms, 25s);
    ASSERT_TRUE(status.has_value()) << c.name;
    EXPECT_EQ(*status, c.status) << c.name;
    if (c.answer && c.palette == nullptr) {
      EXPECT_TRUE(GivenBackAfterTheLastChange(rivex.output)) << c.name;
    } else {
      EXPECT_EQ(rivex.output.find(kPaletteSet), std::string::npos) << c.name;
      EXPECT_EQ(rivex.output.find(ThatPaletteGivenBack()), std::string::npos) << c.name;
    }
  }
}

// A terminal with a palette of 256 (it answers for entry 255 too) has the farewell logo in
// half blocks drawn through the top of its palette, each fade step entries alone; the end
// gives those entries back as the terminal's own, after the 16.
TEST(RivexExit, TheLogosEntriesAreGivenBackAtTheEnd) {
  testing::TempDir dir;
  WriteAnIssue(dir);
  RivexInPty rivex(dir.path().string(), PaletteTerminal());
  std::string answers = PaletteAnswersOfATerminal();
  answers.insert(answers.rfind("\x1b[?62;c"), "\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\");
  rivex.answers = answers;
  rivex.answers_every_frame = true;
  ASSERT_TRUE(rivex.started());
  ASSERT_TRUE(rivex.ReadUntil("FileName...", 0, 10s));  // the issue menu
  ASSERT_FALSE(rivex.Wait(1500ms).has_value());  // and its fade-in over
  rivex.Type("\x1b");
  const std::optional<int> status = rivex.Wait(20s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  const std::size_t logo = rivex.output.find("\x1b]4;255;rgb:");
  ASSERT_NE(logo, std::string::npos);
  const std::size_t reset = rivex.output.rfind("\x1b]104;255;");
  ASSERT_NE(reset, std::string::npos);
  EXPECT_GT(reset, rivex.output.rfind("\x1b]4;"));
  EXPECT_TRUE(rivex.output.substr(0, reset).ends_with(ThatPaletteGivenBack()));
  EXPECT_GT(reset, rivex.output.rfind("\x1b[?1049l"));  // on the main screen, as the 16
  EXPECT_TRUE(GivenBackAfterTheLastChange(rivex.output.substr(0, reset)));
}

// An answer that comes long after its question, once the issue menu is up, split across
// reads with more than the Esc timeout between them, is no key: the menu read its ESC as the
// Esc key and the farewell show began with no key pressed. The menu stays; Enter opens the
// issue (which fails, with its number).
TEST(RivexExit, ALateAnswerSplitAcrossReadsIsNoKey) {
  testing::TempDir dir;
  dir.Write("ZYRAN.001", "%ISSUE_ID no contents file\r\nSTART 1;\r\ntext\r\nEND 1;\r\n");
  RivexInPty rivex(dir.path().string(), {"TERM=xterm-256color", "RIVEX_GRAPHICS=blocks"});
  ASSERT_TRUE(rivex.started());
  ASSERT_TRUE(rivex.ReadUntil("\x1b[c"));
  ASSERT_TRUE(rivex.ReadUntil("FileName...", 0, 10s));  // the issue menu
  ASSERT_FALSE(rivex.Wait(2s).has_value());             // and its fade-in over
  rivex.Type("\x1bP1$r0;38:2:", 300ms);
  rivex.Type(":1:2:3m\x1b", 300ms);
  rivex.Type("\\\x1b[?62;c", 300ms);
  ASSERT_FALSE(rivex.Wait(1s).has_value()) << "ended by itself";
  const std::optional<int> status = rivex.TypeUntilEnd("\r", 300ms, 20s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 2);
}

// In a locale of another character set the screen's lines come from the terminal's
// line-drawing set, never in UTF-8, and every way out leaves the terminal in its normal
// sets: the end with its farewell screen, the report, a signal.
TEST(RivexExit, OutsideUtf8EveryWayOutLeavesTheNormalCharacterSets) {
  struct Case {
    const char* name;
    bool contents;
    const char* keys;  // typed until the end; none: a signal ends it
    int status;
  };
  for (const Case& c : {Case{"the end", true, "\x1b", 0}, Case{"the report", false, "\r", 2},
                        Case{"a signal", true, nullptr, 128 + SIGTERM}}) {
    testing::TempDir dir;
    if (c.contents) {
      WriteAnIssue(dir);
    } else {
      dir.Write("ZYRAN.001", "%ISSUE_ID no contents file\r\nSTART 1;\r\ntext\r\nEND 1;\r\n");
    }
    RivexInPty rivex(dir.path().string(), {"LANG=C", "LC_ALL=C", "TERM=xterm-256color",
                                           "RIVEX_GRAPHICS=blocks", "RIVEX_COLOR=256"});
    ASSERT_TRUE(rivex.started());
    std::optional<int> status;
    if (c.keys != nullptr) {
      status = rivex.TypeUntilEnd(c.keys, 300ms, 25s);
    } else {
      ASSERT_TRUE(rivex.ReadUntil("FileName...", 0, 10s)) << c.name;
      rivex.Signal(SIGTERM);
      status = rivex.Wait();
    }
    ASSERT_TRUE(status.has_value()) << c.name;
    EXPECT_EQ(*status, c.status) << c.name;
    const std::string& out = rivex.output;
    EXPECT_NE(out.find("\x1b)0"), std::string::npos) << c.name << ": the line-drawing set";
    EXPECT_NE(out.find("\x0eqqqqqqqq"), std::string::npos) << c.name << ": the rule lines";
    EXPECT_EQ(out.find("\xE2\x94"), std::string::npos) << c.name << ": box drawing in UTF-8";
    const std::size_t normal = out.rfind("\x0f\x1b)B");
    EXPECT_NE(normal, std::string::npos) << c.name;
    if (normal == std::string::npos) continue;
    EXPECT_GT(normal, out.rfind("\x1b[?1049l")) << c.name;
    EXPECT_GT(normal, out.rfind("\x0e")) << c.name;
    EXPECT_GT(normal, out.rfind("\x1b)0")) << c.name;
  }
}

}  // namespace
}  // namespace rivex

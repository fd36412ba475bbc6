// build/rivex as a user meets it: in tmux at 80x25, keys typed into the pane, the pane's
// screen and modes read back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/pty_child.h"
#include "support/shell.h"
#include "terminal/pane_cells.h"

namespace rivex {
namespace {

using testing::Have;
using testing::LookDifference;
using testing::MakeTempDir;
using testing::PaneCells;
using testing::PaneRows;
using testing::PlainText;
using testing::Quoted;
using testing::RunCommand;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A settled screen of the program run in examples/: its fades over, the program reading
// keys, or at the end the screen it leaves. The keys lead there from the start, as
// rivex-shot types them (the first issue and its first article are the ones Enter opens),
// and rivex-shot's options say when the screen is taken; some of the texts it shows tell
// it apart.
struct SettledScreen {
  const char* screen;
  const char* keys;
  std::vector<std::string> texts;
  const char* when = "";
};
const SettledScreen kIssueMenu{"the issue menu",
                               "",
                               {"Rivex─1.O1", "FileName...  Description...", "ZYRAN.001",
                                "Up/Dn─to─select─an─issue,─Esc─to─Quit"}};
const SettledScreen kSecondIssueChosen{"the issue menu with the second issue chosen", "Down",
                                       kIssueMenu.texts};
const SettledScreen kArticleMenu{
    "the article menu",
    "Enter",
    {"Rivex─1.O1", "Section...         Description...                         Author...",
     "Up/Dn─to─select─an─article,─Esc─to─Quit"}};
const SettledScreen kPager{"the pager", "Enter,Enter", {"Rivex 1.O1", "Up/Dn scroll  ESC quit"}};
const SettledScreen kFarewell{
    "the farewell screen", "", {"Rivex v1.O1", "Coded by Quelder"}, "--at-end"};

const fs::path kExamples = fs::path(RIVEX_SOURCE_DIR) / "examples";
constexpr int kColumns = 80, kRows = 25;  // the reader's screen
// How long a settled screen stays on the pane before a test types at it: three display
// frames, more than the one the program may still wait before it reads keys (see Shows).
constexpr auto kUntilKeysAreRead = 45ms;

template <typename Condition>
bool WaitFor(Condition done, std::chrono::milliseconds limit = 10s,
             std::chrono::milliseconds interval = 50ms) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

// Runs rivex-shot in examples/ with `keys` and `options`; whether it wrote its screens,
// and what it said.
bool RunShot(const std::string& keys, const std::string& options, std::string& said) {
  int status = -1;
  said = RunCommand("cd " + Quoted(kExamples) + " && " +
                        Quoted(std::string(RIVEX_BINARY_DIR) + "/rivex-shot") +
                        (keys.empty() ? "" : " --keys " + Quoted(keys)) + " " + options + " 2>&1",
                    &status);
  return status == 0;
}

std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The rows of the settled screen, as rivex-shot draws them in truecolor, each ending in a
// reset; none when it did not draw them, and `said` says why.
std::vector<std::string> ShotRows(const SettledScreen& screen, const fs::path& file,
                                  std::string& said) {
  std::vector<std::string> rows;
  if (!RunShot(screen.keys, std::string(screen.when) + " --ansi " + Quoted(file), said)) {
    return rows;
  }
  std::istringstream in(FileBytes(file));
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

// Bytes that write every cell of a pane of `columns` x `rows` with the screen's rows
// centred in it as the reader centres its screen, black blanks around them.
std::string CentredInPane(const std::vector<std::string>& screen, int columns, int rows) {
  const std::string black = "\x1b[48;2;0;0;0m";
  const int left = (columns - kColumns) / 2, top = (rows - kRows) / 2;
  std::string bytes;
  for (int r = 0; r < rows; ++r) {
    if (r > 0) bytes += "\r\n";
    bytes += black;
    if (r < top || r >= top + kRows) {
      bytes += std::string(columns, ' ');
    } else {
      bytes += std::string(left, ' ') + screen[r - top] + black +
               std::string(columns - kColumns - left, ' ');
    }
    bytes += "\x1b[0m";
  }
  return bytes;
}

// A tmux server of its own that shows bytes in panes, each read back as the program's pane
// is read. capture-pane gives no background for cells erased with EL or ECH, so the bytes
// write every cell; so does the program in tmux, whose terminal type does not erase in
// colour.
class TmuxShows {
 public:
  explicit TmuxShows(const fs::path& dir) : dir_(dir) {
    std::ofstream(dir_ / "shows.conf") << "set -g status off\n";
  }
  ~TmuxShows() { Tmux("kill-server"); }
  TmuxShows(const TmuxShows&) = delete;
  TmuxShows& operator=(const TmuxShows&) = delete;

  // `bytes` in a new pane of `columns` x `rows`, once the pane has taken them all.
  PaneRows Shown(const std::string& bytes, int columns, int rows) {
    const std::string name = "shown-" + std::to_string(++count_);
    const fs::path file = dir_ / (name + ".bytes");
    std::ofstream(file, std::ios::binary) << bytes;
    Tmux("-f " + Quoted(dir_ / "shows.conf") + " new-session -d -s " + name + " -x " +
         std::to_string(columns) + " -y " + std::to_string(rows) + " " +
         Quoted("cat " + Quoted(file) + "; exec sleep 600"));
    PaneRows shown;
    WaitFor([&] {  // until its last cell is there
      shown = PaneCells(Tmux("capture-pane -p -e -N -t " + name));
      return shown.size() == static_cast<std::size_t>(rows) &&
             shown.back().size() == static_cast<std::size_t>(columns);
    });
    return shown;
  }

 private:
  std::string Tmux(const std::string& args) const {
    return RunCommand("env -u TMUX tmux -S " + Quoted(dir_ / "shows-socket") + " " + args +
                      " 2>&1");
  }

  fs::path dir_;
  int count_ = 0;
};

bool HaveTmux() {
  return Have("tmux");
}

// How the pane runs build/rivex.
struct PaneSetup {
  fs::path folder = kExamples;
  // The shell runs the reader as a job, as an interactive shell does: a stop hands the
  // terminal back to the shell, which notes the terminal's modes, waits for a line and
  // brings the job back with fg.
  bool job_control = false;
  // Assignments put before the command. tmux takes 24-bit colour only where the terminal
  // it runs in does, and does not say; the screens read back are compared in 24-bit colour.
  std::string environment = "COLORTERM=truecolor";
  std::string redirections;  // arguments and redirections put after the command, as ">&-"
  int columns = 80, rows = 25;
};

// A tmux server of our own with one 80x25 pane running build/rivex from a shell script
// that notes its pid, its exit status, whether the terminal's modes came back and whether
// they are cooked (lines edited and keys echoed, as `stty -a` tells).
class Pane {
 public:
  explicit Pane(const PaneSetup& setup = {}) {
    dir_ = MakeTempDir("rivex-tmux");
    std::ofstream(dir_ / "tmux.conf") << "set -g status off\nset -g remain-on-exit on\n"
                                         "set -g escape-time 0\nset -g history-limit 200\n";
    const std::string cooked =
        "stty -a | grep -q ' icanon' && stty -a | grep -Eq '(^|[ ;])echo([ ;]|$)'";
    std::ofstream(dir_ / "run.sh")
        << "before=$(stty -g)\n"
        << (setup.job_control ? "set -m\n" : "") << setup.environment << " "
        << "sh -c 'echo $$ > \"$0\"; exec \"$@\"' " << Quoted(dir_ / "pid") << " "
        << Quoted(std::string(RIVEX_BINARY_DIR) + "/rivex") << " " << setup.redirections << "\n"
        << "status=$?\n"
        << (setup.job_control ? "if [ $status = 148 ]; then\n"
                                "  stty -a > " +
                                    Quoted(dir_ / "stopped.tmp") +
                                    "\n"
                                    "  mv " +
                                    Quoted(dir_ / "stopped.tmp") + " " + Quoted(dir_ / "stopped") +
                                    "\n"
                                    "  read line\n"
                                    "  fg\n"
                                    "  status=$?\n"
                                    "fi\n"
                              : "")
        << "[ \"$before\" = \"$(stty -g)\" ] && modes=same || modes=changed\n"
        << cooked << " && cooked=yes || cooked=no\n"
        << "echo \"status=$status modes=$modes cooked=$cooked\" > " << Quoted(dir_ / "result.tmp")
        << "\n"
        << "mv " << Quoted(dir_ / "result.tmp") << " " << Quoted(dir_ / "result") << "\n"
        << "exec sleep 600\n";
    Tmux("-f " + Quoted(dir_ / "tmux.conf") + " new-session -d -x " +
         std::to_string(setup.columns) + " -y " + std::to_string(setup.rows) + " -c " +
         Quoted(setup.folder) + " " + Quoted("sh " + Quoted(dir_ / "run.sh")));
    columns_ = setup.columns;
    rows_ = setup.rows;
  }
  ~Pane() {
    Tmux("kill-server");
    shows_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Tmux(const std::string& args) const {
    return RunCommand("env -u TMUX tmux -S " + Quoted(dir_ / "socket") + " " + args + " 2>&1");
  }
  std::string Query(const std::string& format) const {
    std::string s = Tmux("display -p -t 0 " + Quoted(format));
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // The pane's screen, with its history when asked; with colours as escape sequences.
  std::string Screen(bool colours = false, bool history = false) const {
    return Tmux(std::string("capture-pane -p -t 0") + (colours ? " -e" : "") +
                (history ? " -S -100" : ""));
  }
  // The pane's cells, every one of them, trailing blanks too.
  PaneRows Cells() const { return PaneCells(Tmux("capture-pane -p -e -N -t 0")); }
  void Resize(int columns, int rows) {
    Tmux("resize-window -t 0 -x " + std::to_string(columns) + " -y " + std::to_string(rows));
    columns_ = columns;
    rows_ = rows;
  }
  void Keys(const std::string& keys) { Tmux("send-keys -t 0 " + keys); }

  template <typename Condition>
  bool WaitFor(Condition done, std::chrono::milliseconds limit = 10s) const {
    return rivex::WaitFor(done, limit);
  }

  // Waits until the pane looks exactly as the settled screen does at the pane's size, every
  // cell's character and colours: the characters are all there from a fade-in's first step,
  // in black, the colours only from its last. The program reads keys again soon after, but
  // not at once: the pager's first view waits for the end of the next retrace, a display
  // frame, and a key that comes before the flush that follows is dropped. So the pane must
  // go on showing the screen for a few frames' time.
  ::testing::AssertionResult Shows(const SettledScreen& screen) {
    const ExpectedScreen& expected = Expected(screen);
    if (!expected.problem.empty()) return ::testing::AssertionFailure() << expected.problem;
    PaneRows now;
    std::optional<std::string> difference;
    // When the pane began to show the screen; none while it does not.
    using Clock = std::chrono::steady_clock;
    Clock::time_point shown_since = Clock::time_point::max();
    const bool ok = rivex::WaitFor(
        [&] {
          now = Cells();
          difference = LookDifference(now, expected.rows);
          if (difference || Query("#{alternate_on}") != "1") {
            shown_since = Clock::time_point::max();
            return false;
          }
          const Clock::time_point t = Clock::now();
          shown_since = std::min(shown_since, t);
          return t - shown_since >= kUntilKeysAreRead;
        },
        10s, 10ms);
    if (ok) return ::testing::AssertionSuccess();
    if (!difference) return ::testing::AssertionFailure() << "the pane left the alternate screen";
    return ::testing::AssertionFailure()
           << screen.screen << " did not show within 10 s: " << *difference << "\nthe pane holds:\n"
           << PlainText(now) << "where the screen is:\n"
           << PlainText(expected.rows);
  }

  // Whether the main screen, its history with it, holds `screen` from its first row that
  // holds anything: cell for cell, as it is printed there at the end.
  ::testing::AssertionResult MainScreenHolds(const SettledScreen& screen) {
    const ExpectedScreen& expected = Expected(screen);
    if (!expected.problem.empty()) return ::testing::AssertionFailure() << expected.problem;
    PaneRows rows = PaneCells(Tmux("capture-pane -p -e -N -S -100 -t 0"));
    rows.erase(rows.begin(),
               std::ranges::find_if(rows, [](const auto& row) { return !row.empty(); }));
    rows.resize(std::min(rows.size(), expected.rows.size()));
    if (const std::optional<std::string> difference = LookDifference(rows, expected.rows)) {
      return ::testing::AssertionFailure()
             << screen.screen << " is not on the main screen: " << *difference << "\nit holds:\n"
             << PlainText(rows);
    }
    return ::testing::AssertionSuccess();
  }

  // How the script saw the program end, once it has.
  std::string Result() const {
    std::string s;
    WaitFor([&] {
      std::ifstream in(dir_ / "result");
      return static_cast<bool>(std::getline(in, s));
    });
    return s;
  }
  // What `stty -a` said while the reader was stopped, once it has been.
  std::string StoppedModes() const {
    std::string s;
    WaitFor([&] {
      std::ifstream in(dir_ / "stopped");
      std::stringstream text;
      text << in.rdbuf();
      s = text.str();
      return !s.empty();
    });
    return s;
  }
  fs::path socket() const { return dir_ / "socket"; }
  pid_t Pid() const {
    pid_t pid = 0;
    WaitFor([&] {
      std::ifstream in(dir_ / "pid");
      return static_cast<bool>(in >> pid);
    });
    return pid;
  }

 private:
  // The settled screen as rivex-shot draws it, centred in the pane's size, and as tmux
  // shows those bytes: read back as the program's pane is read.
  struct ExpectedScreen {
    PaneRows rows;
    std::string problem;  // why there is none
  };
  const ExpectedScreen& Expected(const SettledScreen& screen) {
    const std::string key = std::string(screen.keys) + " " + screen.when + " " +
                            std::to_string(columns_) + "x" + std::to_string(rows_);
    if (const auto found = expected_.find(key); found != expected_.end()) return found->second;
    const std::string n = std::to_string(expected_.size());
    ExpectedScreen& made = expected_[key];
    std::string said;
    const std::vector<std::string> shot = ShotRows(screen, dir_ / ("shot-" + n + ".ans"), said);
    if (shot.size() != kRows || columns_ < kColumns || rows_ < kRows) {
      made.problem = std::string("no screen to compare with ") + screen.screen + ": rivex-shot " +
                     screen.keys + " said \"" + said + "\" and drew " +
                     std::to_string(shot.size()) + " rows, for a pane of " + key;
      return made;
    }
    if (!shows_) shows_.emplace(dir_);
    made.rows = shows_->Shown(CentredInPane(shot, columns_, rows_), columns_, rows_);
    const std::string text = PlainText(made.rows);
    if (made.rows.size() != static_cast<std::size_t>(rows_) ||
        made.rows.back().size() != static_cast<std::size_t>(columns_)) {
      made.problem = "tmux did not show all of ";
    }
    for (const std::string& t : screen.texts) {
      if (text.find(t) == std::string::npos) made.problem = "\"" + t + "\" is not on ";
    }
    if (!made.problem.empty()) {
      made.problem += std::string(screen.screen) + " as rivex-shot draws it:\n" + text;
    }
    return made;
  }

  fs::path dir_;
  int columns_, rows_;
  std::map<std::string, ExpectedScreen> expected_;
  std::optional<TmuxShows> shows_;
};

// From the pager, Esc through both menus to the end, which gives the terminal back whole.
::testing::AssertionResult EscapesFromThePagerToTheEnd(Pane& pane) {
  for (const SettledScreen* screen : {&kArticleMenu, &kIssueMenu}) {
    pane.Keys("Escape");
    if (::testing::AssertionResult shown = pane.Shows(*screen); !shown) return shown;
  }
  pane.Keys("Escape");
  const std::string result = pane.Result();
  if (result == "status=0 modes=same cooked=yes") return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the run ended with " << result;
}

TEST(ProgramInTmux, RunsOnTheAlternateScreenAndEscLeavesTheFarewellScreenBehind) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  Pane pane;
  ASSERT_TRUE(pane.Shows(kIssueMenu));
  EXPECT_EQ(pane.Query("#{cursor_flag}"), "0");  // hidden while it runs
  EXPECT_EQ(pane.Query("#{pane_width}x#{pane_height}"), "80x25");
  pane.Keys("Escape");
  EXPECT_EQ(pane.Result(), "status=0 modes=same cooked=yes");
  EXPECT_EQ(pane.Query("#{alternate_on}"), "0");
  EXPECT_EQ(pane.Query("#{cursor_flag}"), "1");
  EXPECT_EQ(pane.Query("#{wrap_flag}"), "1");
  // The final screen is printed onto the main screen, in colour: 25 rows on black.
  const std::string main_screen = pane.Screen(true, true);
  EXPECT_NE(main_screen.find("48;2;0;0;0m"), std::string::npos) << main_screen;
  for (const std::string& text : kFarewell.texts) {
    EXPECT_NE(pane.Screen(false, true).find(text), std::string::npos) << text;
  }
  EXPECT_TRUE(pane.MainScreenHolds(kFarewell));
}

TEST(ProgramInTmux, EnterLeadsToTheArticlesAndThePagerAndEscBackToTheEnd) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  Pane pane;
  ASSERT_TRUE(pane.Shows(kIssueMenu));
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows(kArticleMenu));
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows(kPager));
  ASSERT_TRUE(EscapesFromThePagerToTheEnd(pane));
  EXPECT_EQ(pane.Query("#{alternate_on}"), "0");
  for (const std::string& text : kFarewell.texts) {
    EXPECT_NE(pane.Screen(false, true).find(text), std::string::npos) << text;
  }
}

// What makes a match mean that a fade is over: every frame the program shows on its way to
// a settled screen differs from it in some cell, though from the first step of the fade-in
// on the characters are all there; and tmux keeps the difference of the fade's last step,
// the brightest colours a step of the palette dimmer.
TEST(ProgramInTmux, NoFrameOnTheWayToASettledScreenLooksLikeIt) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const fs::path dir = MakeTempDir("rivex-frames");
  {
    TmuxShows tmux(dir);
    for (const SettledScreen* screen : {&kIssueMenu, &kArticleMenu, &kPager}) {
      SCOPED_TRACE(screen->screen);
      std::string said;
      const fs::path frames_dir = dir / (std::string("frames-") + screen->keys);
      fs::create_directory(frames_dir);
      ASSERT_TRUE(
          RunShot(screen->keys, "--every-frame --ansi " + Quoted(frames_dir / "f.ans"), said))
          << said;
      std::vector<fs::path> files;
      for (const auto& entry : fs::directory_iterator(frames_dir)) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
      ASSERT_GE(files.size(), 2u) << said;
      std::vector<std::string> frames;
      for (const fs::path& file : files) frames.push_back(FileBytes(file));
      const std::vector<std::string> rows = ShotRows(*screen, dir / "settled.ans", said);
      ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows)) << said;

      const PaneRows settled = PaneCells(frames.back());
      EXPECT_EQ(LookDifference(settled, PaneCells(FileBytes(dir / "settled.ans"))), std::nullopt);
      std::size_t same_text = 0;
      for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        const PaneRows frame = PaneCells(frames[i]);
        EXPECT_NE(LookDifference(frame, settled), std::nullopt) << files[i];
        if (PlainText(frame) == PlainText(settled)) ++same_text;
      }
      EXPECT_GT(same_text, 0u);  // the texts alone would have matched early

      const auto shown = [&](const std::string& frame) {
        std::vector<std::string> lines;
        std::istringstream in(frame);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return tmux.Shown(CentredInPane(lines, kColumns, kRows), kColumns, kRows);
      };
      const PaneRows last_step = shown(frames[frames.size() - 2]);
      const PaneRows settled_shown = shown(frames.back());
      EXPECT_EQ(PlainText(last_step), PlainText(settled_shown));
      EXPECT_NE(LookDifference(last_step, settled_shown), std::nullopt);
    }
  }
  fs::remove_all(dir);
}

// Where the program is when the signal comes.
enum class Place { kIssueMenu, kArticleMenu, kPager, kFade, kLongPass };

std::string PlaceName(Place p) {
  switch (p) {
    case Place::kIssueMenu:
      return "IssueMenu";
    case Place::kArticleMenu:
      return "ArticleMenu";
    case Place::kPager:
      return "Pager";
    case Place::kFade:
      return "Fade";
    case Place::kLongPass:
      return "LongPassOverAFile";
  }
  return "";
}

// A folder whose one issue file is a sparse file of 50 GB: the catalogue reads through
// all of it before the menu, which takes far longer than any test.
struct HugeIssueFolder {
  HugeIssueFolder() : path(MakeTempDir("rivex-huge")) {
    std::ofstream(path / "ZYRAN_C.001") << "One;Nobody\r\n";
    std::ofstream(path / "ZYRAN.001");
    fs::resize_file(path / "ZYRAN.001", std::uintmax_t{50} << 30);
  }
  ~HugeIssueFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

class SignalInTmux : public ::testing::TestWithParam<std::tuple<Place, int>> {};

// Whatever the program is doing, TERM, HUP, INT and QUIT end it with 128 + n and the
// terminal as it was: main screen, cursor shown, the shell's modes back and cooked.
TEST_P(SignalInTmux, EndsTheRunWithTheTerminalRestored) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const auto [place, signal] = GetParam();
  std::optional<HugeIssueFolder> huge;
  PaneSetup setup;
  if (place == Place::kLongPass) {
    huge.emplace();
    setup.folder = huge->path;
  }
  Pane pane(setup);
  switch (place) {
    case Place::kPager:
    case Place::kArticleMenu:
      ASSERT_TRUE(pane.Shows(kIssueMenu));
      pane.Keys("Enter");
      ASSERT_TRUE(pane.Shows(kArticleMenu));
      if (place == Place::kArticleMenu) break;
      pane.Keys("Enter");
      ASSERT_TRUE(pane.Shows(kPager));
      break;
    case Place::kIssueMenu:
      ASSERT_TRUE(pane.Shows(kIssueMenu));
      break;
    case Place::kFade:
      ASSERT_TRUE(pane.WaitFor([&] { return pane.Query("#{alternate_on}") == "1"; }));
      std::this_thread::sleep_for(300ms);
      break;
    case Place::kLongPass:
      ASSERT_TRUE(pane.WaitFor([&] { return pane.Query("#{alternate_on}") == "1"; }));
      std::this_thread::sleep_for(1500ms);  // past the first fade, into the catalogue
      break;
  }
  const pid_t pid = pane.Pid();
  ASSERT_GT(pid, 0);
  kill(pid, signal);
  EXPECT_EQ(pane.Result(), "status=" + std::to_string(128 + signal) + " modes=same cooked=yes");
  EXPECT_EQ(pane.Query("#{alternate_on}"), "0");
  EXPECT_EQ(pane.Query("#{cursor_flag}"), "1");
  EXPECT_EQ(pane.Query("#{wrap_flag}"), "1");
}

INSTANTIATE_TEST_SUITE_P(EverywhereEverySignal, SignalInTmux,
                         ::testing::Combine(::testing::Values(Place::kIssueMenu,
                                                              Place::kArticleMenu, Place::kPager,
                                                              Place::kFade, Place::kLongPass),
                                            ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT)),
                         [](const ::testing::TestParamInfo<std::tuple<Place, int>>& info) {
                           return PlaceName(std::get<0>(info.param)) + "_" +
                                  sigabbrev_np(std::get<1>(info.param));
                         });

// A tmux client attached to the pane's server from a terminal of its own (a pty) of the
// pane's size: what is written to it comes to tmux as its terminal's input, the mouse's
// reports among it. What tmux draws on it is read and dropped.
class Client {
 public:
  explicit Client(const Pane& pane)
      : pty_(80, 25, [&pane] {
          setenv("TERM", "xterm-256color", 1);
          unsetenv("TMUX");
          execlp("tmux", "tmux", "-S", pane.socket().c_str(), "attach", "-t", "0", nullptr);
          return 127;
        }) {
    reader_ = std::thread([fd = pty_.master()] {
      char buf[4096];
      while (read(fd, buf, sizeof buf) > 0) {
      }
    });
  }
  ~Client() {
    pty_.Signal(SIGTERM);
    pty_.Ended(true);
    reader_.join();  // its reads end with the client's terminal
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void Type(std::string_view bytes) { EXPECT_TRUE(pty_.Type(bytes)); }

 private:
  testing::PtyChild pty_;
  std::thread reader_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// With tmux's mouse on, a turn of the wheel in the pane reaches the reader, which asks for
// the mouse's presses: down and up scroll the pager a line each, and up takes the pane into
// no copy mode. At the end the pane asks for the mouse no more.
TEST(ProgramInTmux, TheWheelScrollsThePagerWithTheMouseOn) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  Pane pane;
  pane.Tmux("set -g mouse on");
  Client client(pane);
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Query("#{session_attached}") == "1"; }));
  ASSERT_TRUE(pane.Shows(kIssueMenu));
  EXPECT_EQ(pane.Query("#{mouse_any_flag} #{mouse_sgr_flag}"), "1 1");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows(kArticleMenu));
  pane.Keys("Enter");
  ASSERT_TRUE(pane.Shows(kPager));
  const std::vector<std::string> first = Lines(pane.Screen());
  ASSERT_GE(first.size(), 4u);
  const struct {
    const char* name;
    const char* report;  // a turn of the wheel, as the terminal tells tmux
    std::size_t top;     // the row of the first screen at the top after three turns
  } turns[] = {{"down", "\x1b[<65;40;10M", 3}, {"up", "\x1b[<64;40;10M", 0}};
  // Each turn waits for the line the one before scrolled: the pager drops the keys that come
  // while it draws.
  std::size_t top = 0;
  for (const auto& turn : turns) {
    for (int k = 0; k < 3; ++k) {
      client.Type(turn.report);
      top = turn.top > top ? top + 1 : top - 1;
      EXPECT_TRUE(pane.WaitFor([&] { return Lines(pane.Screen()).at(0) == first[top]; }))
          << "after " << k + 1 << " turns " << turn.name << ":\n"
          << pane.Screen();
    }
    EXPECT_EQ(pane.Query("#{pane_in_mode}"), "0") << turn.name;
  }
  ASSERT_TRUE(EscapesFromThePagerToTheEnd(pane));
  EXPECT_EQ(pane.Query("#{mouse_any_flag} #{mouse_sgr_flag}"), "0 0");
}

// Under a shell with job control, Ctrl-Z suspends the reader: the shell gets the terminal
// back as it was, and fg brings the screen back as it was left.
TEST(ProgramInTmux, CtrlZSuspendsAndFgBringsTheScreenBack) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  PaneSetup setup;
  setup.job_control = true;
  Pane pane(setup);
  ASSERT_TRUE(pane.Shows(kIssueMenu));
  pane.Keys("Down");
  ASSERT_TRUE(pane.Shows(kSecondIssueChosen));
  pane.Keys("C-z");
  const std::string modes = pane.StoppedModes();
  EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-icanon"), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-echo "), std::string::npos) << modes;
  EXPECT_EQ(pane.Query("#{alternate_on}"), "0");
  EXPECT_EQ(pane.Query("#{cursor_flag}"), "1");
  pane.Keys("Enter");  // the shell's read; then fg
  ASSERT_TRUE(pane.Shows(kSecondIssueChosen));
  pane.Keys("Escape");
  EXPECT_EQ(pane.Result(), "status=0 modes=same cooked=yes");
}

// A terminal that cannot show a full screen, or an output that is no terminal, is told so
// in one line and the terminal is left alone.
TEST(ProgramInTmux, ATerminalThatCannotShowTheScreenGetsOneLineAndIsLeftAlone) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* environment;
    const char* redirections;
    const char* message;
  };
  for (const Case& c : {Case{"TERM=dumb", "", "rivex: this terminal cannot show a full screen"},
                        Case{"env -u TERM", "", "rivex: this terminal cannot show a full screen"},
                        Case{"", ">&-", "rivex: standard input and output must be a terminal"}}) {
    PaneSetup setup;
    setup.environment = c.environment;
    setup.redirections = c.redirections;
    Pane pane(setup);
    EXPECT_EQ(pane.Result(), "status=1 modes=same cooked=yes") << c.message;
    EXPECT_NE(pane.Screen().find(c.message), std::string::npos) << pane.Screen();
    EXPECT_EQ(pane.Screen(true).find("\x1b["), std::string::npos) << c.message;
  }
}

// A small terminal shows the notice until it is large enough; resizes in the middle of a
// fade leave the screen whole and centred.
TEST(ProgramInTmux, ASmallTerminalAndResizesDuringAFade) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  PaneSetup setup;
  setup.columns = 40;
  setup.rows = 10;
  Pane pane(setup);
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Screen().find("80x25") != std::string::npos; }))
      << pane.Screen();
  pane.Keys("Enter");  // unseen, so dropped
  std::this_thread::sleep_for(200ms);
  pane.Resize(80, 25);
  ASSERT_TRUE(pane.Shows(kIssueMenu));
  pane.Keys("Enter");
  for (const auto& [columns, rows] : {std::pair{100, 30}, {40, 10}, {90, 27}}) {
    std::this_thread::sleep_for(150ms);
    pane.Resize(columns, rows);
  }
  ASSERT_TRUE(pane.Shows(kArticleMenu));
  // The screen centred in 90x27: the rule of the menu starts five columns in.
  const std::string screen = pane.Screen();
  EXPECT_NE(screen.find("\n     "), std::string::npos) << screen;
  pane.Resize(80, 25);
  ASSERT_TRUE(pane.Shows(kArticleMenu));
  pane.Keys("Escape");
  ASSERT_TRUE(pane.Shows(kIssueMenu));
}

// The help and the version work without a terminal; the help says how to leave: Esc,
// since Ctrl-C is a key.
TEST(Program, HelpAndVersionNeedNoTerminal) {
  const std::string binary = Quoted(std::string(RIVEX_BINARY_DIR) + "/rivex");
  for (const char* option : {"--help", "-h"}) {
    const std::string out = RunCommand(binary + " " + option + " </dev/null 2>&1; echo status=$?");
    EXPECT_EQ(out.rfind("usage: rivex [--] [DIR | ARCHIVE.zip]", 0), 0u) << out;
    EXPECT_TRUE(out.ends_with("\nstatus=0\n")) << out;
    EXPECT_NE(out.find("Esc is the way out"), std::string::npos) << out;
    EXPECT_NE(out.find("Ctrl-C is a key"), std::string::npos) << out;
    EXPECT_NE(out.find("Ctrl-Z suspends"), std::string::npos) << out;
  }
  const std::string version = RunCommand(binary + " --version </dev/null 2>&1; echo status=$?");
  EXPECT_EQ(version.rfind("Rivex 1.O1\nbuild ", 0), 0u) << version;
  EXPECT_TRUE(version.ends_with("\nstatus=0\n")) << version;
}

// A command line it cannot follow: one line naming the problem, the usage line, status 64,
// and nothing sent to the terminal.
TEST(Program, ACommandLineItCannotFollowIsAUsageError) {
  const fs::path dir = MakeTempDir("rivex-usage");
  std::ofstream(dir / "notes.txt") << "not a magazine\n";
  const std::string binary = Quoted(std::string(RIVEX_BINARY_DIR) + "/rivex");
  const std::string usage = "usage: rivex [--] [DIR | ARCHIVE.zip] | -h | --help | --version\n";
  struct Case {
    std::string arguments, problem;
  };
  const Case cases[] = {
      {"--bogus", "rivex: unknown option '--bogus'"},
      {"a b", "rivex: one folder or archive at a time, not 'a' and 'b'"},
      {"missing", "rivex: missing: No such file or directory"},
      {"notes.txt", "rivex: notes.txt: neither a folder nor a ZIP archive"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunCommand("cd " + Quoted(dir) + " && " + binary + " " + c.arguments +
                         " </dev/null 2>&1 >/dev/null; echo status=$?"),
              c.problem + "\n" + usage + "status=64\n")
        << c.arguments;
  }
  fs::remove_all(dir);
}

// A folder named on the command line is the folder the program reads.
TEST(ProgramInTmux, ReadsTheMagazineInTheFolderItIsGiven) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const fs::path elsewhere = MakeTempDir("rivex-elsewhere");
  PaneSetup setup;
  setup.folder = elsewhere;
  setup.redirections = Quoted(kExamples.string());
  Pane pane(setup);
  ASSERT_TRUE(pane.Shows(kIssueMenu));
  pane.Keys("Escape");
  EXPECT_EQ(pane.Result(), "status=0 modes=same cooked=yes");
  fs::remove_all(elsewhere);
}

}  // namespace
}  // namespace rivex

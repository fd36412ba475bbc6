// build/rivex-vga as a user meets it: on a virtual X display, keys typed into its window,
// and the window's pixels read back and held against the raster of the same screens, as
// the headless host sees them, scaled as the window scales them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/program_run.h"
#include "hosts/encode/png_file.h"
#include "hosts/encode/raster.h"
#include "hosts/encode/scale.h"
#include "vga/child_process.h"
#include "vga/x_display.h"

namespace rivex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::ProgramRun;
using testing::VgaBinary;
using testing::VirtualDisplay;

const fs::path kExamples = fs::path(RIVEX_SOURCE_DIR) / "examples";

// A screen as the window may show it: the raster in each phase of what blinks.
struct Look {
  std::string name;
  std::vector<Image> phases;  // [cursor off, cursor on] for each text phase
  bool shows_cursor = false;
};

Look LookOf(const std::string& name, const FrameCopy& screen, int factor) {
  Look look{name, {}, screen.cursor_visible};
  for (const bool text_on : {false, true}) {
    for (const bool cursor_on : {false, true}) {
      look.phases.push_back(Scaled(RasterOfFrame(screen.view(), text_on, cursor_on), factor, true));
    }
  }
  return look;
}

// The screens of a headless run in `folder` with `keys`, and last the screen as it stands
// at the end: the one the program leaves when it ends (`expected_status`), or the one that
// waits for a key after the last (nothing).
std::vector<FrameCopy> HeadlessScreens(const fs::path& folder,
                                       const std::vector<std::string_view>& keys,
                                       std::optional<int> expected_status) {
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  auto run = std::make_unique<ProgramRun>();
  for (const std::string_view key : keys) run->host.Press(key);
  const std::optional<int> status = run->Run();
  fs::current_path(previous);
  EXPECT_EQ(status, expected_status);
  std::vector<FrameCopy> screens = run->host.screens;
  screens.push_back(run->Now());
  return screens;
}

class VgaWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::optional<std::string> missing = testing::MissingXTools()) {
      GTEST_SKIP() << *missing;
    }
    display_ = std::make_unique<VirtualDisplay>(1600, 1200);
    ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
  }

  // Starts build/rivex-vga on the display and waits for its window.
  void Start(const std::vector<std::string>& args, const fs::path& folder) {
    std::vector<std::string> argv = {VgaBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    testing::EnvChanges env{{"DISPLAY", display_->name()},
                            {"WAYLAND_DISPLAY", std::nullopt},
                            {"SDL_VIDEODRIVER", std::nullopt},
                            {"SDL_AUDIODRIVER", "dummy"}};
    // Under AddressSanitizer: SDL's drivers (D-Bus, and GL loaded and unloaded as it runs)
    // keep allocations for the life of the process, which are not the program's leaks.
    if (const char* asan = std::getenv("ASAN_OPTIONS")) {
      env["ASAN_OPTIONS"] = std::string(asan) + ":detect_leaks=0";
    }
    vga_ = std::make_unique<ChildProcess>(argv, env, folder.string());
    ASSERT_TRUE(vga_->started());
    const auto until = std::chrono::steady_clock::now() + 15s;
    while ((window_ = display_->WindowOf(vga_->pid())) == 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), until)
          << "no window appeared; rivex-vga said: " << vga_->output();
      std::this_thread::sleep_for(50ms);
    }
  }

  // Waits until the window shows `look`; the phase it was seen in (an index into
  // look.phases), or nothing. On failure the last screenshot and the raster's picture are
  // left in the build tree for a look.
  std::optional<std::size_t> WaitFor(const Look& look, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    std::optional<Image> shot;
    int shots = 0, failed_shots = 0;
    do {
      std::optional<Image> taken = display_->Screenshot(window_);
      ++shots;
      if (taken) {
        shot = std::move(taken);
        for (std::size_t i = 0; i < look.phases.size(); ++i) {
          if (*shot == look.phases[i]) return i;
        }
      } else {
        ++failed_shots;
      }
      std::this_thread::sleep_for(40ms);
    } while (std::chrono::steady_clock::now() < until);
    const fs::path dir = fs::path(RIVEX_BINARY_DIR) / "vga-mismatch";
    fs::create_directories(dir);
    std::string note = look.name + ": the window never showed it (" + std::to_string(failed_shots) +
                       " of " + std::to_string(shots) + " screenshots failed)";
    if (shot) {
      WritePng(*shot, (dir / (look.name + "-window.png")).string(), nullptr);
      const Image& wanted = look.phases.back();
      note += "; the window is " + std::to_string(shot->width) + "x" +
              std::to_string(shot->height) + ", the raster " + std::to_string(wanted.width) + "x" +
              std::to_string(wanted.height);
    }
    WritePng(look.phases.back(), (dir / (look.name + "-raster.png")).string(), nullptr);
    ADD_FAILURE() << note << "; both pictures are in " << dir.string();
    return std::nullopt;
  }

  // Types `key` on the screen `from` and waits for `next`. A key typed in the moment before
  // the program reads its keys is flushed away with those typed during the fade, so a key
  // is typed again while the screen shows no sign of having taken it.
  bool TypeAndWaitFor(const std::string& key, const Look& from, const Look& next) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!display_->Type(window_, key)) {
        ADD_FAILURE() << "xdotool could not type " << key;
        return false;
      }
      if (!StillShows(from, 1500ms)) break;  // taken: the screen is fading out
    }
    return WaitFor(next, 15s).has_value();
  }

  // Whether the window shows `look` all through `span`.
  bool StillShows(const Look& look, std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    do {
      if (!Seen(look, 0ms)) return false;
      std::this_thread::sleep_for(40ms);
    } while (std::chrono::steady_clock::now() < until);
    return true;
  }

  // Whether the window shows `look` within `limit`, without a failure when it does not.
  bool Seen(const Look& look, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    do {
      if (const std::optional<Image> shot = display_->Screenshot(window_)) {
        for (const Image& phase : look.phases) {
          if (*shot == phase) return true;
        }
      }
      std::this_thread::sleep_for(40ms);
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }

  // The phases the window is seen in over `span`; the screen must stay `look` meanwhile.
  std::set<std::size_t> PhasesSeen(const Look& look, std::chrono::milliseconds span) {
    std::set<std::size_t> seen;
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
      const std::optional<std::size_t> phase = WaitFor(look, 1s);
      if (!phase) break;
      seen.insert(*phase);
      std::this_thread::sleep_for(30ms);
    }
    return seen;
  }

  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<ChildProcess> vga_;
  unsigned long window_ = 0;
};

// The whole road of the sample magazine at twice the size: the issue menu, Enter into the
// article menu, Esc back, Esc to the farewell screen, which stays, the cursor blinking on
// it, until a key is pressed; then the process ends with the program's exit code, 0.
TEST_F(VgaWindow, ShowsEachScreenAsTheRasterDrawsItAndKeepsTheLast) {
  const std::vector<FrameCopy> screens =
      HeadlessScreens(kExamples, {HeadlessHost::kEnter, HeadlessHost::kEsc, HeadlessHost::kEsc}, 0);
  ASSERT_EQ(screens.size(), 4u);
  const Look issue_menu = LookOf("issue-menu", screens[0], 2);
  const Look article_menu = LookOf("article-menu", screens[1], 2);
  const Look farewell = LookOf("farewell", screens[3], 2);
  ASSERT_EQ(screens[2].text, screens[0].text);
  ASSERT_TRUE(farewell.shows_cursor);

  // Started elsewhere: the folder named on the command line is the one read.
  Start({"--scale", "2", kExamples.string()}, RIVEX_BINARY_DIR);
  ASSERT_TRUE(WaitFor(issue_menu, 15s)) << vga_->output();
  ASSERT_TRUE(TypeAndWaitFor("Return", issue_menu, article_menu));
  ASSERT_TRUE(TypeAndWaitFor("Escape", article_menu, issue_menu));
  ASSERT_TRUE(TypeAndWaitFor("Escape", issue_menu, farewell));

  // The program has ended; the window keeps its last screen, blinking its cursor.
  const std::set<std::size_t> phases = PhasesSeen(farewell, 1500ms);
  const bool cursor_off = phases.count(0) + phases.count(2) > 0;
  const bool cursor_on = phases.count(1) + phases.count(3) > 0;
  EXPECT_TRUE(cursor_off && cursor_on)
      << "the cursor did not blink: seen " << (cursor_on ? "on" : "off") << " only";
  EXPECT_FALSE(vga_->WaitForEnd(0ms).has_value()) << "the window went with the program";
  // A modifier alone is no key press.
  ASSERT_TRUE(display_->Type(window_, "shift"));
  EXPECT_FALSE(vga_->WaitForEnd(500ms).has_value());
  ASSERT_TRUE(display_->Type(window_, "space"));
  EXPECT_EQ(vga_->WaitForEnd(5s), 0);
  EXPECT_EQ(vga_->output(), "");
}

// A program that fails leaves its report in the window until a key, and the process ends
// with the failure's exit code, saying it in words on stderr once the window has gone.
// Started in the folder, without one named; the window takes the largest size that fits
// the 1600x1200 display.
TEST_F(VgaWindow, KeepsTheReportAndEndsWithTheExitCode) {
  testing::TempDir dir;
  dir.Write("ZYRAN.001", "%ISSUE_ID no contents file\r\nSTART 1;\r\ntext\r\nEND 1;\r\n");
  const std::vector<FrameCopy> screens = HeadlessScreens(dir.path(), {HeadlessHost::kEnter}, 2);
  const Look menu = LookOf("failing-menu", screens[0], 2);
  const Look report = LookOf("report", screens.back(), 2);
  ASSERT_NE(report.phases[0], menu.phases[0]);

  Start({}, dir.path());
  ASSERT_TRUE(WaitFor(menu, 15s)) << vga_->output();
  ASSERT_TRUE(TypeAndWaitFor("Return", menu, report));
  EXPECT_FALSE(vga_->WaitForEnd(1s).has_value()) << "the report did not stay";
  ASSERT_TRUE(WaitFor(report, 1s));
  ASSERT_TRUE(display_->Type(window_, "Escape"));
  EXPECT_EQ(vga_->WaitForEnd(5s), 2);
  EXPECT_TRUE(vga_->output().ends_with("rivex-vga: ZYRAN_C.001: file not found (error 2)\n"))
      << vga_->output();
}

// Processor time a process has used, from the kernel's count of its clock ticks.
std::optional<double> CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(name_end + 2));
  std::string field;
  long long user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {  // fields 14 and 15: user, system
    if (i == 14) user = std::stoll(field);
    if (i == 15) system = std::stoll(field);
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Waiting for a key sleeps in the event wait: the menu, which has nothing that blinks,
// costs next to no processor time. Then closing the window ends the process at once with
// 0: no farewell show, no report (either would keep the window open until a key).
TEST_F(VgaWindow, WaitsWithoutSpinningAndClosingTheWindowEndsWithZero) {
  const std::vector<FrameCopy> screens = HeadlessScreens(kExamples, {HeadlessHost::kEsc}, 0);
  const Look issue_menu = LookOf("issue-menu", screens[0], 1);
  Start({"--scale", "1"}, kExamples);
  ASSERT_TRUE(WaitFor(issue_menu, 15s)) << vga_->output();

  const std::optional<double> before = CpuSeconds(vga_->pid());
  std::this_thread::sleep_for(2s);
  const std::optional<double> after = CpuSeconds(vga_->pid());
  ASSERT_TRUE(before && after);
  // A loop that polls would take the better part of the two seconds.
  EXPECT_LT(*after - *before, 0.3) << "processor seconds used in two seconds of waiting";

  ASSERT_TRUE(display_->Close(window_));
  EXPECT_EQ(vga_->WaitForEnd(3s), 0);
  EXPECT_EQ(vga_->output(), "");
}

// Alt+Enter is the window's own key: the program never sees the Enter in it, so the issue
// menu stays, and after full screen and back it shows as before. (The virtual display has
// no window manager to make the window fill the screen, so only its way back is seen.)
TEST_F(VgaWindow, AltEnterIsNotAKeyOfTheProgram) {
  const std::vector<FrameCopy> screens =
      HeadlessScreens(kExamples, {HeadlessHost::kEnter}, std::nullopt);
  const Look issue_menu = LookOf("issue-menu", screens[0], 1);
  const Look article_menu = LookOf("article-menu", screens[1], 1);
  Start({"--scale", "1"}, kExamples);
  ASSERT_TRUE(WaitFor(issue_menu, 15s)) << vga_->output();
  // Typed twice, with the time it would have taken the program to show its next screen.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(display_->Type(window_, "alt+Return"));
    EXPECT_FALSE(Seen(article_menu, 2500ms)) << "the program saw Enter";
  }
  EXPECT_TRUE(WaitFor(issue_menu, 2s));
  // The same key without Alt is the program's.
  EXPECT_TRUE(TypeAndWaitFor("Return", issue_menu, article_menu));
}

}  // namespace
}  // namespace rivex

// build/rivex in a real sixel terminal: xterm as a VT340 on a virtual X display, Esc typed
// into it, its window photographed while the farewell show holds the logo. The logo's red
// pixels must stand where the picture lies over the text screen, pixel for pixel, as only
// a picture in pixels can draw them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets/assets.h"
#include "hosts/encode/png_file.h"
#include "hosts/encode/raster.h"
#include "hosts/look/frame_copy.h"
#include "hosts/terminal/picture_bytes.h"
#include "hosts/terminal/terminal_screen.h"
#include "support/shell.h"
#include "terminal/xwd_file.h"

namespace rivex {
namespace {

using testing::Have;
using testing::RunCommand;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A process of ours, ended and reaped when it goes.
class Process {
 public:
  Process() = default;
  explicit Process(pid_t pid) : pid_(pid) {}
  Process(Process&& o) noexcept : pid_(o.pid_) { o.pid_ = -1; }
  Process& operator=(Process&& o) noexcept {
    std::swap(pid_, o.pid_);
    return *this;
  }
  ~Process() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(20ms);
    }
    if (waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Whether it has ended within `limit`.
  bool Ended(std::chrono::milliseconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < give_up) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
      }
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
};

// A virtual X display on a free number, which the server picks and tells.
struct Display {
  Process server;
  std::string name;  // ":n"

  bool Start(std::string* why) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(fds[1], 3);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    server = Process(pid);
    std::string number;
    pollfd fd{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && poll(&fd, 1, 10000) > 0) {
      char buf[32];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
      *why = "Xvfb did not say which display it took";
      return false;
    }
    name = ":" + number.substr(0, number.find('\n'));
    return true;
  }
  std::string On(const std::string& command) const {
    return RunCommand("DISPLAY=" + name + " " + command + " 2>/dev/null");
  }
};

// The logo as the sixel picture over 80x25 cells of 6x13 (xterm's "fixed" font) draws it.
struct ExpectedLogo {
  PixelPicture at = PlaceSixelPicture(80, 25, {6, 13});
  Image picture;
  ExpectedLogo() {
    FrameCopy frame;
    frame.mode = 0x13;
    std::copy(LogoPicture.begin(), LogoPicture.end(), frame.pixels.begin());
    std::copy(LogoPalette.begin(), LogoPalette.end(), frame.dac.begin());
    picture = NearestScaled(RasterOfFrame(frame.view(), true), at.width, at.height);
  }
};

bool IsRed(const Rgb& c) {
  return c.r >= 60 && c.g < 40 && c.b < 40;
}

struct Match {
  int red_wanted = 0, red_found = 0, red_elsewhere = 0;
  // Of the pixels that should be red, the part that is.
  double Found() const { return red_wanted ? double(red_found) / red_wanted : 0; }
};

// Compares a screenshot's text area (the window is the text area with a border of equal
// width all round) with the logo where it should lie.
Match Compare(const Image& shot, const ExpectedLogo& logo) {
  Match m;
  const int origin_x = (shot.width - 80 * 6) / 2, origin_y = (shot.height - 25 * 13) / 2;
  for (int y = 0; y < 25 * 13; ++y) {
    for (int x = 0; x < 80 * 6; ++x) {
      const int px = x - logo.at.left, py = y - logo.at.top;
      const bool wanted = px >= 0 && py >= 0 && px < logo.at.width && py < logo.at.height &&
                          IsRed(logo.picture.At(px, py));
      const bool red = IsRed(shot.At(origin_x + x, origin_y + y));
      m.red_wanted += wanted ? 1 : 0;
      m.red_found += wanted && red ? 1 : 0;
      m.red_elsewhere += !wanted && red ? 1 : 0;
    }
  }
  return m;
}

void ShowsTheLogoInPixels(bool window_reports_allowed) {
  for (const char* tool : {"Xvfb", "xterm", "xwd", "xdotool"}) {
    if (!Have(tool)) {
      GTEST_SKIP() << tool << " is not installed (tools/install-deps.sh test installs it)";
    }
  }
  const fs::path rivex = fs::path(RIVEX_BINARY_DIR) / "rivex";
  ASSERT_TRUE(fs::exists(rivex));
  std::string dir = (fs::temp_directory_path() / "rivex-xterm-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const fs::path status_file = fs::path(dir) / "status";

  Display display;
  std::string why;
  ASSERT_TRUE(display.Start(&why)) << why;

  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display.name.c_str(), 1);
    for (const char* name : {"RIVEX_GRAPHICS", "RIVEX_COLOR", "COLORTERM"}) unsetenv(name);
    if (chdir((fs::path(RIVEX_SOURCE_DIR) / "examples").c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<std::string> args = {"xterm", "-ti",       "vt340",    "-fn",
                                     "fixed", "-geometry", "80x25+0+0"};
    if (window_reports_allowed) {
      args.insert(args.end(), {"-xrm", "XTerm*allowWindowOps: true"});
    }
    args.insert(args.end(), {"-e", "sh", "-c", "\"$0\"; echo $? > \"$1\"", rivex.string(),
                             status_file.string()});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp("xterm", argv.data());
    _exit(127);
  }
  Process xterm(pid);

  // The window, and in it the issue menu faded in: keys typed before the menu reads
  // them are thrown away.
  std::string window;
  const fs::path shot_file = fs::path(dir) / "shot.xwd";
  const auto shoot = [&]() -> std::optional<Image> {
    display.On("xwd -silent -id " + window + " -out " + shot_file.string());
    return testing::ReadXwd(shot_file.string(), nullptr);
  };
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  bool menu = false;
  std::optional<Image> last;
  while (!menu && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(200ms);
    if (window.empty()) {
      const std::string found = display.On("xdotool search --class xterm");
      if (!found.empty()) window = found.substr(0, found.find('\n'));
      continue;
    }
    std::optional<Image> shot = shoot();
    if (!shot) continue;
    int lit = 0;
    for (const Rgb& p : shot->pixels) lit += p.r + p.g + p.b > 150 ? 1 : 0;
    menu = lit > 5000 && last && *last == *shot;
    last = std::move(shot);
  }
  ASSERT_TRUE(menu) << "the issue menu never showed in the xterm window";
  // Keys sent to a window are ignored by xterm; typed ones go to the focused window.
  display.On("xdotool windowfocus " + window);
  display.On("xdotool key Escape");

  // The logo fades in for about a second, stays two, fades out for one.
  const ExpectedLogo logo;
  Match best = Compare(Image(80 * 6, 25 * 13), logo);
  Image best_shot;
  const auto until = std::chrono::steady_clock::now() + 4500ms;
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(150ms);
    const std::optional<Image> shot = shoot();
    if (!shot || shot->width < 80 * 6 || shot->height < 25 * 13) continue;
    const Match m = Compare(*shot, logo);
    if (m.red_found > best.red_found) {
      best = m;
      best_shot = *shot;
    }
  }
  EXPECT_TRUE(xterm.Ended(6s)) << "build/rivex did not end after the farewell show";
  std::ifstream status(status_file);
  std::string code;
  std::getline(status, code);
  EXPECT_EQ(code, "0");

  ASSERT_GT(best.red_wanted, 10000);
  EXPECT_GE(best.Found(), 0.99) << best.red_found << " of " << best.red_wanted
                                << " red pixels of the logo where they belong";
  EXPECT_LE(best.red_elsewhere, best.red_wanted / 100) << "red pixels where the logo has none";
  if (::testing::Test::HasFailure() && !best_shot.pixels.empty()) {
    const std::string kept = std::string(RIVEX_BINARY_DIR) + "/xterm-logo.png";
    WritePng(best_shot, kept, nullptr);
    ADD_FAILURE() << "the best screenshot is in " << kept;
  }
  fs::remove_all(dir);
}

// As installed, xterm refuses to report its sizes; the kernel holds its window's pixels.
TEST(XtermSixel, ShowsTheLogoInPixelsOverTheTextScreen) {
  ShowsTheLogoInPixels(false);
}

// With its window reports allowed, it says how large its cells are.
TEST(XtermSixel, ShowsTheLogoInPixelsWhenItReportsItsCellSize) {
  ShowsTheLogoInPixels(true);
}

}  // namespace
}  // namespace rivex

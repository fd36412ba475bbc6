// How build/rivex ends as a process when the program fails: run in a pseudo-terminal in a
// folder whose issue cannot be opened, opened with Enter.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace rivex {
namespace {

using namespace std::chrono_literals;

// build/rivex as a child whose terminal is an 80x25 pty, started in `folder`.
class RivexInPty {
 public:
  explicit RivexInPty(const std::string& folder) {
    winsize ws{25, 80, 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      const std::string binary = std::string(RIVEX_BINARY_DIR) + "/rivex";
      if (chdir(folder.c_str()) == 0) execl(binary.c_str(), binary.c_str(), nullptr);
      _exit(127);
    }
  }
  ~RivexInPty() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  RivexInPty(const RivexInPty&) = delete;
  RivexInPty& operator=(const RivexInPty&) = delete;

  bool started() const { return pid_ > 0; }

  // Types `keys` every `every` until the child ends, reading all it writes; its exit
  // status, or nothing when it has not ended within `limit`.
  std::optional<int> TypeUntilEnd(std::string_view keys, std::chrono::milliseconds every,
                                  std::chrono::milliseconds limit) {
    const auto start = std::chrono::steady_clock::now();
    auto next_keys = start + every;
    while (std::chrono::steady_clock::now() - start < limit) {
      Read(10);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        while (Read(50)) {
        }
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        return status_;
      }
      if (std::chrono::steady_clock::now() >= next_keys) {
        if (write(master_, keys.data(), keys.size()) < 0) return std::nullopt;
        next_keys += every;
      }
    }
    return std::nullopt;
  }

  std::string output;  // everything the child wrote to its terminal

 private:
  // Reads what is there within `timeout_ms`; false when nothing came.
  bool Read(int timeout_ms) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::optional<int> status_;
};

// The report is the last screen, left on the terminal's main screen, and the process
// status carries the exit code: 2 for a missing contents file, 5 for one that is a FIFO
// (which a plain open would wait on for good).
TEST(RivexExit, AFailedOpenEndsWithItsNumberAndTheReportOnTheScreen) {
  struct Case {
    const char* name;
    bool fifo;
    int status;
  };
  for (const Case& c : {Case{"no contents file", false, 2}, Case{"a FIFO", true, 5}}) {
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
  }
}

}  // namespace
}  // namespace rivex

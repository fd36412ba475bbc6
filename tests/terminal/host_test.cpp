// The terminal host on a pseudo-terminal: a child process runs the host with the pty as
// its terminal; the test reads what it writes, types at it and signals it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "hosts/terminal/terminal_host.h"
#include "terminal/screens.h"
#ifdef RIVEX_WITH_VTERM
#include "terminal/emulator.h"
#endif

namespace rivex {
namespace {

using testing::Screens;
using namespace std::chrono_literals;

constexpr std::string_view kEnter = "\x1b[?1049h";
constexpr std::string_view kLeave = "\x1b[?1049l";

struct Recorder : KeySink {
  void PushKey(std::uint8_t code) override { codes += static_cast<char>(code); }
  void PressBreak() override {}
  std::string codes;
};

// A child process whose terminal is a pty of the given size, running `body`; the body's
// result is the child's exit status, and what it writes to `report` the test reads.
class Child {
 public:
  Child(int columns, int rows, std::function<int(int report)> body) {
    int pipe_fds[2];
    EXPECT_EQ(pipe(pipe_fds), 0);
    winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      close(pipe_fds[0]);
      int status = 99;
      try {
        status = body(pipe_fds[1]);
      } catch (...) {
      }
      _exit(status);
    }
    close(pipe_fds[1]);
    report_ = pipe_fds[0];
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    close(report_);
  }

  // Reads the child's output until `needle` has appeared after `from`, or 3 s have passed.
  bool ReadUntil(std::string_view needle, std::size_t from = 0) {
    const auto give_up = std::chrono::steady_clock::now() + 3s;
    while (output.find(needle, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      if (!ReadSome(50)) std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  // Reads until the child has written nothing for `quiet_ms`.
  void ReadUntilQuiet(int quiet_ms = 150) {
    while (ReadSome(quiet_ms)) {
    }
  }
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Resize(int columns, int rows) {
    winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  void Signal(int s) { kill(pid_, s); }
  void HangUp() {
    close(master_);
    master_ = -1;
  }
  // The child's exit status, or -1 when it did not end within a few seconds.
  int Wait() {
    const auto give_up = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < give_up) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        if (master_ >= 0) ReadUntilQuiet(20);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
      }
      if (master_ < 0 || !ReadSome(10)) std::this_thread::sleep_for(10ms);
    }
    return -1;
  }
  bool Stopped() {
    const auto give_up = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < give_up) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG | WUNTRACED) == pid_ && WIFSTOPPED(status)) return true;
      if (!ReadSome(10)) std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // The terminal's modes as the child's side of the pty has them, and setting them there.
  termios Modes() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }
  void SetModes(const termios& t) { tcsetattr(master_, TCSANOW, &t); }
  // Reads the report until `word` has come, without waiting for the child to end.
  bool Hear(std::string_view word) {
    char buf[256];
    pollfd fd{report_, POLLIN, 0};
    while (heard_.find(word) == std::string::npos) {
      if (poll(&fd, 1, 3000) <= 0) return false;
      const ssize_t n = read(report_, buf, sizeof buf);
      if (n <= 0) return false;
      heard_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  std::string Report() {
    std::string s;
    char buf[256];
    pollfd fd{report_, POLLIN, 0};
    while (poll(&fd, 1, 2000) > 0) {
      const ssize_t n = read(report_, buf, sizeof buf);
      if (n <= 0) break;
      s.append(buf, static_cast<std::size_t>(n));
    }
    return s;
  }

  std::string output;

 private:
  bool ReadSome(int timeout_ms) {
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
  int report_ = -1;
  bool reaped_ = false;
  std::string heard_;
};

void Report(int fd, const std::string& s) {
  [[maybe_unused]] const ssize_t n = write(fd, s.data(), s.size());
}

std::size_t Count(const std::string& s, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = s.find(needle); at != std::string::npos; at = s.find(needle, at + 1)) ++n;
  return n;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

TEST(TerminalHost, FramesOfferedFasterThanItPresentsAreSkippedAndTheLastIsShown) {
  Child child(80, 25, [](int report) {
    Screens s;
    s.Clear();
    s.machine.bios.SetCursorShape(0x20, 0);
    TerminalHost host;
    for (int i = 0; i < 50; ++i) {
      s.Put(0, 0, "frame " + std::to_string(i), 0x07);
      host.Present(s.frame());
    }
    Recorder keys;
    // A blocking read: the frame held back must still go out when its time comes.
    while (keys.codes.empty()) host.Wait(Host::kForever, true, keys);
    Report(report, keys.codes);
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil(kEnter));
  child.ReadUntilQuiet(200);
  const std::string shown = child.output;
  child.Type("k");
  EXPECT_EQ(child.Report(), "k");
  EXPECT_EQ(child.Wait(), 0);
  const std::size_t updates = Count(shown, "\x1b[?2026h");
  EXPECT_GE(updates, 2u);
  EXPECT_LE(updates, 4u);
  EXPECT_NE(shown.find("49"), std::string::npos);
#ifdef RIVEX_WITH_VTERM
  testing::Emulator e(80, 25);
  e.Feed(shown);
  EXPECT_EQ(e.Row(0, 0, 9), U"frame 49 ");
#endif
}

TEST(TerminalHost, ATerminalThatFallsBehindNeverHoldsTheProgramUpAndStillGetsTheLastFrame) {
  Child child(80, 25, [](int report) {
    Screens s;
    s.machine.bios.SetCursorShape(0x20, 0);
    TerminalHost host;
    Recorder keys;
    // Every frame repaints every cell in new colours, far more than the pty takes unread.
    for (int i = 0; i < 200; ++i) {
      for (int k = 0; k < 2000; ++k) {
        s.Put(k % 80, k / 80, std::string(1, static_cast<char>('a' + (i + k) % 26)),
              static_cast<std::uint8_t>(1 + (i + k) % 15));
      }
      host.Present(s.frame());
      host.Wait(host.NowUs() + 1000, false, keys);
    }
    Report(report, "offered");
    while (keys.codes.empty()) host.Wait(Host::kForever, true, keys);
    return 0;
  });
  // Nothing is read from the terminal until the child has offered all its frames.
  EXPECT_EQ(child.Report(), "offered");
  child.ReadUntilQuiet(300);
  const std::string shown = child.output;
  child.Type("k");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_LT(Count(shown, "\x1b[?2026h"), 100u);
#ifdef RIVEX_WITH_VTERM
  Screens s;
  for (int k = 0; k < 2000; ++k) {
    s.Put(k % 80, k / 80, std::string(1, static_cast<char>('a' + (199 + k) % 26)),
          static_cast<std::uint8_t>(1 + (199 + k) % 15));
  }
  testing::Emulator e(80, 25);
  e.Feed(shown);
  std::string why;
  EXPECT_TRUE(testing::ShowsText(e, s.frame(), 80, 25, &why)) << why;
#endif
}

TEST(TerminalHost, KeysArriveAsPcCodesEvenWhenSplitAndALoneEscAfterItsTimeout) {
  Child child(80, 25, [](int report) {
    TerminalHost host;
    Recorder keys;
    const std::int64_t give_up = host.NowUs() + 3000000;
    while (keys.codes.size() < 7 && host.NowUs() < give_up) host.Wait(give_up, true, keys);
    Report(report, keys.codes);
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil(kEnter));
  child.Type("\x1b[A");
  child.Type("\x1b[6");
  std::this_thread::sleep_for(5ms);
  child.Type("~");
  child.Type("\x1b");
  std::this_thread::sleep_for(100ms);
  child.Type("q\r");
  EXPECT_EQ(child.Report(), std::string("\0H\0Q\x1bq\r", 7));
  EXPECT_EQ(child.Wait(), 0);
}

TEST(TerminalHost, ASignalEndsTheRunWithTheTerminalAsItWasFound) {
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    Child child(80, 25, [](int report) {
      termios before{}, after{};
      tcgetattr(0, &before);
      TerminalHost host;
      Screens s;
      s.Menu();
      host.Present(s.frame());
      Recorder keys;
      try {
        for (;;) host.Wait(Host::kForever, true, keys);
      } catch (const TerminalSignalled& ended) {
        host.Leave();
        tcgetattr(0, &after);
        Report(report, SameModes(before, after) ? "restored" : "changed");
        return 128 + ended.signal;
      }
    });
    ASSERT_TRUE(child.ReadUntil(kEnter));
    const std::size_t entered = child.output.size();
    child.Signal(signal);
    EXPECT_EQ(child.Report(), "restored") << signal;
    EXPECT_EQ(child.Wait(), 128 + signal) << signal;
    const std::string after = child.output.substr(entered);
    EXPECT_NE(after.find(kLeave), std::string::npos) << signal;
    EXPECT_NE(after.find("\x1b[?25h"), std::string::npos) << signal;
    EXPECT_NE(after.find("\x1b[?7h"), std::string::npos) << signal;
  }
}

// Repaints every cell in new colours each frame, far more than the pty takes unread, so
// that a frame is left half sent.
void StallTheTerminal(TerminalHost& host, KeySink& keys) {
  Screens s;
  s.machine.bios.SetCursorShape(0x20, 0);
  for (int i = 0; i < 20; ++i) {
    for (int k = 0; k < 2000; ++k) {
      s.Put(k % 80, k / 80, std::string(1, static_cast<char>('a' + (i + k) % 26)),
            static_cast<std::uint8_t>(1 + (i + k) % 15));
    }
    host.Present(s.frame());
    host.Wait(host.NowUs() + 1000, false, keys);
  }
}

TEST(TerminalHost, LeavingAStalledTerminalDropsTheFrameInFlightAndEndsTheHalfSentSequence) {
  Child child(80, 25, [](int report) {
    TerminalHost host;
    Recorder keys;
    StallTheTerminal(host, keys);
    Report(report, "stalled");
    try {
      for (;;) host.Wait(Host::kForever, true, keys);
    } catch (const TerminalSignalled& ended) {
      Report(report, "ending");  // nothing more of the frame goes out from here
      host.Leave();
      return 128 + ended.signal;
    }
  });
  ASSERT_TRUE(child.Hear("stalled"));
  child.Signal(SIGTERM);
  ASSERT_TRUE(child.Hear("ending"));
  EXPECT_EQ(child.Wait(), 128 + SIGTERM);
  const std::size_t cancel = child.output.rfind('\x18');
  ASSERT_NE(cancel, std::string::npos);
  const std::string sent = child.output.substr(0, cancel);
  // The frame that was going out never got to its end ...
  const std::size_t begun = sent.rfind("\x1b[?2026h");
  ASSERT_NE(begun, std::string::npos);
  EXPECT_EQ(sent.find("\x1b[?2026l", begun), std::string::npos);
  // ... and the terminal's modes come straight after the cancel.
  const std::string after = child.output.substr(cancel + 1);
  EXPECT_EQ(after.rfind("\x1b[?2026l", 0), 0u);
  EXPECT_TRUE(after.ends_with(kLeave));
  EXPECT_NE(after.find("\x1b[?7h"), std::string::npos);
  EXPECT_NE(after.find("\x1b[?25h"), std::string::npos);
}

TEST(TerminalHost, ALostTerminalEndsTheRunInsteadOfSpinning) {
  Child child(80, 25, [](int) {
    TerminalHost host;
    Recorder keys;
    try {
      for (;;) host.Wait(Host::kForever, true, keys);
    } catch (const TerminalSignalled& ended) {
      return 128 + ended.signal;
    }
  });
  ASSERT_TRUE(child.ReadUntil(kEnter));
  child.HangUp();
  EXPECT_EQ(child.Wait(), 128 + SIGHUP);
}

TEST(TerminalHost, AResizeRedrawsCentredAndASmallTerminalGetsTheNotice) {
  Child child(80, 25, [](int) {
    TerminalHost host;
    Screens s;
    s.Menu();
    s.machine.bios.SetCursorShape(0x20, 0);
    host.Present(s.frame());
    Recorder keys;
    while (keys.codes.empty()) host.Wait(Host::kForever, true, keys);
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil(kEnter));
  child.ReadUntilQuiet();
  std::size_t mark = child.output.size();
  child.Resize(100, 30);
  ASSERT_TRUE(child.ReadUntil("\x1b[2J", mark));
  child.ReadUntilQuiet();
#ifdef RIVEX_WITH_VTERM
  Screens s;
  s.Menu();
  testing::Emulator e(80, 25);
  e.Feed(child.output.substr(0, mark));
  e.Resize(100, 30);
  e.Feed(child.output.substr(mark));
  std::string why;
  EXPECT_TRUE(testing::ShowsText(e, s.frame(), 100, 30, &why)) << why;
#endif
  mark = child.output.size();
  child.Resize(50, 20);
  ASSERT_TRUE(child.ReadUntil("80x25", mark));
  mark = child.output.size();
  child.Resize(80, 25);
  ASSERT_TRUE(child.ReadUntil("Rivex 1.O1", mark));
  child.Type("x");
  EXPECT_EQ(child.Wait(), 0);
}

// A child that shows the issue menu until a key comes.
int MenuUntilAKey(int /*report*/) {
  TerminalHost host;
  Screens s;
  s.Menu();
  host.Present(s.frame());
  Recorder keys;
  while (keys.codes.empty()) host.Wait(Host::kForever, true, keys);
  return 0;
}

TEST(TerminalHost, AStopGivesTheTerminalBackAndContinuingRedraws) {
  Child child(80, 25, MenuUntilAKey);
  ASSERT_TRUE(child.ReadUntil(kEnter));
  child.ReadUntilQuiet();
  std::size_t mark = child.output.size();
  child.Signal(SIGTSTP);
  ASSERT_TRUE(child.ReadUntil(kLeave, mark));
  EXPECT_TRUE(child.Stopped());
  mark = child.output.size();
  child.Signal(SIGCONT);
  ASSERT_TRUE(child.ReadUntil(kEnter, mark));
  ASSERT_TRUE(child.ReadUntil("Rivex 1.O1", mark));
  child.Type("x");
  EXPECT_EQ(child.Wait(), 0);
}

// A continue that follows no stop of ours finds the alternate screen still in place: a
// second ?1049h would save the cursor again, and the shell's would be lost.
TEST(TerminalHost, AContinueWithoutOurStopRedrawsWithoutEnteringAgain) {
  for (const bool stopped_outside : {false, true}) {
    Child child(80, 25, MenuUntilAKey);
    ASSERT_TRUE(child.ReadUntil(kEnter));
    child.ReadUntilQuiet();
    const termios raw = child.Modes();
    const std::size_t mark = child.output.size();
    if (stopped_outside) {
      child.Signal(SIGSTOP);
      ASSERT_TRUE(child.Stopped());
      termios cooked = raw;
      cooked.c_lflag |= ICANON | ECHO | ISIG;
      child.SetModes(cooked);
    }
    child.Signal(SIGCONT);
    ASSERT_TRUE(child.ReadUntil("Rivex 1.O1", mark)) << stopped_outside;
    EXPECT_NE(child.output.find("\x1b[2J", mark), std::string::npos) << stopped_outside;
    EXPECT_EQ(child.output.find(kEnter, mark), std::string::npos) << stopped_outside;
    EXPECT_TRUE(SameModes(child.Modes(), raw)) << stopped_outside;
    child.Type("x");
    EXPECT_EQ(child.Wait(), 0) << stopped_outside;
  }
}

// A signal that comes while the run is ending changes nothing: the exit status is the
// program's after a normal end, and the first signal's after an end by a signal.
TEST(TerminalHost, ASignalDuringTheEndKeepsTheExitStatus) {
  struct Case {
    int late_signal;
    bool ended_by_signal;
    int status;
  };
  for (const Case c : {Case{SIGTERM, false, 7}, Case{SIGQUIT, false, 7}, Case{SIGHUP, false, 7},
                       Case{SIGQUIT, true, 128 + SIGTERM}}) {
    Child child(80, 25, [c](int) {
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      TerminalHost host;
      Screens s;
      s.Menu();
      host.Present(s.frame());
      Recorder keys;
      if (!c.ended_by_signal) {
        kill(getpid(), c.late_signal);  // after the last wait, before the end
        host.Finish(s.frame(), 7);
        return 7;
      }
      kill(getpid(), SIGTERM);
      try {
        for (;;) host.Wait(Host::kForever, true, keys);
      } catch (const TerminalSignalled& ended) {
        kill(getpid(), c.late_signal);
        host.Leave();
        return 128 + ended.signal;
      }
    });
    EXPECT_EQ(child.Wait(), c.status) << c.late_signal << " " << c.ended_by_signal;
    EXPECT_NE(child.output.find(kLeave), std::string::npos);
  }
}

TEST(TerminalHost, TheEndPrintsTheFinalScreenOnTheMainScreenAndTonesRingTheBell) {
  Child child(80, 25, [](int) {
    TerminalHost host;
    Screens s;
    s.Clear();
    s.Put(0, 3, "Goodbye", 0x0F);
    host.Tone(440);
    host.Tone(440);
    host.Tone(0);
    host.Tone(880);
    host.Finish(s.frame(), 0);
    return 0;
  });
  EXPECT_EQ(child.Wait(), 0);
  const std::size_t left = child.output.find(kLeave);
  ASSERT_NE(left, std::string::npos);
  EXPECT_EQ(Count(child.output.substr(0, left), "\a"), 2u);
  const std::string after = child.output.substr(left);
  EXPECT_NE(after.find("Goodbye"), std::string::npos);
  EXPECT_EQ(Count(after, "\r\n"), 25u);
}

}  // namespace
}  // namespace rivex

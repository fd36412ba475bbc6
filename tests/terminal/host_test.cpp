// The terminal host on a pseudo-terminal: a child process runs the host with the pty as
// its terminal; the test reads what it writes, types at it and signals it. The host's policy
// of time (intervals, holds, timeouts) is checked on a clock of its own in host_clock_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets/assets.h"
#include "hosts/encode/raster.h"
#include "hosts/look/frame_copy.h"
#include "hosts/terminal/picture_bytes.h"
#include "hosts/terminal/terminal_host.h"
#include "platform/machine.h"
#include "support/pty_child.h"
#include "terminal/picture_decoders.h"
#include "terminal/picture_inside.h"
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
// Everything the terminal gets on the way out, the last of it the main screen.
constexpr std::string_view kLeaveAll =
    "\x1b[?2026l\x1b[0m\x1b[?1000l\x1b[?1006l\x1b[?1007l\x1b[?7h\x1b[?25h"
    "\x1b[?7;25;1000;1006;1007r\x1b[r\x1b[?1049l";

struct Recorder : KeySink {
  void PushKey(std::uint8_t code) override { codes += static_cast<char>(code); }
  void PressBreak() override {}
  std::string codes;
};

// A child process whose terminal is a pty of the given size, running `body`; the body's
// result is the child's exit status, and what it writes to `report` the test reads.
class Child {
 public:
  Child(int columns, int rows, const std::function<int(int report)>& body)
      : pipe_(ReportPipe()), pty_(columns, rows, [this, &body] {
          close(pipe_[0]);
          return body(pipe_[1]);
        }) {
    close(pipe_[1]);
    report_ = pipe_[0];
  }
  ~Child() { close(report_); }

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
  void Type(std::string_view bytes) { ASSERT_TRUE(pty_.Type(bytes)); }
  void Resize(int columns, int rows) { pty_.Resize(columns, rows); }
  void Signal(int s) { pty_.Signal(s); }
  void HangUp() { pty_.HangUp(); }
  // The child's exit status, or -1 when it did not end within a few seconds; without
  // reading its output, as a terminal that has stopped reading.
  int WaitWithoutReading(std::chrono::milliseconds limit = 5s) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < give_up) {
      if (const std::optional<int> status = pty_.Ended()) return *status;
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }
  // Reads all the child left in the pty, once it has ended.
  void ReadTheRest() { ReadUntilQuiet(50); }
  // The child's exit status, or -1 when it did not end within a few seconds.
  int Wait() {
    const auto give_up = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < give_up) {
      if (const std::optional<int> status = pty_.Ended()) {
        if (pty_.master() >= 0) ReadUntilQuiet(20);
        return *status;
      }
      if (pty_.master() < 0 || !ReadSome(10)) std::this_thread::sleep_for(10ms);
    }
    return -1;
  }
  bool Stopped() {
    const auto give_up = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < give_up) {
      int status = 0;
      if (waitpid(pty_.pid(), &status, WNOHANG | WUNTRACED) == pty_.pid() && WIFSTOPPED(status)) {
        return true;
      }
      if (!ReadSome(10)) std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // The terminal's modes as the child's side of the pty has them, and setting them there.
  termios Modes() const {
    termios t{};
    tcgetattr(pty_.master(), &t);
    return t;
  }
  void SetModes(const termios& t) { tcsetattr(pty_.master(), TCSANOW, &t); }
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

  // From here on, as a terminal does, every device attributes question read is answered
  // (the start-up questions asked before this the test answers itself): `after` the read,
  // as a distant terminal's answer comes; none at all when `answer` is empty.
  void AnswerDeviceAttributes(std::chrono::milliseconds after = 0ms,
                              std::string answer = "\x1b[?62;22c") {
    attributes_answer_ = std::move(answer);
    answer_after_ = after;
    questions_from_ = output.size();
    answering_ = true;
  }
  int answers_given() const { return answers_given_; }

 private:
  static std::array<int, 2> ReportPipe() {
    std::array<int, 2> fds{-1, -1};
    EXPECT_EQ(pipe(fds.data()), 0);
    return fds;
  }

  bool ReadSome(int timeout_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      while (!answers_due_.empty() && answers_due_.front() <= now) {
        answers_due_.erase(answers_due_.begin());
        Type(attributes_answer_);
        ++answers_given_;
      }
      // Woken for the next answer due, if it comes before the end of this read.
      auto wake = until;
      if (!answers_due_.empty()) wake = std::min(wake, answers_due_.front());
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now);
      if (pty_.ReadSome(static_cast<int>(std::max<std::int64_t>(0, left.count())))) break;
      if (std::chrono::steady_clock::now() >= until) return false;
    }
    if (answering_) {
      for (std::size_t at = output.find("\x1b[c", questions_from_); at != std::string::npos;
           at = output.find("\x1b[c", questions_from_)) {
        questions_from_ = at + 3;
        if (!attributes_answer_.empty()) {
          answers_due_.push_back(std::chrono::steady_clock::now() + answer_after_);
        }
      }
    }
    return true;
  }

  std::array<int, 2> pipe_;
  testing::PtyChild pty_;
  int report_ = -1;

 public:
  // Everything read from the child's terminal (declared after the pty it is a part of).
  std::string& output = pty_.output;

 private:
  std::string heard_;
  bool answering_ = false;  // questions are answered, not left to the test
  std::string attributes_answer_;
  std::chrono::milliseconds answer_after_{0};
  std::vector<std::chrono::steady_clock::time_point> answers_due_;
  int answers_given_ = 0;
  std::size_t questions_from_ = 0;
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

// A child that shows the issue menu until a key comes, and reports the key.
int MenuUntilAKey(int report) {
  TerminalHost host;
  Screens s;
  s.Menu();
  host.Present(s.frame());
  Recorder keys;
  while (keys.codes.empty()) host.Wait(Host::kForever, true, keys);
  Report(report, keys.codes);
  return 0;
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

// The terminal as a fresh pty has it: lines edited, keys echoed, signal keys on.
bool Cooked(const termios& t) {
  return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG) && (t.c_oflag & OPOST);
}

// A child that shows the issue menu and then never waits: it is busy elsewhere, as the
// program is during a long pass over a file.
int MenuThenBusy(int report) {
  TerminalHost host;
  Screens s;
  s.Menu();
  host.Present(s.frame());
  Recorder keys;
  host.Wait(host.NowUs() + 50000, false, keys);
  Report(report, "busy");
  volatile std::uint64_t n = 0;
  for (;;) {
    n = n + 1;
  }
}

// Every signal whose default ends the process gives the terminal back first, whether the
// program waits for a key or is busy: modes, main screen, cursor; the status is 128 + n.
TEST(TerminalHost, AnEndingSignalRestoresTheTerminalWhereverTheProgramIs) {
  for (const bool busy : {false, true}) {
    for (const int signal :
         {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGRTMIN + 1}) {
      Child child(80, 25, busy ? MenuThenBusy : MenuUntilAKey);
      ASSERT_TRUE(child.ReadUntil("Rivex 1.O1"));
      if (busy) {
        ASSERT_TRUE(child.Hear("busy"));
      }
      const std::size_t entered = child.output.size();
      ASSERT_FALSE(Cooked(child.Modes()));
      child.Signal(signal);
      EXPECT_EQ(child.Wait(), 128 + signal) << signal << " busy " << busy;
      EXPECT_TRUE(Cooked(child.Modes())) << signal << " busy " << busy;
      const std::string after = child.output.substr(entered);
      EXPECT_TRUE(after.ends_with(kLeave)) << signal << " busy " << busy;
      EXPECT_NE(after.find("\x1b[?25h"), std::string::npos) << signal;
      EXPECT_NE(after.find("\x1b[?7h"), std::string::npos) << signal;
    }
  }
}

// Calls itself until the stack runs out (the limit only keeps the compiler content).
int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth == std::numeric_limits<int>::max()) return 0;
  return Recurse(depth + 1) + frame[0];
}

// A crash gives the terminal back and then dies of its signal, as it would have.
TEST(TerminalHost, ACrashRestoresTheTerminalAndDiesOfItsSignal) {
  struct Case {
    const char* name;
    int signal;
    void (*crash)();
  };
  const Case cases[] = {
      {"abort", SIGABRT, [] { std::abort(); }},
      {"bad address", SIGSEGV,
       [] {
         volatile std::uintptr_t nowhere = 0;
         *reinterpret_cast<volatile int*>(nowhere) = 1;
       }},
      {"stack overflow", SIGSEGV, [] { Recurse(0); }},
      {"signal sent", SIGBUS, [] { raise(SIGBUS); }},
  };
  for (const Case& c : cases) {
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer keeps faults of memory to itself, to report them.
    if (c.signal == SIGSEGV) continue;
#endif
    Child child(80, 25, [&c](int report) {
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      TerminalHost host;
      Screens s;
      s.Menu();
      host.Present(s.frame());
      Recorder keys;
      host.Wait(host.NowUs() + 50000, false, keys);
      Report(report, "shown");
      c.crash();
      return 0;
    });
    ASSERT_TRUE(child.Hear("shown")) << c.name;
    EXPECT_EQ(child.Wait(), 1000 + c.signal) << c.name;
    EXPECT_TRUE(Cooked(child.Modes())) << c.name;
    EXPECT_TRUE(child.output.ends_with(kLeave)) << c.name;
  }
}

TEST(TerminalHost, ABrokenPipeIsIgnored) {
  Child child(80, 25, [](int report) {
    TerminalHost host;
    Recorder keys;
    kill(getpid(), SIGPIPE);
    Report(report, "alive");
    while (keys.codes.empty()) host.Wait(Host::kForever, true, keys);
    return 0;
  });
  ASSERT_TRUE(child.Hear("alive"));
  child.Type("x");
  EXPECT_EQ(child.Wait(), 0);
}

// A terminal that stops reading while a frame is half sent: a signal drops what it has not
// read, cancels the half-sent sequence and leaves the leave sequence for it, at once.
TEST(TerminalHost, ASignalOnAStalledTerminalCancelsTheCutFrameAndLeaves) {
  Child child(80, 25, [](int report) -> int {
    TerminalHost host;
    Recorder keys;
    StallTheTerminal(host, keys);
    Report(report, "stalled");
    for (;;) host.Wait(Host::kForever, true, keys);
  });
  ASSERT_TRUE(child.Hear("stalled"));
  child.Signal(SIGTERM);
  EXPECT_EQ(child.WaitWithoutReading(1s), 128 + SIGTERM);
  child.ReadTheRest();
  const std::size_t cancel = child.output.rfind('\x18');
  ASSERT_NE(cancel, std::string::npos);
  // The frame that was going out never got to its end ...
  const std::string sent = child.output.substr(0, cancel);
  const std::size_t begun = sent.rfind("\x1b[?2026h");
  ASSERT_NE(begun, std::string::npos);
  EXPECT_EQ(sent.find("\x1b[?2026l", begun), std::string::npos);
  // ... and the leave sequence, which ends any update, comes straight after the cancel.
  const std::string after = child.output.substr(cancel + 1);
  EXPECT_EQ(after.rfind("\x1b[?2026l", 0), 0u);
  EXPECT_TRUE(after.ends_with(kLeave));
  EXPECT_TRUE(Cooked(child.Modes()));
}

// The end of a run on a terminal that has stopped reading is bounded: within about two
// seconds the process ends with its own status, a signal meanwhile changes nothing, and
// the terminal finds the cancel and the leave sequence when it reads again.
TEST(TerminalHost, TheEndOnAStalledTerminalIsBoundedAndKeepsItsStatus) {
  for (const bool signalled_meanwhile : {false, true}) {
    Child child(80, 25, [](int report) {
      TerminalHost host;
      Recorder keys;
      StallTheTerminal(host, keys);
      // A final screen in many colours, more than the terminal has room for.
      Screens s;
      for (int k = 0; k < 2000; ++k) {
        s.Put(k % 80, k / 80, "#", static_cast<std::uint8_t>(1 + k % 127));
      }
      Report(report, "ending");
      host.Finish(s.frame(), 7);
      return 7;
    });
    ASSERT_TRUE(child.Hear("ending"));
    if (signalled_meanwhile) {
      std::this_thread::sleep_for(200ms);
      child.Signal(SIGTERM);
    }
    EXPECT_EQ(child.WaitWithoutReading(4s), 7) << signalled_meanwhile;
    child.ReadTheRest();
    EXPECT_TRUE(child.output.ends_with("\x18" + std::string(kLeaveAll))) << signalled_meanwhile;
    EXPECT_TRUE(Cooked(child.Modes())) << signalled_meanwhile;
  }
}

// Ctrl-C and Ctrl-\ are keys, as on the PC; Ctrl-Z asks for a stop. In a process group no
// shell can continue (as this test's child is), the stop is ignored: the terminal is given
// back and taken again, and the run goes on.
TEST(TerminalHost, ControlKeysAreKeysAndAStopNoShellCanContinueIsIgnored) {
  Child child(80, 25, [](int report) {
    TerminalHost host;
    Screens s;
    s.Menu();
    host.Present(s.frame());
    Recorder keys;
    while (keys.codes.size() < 3) host.Wait(Host::kForever, true, keys);
    Report(report, keys.codes);
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("Rivex 1.O1"));
  child.Type("\x03\x1c");
  std::size_t mark = child.output.size();
  child.Type("\x1a");
  ASSERT_TRUE(child.ReadUntil(kLeave, mark));
  ASSERT_TRUE(child.ReadUntil("Rivex 1.O1", mark));
  mark = child.output.size();
  child.Signal(SIGTSTP);
  ASSERT_TRUE(child.ReadUntil(kEnter, mark));
  ASSERT_TRUE(child.ReadUntil("Rivex 1.O1", mark));
  child.Type("x");
  EXPECT_EQ(child.Report(), "\x03\x1cx");
  EXPECT_EQ(child.Wait(), 0);
}

// Keys typed while the terminal is too small to show the screen would act unseen.
TEST(TerminalHost, KeysTypedWhileTheSizeNoticeShowsAreDropped) {
  Child child(50, 20, MenuUntilAKey);
  ASSERT_TRUE(child.ReadUntil("80x25"));
  child.Type("\r\x1b[B\x1b");
  std::this_thread::sleep_for(250ms);  // the lone Esc has become a key by now
  const std::size_t mark = child.output.size();
  child.Resize(80, 25);
  ASSERT_TRUE(child.ReadUntil("Rivex 1.O1", mark));
  child.Type("k");
  EXPECT_EQ(child.Report(), "k");
  EXPECT_EQ(child.Wait(), 0);
}

// However large the terminal says it is, a frame costs what the 80x25 screen costs.
TEST(TerminalHost, AnAbsurdTerminalSizeIsSurvived) {
  Child child(65535, 65535, MenuUntilAKey);
  ASSERT_TRUE(child.ReadUntil("Rivex 1.O1"));
  std::size_t mark = child.output.size();
  child.Resize(80, 25);
  ASSERT_TRUE(child.ReadUntil("Rivex 1.O1", mark));
  mark = child.output.size();
  child.Resize(65535, 1000);
  ASSERT_TRUE(child.ReadUntil("Rivex 1.O1", mark));
  child.Type("k");
  EXPECT_EQ(child.Report(), "k");
  EXPECT_EQ(child.Wait(), 0);
}

// Where the terminal's name cannot be opened again, standard output is the shell's too:
// it never becomes non-blocking, not even for a moment that a SIGKILL could make last.
TEST(TerminalHost, AnOutputSharedWithTheShellIsNeverMadeNonBlocking) {
  for (const Tty::Output output : {Tty::Output::kOwnDescriptor, Tty::Output::kShared}) {
    Child child(80, 25, [output](int report) {
      TerminalHost::Options options;
      options.output = output;
      TerminalHost host(options);
      Screens s;
      s.Menu();
      host.Present(s.frame());
      Recorder keys;
      bool ever_non_blocking = false;
      while (keys.codes.empty()) {
        host.Wait(host.NowUs() + 20000, true, keys);
        ever_non_blocking = ever_non_blocking || (fcntl(STDOUT_FILENO, F_GETFL) & O_NONBLOCK);
      }
      Report(report, ever_non_blocking ? "non-blocking" : "blocking");
      return 0;
    });
    ASSERT_TRUE(child.ReadUntil("Rivex 1.O1"));
    child.Type("x");
    EXPECT_EQ(child.Report(), "blocking");
    EXPECT_EQ(child.Wait(), 0);
  }
}

// Without a word from the environment the terminal is asked; it says whether it takes
// 24-bit colour, or says nothing and gets the fallback. The questions go before any frame.
TEST(TerminalHost, TheTerminalIsAskedForItsColoursAndTheFallbackHoldsWithoutAnAnswer) {
  struct Case {
    const char* answer;
    const char* colour_sgr;  // how the menu's white on blue title is set
  };
  for (const Case& c : {Case{"\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?62;c", "38;2;255;255;255mRivex"},
                        Case{"\x1b[?62;c", "\x1b[97mRivex"}, Case{nullptr, "\x1b[97mRivex"}}) {
    Child child(80, 25, [](int report) {
      TerminalHost::Options options;
      options.colour = std::nullopt;
      options.fallback = ColourDepth::k16;
      TerminalHost host(options);
      Screens s;
      s.Menu();
      s.machine.bios.SetCursorShape(0x20, 0);
      host.Present(s.frame());
      Recorder keys;
      while (keys.codes.empty()) host.Wait(Host::kForever, true, keys);
      Report(report, keys.codes);
      return 0;
    });
    ASSERT_TRUE(child.ReadUntil("\x1b[c"));
    EXPECT_LT(child.output.find("\x1b[c"), child.output.find("\x1b[?2026h"));
    if (c.answer != nullptr) child.Type(c.answer);
    ASSERT_TRUE(child.ReadUntil("Rivex 1.O1"));
    child.ReadUntilQuiet();
    EXPECT_NE(child.output.find(c.colour_sgr), std::string::npos) << c.colour_sgr;
    child.Type("x");
    EXPECT_EQ(child.Report(), "x");
    EXPECT_EQ(child.Wait(), 0);
  }
}

// The questions go out as the host starts, and the first frame without waiting for their
// answers; answers that come late, split across reads, are still answers, never keys, and
// the frames drawn after them are in the colours they chose.
TEST(TerminalHost, TheFirstFrameGoesAtOnceAndALateAnswerIsStillTakenAsOne) {
  Child child(80, 25, [](int report) {
    TerminalHost::Options options;
    options.colour = std::nullopt;
    options.fallback = ColourDepth::k16;
    const auto begun = std::chrono::steady_clock::now();
    TerminalHost host(options);
    const auto started_in = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - begun);
    Report(report, std::to_string(started_in.count()) + " ");
    Screens s;
    s.Menu();
    s.machine.bios.SetCursorShape(0x20, 0);
    host.Present(s.frame());
    Recorder keys;
    while (keys.codes.empty()) host.Wait(Host::kForever, true, keys);
    s.Put(0, 24, "after the answer", 0x1F);
    host.Present(s.frame());
    host.Wait(host.NowUs() + 100000, false, keys);
    Report(report, keys.codes);
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("Rivex 1.O1"));
  // Drawn before any answer, at the fallback's colours.
  EXPECT_NE(child.output.find("\x1b[97mRivex"), std::string::npos);
  std::this_thread::sleep_for(500ms);
  const std::size_t answered = child.output.size();
  const std::string answer = "\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?62;c";
  child.Type(answer.substr(0, 7));
  child.ReadUntilQuiet(100);
  child.Type(answer.substr(7));
  child.AnswerDeviceAttributes();
  child.ReadUntilQuiet(100);
  child.Type("x");
  child.ReadUntilQuiet(300);
  const std::string report = child.Report();
  long long started_ms = -1;
  char keys[16] = {};
  ASSERT_EQ(std::sscanf(report.c_str(), "%lld %15s", &started_ms, keys), 2) << report;
  // The host started without waiting for the answer, which had not come after 100 ms.
  EXPECT_LT(started_ms, 90);
  EXPECT_STREQ(keys, "x");
  EXPECT_NE(child.output.find("38;2;255;255;255", answered), std::string::npos);
  EXPECT_EQ(child.Wait(), 0);
#ifdef RIVEX_WITH_VTERM
  testing::Emulator e(80, 25);
  e.Feed(child.output);
  EXPECT_EQ(e.Row(24, 0, 16), U"after the answer");
#endif
}

// The answer to the last frame's question is read before the terminal is given back: come
// after, it would reach the shell as if typed there.
TEST(TerminalHost, TheAnswerOwedForTheLastFrameIsReadBeforeTheTerminalIsGivenBack) {
  Child child(80, 25, [](int report) {
    {
      TerminalHost::Options options;
      options.colour = std::nullopt;
      TerminalHost host(options);
      Recorder keys;
      host.Wait(host.NowUs() + 100000, false, keys);  // for the start-up answer
      Screens s;
      s.Menu();
      host.Present(s.frame());
      host.Leave();
    }
    // What reaches the terminal's input from here on is the shell's.
    termios raw{};
    tcgetattr(0, &raw);
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);
    std::string after;
    pollfd input{0, POLLIN, 0};
    while (poll(&input, 1, 600) > 0) {
      char buf[64];
      const ssize_t n = read(0, buf, sizeof buf);
      if (n <= 0) break;
      after.append(buf, static_cast<std::size_t>(n));
    }
    Report(report, "left [" + after + "]");
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("\x1b[c"));
  child.Type("\x1b[?62;c");
  child.AnswerDeviceAttributes(200ms);
  child.ReadUntilQuiet(900);
  EXPECT_EQ(child.answers_given(), 1);
  EXPECT_EQ(child.Report(), "left []");
  EXPECT_EQ(child.Wait(), 0);
}

// The logo in mode 13h, its palette at step `fade` of a fade in (63: in full).
FrameCopy LogoFrame(int fade = 63) {
  FrameCopy frame;
  frame.mode = 0x13;
  std::copy(LogoPicture.begin(), LogoPicture.end(), frame.pixels.begin());
  for (std::size_t i = 0; i < frame.dac.size(); ++i) {
    frame.dac[i] = static_cast<std::uint8_t>(std::min<int>(LogoPalette[i], fade));
  }
  frame.cursor_visible = false;
  return frame;
}

// Each picture in the output: from the cursor move before it to its last string's end.
std::vector<std::string> Pictures(const std::string& out, std::string_view start) {
  std::vector<std::string> found;
  for (std::size_t at = out.find(start); at != std::string::npos; at = out.find(start, at + 1)) {
    const std::size_t from = out.rfind("\x1b[", at - 1);
    std::size_t end = at;
    if (start.starts_with("\x1b_G")) {
      // A kitty picture ends with the chunk that has no more after it.
      for (;;) {
        const std::size_t st = out.find("\x1b\\", end);
        if (st == std::string::npos) return found;
        const std::string_view chunk(out.data() + end, st - end);
        end = st + 2;
        if (chunk.find("m=1") == std::string_view::npos) break;
      }
    } else {
      const std::size_t st = out.find("\x1b\\", at);
      if (st == std::string::npos) return found;
      end = st + 2;
    }
    found.push_back(out.substr(from, end - from));
    at = end - 1;
  }
  return found;
}

constexpr std::string_view kKittyStart = "\x1b_Ga=T";
constexpr std::string_view kSixelStart = "\x1bP9;1;0q";
constexpr std::string_view kHalfBlock = "\xe2\x96\x80";

// A child that shows the logo, then on a key the issue menu, then ends on a key. The logo
// comes a while after the start, as the program's does after its black start-up fade, by
// when the terminal has answered.
int LogoThenMenu(int report, TerminalHost::Options options) {
  TerminalHost host(options);
  Recorder keys;
  host.Wait(host.NowUs() + 300000, false, keys);
  host.Present(LogoFrame().view());
  while (keys.codes.empty()) host.Wait(Host::kForever, true, keys);
  Screens s;
  s.Menu();
  s.machine.bios.SetCursorShape(0x20, 0);
  host.Present(s.frame());
  while (keys.codes.size() < 2) host.Wait(Host::kForever, true, keys);
  Report(report, keys.codes);
  return 0;
}

// The terminal's answers choose the picture: kitty graphics, sixel (with a cell size), or
// half blocks; RIVEX_GRAPHICS goes before them. Leaving mode 13h takes the picture away:
// kitty deletes it, a sixel picture goes with the screen cleared under the menu.
TEST(TerminalHost, TheLogoIsDrawnAsTheTerminalAnsweredAndLeavingMode13hRemovesIt) {
  struct Case {
    const char* what;
    std::optional<Graphics> forced;
    const char* answer;  // nullptr: no answer at all
    std::string_view picture;
  };
  const Case cases[] = {
      {"kitty", std::nullopt, "\x1b_Gi=31;OK\x1b\\\x1b[6;16;8t\x1b[?62;c", kKittyStart},
      {"sixel", std::nullopt, "\x1b[6;16;8t\x1b[?63;4c", kSixelStart},
      {"sixel, the cell from the text area", std::nullopt, "\x1b[4;400;640t\x1b[?63;4c",
       kSixelStart},
      {"sixel without a cell size", std::nullopt, "\x1b[?63;4c", kHalfBlock},
      {"neither", std::nullopt, "\x1b[6;16;8t\x1b[?62;22c", kHalfBlock},
      {"no answer", std::nullopt, nullptr, kHalfBlock},
      {"kitty, but blocks asked for", Graphics::kBlocks,
       "\x1b_Gi=31;OK\x1b\\\x1b[6;16;8t\x1b[?62;c", kHalfBlock},
      {"sixel asked for", Graphics::kSixel, "\x1b[6;16;8t\x1b[?62;c", kSixelStart},
  };
  for (const Case& c : cases) {
    TerminalHost::Options options;
    options.colour = std::nullopt;  // asked for, so the round is asked even for blocks
    options.graphics = c.forced;
    Child child(80, 25, [options](int report) { return LogoThenMenu(report, options); });
    ASSERT_TRUE(child.ReadUntil("\x1b[c")) << c.what;
    // The cell's size is asked for wherever a picture in pixels may be drawn.
    EXPECT_EQ(child.output.find("\x1b[16t\x1b[14t") != std::string::npos,
              c.forced != Graphics::kBlocks)
        << c.what;
    if (c.answer != nullptr) {
      child.Type(c.answer);
      child.AnswerDeviceAttributes();
    }
    ASSERT_TRUE(child.ReadUntil(c.picture)) << c.what;
    child.ReadUntilQuiet();
    const std::size_t shown = child.output.size();
    const std::string logo = child.output;
    for (const std::string_view other : {kKittyStart, kSixelStart, kHalfBlock}) {
      if (other != c.picture) {
        EXPECT_EQ(logo.find(other), std::string::npos) << c.what;
      }
    }
    // The picture goes out after the cells, inside the frame's synchronized update.
    const std::size_t picture = logo.find(c.picture);
    const std::size_t begun = logo.rfind("\x1b[?2026h", picture);
    ASSERT_NE(begun, std::string::npos) << c.what;
    EXPECT_GT(logo.find("\x1b[?2026l", begun), picture) << c.what;
    if (c.picture == kKittyStart) {
      const std::vector<std::string> pictures = Pictures(logo, kKittyStart);
      ASSERT_EQ(pictures.size(), 1u) << c.what;
      const testing::KittyImage k = testing::DecodeKitty(pictures[0]);
      EXPECT_EQ(k.error, "") << c.what;
      EXPECT_TRUE(k.image == RasterOfFrame(LogoFrame().view(), true)) << c.what;
      EXPECT_EQ(k.chunks.front().keys.at("c"), "67") << c.what;
    }
    if (c.picture == kSixelStart) {
      const std::vector<std::string> pictures = Pictures(logo, kSixelStart);
      ASSERT_EQ(pictures.size(), 1u) << c.what;
      const testing::SixelCanvas canvas = testing::DecodeSixel(pictures[0]);
      EXPECT_EQ(canvas.error, "") << c.what;
      const PixelPicture at = PlaceSixelPicture(80, 25, {8, 16});
      EXPECT_EQ(canvas.width, at.x_offset + at.width) << c.what;
      EXPECT_EQ(canvas.height, at.y_offset + at.height) << c.what;
    }
    child.Type("x");
    ASSERT_TRUE(child.ReadUntil("Rivex 1.O1", shown)) << c.what;
    child.ReadUntilQuiet();
    const std::string menu = child.output.substr(shown);
    if (c.picture == kKittyStart) {
      const std::string deleted = "\x1b_Ga=d,d=I,i=" + std::to_string(kPictureImageId);
      EXPECT_NE(menu.find(deleted), std::string::npos) << c.what;
    }
    if (c.picture == kSixelStart) {
      EXPECT_NE(menu.find("\x1b[2J"), std::string::npos) << c.what;
    }
    child.Type("y");
    EXPECT_EQ(child.Report(), "xy") << c.what;
    EXPECT_EQ(child.Wait(), 0) << c.what;
  }
}

// Every step of a fade that is presented is a picture of its own colours; a frame that
// shows what the terminal already shows is not sent again.
TEST(TerminalHost, EveryPresentedStepOfTheLogosFadeIsDrawnInPixels) {
  constexpr int kSteps[] = {4, 12, 20, 28, 36, 44, 52, 60, 63};
  Child child(80, 25, [&kSteps](int report) {
    TerminalHost::Options options;
    options.graphics = Graphics::kKitty;
    TerminalHost host(options);
    Recorder keys;
    host.Wait(host.NowUs() + 100000, false, keys);  // for the terminal's answers
    for (const int step : kSteps) {
      for (int again = 0; again < 2; ++again) {
        host.Present(LogoFrame(step).view());
        host.Wait(host.NowUs() + 40000, false, keys);
      }
    }
    Report(report, "faded");
    while (keys.codes.empty()) host.Wait(Host::kForever, true, keys);
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("\x1b[c"));
  child.Type("\x1b[6;16;8t\x1b[?62;c");
  child.AnswerDeviceAttributes();
  // Read as fast as it comes: a terminal that falls behind would have frames skipped.
  child.ReadUntilQuiet(300);
  ASSERT_TRUE(child.Hear("faded"));
  child.ReadUntilQuiet();
  const std::vector<std::string> pictures = Pictures(child.output, kKittyStart);
  ASSERT_EQ(pictures.size(), std::size(kSteps));
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const testing::KittyImage k = testing::DecodeKitty(pictures[i]);
    ASSERT_EQ(k.error, "") << i;
    EXPECT_TRUE(k.image == RasterOfFrame(LogoFrame(kSteps[i]).view(), true)) << kSteps[i];
  }
  child.Type("x");
  EXPECT_EQ(child.Wait(), 0);
}

// A resize moves the picture with the text screen's area; too small a terminal shows its
// notice and no picture.
TEST(TerminalHost, AResizeMovesThePictureAndTheNoticeTakesItAway) {
  Child child(80, 25, [](int report) {
    TerminalHost::Options options;
    options.graphics = Graphics::kKitty;
    return LogoThenMenu(report, options);
  });
  ASSERT_TRUE(child.ReadUntil("\x1b[c"));
  child.Type("\x1b[6;16;8t\x1b[?62;c");
  child.AnswerDeviceAttributes();
  ASSERT_TRUE(child.ReadUntil(kKittyStart));
  child.ReadUntilQuiet();
  std::size_t mark = child.output.size();
  child.Resize(100, 31);
  ASSERT_TRUE(child.ReadUntil(kKittyStart, mark));
  child.ReadUntilQuiet();
  const std::vector<std::string> moved = Pictures(child.output.substr(mark), kKittyStart);
  ASSERT_EQ(moved.size(), 1u);
  const testing::KittyImage k = testing::DecodeKitty(moved[0]);
  EXPECT_EQ(k.column, 10 + 6);  // the text screen from column 10, the picture 53 px in
  EXPECT_EQ(k.row, 3);
  mark = child.output.size();
  child.Resize(60, 20);
  ASSERT_TRUE(child.ReadUntil("80x25", mark));
  child.ReadUntilQuiet();
  EXPECT_NE(child.output.find("\x1b_Ga=d,d=I", mark), std::string::npos);
  mark = child.output.size();
  child.Resize(80, 25);  // keys typed at the notice would be dropped
  ASSERT_TRUE(child.ReadUntil(kKittyStart, mark));
  child.Type("xy");
  EXPECT_EQ(child.Wait(), 0);
}

// Whatever sizes the terminal and the kernel claim, the logo in sixel comes once, at no
// more than the most pixels, where the terminal as the host holds it has room for it.
TEST(TerminalHost, ClaimedSizesGiveAPictureOfBoundedSizeInsideTheTerminal) {
  struct Case {
    const char* what;
    int columns, rows, pixel_width, pixel_height;
    const char* answer;
    CellSize cell;  // as the host holds it
  };
  const Case cases[] = {
      {"a 200x200 cell", 80, 25, 0, 0, "\x1b[6;200;200t\x1b[?63;4c", {64, 128}},
      {"a 100000x100000 cell", 80, 25, 0, 0, "\x1b[6;100000;100000t\x1b[?63;4c", {64, 128}},
      {"a window of 16000x5000", 80, 25, 16000, 5000, "\x1b[?63;4c", {64, 128}},
      {"65535 columns", 65535, 25, 0, 0, "\x1b[6;16;8t\x1b[?63;4c", {8, 16}},
      {"65535 columns and rows of 200x200",
       65535,
       65535,
       0,
       0,
       "\x1b[6;200;200t\x1b[?63;4c",
       {64, 128}},
      {"40x80 cells", 80, 25, 0, 0, "\x1b[6;80;40t\x1b[?63;4c", {40, 80}},
  };
  for (const Case& c : cases) {
    Child child(c.columns, c.rows, [&c](int report) {
      winsize ws{static_cast<unsigned short>(c.rows), static_cast<unsigned short>(c.columns),
                 static_cast<unsigned short>(c.pixel_width),
                 static_cast<unsigned short>(c.pixel_height)};
      ioctl(0, TIOCSWINSZ, &ws);
      TerminalHost::Options options;
      options.graphics = std::nullopt;
      return LogoThenMenu(report, options);
    });
    ASSERT_TRUE(child.ReadUntil("\x1b[c")) << c.what;
    child.Type(c.answer);
    ASSERT_TRUE(child.ReadUntil(kSixelStart)) << c.what;
    child.ReadUntilQuiet();
    const std::vector<std::string> pictures = Pictures(child.output, kSixelStart);
    ASSERT_EQ(pictures.size(), 1u) << c.what;
    const testing::SixelCanvas canvas = testing::DecodeSixel(pictures[0]);
    ASSERT_EQ(canvas.error, "") << c.what;
    const TerminalSize size = BoundedSize(c.columns, c.rows, c.pixel_width, c.pixel_height);
    const PixelPicture at = PlaceSixelPicture(size.columns, size.rows, c.cell);
    EXPECT_EQ(testing::WhyOutside(at, size.columns, size.rows, c.cell, true), "") << c.what;
    EXPECT_EQ(canvas.column, at.column) << c.what;
    EXPECT_EQ(canvas.row, at.row) << c.what;
    EXPECT_EQ(canvas.width, at.x_offset + at.width) << c.what;
    EXPECT_EQ(canvas.height, at.y_offset + at.height) << c.what;
    child.Type("xy");
    EXPECT_EQ(child.Wait(), 0) << c.what;
  }
}

// What the environment set that names nothing is said on the terminal before the host
// takes the screen, where it stays to be read after, and said once.
TEST(TerminalHost, ComplaintsAreSaidOnceBeforeTheScreenIsTaken) {
  const TerminalHost::Options options =
      TerminalHost::OptionsFrom({"foo", nullptr, "xterm"}, "pixels");
  ASSERT_EQ(options.complaints.size(), 2u);
  Child child(80, 25, [options](int report) {
    TerminalHost::Options chosen = options;
    chosen.colour = ColourDepth::kTrueColour;
    chosen.graphics = Graphics::kBlocks;
    return LogoThenMenu(report, chosen);
  });
  ASSERT_TRUE(child.ReadUntil(kHalfBlock));
  const std::size_t taken = child.output.find(kEnter);
  ASSERT_NE(taken, std::string::npos);
  for (const std::string& complaint : options.complaints) {
    EXPECT_EQ(Count(child.output, complaint), 1u) << complaint;
    EXPECT_LT(child.output.find(complaint + "\r\n"), taken) << complaint;
  }
  child.Type("xy");
  EXPECT_EQ(child.Wait(), 0);
}

// With the colours and the drawing both settled, nothing is asked.
TEST(TerminalHost, NothingIsAskedWhenTheEnvironmentSettlesEverything) {
  Child child(80, 25, [](int report) {
    TerminalHost::Options options;
    options.graphics = Graphics::kBlocks;
    return LogoThenMenu(report, options);
  });
  ASSERT_TRUE(child.ReadUntil(kHalfBlock));
  EXPECT_EQ(child.output.find("\x1b[c"), std::string::npos);
  child.Type("xy");
  EXPECT_EQ(child.Wait(), 0);
}

// ---- Start-up and keys: the flush, the kitty keyboard protocol, the clock while stopped.

constexpr std::string_view kPushKeys = "\x1b[>1u";
constexpr std::string_view kPopKeys = "\x1b[<u";

// How a run with the kitty keyboard protocol ends.
enum class WayOut { kEnd, kErrorReport, kLostTerminal, kWaitForASignal };

// Asks the terminal (the test answers), shows the menu, reports each key until it has
// `keys`, then leaves by `way`.
int KeysThen(int report, std::size_t keys_wanted, WayOut way) {
  TerminalHost::Options options;
  options.colour = std::nullopt;
  TerminalHost host(options);
  Screens s;
  s.Menu();
  host.Present(s.frame());
  Recorder keys;
  try {
    while (keys.codes.size() < keys_wanted || way == WayOut::kWaitForASignal ||
           way == WayOut::kLostTerminal) {
      const std::size_t had = keys.codes.size();
      host.Wait(Host::kForever, true, keys);
      if (keys.codes.size() > had) Report(report, keys.codes.substr(had));
      if (way == WayOut::kLostTerminal && keys.codes.size() == keys_wanted && had < keys_wanted) {
        // The terminal's input ends: what it sends is gone, its screen may still be there.
        int gone[2];
        if (pipe(gone) != 0) return 98;
        close(gone[1]);
        dup2(gone[0], 0);
      }
    }
  } catch (const TerminalSignalled& ended) {
    host.Leave();
    return 128 + ended.signal;
  }
  host.Finish(s.frame(), way == WayOut::kErrorReport ? 5 : 0);
  return way == WayOut::kErrorReport ? 5 : 0;
}

// The start-up questions answered by a terminal with the kitty keyboard protocol; then the
// push, answered with the flags it sets; then Esc in the protocol's form, a key at once.
void AnswerAsKitty(Child& child) {
  ASSERT_TRUE(child.ReadUntil("\x1b[c"));
  child.Type("\x1b[?0u\x1b[?62;c");
  ASSERT_TRUE(child.ReadUntil(kPushKeys));
  child.Type("\x1b[?1u\x1b[27u");
  ASSERT_TRUE(child.Hear("\x1b"));
}

// The flags pushed are popped before the main screen comes back (each screen has a stack).
bool PoppedBeforeLeaving(const std::string& out, std::size_t from) {
  const std::size_t pop = out.find(kPopKeys, from);
  const std::size_t leave = out.find(kLeave, from);
  return pop != std::string::npos && leave != std::string::npos && pop < leave;
}

// Every way a run can end, and the status it ends with.
const struct WayOutCase {
  const char* name;
  WayOut way;
  int signal;  // sent, for kWaitForASignal
  int status;
} kWaysOut[] = {
    {"the end", WayOut::kEnd, 0, 0},
    {"an error report", WayOut::kErrorReport, 0, 5},
    {"a lost terminal", WayOut::kLostTerminal, 0, 128 + SIGHUP},
    {"SIGTERM", WayOut::kWaitForASignal, SIGTERM, 128 + SIGTERM},
    {"SIGHUP", WayOut::kWaitForASignal, SIGHUP, 128 + SIGHUP},
    {"SIGINT", WayOut::kWaitForASignal, SIGINT, 128 + SIGINT},
    {"SIGQUIT", WayOut::kWaitForASignal, SIGQUIT, 128 + SIGQUIT},
    {"SIGUSR1", WayOut::kWaitForASignal, SIGUSR1, 128 + SIGUSR1},
    {"a real-time signal", WayOut::kWaitForASignal, SIGRTMIN + 1, 128 + SIGRTMIN + 1},
    {"a crash", WayOut::kWaitForASignal, SIGSEGV, 1000 + SIGSEGV},
};

TEST(TerminalHost, TheKittyKeyboardFlagPushedIsPoppedOnEveryWayOut) {
  for (const WayOutCase& c : kWaysOut) {
    Child child(80, 25, [&c](int report) { return KeysThen(report, 1, c.way); });
    AnswerAsKitty(child);
    if (::testing::Test::HasFatalFailure()) return;
    const std::size_t pushed = child.output.find(kPushKeys);
    if (c.signal != 0) child.Signal(c.signal);
    EXPECT_EQ(child.Wait(), c.status) << c.name;
    EXPECT_TRUE(PoppedBeforeLeaving(child.output, pushed)) << c.name;
    EXPECT_EQ(Count(child.output, kPopKeys), 1u) << c.name;
  }
  // A terminal that does not answer for the protocol gets neither.
  Child child(80, 25, [](int report) { return KeysThen(report, 1, WayOut::kEnd); });
  ASSERT_TRUE(child.ReadUntil("\x1b[c"));
  child.Type("\x1b[?62;c");
  child.Type("q");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(child.output.find(kPushKeys), std::string::npos);
  EXPECT_EQ(child.output.find(kPopKeys), std::string::npos);
}

// Runs `body` as a shell with job control runs a command: in a process group of its own, in
// the foreground, so that the suspend key stops it. When it stops, the terminal is the
// shell's for `stopped`, then the job's again and the job goes on (fg). Its exit status, as
// the Child's are counted.
int AsAJob(const std::function<int()>& body, std::chrono::milliseconds stopped) {
  signal(SIGTTOU, SIG_IGN);  // the shell sets the foreground from the background
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(0, getpgrp());
    signal(SIGTTOU, SIG_DFL);
    int status = 99;
    try {
      status = body();
    } catch (...) {
    }
    _exit(status);
  }
  setpgid(job, job);
  tcsetpgrp(0, job);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) != job) return 97;
    if (WIFSTOPPED(status)) {
      tcsetpgrp(0, getpgrp());
      std::this_thread::sleep_for(stopped);
      tcsetpgrp(0, job);
      kill(-job, SIGCONT);
      continue;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  }
}

// Ctrl-Z pops the flag with the rest of the terminal given back; fg pushes it again.
TEST(TerminalHost, CtrlZPopsTheKittyKeyboardFlagAndFgPushesItAgain) {
  Child child(80, 25, [](int report) {
    return AsAJob([report] { return KeysThen(report, 2, WayOut::kEnd); }, 300ms);
  });
  AnswerAsKitty(child);
  const std::size_t pushed = child.output.find(kPushKeys);
  child.Type("\x1a");
  ASSERT_TRUE(child.ReadUntil(kLeave, pushed));
  EXPECT_TRUE(PoppedBeforeLeaving(child.output, pushed));
  const std::size_t stopped = child.output.find(kLeave, pushed);
  ASSERT_TRUE(child.ReadUntil(kPushKeys, stopped));
  const std::size_t again = child.output.find(kPushKeys, stopped);
  EXPECT_LT(child.output.find(kEnter, stopped), again);  // onto the alternate screen's stack
  child.Type("\x1b[?1u\x1b[27u");
  EXPECT_EQ(child.Report(), "\x1b");  // the second Esc: the first was heard
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_TRUE(PoppedBeforeLeaving(child.output, again));
}

// The DEC private modes a terminal holds once it has read `bytes`, from `modes`; one that
// `saves` keeps those XTSAVE names and gives them back at XTRESTORE, others ignore both.
using PrivateModes = std::map<int, bool>;
PrivateModes ModesAfter(std::string_view bytes, PrivateModes modes, bool saves) {
  PrivateModes saved;
  for (std::size_t at = bytes.find("\x1b[?"); at != std::string_view::npos;
       at = bytes.find("\x1b[?", at + 1)) {
    std::vector<int> params(1, 0);
    std::size_t end = at + 3;
    for (; end < bytes.size() && (std::isdigit(bytes[end]) || bytes[end] == ';'); ++end) {
      if (bytes[end] == ';') {
        params.push_back(0);
      } else {
        params.back() = params.back() * 10 + (bytes[end] - '0');
      }
    }
    if (end == bytes.size()) break;
    for (const int p : params) {
      switch (bytes[end]) {
        case 'h':
        case 'l':
          modes[p] = bytes[end] == 'h';
          break;
        case 's':
          if (saves && modes.contains(p)) saved[p] = modes[p];
          break;
        case 'r':
          if (saves && saved.contains(p)) modes[p] = saved[p];
          break;
      }
    }
  }
  return modes;
}

// The user's modes as a user of xterm's alternateScroll has them; what a terminal that
// keeps no saved modes is left with (as most start).
const PrivateModes kUsersModes = {{7, true},    {25, true},    {1000, false}, {1006, false},
                                  {1007, true}, {1049, false}, {2026, false}};
const PrivateModes kUsualModes = {{7, true},     {25, true},    {1000, false}, {1006, false},
                                  {1007, false}, {1049, false}, {2026, false}};

// Whatever way the run ends, the modes it changed are the user's again: as saved, where
// the terminal saves them, else as terminals start. Wheel and presses were reported.
TEST(TerminalHost, TheModesChangedAreSavedAndGivenBackOnEveryWayOut) {
  for (const WayOutCase& c : kWaysOut) {
    Child child(80, 25, [&c](int report) { return KeysThen(report, 1, c.way); });
    ASSERT_TRUE(child.ReadUntil("\x1b[c"));
    child.Type("\x1b[?62;c");
    child.ReadUntilQuiet();
    const PrivateModes running = ModesAfter(child.output, kUsersModes, true);
    EXPECT_TRUE(running.at(1000) && running.at(1006) && running.at(1049)) << c.name;
    if (c.signal != 0) {
      child.Signal(c.signal);
    } else {
      child.Type("q");
    }
    EXPECT_EQ(child.Wait(), c.status) << c.name;
    EXPECT_EQ(ModesAfter(child.output, kUsersModes, true), kUsersModes) << c.name;
    EXPECT_EQ(ModesAfter(child.output, kUsersModes, false), kUsualModes) << c.name;
    // A user who keeps autowrap off has it off after the final screen too.
    PrivateModes no_wrap = kUsersModes;
    no_wrap[7] = false;
    EXPECT_EQ(ModesAfter(child.output, no_wrap, true), no_wrap) << c.name;
  }
}

// Ctrl-Z gives the user's modes back for as long as the shell has the terminal; fg takes
// them again, saved afresh.
TEST(TerminalHost, CtrlZGivesTheModesBackAndFgSavesThemAgain) {
  Child child(80, 25, [](int report) {
    return AsAJob([report] { return KeysThen(report, 1, WayOut::kEnd); }, 300ms);
  });
  ASSERT_TRUE(child.ReadUntil("\x1b[c"));
  child.Type("\x1b[?62;c");
  child.ReadUntilQuiet();
  child.Type("\x1a");
  ASSERT_TRUE(child.ReadUntil(kLeave));
  const std::size_t stopped = child.output.find(kLeave) + kLeave.size();
  EXPECT_EQ(ModesAfter(child.output.substr(0, stopped), kUsersModes, true), kUsersModes);
  ASSERT_TRUE(child.ReadUntil(kEnter, stopped));
  child.ReadUntilQuiet();
  EXPECT_TRUE(ModesAfter(child.output, kUsersModes, true).at(1000));
  child.Type("q");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(ModesAfter(child.output, kUsersModes, true), kUsersModes);
}

// The machine's clock is the real one less the time spent stopped, plus the key shifts.
TEST(MachineClock, StandsStillWhileStoppedAndGoesOnFromWhereItStood) {
  MachineClock clock;
  EXPECT_EQ(clock.At(1000000), 1000000);
  clock.Stop(1500000);
  EXPECT_EQ(clock.At(30000000), 1500000);  // read while stopping or stopped: it stands
  clock.Stop(2000000);                     // a second stop in a stop changes nothing
  clock.GoOn(61500000);
  EXPECT_EQ(clock.At(61500000), 1500000);
  EXPECT_EQ(clock.At(62000000), 2000000);
  clock.GoOn(70000000);  // a continue without a stop changes nothing
  EXPECT_EQ(clock.At(62000000), 2000000);
  clock.Shift(250);
  EXPECT_EQ(clock.At(62000000), 2000250);
  clock.Stop(63000000);
  clock.GoOn(64000000);
  EXPECT_EQ(clock.At(65000000), 64000000 - 60000000 + 250);
  // A stop that ends before it began (a clock read out of order) takes nothing back.
  clock.Stop(66000000);
  clock.GoOn(65500000);
  EXPECT_EQ(clock.At(67000000), 67000000 - 61000000 + 250);
}

// The farewell logo stands its two seconds on the machine's clock, however long Rivex was
// stopped by Ctrl-Z during them: the time stopped was taken from the wait.
TEST(TerminalHost, TheTimeSpentStoppedIsNotTakenFromAWait) {
  Child child(80, 25, [](int report) {
    return AsAJob(
        [report] {
          TerminalHost host;
          Recorder keys;
          Report(report, "ready ");
          const auto real_start = std::chrono::steady_clock::now();
          const std::int64_t start = host.NowUs();
          host.Wait(start + 1000000, false, keys);
          const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(
              std::chrono::steady_clock::now() - real_start);
          Report(report, std::to_string((host.NowUs() - start) / 1000) + " " +
                             std::to_string(real.count()));
          return 0;
        },
        1500ms);
  });
  ASSERT_TRUE(child.Hear("ready"));
  std::this_thread::sleep_for(200ms);
  child.Type("\x1a");
  EXPECT_EQ(child.Wait(), 0);
  const std::string report = child.Report();
  int emulated_ms = 0, real_ms = 0;
  ASSERT_EQ(std::sscanf(report.c_str(), "%d %d", &emulated_ms, &real_ms), 2) << report;
  EXPECT_GE(emulated_ms, 1000) << report;
  EXPECT_LT(emulated_ms, 1200) << report;
  EXPECT_GE(real_ms, 1000 + 1500 - 50) << report;  // the whole second came after fg
}

}  // namespace
}  // namespace rivex

// The terminal host's policy of time on a clock the test moves: when frames go, how long one
// is held for the terminal's answer, when a lone Esc becomes a key, where a key is placed in
// the frame. The host runs in the test's process (scripted_terminal.h); what needs a real
// terminal and a process of its own (modes, signals, stops) is in host_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/key_phase.h"
#include "hosts/terminal/terminal_host.h"
#include "platform/flush_keyboard.h"
#include "platform/machine.h"
#include "terminal/screens.h"
#include "terminal/scripted_terminal.h"
#ifdef RIVEX_WITH_VTERM
#include "terminal/emulator.h"
#endif

namespace rivex {
namespace {

using testing::Screens;
using testing::ScriptedTerminal;

constexpr std::string_view kUpdate = "\x1b[?2026h";

// The keys the host gives, each with the time on the terminal's clock it gave it at.
struct TimedKeys : KeySink {
  explicit TimedKeys(ScriptedTerminal& t) : terminal(t) {}
  void PushKey(std::uint8_t code) override {
    codes += static_cast<char>(code);
    at_us.push_back(terminal.NowUs());
  }
  void PressBreak() override {}
  ScriptedTerminal& terminal;
  std::string codes;
  std::vector<std::int64_t> at_us;
};

std::size_t Count(const std::string& s, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = s.find(needle); at != std::string::npos; at = s.find(needle, at + 1)) ++n;
  return n;
}

// What the last frame sent holds, from its update's start.
std::string LastUpdate(const std::string& output) {
  const std::size_t at = output.rfind(kUpdate);
  return at == std::string::npos ? std::string() : output.substr(at);
}

TEST(TerminalHostOnAClock, FramesOfferedFasterThanItPresentsAreSkippedAndTheLastGoesWhenDue) {
  ScriptedTerminal terminal;
  TerminalHost host({}, terminal.link());
  Screens s;
  s.Clear();
  s.machine.bios.SetCursorShape(0x20, 0);
  for (int i = 0; i < 50; ++i) {
    s.Put(0, 0, "frame " + std::to_string(i), 0x07);
    host.Present(s.frame());
  }
  // A blocking read: the frame held back must still go out when its time comes.
  terminal.TypeAt(1000000, "k");
  TimedKeys keys(terminal);
  while (keys.codes.empty()) host.Wait(Host::kForever, true, keys);
  EXPECT_EQ(keys.codes, "k");
  // The first at once, the last of the others the moment the interval is over.
  EXPECT_EQ(terminal.updates_at(),
            (std::vector<std::int64_t>{0, TerminalHost::kPresentIntervalUs}));
  EXPECT_NE(LastUpdate(terminal.output()).find("49"), std::string::npos);
#ifdef RIVEX_WITH_VTERM
  testing::Emulator e(80, 25);
  e.Feed(terminal.output());
  EXPECT_EQ(e.Row(0, 0, 9), U"frame 49 ");
#endif
}

// A laggy link: the bytes of one key far apart, though each within the Esc timeout; a lone
// Esc becomes the key when its timeout is over, not a moment later or sooner.
TEST(TerminalHostOnAClock, KeysArriveAsPcCodesEvenWhenSplitAndALoneEscAtItsTimeout) {
  ScriptedTerminal terminal;
  TerminalHost host({}, terminal.link());
  constexpr std::int64_t kEsc = KeyDecoder::kEscTimeoutUs;
  terminal.TypeAt(10000, "\x1b[A");
  terminal.TypeAt(20000, "\x1b");
  terminal.TypeAt(20000 + kEsc - 1, "[6");
  terminal.TypeAt(20000 + 2 * kEsc, "~");
  terminal.TypeAt(400000, "\x1b");
  terminal.TypeAt(400000 + kEsc + 50000, "q\r");
  TimedKeys keys(terminal);
  const std::int64_t give_up = 3000000;
  while (keys.codes.size() < 7 && host.NowUs() < give_up) host.Wait(give_up, true, keys);
  EXPECT_EQ(keys.codes, std::string("\0H\0Q\x1bq\r", 7));
  EXPECT_EQ(keys.at_us, (std::vector<std::int64_t>{10000, 10000, 20000 + 2 * kEsc, 20000 + 2 * kEsc,
                                                   400000 + kEsc, 400000 + kEsc + 50000,
                                                   400000 + kEsc + 50000}));
}

// The key is placed in the frame when the program next looks at the clock, however long it
// took to get there: late in a retrace, by moving the clock on less than a frame, once. A
// wait that may also end at a time (not a key read) keeps the clock as it is.
TEST(TerminalHostOnAClock, AKeyReadEndsLateInARetraceAtTheProgramsNextLookAtTheClock) {
  const std::int64_t frame = Machine::FrameStartUs(1);
  struct Case {
    const char* what;
    std::int64_t key_at_us;
    bool key_read;  // a wait for a key alone
  };
  const Case cases[] = {
      {"mid-frame", 123457, true},
      {"early in a retrace", Machine::FrameStartUs(9) + 100, true},
      {"where the key goes", Machine::FrameStartUs(9) + kKeyIntoRetraceUs - 3000, true},
      {"late in a retrace", Machine::FrameStartUs(9) + kKeyIntoRetraceUs - 3000 + 10, true},
      {"a wait that may end at a time", 123457, false},
  };
  for (const Case& c : cases) {
    ScriptedTerminal terminal;
    TerminalHost host({}, terminal.link());
    terminal.TypeAt(c.key_at_us, "x");
    TimedKeys keys(terminal);
    host.Wait(c.key_read ? Host::kForever : c.key_at_us + 5 * frame, true, keys);
    EXPECT_EQ(keys.codes, "x") << c.what;
    terminal.Advance(3000);  // busy elsewhere before the look
    const std::int64_t look = host.NowUs();
    const std::int64_t moved = look - (c.key_at_us + 3000);
    terminal.Advance(2000);
    EXPECT_EQ(host.NowUs(), look + 2000) << c.what << ": moved again at a later look";
    if (!c.key_read) {
      EXPECT_EQ(moved, 0) << c.what;
      continue;
    }
    EXPECT_EQ(look - Machine::FrameStartUs(Machine::FrameAt(look)), kKeyIntoRetraceUs) << c.what;
    EXPECT_GE(moved, 0) << c.what;
    EXPECT_LT(moved, frame) << c.what;
  }
}

// A terminal that answered at start is asked after every frame, and the next frame waits
// for the answer: at most one is on its way, the newest goes, and the last is always shown.
// An answer that never comes holds a frame until the time limit; a terminal that never
// answered is neither asked nor paced, and gets a frame at most every interval, as soon as
// the interval allows.
TEST(TerminalHostOnAClock, TheNextFrameWaitsForTheTerminalsAnswerToTheLast) {
  constexpr std::int64_t kOfferedEvery = 10000;
  struct Case {
    const char* what;
    const char* start_answer;                  // nullptr: none
    std::optional<std::int64_t> answer_after;  // none: frames are not answered
    std::int64_t least_gap, most_gap;          // between two frames sent
  };
  const Case cases[] = {
      {"answers 150 ms late", "\x1b[?62;c", 150000, 150000, 150000},
      {"answers at start only", "\x1b[?62;c", std::nullopt, OutputPacing::kShortestLimitUs,
       OutputPacing::kLongestLimitUs},
      {"no answers at all", nullptr, std::nullopt, TerminalHost::kPresentIntervalUs,
       TerminalHost::kPresentIntervalUs + kOfferedEvery},
  };
  for (const Case& c : cases) {
    ScriptedTerminal terminal;
    TerminalHost::Options options;
    options.colour = std::nullopt;
    TerminalHost host(options, terminal.link());
    ASSERT_NE(terminal.output().find("\x1b[c"), std::string::npos) << c.what;
    const std::size_t asked = terminal.output().size();
    if (c.start_answer != nullptr) terminal.TypeAt(5000, c.start_answer);
    if (c.answer_after) terminal.AnswerDeviceAttributes(*c.answer_after);
    Screens s;
    s.Clear();
    s.machine.bios.SetCursorShape(0x20, 0);
    TimedKeys keys(terminal);
    host.Wait(100000, false, keys);  // the start-up answer comes meanwhile
    for (int i = 0; i < 100; ++i) {
      s.Put(0, 0, "frame " + std::to_string(i), 0x07);
      host.Present(s.frame());
      host.Wait(host.NowUs() + kOfferedEvery, false, keys);
    }
    s.Put(0, 0, "the last frame", 0x07);
    host.Present(s.frame());
    terminal.TypeAt(host.NowUs() + 2 * OutputPacing::kLongestLimitUs, "k");
    while (keys.codes.empty()) host.Wait(Host::kForever, true, keys);

    const std::vector<std::int64_t> at = terminal.updates_at();
    ASSERT_GE(at.size(), 2u) << c.what;
    for (std::size_t i = 1; i < at.size(); ++i) {
      EXPECT_GE(at[i] - at[i - 1], c.least_gap) << c.what << ", frame " << i;
      EXPECT_LE(at[i] - at[i - 1], c.most_gap) << c.what << ", frame " << i;
    }
    const std::string shown = terminal.output().substr(asked);
    EXPECT_NE(LastUpdate(shown).find("the last"), std::string::npos) << c.what;
    if (c.start_answer == nullptr) {
      EXPECT_EQ(shown.find("\x1b[c"), std::string::npos) << c.what;
    } else {
      // Each frame is followed by its question.
      EXPECT_EQ(Count(shown, "\x1b[?2026l\x1b[c"), at.size()) << c.what;
    }
#ifdef RIVEX_WITH_VTERM
    testing::Emulator e(80, 25);
    e.Feed(terminal.output());
    EXPECT_EQ(e.Row(0, 0, 14), U"the last frame") << c.what;
#endif
  }
}

// An Esc typed just before the program flushes its keyboard is flushed with the rest: held
// back for its timeout, it would come out after the flush and act on the screen the flush
// prepared.
TEST(TerminalHostOnAClock, AnEscHeldBackAtAFlushIsFlushedWithTheOtherKeys) {
  ScriptedTerminal terminal;
  TerminalHost host({}, terminal.link());
  Machine m(host);
  // The last step of a fade: the Esc comes while it lasts, and the host holds it back.
  terminal.TypeAt(5000, "\x1b");
  m.SleepUntil(m.NowUs() + 20000);
  FlushKeyboard(m);
  terminal.TypeAt(m.NowUs() + 2 * KeyDecoder::kEscTimeoutUs, "x");  // long past the timeout
  EXPECT_EQ(m.keyboard.ReadKey(), 'x');
}

}  // namespace
}  // namespace rivex

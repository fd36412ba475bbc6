// The cell layer on its own: clamping, where a cell lands, what a scroll moves, and the
// wait on the status port before each store while SnowSafe is on.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "driver_fixture.h"

namespace rivex::test {
namespace {

std::array<std::uint8_t, kTextScreenBytes> ScreenBytes(const Driver& d) {
  std::array<std::uint8_t, kTextScreenBytes> bytes;
  std::memcpy(bytes.data(), d.machine.memory.At(addr::kColourText), bytes.size());
  return bytes;
}

struct ClampCase {
  int left, top, right, bottom;  // the window, 1-based as the console takes it
  std::uint16_t column, row;     // given to SetCursor
  int want_column, want_row;     // 0-based
};

TEST(SetCursor, ClampsLow8BitsIntoWindow) {
  const ClampCase kCases[] = {
      {1, 1, 80, 25, 200, 3, 79, 3},         {1, 1, 80, 25, 5, 30, 5, 24},
      {1, 1, 80, 25, 0x10A, 0x105, 10, 5},   {1, 1, 80, 25, 0xFFFF, 0, 79, 0},
      {11, 6, 30, 10, 0, 0, 10, 5},          {11, 6, 30, 10, 50, 50, 29, 9},
      {11, 6, 30, 10, 0x100 + 40, 7, 29, 7}, {11, 6, 30, 10, 15, 8, 15, 8},
  };
  for (const ClampCase& c : kCases) {
    Driver d;
    d.machine.console.SetWindow(c.left, c.top, c.right, c.bottom);
    d.ansi.cells.SetCursor(c.column, c.row);
    const CellPosition at = d.ansi.cells.GetCursor();
    EXPECT_EQ(at.column, c.want_column) << "SetCursor(" << c.column << ", " << c.row << ")";
    EXPECT_EQ(at.row, c.want_row) << "SetCursor(" << c.column << ", " << c.row << ")";
  }
}

TEST(PutCell, StoresAtCursorWithoutMoving) {
  for (const bool direct : {true, false}) {
    Driver d;
    d.machine.console.VideoDirect = direct;
    d.machine.console.ConsoleAttr = 0x5C;
    d.ansi.cells.SetCursor(7, 2);
    d.ansi.cells.PutCell(0xDB);
    EXPECT_EQ(d.machine.memory.Peek16(d.CellAddress(8, 3)), 0x5CDB);
    EXPECT_EQ(d.CursorColumn(), 8);
    EXPECT_EQ(d.CursorRow(), 3);
  }
}

TEST(PutCell, Mode7StoresGoToMonochromeMemory) {
  for (const bool direct : {true, false}) {
    Driver d;
    d.machine.bios.SetMode(7);
    d.machine.console.VideoDirect = direct;
    const auto colour_before = ScreenBytes(d);
    d.Write("\x1b[2;3HM");
    EXPECT_EQ(d.machine.memory.Peek16(d.CellAddress(3, 2, addr::kMonoText)), 0x074D);
    EXPECT_EQ(ScreenBytes(d), colour_before);
  }
}

// Cell numbers beyond the 2,000 of the screen touch no memory at all.
TEST(PutCell, CellOffTheScreenIsDropped) {
  struct {
    std::uint16_t columns;
    std::uint8_t column, row;
  } const kCases[] = {{80, 0, 30}, {80, 79, 200}, {100, 79, 24}};
  for (const bool direct : {true, false}) {
    for (const auto& c : kCases) {
      Driver d;
      d.machine.console.VideoDirect = direct;
      d.machine.memory.Poke16(addr::kBiosColumns, c.columns);
      d.machine.bios.SetCursorPosition(0, c.row, c.column);
      const std::vector<std::uint8_t> before(d.machine.memory.At(addr::kMonoText),
                                             d.machine.memory.At(addr::kMonoText) + 0x10000);
      d.ansi.cells.PutCell('!');
      const std::vector<std::uint8_t> after(d.machine.memory.At(addr::kMonoText),
                                            d.machine.memory.At(addr::kMonoText) + 0x10000);
      EXPECT_EQ(after, before) << "column " << int{c.column} << ", row " << int{c.row};
    }
  }
}

struct ScrollWay {
  const char* name;
  bool video_direct, snow_safe;
};
constexpr ScrollWay kScrollWays[] = {
    {"direct", true, false}, {"bios", false, false}, {"snow-safe", true, true}};

// The screen a scroll of the window (0-based, inclusive) should leave.
std::array<std::uint8_t, kTextScreenBytes> Scrolled(std::array<std::uint8_t, kTextScreenBytes> s,
                                                    const WindowBounds& w, std::uint8_t attr) {
  for (int row = w.top; row <= w.bottom; ++row) {
    for (int col = w.left; col <= w.right; ++col) {
      const int at = 2 * (row * kScreenColumns + col);
      if (row < w.bottom) {
        s[at] = s[at + 2 * kScreenColumns];
        s[at + 1] = s[at + 2 * kScreenColumns + 1];
      } else {
        s[at] = ' ';
        s[at + 1] = attr;
      }
    }
  }
  return s;
}

TEST(ScrollWindowUp, MovesOnlyTheWindowsCells) {
  const int kWindows[][4] = {{11, 6, 30, 10}, {1, 1, 80, 25}, {1, 5, 80, 5}, {40, 1, 40, 25}};
  for (const ScrollWay& way : kScrollWays) {
    for (const auto& win : kWindows) {
      Driver d;
      d.machine.console.SetWindow(win[0], win[1], win[2], win[3]);
      d.machine.console.VideoDirect = way.video_direct;
      d.machine.console.SnowSafe = way.snow_safe;
      d.machine.console.ConsoleAttr = 0x4E;
      d.FillScreen();
      d.ansi.cells.SetCursor(win[0] + 1, win[1]);
      const auto before = ScreenBytes(d);
      const CellPosition cursor = d.ansi.cells.GetCursor();
      d.ansi.cells.ScrollWindowUp();
      EXPECT_EQ(ScreenBytes(d), Scrolled(before, d.machine.console.ScreenWindow, 0x4E))
          << way.name << ", window " << win[0] << "," << win[1] << "-" << win[2] << "," << win[3];
      EXPECT_EQ(d.ansi.cells.GetCursor().column, cursor.column) << "the cursor stays";
      EXPECT_EQ(d.ansi.cells.GetCursor().row, cursor.row) << "the cursor stays";
    }
  }
}

TEST(ScrollWindowUp, CharacterInBottomRightOfNarrowWindowScrollsIt) {
  Driver d;
  d.machine.console.SetWindow(11, 6, 30, 10);
  d.FillScreen();
  const auto before = ScreenBytes(d);
  d.Write("\x1b[5;20HZ");  // the window's bottom-right cell
  auto want = before;
  want[2 * (9 * kScreenColumns + 29)] = 'Z';
  want[2 * (9 * kScreenColumns + 29) + 1] = 0x07;
  EXPECT_EQ(ScreenBytes(d), Scrolled(want, d.machine.console.ScreenWindow, 0x07));
  EXPECT_EQ(d.CursorColumn(), 11);
  EXPECT_EQ(d.CursorRow(), 10);
}

TEST(CarriageReturn, LeavesCursorLeftOfWindowWhereItIs) {
  Driver d;
  d.machine.console.SetWindow(10, 1, 70, 25);
  d.machine.bios.SetCursorPosition(0, 4, 2);
  d.ansi.cells.CarriageReturn();
  EXPECT_EQ(d.CursorColumn(), 3);
  EXPECT_EQ(d.CursorRow(), 5);
}

// On the bottom row a line feed scrolls and moves the cursor nowhere, also when it lies
// beside the window; a row higher up it goes down through SetCursor, which pulls it inside.
TEST(LineFeed, OnTheBottomRowLeavesACursorBesideTheWindowWhereItIs) {
  const struct {
    std::uint8_t column, row;  // 0-based, set through the BIOS
    bool scrolls;
    std::uint8_t want_column, want_row;
  } kCases[] = {
      {3, 9, true, 3, 9},     // left of the window, bottom row
      {60, 9, true, 60, 9},   // right of it
      {20, 9, true, 20, 9},   // inside, for comparison
      {60, 7, false, 29, 8},  // right of it, a row above the bottom
  };
  for (const ScrollWay& way : kScrollWays) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(way.name) + ", cursor " + std::to_string(c.column) + "," +
                   std::to_string(c.row));
      Driver d;
      d.machine.console.SetWindow(11, 6, 30, 10);
      d.machine.console.VideoDirect = way.video_direct;
      d.machine.console.SnowSafe = way.snow_safe;
      d.FillScreen();
      const auto before = ScreenBytes(d);
      d.machine.bios.SetCursorPosition(0, c.row, c.column);
      d.ansi.cells.LineFeed();
      EXPECT_EQ(ScreenBytes(d),
                c.scrolls ? Scrolled(before, d.machine.console.ScreenWindow, 0x07) : before);
      EXPECT_EQ(d.ansi.cells.GetCursor().column, c.want_column);
      EXPECT_EQ(d.ansi.cells.GetCursor().row, c.want_row);
    }
  }
}

TEST(SnowWait, EndsWhileDisplayDrawsWithInterruptsOff) {
  Driver d;
  d.ansi.cells.SnowWait();
  EXPECT_FALSE(d.machine.interrupts_enabled());
  EXPECT_EQ(Vga::StatusAt(d.host.NowUs()) & 0x09, 0);
}

TEST(SnowWait, EachStoreWaitsThenEnablesInterrupts) {
  Driver d;
  d.machine.console.SnowSafe = true;
  const std::int64_t start = d.host.NowUs();
  d.Write("AB");
  EXPECT_EQ(d.Text(1, 1, 3), "AB ");
  EXPECT_TRUE(d.machine.interrupts_enabled());
  EXPECT_GT(d.host.NowUs(), start);
  EXPECT_EQ(Vga::StatusAt(d.host.NowUs()) & 0x09, 0);
}

TEST(SnowWait, StoresWhileTheDisplayDrawsCostNoFrames) {
  Driver d;
  d.machine.console.SnowSafe = true;
  d.host.Wait(Machine::FrameStartUs(0) + 2000, false, d.machine.keyboard);  // past the blank
  d.Write(std::string(80, 'x'));
  EXPECT_EQ(d.Text(1, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(d.host.NowUs(), Machine::FrameStartUs(0) + 2000);
}

TEST(SnowWait, AStoreDuringTheBlankWaitsForItsEnd) {
  Driver d;  // the machine starts at the top of a frame, in the vertical blank
  d.machine.console.SnowSafe = true;
  d.Write("x");
  EXPECT_EQ(Machine::FrameAt(d.host.NowUs()), 0);
  EXPECT_EQ(Vga::StatusAt(d.host.NowUs()) & 0x09, 0);
  EXPECT_EQ(Vga::StatusAt(d.host.NowUs() - 1) & 0x01, 0x01);
}

// A host that notes, each time the machine sleeps, whether interrupts are on.
class InterruptWatch : public HeadlessHost {
 public:
  void Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) override {
    if (machine) slept_with_interrupts.push_back(machine->interrupts_enabled());
    HeadlessHost::Wait(until_us, wake_on_key, keys);
  }
  const Machine* machine = nullptr;
  std::vector<bool> slept_with_interrupts;
};

// The wait for the blank to end is made with interrupts on; they go off only once the
// display draws, for the store alone, and no time passes while they are off.
TEST(SnowWait, InterruptsStayOnUntilTheBlankEnds) {
  const struct {
    const char* name;
    std::int64_t start_us;  // into frame 3
    bool waits;
  } kStarts[] = {
      {"in the retrace", 100, true},
      {"in the blank after the retrace", 900, true},
      {"while the display draws", 5000, false},
  };
  for (const auto& start : kStarts) {
    SCOPED_TRACE(start.name);
    InterruptWatch host;
    Machine machine(host);
    AnsiDevice ansi(machine);
    host.Wait(Machine::FrameStartUs(3) + start.start_us, false, machine.keyboard);
    host.machine = &machine;
    ansi.cells.SnowWait();
    EXPECT_FALSE(machine.interrupts_enabled());
    EXPECT_EQ(Vga::StatusAt(host.NowUs()) & 0x09, 0);
    EXPECT_EQ(!host.slept_with_interrupts.empty(), start.waits);
    for (const bool on : host.slept_with_interrupts) EXPECT_TRUE(on);
  }
}

// Started in the vertical blank, a snow-safe scroll stores nothing until it has watched the
// status port: the first frame it sees shows the screen as it was. A one-row window only
// blanks its row; a taller one copies rows first.
TEST(SnowWait, ScrollStoresNothingBeforeItsFirstWait) {
  const int kWindows[][4] = {{11, 6, 30, 10}, {1, 5, 80, 5}};
  for (const auto& win : kWindows) {
    SCOPED_TRACE("window " + std::to_string(win[0]) + "," + std::to_string(win[1]) + "-" +
                 std::to_string(win[2]) + "," + std::to_string(win[3]));
    Driver d;
    d.machine.console.SetWindow(win[0], win[1], win[2], win[3]);
    d.machine.console.SnowSafe = true;
    d.FillScreen();
    const auto before = ScreenBytes(d);
    d.host.Wait(Machine::FrameStartUs(5), false, d.machine.keyboard);  // the blank begins
    std::optional<std::array<std::uint8_t, kTextScreenBytes>> first_seen;
    d.host.on_present = [&](const Frame&) {
      if (!first_seen) first_seen = ScreenBytes(d);
    };
    d.ansi.cells.ScrollWindowUp();
    ASSERT_TRUE(first_seen.has_value()) << "no store waited";
    EXPECT_EQ(*first_seen, before);
    EXPECT_EQ(ScreenBytes(d), Scrolled(before, d.machine.console.ScreenWindow, 0x07));
    EXPECT_EQ(Vga::StatusAt(d.host.NowUs()) & 0x09, 0);
    EXPECT_TRUE(d.machine.interrupts_enabled());
  }
}

}  // namespace
}  // namespace rivex::test

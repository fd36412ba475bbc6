/*
 * Runs the console, the keyboard and the frame output of a Machine on a headless host, then checks
 * video memory, cursor, window and clock. Console tests share a fixture that calls Init before
 * each body; the others build their own host and machine, one of them because it must fill memory
 * before Init. Keys and breaks are scripted on the host first and arrive through waits and
 * blocking reads, during which frames are presented too. Time is the host's own microsecond count,
 * so tests can expect exact moments.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "hosts/headless/headless_host.h"
#include "platform/machine.h"

namespace rivex {
namespace {

struct ConsoleTest : ::testing::Test {
  ConsoleTest() { m.console.Init(); }
  std::uint16_t Cell(int column, int row) {  // 1-based screen coordinates
    // Each cell is two bytes, the character low and the attribute high, which is why expected
    // values read as attribute << 8 | character. Column 11 of row 3 lies at 2 * (2 * 80 + 10) =
    // 340.
    return m.memory.Peek16(addr::kColourText + 2 * ((row - 1) * 80 + column - 1));
  }
  // The host must stay declared before the machine, which is built from it: members are
  // constructed in this order and destroyed in reverse.
  HeadlessHost host;
  Machine m{host};
};

TEST_F(ConsoleTest, WriteWrapsAtTheWindowEdgeAndScrollsAtItsBottom) {
  m.console.SetWindow(11, 3, 15, 4);  // five columns, two rows
  m.console.ConsoleAttr = 0x1F;
  // Thirteen letters fill rows of five as "abcde", "fghij" and "klm"; the third row does not fit
  // in two, so the window scrolls once.
  m.console.Write("abcdefghijklm");
  // "abcde" scrolled away; the window holds "fghij" and "klm".
  EXPECT_EQ(Cell(11, 3), 0x1F00 | 'f');
  EXPECT_EQ(Cell(15, 3), 0x1F00 | 'j');
  EXPECT_EQ(Cell(13, 4), 0x1F00 | 'm');
  EXPECT_EQ(Cell(14, 4), 0x1F00 | ' ');  // the scrolled-in row is blank in ConsoleAttr
  // The cell just left of the window keeps its blank in attribute 07, so the scroll stayed inside
  // the edges.
  EXPECT_EQ(Cell(10, 3), 0x0720);
  // Cursor positions count from the window's corner: after "klm" it stands in column 4 of row 2,
  // not screen column 14.
  EXPECT_EQ(m.console.WindowCol(), 4);
  EXPECT_EQ(m.console.WindowRow(), 2);
}

TEST_F(ConsoleTest, WriteLineEndsAtTheStartOfTheNextRow) {
  m.console.WindowGoto(5, 6);
  m.console.WriteLine("hi");
  EXPECT_EQ(Cell(5, 6), 0x0700 | 'h');
  EXPECT_EQ(m.console.WindowCol(), 1);
  EXPECT_EQ(m.console.WindowRow(), 7);
}

TEST_F(ConsoleTest, GotoOutsideTheWindowIsIgnored) {
  m.console.SetWindow(1, 1, 80, 24);
  m.console.WindowGoto(10, 5);
  // Each of these three has one coordinate out of range, and the whole move is dropped rather than
  // clamped or half applied.
  m.console.WindowGoto(81, 5);
  m.console.WindowGoto(10, 25);
  m.console.WindowGoto(0, 1);
  EXPECT_EQ(m.console.WindowCol(), 10);
  EXPECT_EQ(m.console.WindowRow(), 5);
}

TEST_F(ConsoleTest, InvalidWindowIsIgnored) {
  m.console.SetWindow(1, 1, 80, 24);
  // Here the left edge lies past the right one, and the next call is a column too wide; both leave
  // the first window standing.
  m.console.SetWindow(5, 5, 4, 10);
  m.console.SetWindow(1, 1, 81, 25);
  // SetWindow takes coordinates from 1 but ScreenWindow holds them from 0, so 24 and 80 are kept
  // as 23 and 79.
  EXPECT_EQ(m.console.ScreenWindow.bottom, 23);
  EXPECT_EQ(m.console.ScreenWindow.right, 79);
}

TEST_F(ConsoleTest, ClearsUseConsoleAttr) {
  m.console.WindowGoto(1, 1);
  // 160 letters fill rows 1 and 2 exactly, in the attribute set before the change, so cleared
  // cells can be told from untouched ones.
  m.console.Write(std::string(160, 'x'));
  m.console.ConsoleAttr = 0x21;
  m.console.WindowGoto(70, 1);
  m.console.ClearLineEnd();
  EXPECT_EQ(Cell(69, 1), 0x0700 | 'x');
  EXPECT_EQ(Cell(70, 1), 0x2100 | ' ');
  EXPECT_EQ(Cell(80, 1), 0x2100 | ' ');
  EXPECT_EQ(Cell(1, 2), 0x0700 | 'x');
  EXPECT_EQ(m.console.WindowCol(), 70);
  m.console.ClearWindow();
  EXPECT_EQ(Cell(1, 2), 0x2100 | ' ');
  EXPECT_EQ(m.console.WindowCol(), 1);
  EXPECT_EQ(m.console.WindowRow(), 1);
}

TEST_F(ConsoleTest, ColoursAndTheModeSet) {
  m.console.SetBackground(4);
  // 140 is 0x8C: its low four bits and the blink bit join background 4 to give 0xCC. Setting 7
  // afterwards drops the blink but keeps the background, giving 0x47.
  m.console.SetForeground(140);  // colour 12 with the blink bit
  EXPECT_EQ(m.console.ConsoleAttr, 0xCC);
  m.console.SetForeground(7);
  EXPECT_EQ(m.console.ConsoleAttr, 0x47);
  m.console.SetWindow(2, 2, 10, 10);
  m.console.SetTextMode(3);
  EXPECT_EQ(m.console.ConsoleAttr, m.console.NormalAttr);
  EXPECT_EQ(m.console.ScreenWindow.right, 79);
  EXPECT_EQ(m.console.ScreenWindow.bottom, 24);
}

// Started in the vertical blank, snow-safe output stores nothing until it has watched the
// status port, and stores while the display draws.
TEST_F(ConsoleTest, SnowSafeOutputWaitsBeforeItStores) {
  m.console.SnowSafe = true;
  m.console.WindowGoto(3, 2);
  host.Wait(Machine::FrameStartUs(5), false, m.keyboard);  // the blank begins
  std::optional<std::uint16_t> first_seen;
  host.on_present = [&](const Frame&) {
    // Later presents may follow the store, so just the first is kept; a blank cell there shows
    // that time passed before anything was written.
    if (!first_seen) first_seen = Cell(3, 2);
  };
  m.console.Write("ab");
  ASSERT_TRUE(first_seen.has_value()) << "no store waited";
  EXPECT_EQ(*first_seen, 0x0720);
  EXPECT_EQ(Cell(3, 2), 0x0700 | 'a');
  EXPECT_EQ(Cell(4, 2), 0x0700 | 'b');
  // Bit 0 is set while the display is not drawing and bit 3 during vertical retrace; both clear
  // means the beam is in the picture.
  EXPECT_EQ(Vga::StatusAt(host.NowUs()) & 0x09, 0);
  EXPECT_TRUE(m.interrupts_enabled());
}

TEST(ConsoleStart, NormalAttrIsTheCellUnderTheCursorWithoutBlink) {
  HeadlessHost host;
  Machine m(host);
  // This is the attribute byte of the first cell in row 25, and it must be set before Init reads
  // it. 0x9E without the blink bit 0x80 is 0x1E.
  m.memory.Poke(addr::kColourText + 2 * (24 * 80) + 1, 0x9E);
  m.console.Init();
  EXPECT_EQ(m.console.NormalAttr, 0x1E);
}

TEST(Keyboard, ExtendedKeysComeAsZeroThenScanCode) {
  HeadlessHost host;
  Machine m(host);
  host.Press(HeadlessHost::kDown);
  EXPECT_FALSE(m.keyboard.KeyWaiting());  // a scripted key comes only to a blocking read
  EXPECT_EQ(m.keyboard.ReadKey(), 0);
  // The first read took the whole key from the script and left its scan code in the buffer, so now
  // a key is waiting.
  EXPECT_TRUE(m.keyboard.KeyWaiting());
  EXPECT_EQ(m.keyboard.ReadKey(), 80);
  EXPECT_THROW(m.keyboard.ReadKey(), ScriptEnded);
}

TEST(Keyboard, KeysTypedDuringAWaitReachTheBuffer) {
  HeadlessHost host;
  Machine m(host);
  host.TypeAt(5000, "ab");
  // Ten milliseconds pass the 5000 microseconds at which the letters are typed, so both are
  // buffered without a read.
  m.Pause(10);
  EXPECT_EQ(host.NowUs(), 10000);
  EXPECT_TRUE(m.keyboard.KeyWaiting());
  EXPECT_EQ(m.keyboard.ReadKey(), 'a');
  EXPECT_EQ(m.keyboard.ReadKey(), 'b');
}

TEST(Keyboard, CtrlBreakEndsTheProgramOnlyWhileCheckingIsOn) {
  HeadlessHost host;
  Machine m(host);
  m.keyboard.SetBreakChecking(false);
  // This break comes before the letter while checking is off, so the read goes past it and returns
  // the x.
  host.BreakAt(100);
  host.TypeAt(200, "x");
  EXPECT_EQ(m.keyboard.ReadKey(), 'x');
  m.keyboard.SetBreakChecking(true);
  host.BreakAt(300);
  try {
    m.keyboard.ReadKey();
    FAIL() << "the break did not end the program";
  } catch (const ProgramExit& end) {
    EXPECT_EQ(end.code, 255);
  }
}

TEST(Frames, OfferedAtEveryFrameStartAndBeforeAKeyRead) {
  HeadlessHost host;
  Machine m(host);
  m.Pause(1000);
  // The small range allows for where in a frame the pause begins and ends.
  EXPECT_GE(host.presents, 70);
  EXPECT_LE(host.presents, 72);
  const auto before = host.presents;
  host.Press("x");
  m.memory.Poke(addr::kColourText, 'Q');
  m.keyboard.ReadKey();
  // The key is already scripted, so the read presents once, and that frame must hold the Q poked
  // just before.
  EXPECT_EQ(host.presents, before + 1);
  EXPECT_EQ(host.last->Char(1, 1), 'Q');
}

}  // namespace
}  // namespace rivex

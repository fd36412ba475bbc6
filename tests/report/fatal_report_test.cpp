/*
 * Ends a simulated program with different exit codes and reads the resulting screen straight from
 * text memory. The fixture sets up the console and the report on a headless machine, and EndWith
 * then raises the exit and runs the exit steps, which draw the report. The tests compare text,
 * attributes, cursor, video mode and palette afterwards, both from a plain text screen and from a
 * blacked-out graphics one.
 */
#include "report/fatal_report.h"

#include <gtest/gtest.h>

#include <string>

#include "effects/palette_fades.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"

namespace rivex {
namespace {

// Rows count from 1. Each cell is two bytes, character first, hence the factor 2. On a blank row
// the search gives npos, and npos + 1 wraps to 0, so the whole string is erased.
std::string Row(Machine& m, int row) {
  std::string s;
  for (int col = 0; col < 80; ++col) {
    s += static_cast<char>(m.memory.Peek(addr::kColourText + 2 * ((row - 1) * 80 + col)));
  }
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}
// The attribute is the second byte of the cell, hence the final + 1; column and row both count
// from 1.
int Attr(Machine& m, int column, int row) {
  return m.memory.Peek(addr::kColourText + 2 * ((row - 1) * 80 + column - 1) + 1);
}

struct ReportTest : ::testing::Test {
  ReportTest() {
    m.console.Init();
    report.Init();
  }
  // Ends the program with `code` as a failure would, then runs the exit steps.
  void EndWith(int code) {
    // Exit leaves by throwing ProgramExit, so the exit steps run in the handler, with the code the
    // exception carries.
    try {
      m.dos.Exit(code);
    } catch (const ProgramExit& end) {
      m.dos.RunExitSteps(end.code);
    }
  }
  // Declaration order matters: the machine is built on the host and the report on the machine.
  HeadlessHost host;
  Machine m{host};
  FatalReport report{m};
};

TEST_F(ReportTest, ShowsTheReportForExitCodeTwo) {
  // Held until the report is drawn, so the MA line shows 100000 - 1234 = 98766.
  HeapBlock held = m.dos.Allocate(1234);
  EndWith(2);
  const char* expected[25] = {
      "Oh shit.",
      "",
      "",
      "",
      "",
      "Something fucked up.",
      "",
      "Maybe you've got a shitty computer, maybe I'm just a",
      "bad coder.  Please send email to:",
      "",
      "            Quelder on a few select local BBSs",
      "Or, if you can't find me, send mail to any ZYRAN member with",
      "specific instructions to pass along the information to Quelder",
      "",
      "If you're REALLY shit out of luck, you can email me at:",
      "            quelder@example.org",
      "",
      "Please include this information in your email:",
      "EC: 2",
      "MA: 98766",
      "Please also include information on your hardware, including processor",
      "type and Mhz, display adapter brand/type/memory, total RAM, etc.",
      "",
      "Have a nice day. :>",
      "",
  };
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(m, row), expected[row - 1]) << "row " << row;
  EXPECT_EQ(Attr(m, 1, 1), 0x8C);  // light red, blinking, on black
  EXPECT_EQ(Attr(m, 8, 1), 0x8C);
  EXPECT_EQ(Attr(m, 1, 6), 0x07);
  EXPECT_EQ(Attr(m, 1, 24), 0x07);
  const Frame f = m.CurrentFrame();
  // The frame's cursor counts from 0, so this is the first column of row 25.
  EXPECT_EQ(f.cursor_column, 0);
  EXPECT_EQ(f.cursor_row, 24);
}

TEST(ReportExitCode, ShownAsASigned16BitNumber) {
  const struct {
    int code;
    const char* line;
  } cases[] = {{40000, "EC: -25536"}, {65535, "EC: -1"}, {32767, "EC: 32767"}, {5, "EC: 5"}};
  // Codes above 32767 wrap by 65536: 40000 - 65536 = -25536.
  for (const auto& c : cases) {
    HeadlessHost host;
    Machine m(host);
    m.console.Init();
    FatalReport report(m);
    report.Init();
    m.dos.RunExitSteps(c.code);
    EXPECT_EQ(Row(m, 19), c.line) << c.code;
  }
}

TEST_F(ReportTest, ColoursAreForegroundsOnTheNormalBackground) {
  m.console.NormalAttr = 0x1E;  // the screen the program found was yellow on blue
  EndWith(2);
  // 0x80 for blinking, 0x10 for the blue background and 0x0C for light red.
  EXPECT_EQ(Attr(m, 1, 1), 0x9C);    // light red, blinking, on blue
  EXPECT_EQ(Attr(m, 1, 6), 0x17);    // light grey on blue
  // The text of row 22 is 64 characters long, so its blanks fall in columns 65 and 66; Row would
  // trim them away.
  EXPECT_EQ(Attr(m, 65, 22), 0x17);  // the row's two trailing blanks are written ...
  EXPECT_EQ(Attr(m, 66, 22), 0x17);
  EXPECT_EQ(Attr(m, 67, 22), 0x1E);  // ... and nothing after them
  EXPECT_EQ(Attr(m, 1, 2), 0x1E);    // rows 2 to 5 are only cleared
}

TEST_F(ReportTest, NormalEndShowsNothing) {
  // The report's first row starts with another letter, so clearing or drawing would replace this
  // one.
  m.memory.Poke(addr::kColourText, 'F');
  EndWith(0);
  EXPECT_EQ(m.memory.Peek(addr::kColourText), 'F');
}

TEST_F(ReportTest, ReadableAfterAFailureUnderABlackPaletteOrInPictureMode) {
  PaletteFades fades(m);
  // Copied before the fade blackens it, to compare with the palette after the report.
  const Palette text_palette = m.vga.dac();
  fades.BlackPalette();
  m.bios.SetMode(0x13);
  m.console.SetWindow(10, 10, 20, 20);
  EndWith(203);
  EXPECT_EQ(m.memory.Peek(addr::kBiosMode), 3);
  EXPECT_EQ(m.vga.dac(), text_palette);
  EXPECT_EQ(Row(m, 19), "EC: 203");
  EXPECT_EQ(Row(m, 1), "Oh shit.");
}

}  // namespace
}  // namespace rivex

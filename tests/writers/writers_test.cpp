/*
 * Checks the plain and the colour-coded text writers by the cells they leave in the machine's
 * colour text memory. A test sets the text and attribute, calls a writer, then reads character and
 * attribute bytes straight from that memory. The coded writer draws through the direct one: it
 * starts from the console's ConsoleAttr and leaves its last colour both there and in WriteAttr, so
 * colour carries over from one call to the next. The console has to be initialised before the
 * colour writer, whose Init hands ConsoleAttr on to WriteAttr.
 */
#include <gtest/gtest.h>

#include <string>

#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "writers/colour_writer.h"
#include "writers/direct_writer.h"

namespace rivex {
namespace {

struct WritersTest : ::testing::Test {
  WritersTest() {
    m.console.Init();
    colour.Init();
  }
  // The character at a 1-based column and row. A cell takes two bytes, character first: column 80
  // of row 3 is cell 239, at offset 478, with its attribute at 479.
  std::uint8_t Char(int column, int row) {
    return m.memory.Peek(addr::kColourText + 2 * ((row - 1) * 80 + column - 1));
  }
  std::uint8_t Attr(int column, int row) {
    return m.memory.Peek(addr::kColourText + 2 * ((row - 1) * 80 + column - 1) + 1);
  }
  // Columns of a row as text and as attributes, one digit (hex) per cell.
  std::string Text(int row, int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(Char(c, row));
    return s;
  }
  std::string Attrs(int row, int from, int to) {
    std::string s;
    // The mask drops the background, so 0x1E shows as E.
    for (int c = from; c <= to; ++c) s += "0123456789ABCDEF"[Attr(c, row) & 15];
    return s;
  }
  HeadlessHost host;
  // Members are built in this order, and each one takes a reference to those above it, so the
  // order of declaration matters.
  Machine m{host};
  DirectWriter direct{m};
  ColourWriter colour{m, direct};
};

TEST_F(WritersTest, WriteAtRunsOnIntoTheNextRowAndChangesNothingElse) {
  direct.WriteBuffer = "0123456789";
  direct.WriteAttr = 0x1E;
  m.console.WindowGoto(40, 12);
  // Six of the ten characters fit in columns 75 to 80; the other four go on at column 1 of row 4.
  direct.WriteAt(75, 3);
  EXPECT_EQ(Text(3, 75, 80), "012345");
  EXPECT_EQ(Text(4, 1, 4), "6789");
  EXPECT_EQ(Attr(80, 3), 0x1E);
  EXPECT_EQ(Attr(1, 4), 0x1E);
  EXPECT_EQ(Char(5, 4), ' ');
  EXPECT_EQ(m.console.WindowCol(), 40);
  EXPECT_EQ(m.console.WindowRow(), 12);
  EXPECT_EQ(m.console.ConsoleAttr, 7);
  EXPECT_EQ(direct.WriteBuffer, "0123456789");
}

TEST_F(WritersTest, WriteAtDropsCellsOutsideTheScreen) {
  // A screen of 80 by 25 cells takes 4,000 bytes, so this marker sits in the first byte after it
  // and shows an overrun.
  m.memory.Poke(addr::kColourText + 4000, 0xAA);  // just past the screen
  direct.WriteBuffer = "abcdef";
  direct.WriteAttr = 0x0F;
  direct.WriteAt(78, 25);  // "abc" fit; "def" would pass the last cell
  // Column -1 of row 1 is cell -2 counted from 0, so "a" and "b" are dropped and "c" lands in the
  // first cell.
  direct.WriteAt(-1, 1);   // reaching back before the first cell
  EXPECT_EQ(Text(25, 78, 80), "abc");
  EXPECT_EQ(Text(1, 1, 4), "cdef");
  EXPECT_EQ(m.memory.Peek(addr::kColourText + 4000), 0xAA);
}

struct CodedCase {
  const char* text;
  std::uint8_t start_attr;
  const char* shown;  // columns 1 to strlen(shown) of the row
  const char* attrs;  // their attributes' foreground digits
  std::uint8_t end_attr;
};

TEST_F(WritersTest, WriteCodedShowsCodesAsColour) {
  const std::string rule = "\xC4";
  // A code is a tilde and the next two characters, or one at the end of the text, read as a
  // number: blank-padded, signed or hex after a dollar sign. Up to 15 it sets the colour and takes
  // no cell. Otherwise the tilde alone is shown and reading resumes right after it, which is how
  // "~~05x" still finds its code.
  const CodedCase cases[] = {
      {"plain", 7, "plain", "77777", 7},
      {"~07Up/Dn~08\xC4~07to", 3, "Up/Dn\xC4to", "77777877", 7},
      {"ab~1", 7, "ab", "77", 1},      // a code at the very end, one digit
      {"~16x", 7, "~16x", "7777", 7},  // 16 is no code
      {"~-5", 7, "~-5", "777", 7},     // nor is a negative number
      {"~", 4, "~", "4", 4},           // a lone tilde
      {"~~05x", 7, "~x", "75", 5},     // the first tilde reads "~0": no code
      {"~ 9a~+2b~$Ac~$fd", 7, "abcd", "92AF", 15},
      {"~x1y", 7, "~x1y", "7777", 7},
      {"~1a~12", 7, "~1a", "777", 12},
      {"~  x", 7, "~  x", "7777", 7},  // two blanks read as nothing, not as 0
      {"~abx", 7, "~abx", "7777", 7},  // nor do two letters
  };
  for (const CodedCase& c : cases) {
    m.console.ConsoleAttr = c.start_attr;
    // Clears characters and attributes, so that a leftover of the previous case cannot pass for
    // output. Ten cells cover the longest shown text, eight characters, and the cell checked after
    // it.
    for (int col = 1; col <= 10; ++col) m.memory.Poke16(addr::kColourText + 2 * (col - 1), 0);
    colour.WriteCoded(c.text, 1, 1);
    const int n = static_cast<int>(std::string(c.shown).size());
    EXPECT_EQ(Text(1, 1, n), c.shown) << c.text;
    EXPECT_EQ(Attrs(1, 1, n), c.attrs) << c.text;
    EXPECT_EQ(Char(n + 1, 1), 0) << c.text << ": wrote past the text";
    EXPECT_EQ(m.console.ConsoleAttr, c.end_attr) << c.text;
    EXPECT_EQ(direct.WriteAttr, c.end_attr) << c.text;
  }
}

TEST_F(WritersTest, WriteCodedOfAnEmptyTextStillTakesConsoleAttr) {
  // The two attributes start out different, so the check fails unless the call copies one to the
  // other even with nothing to draw.
  direct.WriteAttr = 0x42;
  m.console.ConsoleAttr = 0x0C;
  colour.WriteCoded("", 1, 1);
  EXPECT_EQ(direct.WriteAttr, 0x0C);
  EXPECT_EQ(Char(1, 1), ' ');
}

TEST_F(WritersTest, LongCodedLineFlowsOnPastColumn127) {
  const std::string line = "~02" + std::string(200, 'x');
  // The code takes no cell, so the 200 characters fill rows 3 and 4 and the first 40 columns of
  // row 5.
  colour.WriteCoded(line, 1, 3);
  EXPECT_EQ(Text(5, 1, 40), std::string(40, 'x'));  // cells 161 to 200
  EXPECT_EQ(Attr(40, 5), 2);
  EXPECT_EQ(Char(41, 5), ' ');
}

// The length goes by the tilde alone, without checking for a valid number: "~abcd" counts 2,
// though WriteCoded would show such a tilde as text. A code cut off by the end of the text counts
// as nothing.
TEST_F(WritersTest, VisibleLengthCountsEveryTildeAsAThreeCharacterCode) {
  EXPECT_EQ(ColourWriter::VisibleLength("~abcd"), 2u);
  EXPECT_EQ(ColourWriter::VisibleLength("~07Up~0"), 2u);
  EXPECT_EQ(ColourWriter::VisibleLength("~"), 0u);
  EXPECT_EQ(ColourWriter::VisibleLength("plain"), 5u);
}

TEST_F(WritersTest, CentringOnTheFullScreen) {
  // Ten visible characters start at column (80 - 1) div 2 - 5 = 34; the three codes do not count
  // towards the width.
  colour.WriteCodedCentred(6, "~13Rivex~08\xC4~131.O1");
  EXPECT_EQ(Text(6, 34, 43),
            "Rivex\xC4"
            "1.O1");
  EXPECT_EQ(Attrs(6, 34, 43), "DDDDD8DDDD");
  EXPECT_EQ(Char(33, 6), ' ');
  // The issue menu's column heading: 80 characters, visible length 77, from column 1.
  const std::string header = "~07FileName...  Description..." + std::string(50, ' ');
  // Here 39 - 77 div 2 gives column 1; counting the code's three characters as well would give -1.
  colour.WriteCodedCentred(7, header);
  EXPECT_EQ(Text(7, 1, 11), "FileName...");
  direct.WriteAttr = 0x57;
  direct.WriteCentred(25, "Rivex 1.O1");
  EXPECT_EQ(Text(25, 34, 43), "Rivex 1.O1");
  EXPECT_EQ(Attr(34, 25), 0x57);
}

TEST_F(WritersTest, CentringUsesTheWindowsRightEdgeAndTopRow) {
  m.console.SetWindow(11, 5, 50, 20);  // left edge does not enter
  direct.WriteAttr = 7;
  direct.WriteCentred(2, "abcd");  // column (50 - 1) div 2 - 2 = 22, row 4 + 2
  EXPECT_EQ(Text(6, 22, 25), "abcd");
}

TEST_F(WritersTest, WriteRowMovesDownButNotPastTheWindowsLastRow) {
  direct.WriteAttr = 0x5D;
  // The cursor's column 30 must not matter: the text starts at column 1, and only the row is taken
  // from the cursor.
  m.console.WindowGoto(30, 24);
  direct.WriteRow("row 24");
  EXPECT_EQ(Text(24, 1, 6), "row 24");
  EXPECT_EQ(m.console.WindowRow(), 25);
  EXPECT_EQ(m.console.WindowCol(), 1);
  m.console.WindowGoto(9, 25);
  direct.WriteRow("row 25");
  EXPECT_EQ(Text(25, 1, 6), "row 25");
  EXPECT_EQ(Attr(1, 25), 0x5D);
  EXPECT_EQ(m.console.WindowRow(), 25);
  EXPECT_EQ(m.console.WindowCol(), 9);  // the refused move leaves the cursor alone
}

// Stands outside the fixture, whose constructor would run console.Init before the test could
// prepare the screen.
TEST(ColourWriterStart, TakesConsoleAttr) {
  HeadlessHost host;
  Machine m(host);
  // The attribute byte of row 25, column 1. It has to be in place before console.Init, which picks
  // up the starting ConsoleAttr from the screen.
  m.memory.Poke(addr::kColourText + 2 * (24 * 80) + 1, 0x1B);
  m.console.Init();
  DirectWriter direct(m);
  ColourWriter colour(m, direct);
  colour.Init();
  EXPECT_EQ(direct.WriteAttr, 0x1B);
}

}  // namespace
}  // namespace rivex

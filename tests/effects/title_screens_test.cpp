// The title art drawn through AnsiOut by the real console driver: the screen, cursor and
// colour that each piece leaves for the menu drawn over it.
#include "effects/title_screens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ansi/text_device.h"
#include "assets/assets.h"
#include "hosts/headless/headless_host.h"

namespace rivex {
namespace {

class TitleScreensTest : public ::testing::Test {
 protected:
  TitleScreensTest() {
    m.console.Init();
    ansi.AnsiInit();
  }

  FrameCopy Screen() { return FrameCopy(m.CurrentFrame()); }

  // A blank cell shows nothing: a space on black, whatever its foreground.
  static bool Blank(const FrameCopy& f, int col, int row) {
    return f.Char(col, row) == ' ' && (f.Attr(col, row) & 0x70) == 0;
  }
  static bool RowBlank(const FrameCopy& f, int row, int from = 1, int to = 80) {
    for (int col = from; col <= to; ++col) {
      if (!Blank(f, col, row)) return false;
    }
    return true;
  }
  static int CellsDrawn(const FrameCopy& f, int row) {
    int n = 0;
    for (int col = 1; col <= 80; ++col) n += !Blank(f, col, row);
    return n;
  }

  HeadlessHost host;
  Machine m{host};
  AnsiDevice ansi{m};
  TitleScreens titles{ansi};
};

TEST_F(TitleScreensTest, IssueArtLeavesTheMenuRowsAndTheBottomRowBlank) {
  titles.DrawIssueArt();
  const FrameCopy f = Screen();
  for (int row = 6; row <= 15; ++row) EXPECT_TRUE(RowBlank(f, row)) << "row " << row;
  EXPECT_TRUE(RowBlank(f, 25));
  for (int row : {1, 2, 3, 4, 5, 16, 17, 18, 19, 20, 21, 22, 23, 24}) {
    EXPECT_GT(CellsDrawn(f, row), 0) << "row " << row;
  }
}

TEST_F(TitleScreensTest, IssueArtFillsItsBandsAndKeepsItsMarginsElsewhere) {
  titles.DrawIssueArt();
  const FrameCopy f = Screen();
  for (int row : {4, 5, 16}) EXPECT_EQ(CellsDrawn(f, row), 80) << "row " << row;
  for (int row : {1, 2, 3, 17, 18, 19, 20, 21, 22, 23, 24}) {
    EXPECT_TRUE(RowBlank(f, row, 1, 5)) << "row " << row;
    EXPECT_TRUE(RowBlank(f, row, 76, 80)) << "row " << row;
  }
}

TEST_F(TitleScreensTest, IssueArtEndsAtTheStartOfRow25InTheNormalColour) {
  titles.DrawIssueArt();
  const FrameCopy f = Screen();
  EXPECT_EQ(f.cursor_column, 0);
  EXPECT_EQ(f.cursor_row, 24);
  EXPECT_EQ(m.console.ConsoleAttr, 7);
}

// The art clears the window itself, so what was on screen and the colour in force before
// make no difference to what it leaves.
TEST_F(TitleScreensTest, IssueArtLooksTheSameWhateverWasThereBefore) {
  titles.DrawIssueArt();
  const FrameCopy clean = Screen();
  m.console.ConsoleAttr = 0x5E;
  m.console.WindowGoto(30, 10);
  m.console.Write("left over from before");
  titles.DrawIssueArt();
  const FrameCopy again = Screen();
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(col));
      EXPECT_EQ(Blank(again, col, row), Blank(clean, col, row));
      if (!Blank(clean, col, row)) {
        EXPECT_EQ(again.Char(col, row), clean.Char(col, row));
        EXPECT_EQ(again.Attr(col, row), clean.Attr(col, row));
      }
    }
  }
}

TEST_F(TitleScreensTest, ArticleArtEndsOnRows14To24BelowABlankMenuArea) {
  m.console.ClearWindow();
  titles.DrawArticleArt();
  const FrameCopy f = Screen();
  for (int row = 1; row <= 13; ++row) EXPECT_TRUE(RowBlank(f, row)) << "row " << row;
  for (int row = 14; row <= 24; ++row) EXPECT_GT(CellsDrawn(f, row), 0) << "row " << row;
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(f.Char(col, 25), ' ');
    EXPECT_EQ(f.Attr(col, 25), 7) << "the scroll blanks row 25 in the art's last colour";
  }
}

TEST_F(TitleScreensTest, ArticleArtCoversColumns9To77) {
  m.console.ClearWindow();
  titles.DrawArticleArt();
  const FrameCopy f = Screen();
  bool first = false, last = false;
  for (int row = 14; row <= 24; ++row) {
    EXPECT_TRUE(RowBlank(f, row, 1, 8)) << "row " << row;
    EXPECT_TRUE(RowBlank(f, row, 78, 80)) << "row " << row;
    first = first || !Blank(f, 9, row);
    last = last || !Blank(f, 77, row);
  }
  EXPECT_TRUE(first && last);
}

TEST_F(TitleScreensTest, ArticleArtEndsAtTheStartOfRow25InTheNormalColour) {
  m.console.ClearWindow();
  titles.DrawArticleArt();
  const FrameCopy f = Screen();
  EXPECT_EQ(f.cursor_column, 0);
  EXPECT_EQ(f.cursor_row, 24);
  EXPECT_EQ(m.console.ConsoleAttr, 7);
}

// Drawn on rows 15 to 25 with the stray "7h" on row 1, until the last line feed, on the
// bottom row, scrolls it all up by one.
TEST_F(TitleScreensTest, ArticleArtScrollsAwayItsStrayCharactersWithItsLastLineFeed) {
  m.console.ClearWindow();
  for (std::size_t i = 0; i + 1 < ArticleArt.size(); ++i) {
    ansi.WriteLine(ansi.AnsiOut, ArticleArt[i].view());
  }
  const FrameCopy before = Screen();
  EXPECT_EQ(before.Row(1, 1, 2), "7h");
  EXPECT_TRUE(RowBlank(before, 1, 3, 80));
  for (int row = 2; row <= 14; ++row) EXPECT_TRUE(RowBlank(before, row)) << "row " << row;
  for (int row = 15; row <= 25; ++row) EXPECT_GT(CellsDrawn(before, row), 0) << "row " << row;

  ansi.WriteLine(ansi.AnsiOut, ArticleArt.back().view());
  const FrameCopy after = Screen();
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(0, std::memcmp(&after.text[2 * 80 * (row - 1)], &before.text[2 * 80 * row], 160))
        << "row " << row + 1 << " moved up to row " << row;
  }
  // the last line finishes the bottom row before its line feed moves it up
  for (int col = 1; col <= 80; ++col) {
    if (Blank(before, col, 25)) continue;
    EXPECT_EQ(after.Char(col, 24), before.Char(col, 25)) << "column " << col;
    EXPECT_EQ(after.Attr(col, 24), before.Attr(col, 25)) << "column " << col;
  }
}

}  // namespace
}  // namespace rivex

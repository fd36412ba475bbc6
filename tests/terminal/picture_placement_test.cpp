// Where the picture in pixels goes: the largest 4:3 rectangle over the area the text screen
// takes, centred, in the terminal's pixels and in its cells.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "hosts/terminal/terminal_screen.h"

namespace rivex {

void PrintTo(const PixelPicture& p, std::ostream* os) {
  *os << (p.fits ? "" : "(does not fit) ") << p.width << "x" << p.height << " at " << p.left << ","
      << p.top << " px; cell " << p.column << "," << p.row << " +" << p.x_offset << ","
      << p.y_offset << "; " << p.columns << "x" << p.rows << " cells";
}

namespace {

struct Case {
  const char* what;
  int columns, rows;
  CellSize cell;
  PixelPicture want;  // left, top, width, height; column, row, offsets; columns, rows
};

PixelPicture At(int left, int top, int width, int height, int column, int row, int x_offset,
                int y_offset, int columns, int rows) {
  return {true, left, top, width, height, column, row, x_offset, y_offset, columns, rows};
}

TEST(PixelPicture, TheLargest4To3RectangleCentredOverTheTextScreen) {
  const Case cases[] = {
      // 640x400 of text: the height sets the size, 533 wide, 53 in; its right edge (586)
      // is nearest the edge of column 73.
      {"8x16 cells", 80, 25, {8, 16}, At(53, 0, 533, 400, 6, 0, 5, 0, 67, 25)},
      {"9x18 cells", 80, 25, {9, 18}, At(60, 0, 600, 450, 6, 0, 6, 0, 67, 25)},
      {"10x20 cells", 80, 25, {10, 20}, At(66, 0, 667, 500, 6, 0, 6, 0, 67, 25)},
      {"7x14 cells", 80, 25, {7, 14}, At(46, 0, 467, 350, 6, 0, 4, 0, 67, 25)},
      {"6x13 cells", 80, 25, {6, 13}, At(23, 0, 433, 325, 3, 0, 5, 0, 73, 25)},
      // The text screen stands at cell 60,17 of a wide terminal.
      {"a wide terminal", 200, 60, {8, 16}, At(533, 272, 533, 400, 66, 17, 5, 0, 67, 25)},
      {"a terminal a little larger", 85, 30, {10, 20}, At(86, 40, 667, 500, 8, 2, 6, 0, 67, 25)},
      // Cells three times as tall as wide: the width sets the size, 300 high, 37 down.
      {"tall cells", 80, 25, {5, 15}, At(0, 37, 400, 300, 0, 2, 0, 7, 80, 20)},
      {"a terminal too small", 79, 25, {8, 16}, {}},
      {"cells of no known size", 80, 25, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlacePixelPicture(c.columns, c.rows, c.cell), c.want) << c.what;
  }
}

// Sixel pictures end on bands of six rows, and the terminal scrolls when the band after the
// last lies below its last row: where the picture would reach that far, it is made shorter.
TEST(PixelPicture, ASixelPictureStopsABandShortOfTheBottom) {
  const Case cases[] = {
      // 325 rows of text: the band after 318 rows is the last that ends on the screen.
      {"6x13 cells", 80, 25, {6, 13}, At(28, 0, 424, 318, 4, 0, 4, 0, 71, 24)},
      {"8x16 cells", 80, 25, {8, 16}, At(60, 0, 520, 390, 7, 0, 4, 0, 66, 24)},
      {"one row to spare", 80, 26, {8, 16}, At(53, 0, 533, 400, 6, 0, 5, 0, 67, 25)},
      {"a wide terminal", 200, 60, {8, 16}, At(533, 272, 533, 400, 66, 17, 5, 0, 67, 25)},
      {"cells of no known size", 80, 25, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceSixelPicture(c.columns, c.rows, c.cell), c.want) << c.what;
  }
}

TEST(PixelPicture, TheCellsUnderThePictureAreTheTextScreensAndBlank) {
  const TermScreen under = ComposeUnderPicture(200, 60);
  EXPECT_EQ(under.left, 60);
  EXPECT_EQ(under.top, 17);
  EXPECT_EQ(under.width, 80);
  EXPECT_EQ(under.height, 25);
  EXPECT_FALSE(under.cursor_visible);
  for (const TermCell& cell : under.cells) {
    EXPECT_TRUE(LooksSame(cell, TermScreen::kOutside));
  }
}

}  // namespace
}  // namespace rivex

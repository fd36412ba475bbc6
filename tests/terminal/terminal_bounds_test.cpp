// The numbers the terminal and the kernel give, held to what a terminal can have before
// anything is worked out from them; and wherever they put a picture, it keeps to the
// terminal and to the size a picture drawn pixel for pixel may have.
#include "hosts/terminal/terminal_bounds.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "hosts/terminal/terminal_query.h"
#include "hosts/terminal/terminal_screen.h"
#include "terminal/picture_inside.h"

namespace rivex {
namespace {

TEST(TerminalBounds, TheKernelsSizeIsHeldToWhatATerminalHas) {
  struct Case {
    const char* what;
    long long columns, rows, pixel_width, pixel_height;
    TerminalSize want;
  };
  const Case cases[] = {
      {"an ordinary terminal", 80, 25, 640, 400, {80, 25, 640, 400}},
      {"a large one", 2000, 1000, 16000, 16000, {2000, 1000, 16000, 16000}},
      {"the most a pty takes", 65535, 65535, 65535, 65535, {2000, 1000, 65535, 65535}},
      {"cells the size of the window", 80, 25, 16000, 5000, {80, 25, 5120, 3200}},
      {"nothing in pixels", 132, 43, 0, 0, {132, 43, 0, 0}},
      {"less than nothing", -5, 0, -1, -1, {1, 1, 0, 0}},
      {"past an int", 1LL << 40, 1LL << 40, 1LL << 40, 1LL << 40, {2000, 1000, 128000, 128000}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoundedSize(c.columns, c.rows, c.pixel_width, c.pixel_height), c.want) << c.what;
  }
}

// Each answer as a terminal would send it, then the cell worked out from it.
TEST(TerminalBounds, ACellFromAnyAnswerIsInItsRange) {
  struct Case {
    const char* what;
    const char* answers;
    int columns, rows, pixel_width, pixel_height;
    CellSize want;
  };
  const Case cases[] = {
      {"a HiDPI cell, kept", "\x1b[6;80;40t\x1b[?63;4c", 80, 25, 0, 0, {40, 80}},
      {"the largest cell, kept", "\x1b[6;128;64t\x1b[?63;4c", 80, 25, 0, 0, {64, 128}},
      {"a 200x200 cell", "\x1b[6;200;200t\x1b[?63;4c", 80, 25, 0, 0, {64, 128}},
      {"a 1000x1000 cell", "\x1b[6;1000;1000t\x1b[?63;4c", 80, 25, 0, 0, {64, 128}},
      {"a 100000x100000 cell", "\x1b[6;100000;100000t\x1b[?63;4c", 80, 25, 0, 0, {64, 128}},
      {"a cell taller than wide only", "\x1b[6;5000;3t\x1b[?63;4c", 80, 25, 0, 0, {3, 128}},
      {"a text area of 16000x5000", "\x1b[4;5000;16000t\x1b[?63;4c", 80, 25, 0, 0, {64, 128}},
      {"a window of 16000x5000", "\x1b[?63;4c", 80, 25, 16000, 5000, {64, 128}},
      {"a window shared among the most columns",
       "\x1b[?63;4c",
       65535,
       65535,
       65535,
       65535,
       {32, 65}},
      {"one pixel a cell", "\x1b[6;1;1t\x1b[?63;4c", 80, 25, 0, 0, {1, 1}},
      {"an overlong number, not an answer", "\x1b[6;99999999999;8t\x1b[?63;4c", 80, 25, 0, 0, {}},
  };
  for (const Case& c : cases) {
    AnswerReader reader;
    reader.Feed(c.answers);
    ASSERT_TRUE(reader.answers().complete) << c.what;
    const TerminalSize size = BoundedSize(c.columns, c.rows, c.pixel_width, c.pixel_height);
    EXPECT_EQ(CellSizeFrom(reader.answers(), size.columns, size.rows, size.pixel_width,
                           size.pixel_height),
              c.want)
        << c.what;
  }
}

// A picture drawn pixel for pixel gets no larger than four logos a side at any cell size,
// centred where the whole rectangle would be; below that it is as before.
TEST(PixelPicture, ASixelPictureIsNoLargerThanTheMostAndCentred) {
  struct Case {
    const char* what;
    int columns, rows;
    CellSize cell;
    PixelPicture want;
  };
  const auto at = [](int left, int top, int width, int height, int column, int row, int x_offset,
                     int y_offset, int columns, int rows) {
    return PixelPicture{true, left,     top,      width,   height, column,
                        row,  x_offset, y_offset, columns, rows};
  };
  const Case cases[] = {
      // 3200x2000 of text: 1067x800 in its middle.
      {"40x80 cells", 80, 25, {40, 80}, at(1066, 600, 1067, 800, 26, 7, 26, 40, 27, 11)},
      {"the largest cells", 80, 25, {64, 128}, at(2026, 1200, 1067, 800, 31, 9, 42, 48, 17, 7)},
      {"cells beyond the largest",
       80,
       25,
       {200, 200},
       at(2026, 1200, 1067, 800, 31, 9, 42, 48, 17, 7)},
      // 800x500 of text: under the most, and with a row to spare the band rule holds.
      {"10x20 cells", 80, 26, {10, 20}, PlacePixelPicture(80, 26, {10, 20})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceSixelPicture(c.columns, c.rows, c.cell), c.want) << c.what;
  }
  // Beyond the most columns and rows the terminal is taken as the most.
  EXPECT_EQ(PlaceSixelPicture(65535, 65535, {8, 16}), PlaceSixelPicture(2000, 1000, {8, 16}));
}

// Every size a terminal or the kernel can claim, every cell: the picture lies inside the
// terminal the host works with, and nothing it is worked out from overflows.
TEST(PixelPicture, AnySizeAndCellPlaceThePictureInsideTheTerminal) {
  const long long sizes[] = {0, 1, 24, 25, 26, 79, 80, 81, 97, 1000, 2000, 2001, 65535, INT_MAX};
  const int sides[] = {-1, 0, 1, 2, 5, 6, 7, 13, 16, 40, 64, 80, 128, 129, 200, 100000, INT_MAX};
  int placed = 0;
  for (const long long columns : sizes) {
    for (const long long rows : sizes) {
      const TerminalSize size = BoundedSize(columns, rows, 0, 0);
      for (const int width : sides) {
        for (const int height : sides) {
          for (const bool sixel : {false, true}) {
            const CellSize asked{width, height};
            const PixelPicture p = sixel ? PlaceSixelPicture(size.columns, size.rows, asked)
                                         : PlacePixelPicture(size.columns, size.rows, asked);
            placed += p.fits ? 1 : 0;
            const std::string why =
                testing::WhyOutside(p, size.columns, size.rows, BoundedCell(asked), sixel);
            ASSERT_EQ(why, "") << columns << "x" << rows << " cells of " << width << "x" << height
                               << (sixel ? ", sixel" : ", kitty");
          }
        }
      }
    }
  }
  EXPECT_GT(placed, 0);
}

// The blank cells under the picture are where the picture is, also in a terminal larger
// than the most.
TEST(PixelPicture, TheCellsUnderThePictureAreWhereItIs) {
  for (const int columns : {80, 200, 2000, 65535}) {
    const TermScreen under = ComposeUnderPicture(columns, 60);
    const PixelPicture p = PlacePixelPicture(columns, 60, {8, 16});
    EXPECT_EQ(under.columns, columns);
    EXPECT_LE(under.left, p.column) << columns;
    EXPECT_GE(under.left + under.width, p.column + p.columns) << columns;
    EXPECT_LE(under.top, p.row) << columns;
    EXPECT_GE(under.top + under.height, p.row + p.rows) << columns;
  }
}

}  // namespace
}  // namespace rivex

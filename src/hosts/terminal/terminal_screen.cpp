/*
 * Lays out a frame for a terminal of a given size, either as character cells or as a rectangle in
 * pixels. ComposeScreen checks the room first and then takes the notice, the half-block picture or
 * the text screen; each yields a TermScreen that stores only its drawn area. For pictures in
 * pixels, the Place functions bound the terminal's numbers, fit a 4:3 rectangle into the text
 * screen's area and then derive its cells, so InCells has to run again whenever the rectangle
 * changes.
 */
#include "hosts/terminal/terminal_screen.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <sstream>

#include "platform/machine.h"

namespace rivex {

namespace {

constexpr Rgb kNoticeGrey{170, 170, 170};

TermScreen ComposeText(const Frame& frame, const Placement& at, int columns, int rows) {
  TermScreen screen(columns, rows, at.left, at.top, kScreenColumns, kScreenRows);
  screen.cells = TextScreenCells(frame);
  // The frame's cursor counts from the text screen's corner and is moved to terminal coordinates
  // here; one outside 80x25 stays hidden.
  if (frame.cursor_visible && frame.cursor_column < kScreenColumns &&
      frame.cursor_row < kScreenRows) {
    screen.cursor_visible = true;
    screen.cursor_column = at.left + frame.cursor_column;
    screen.cursor_row = at.top + frame.cursor_row;
  }
  return screen;
}

TermScreen ComposePicture(const Frame& frame, int columns, int rows) {
  const PictureFit fit = FitPicture(columns, rows);
  // Two pixels share a cell, so an odd height is rounded up: 51 pixels take 26 rows.
  TermScreen screen(columns, rows, fit.left, fit.top, fit.width, (fit.height + 1) / 2);
  screen.cells = PictureInHalfBlocks(frame, fit.width, fit.height);
  return screen;
}

// The notice, its words wrapped to the terminal's width, in the middle of it.
TermScreen ComposeNotice(int columns, int rows) {
  std::vector<std::string> lines(1);
  std::istringstream words(SizeNotice(columns, rows));
  for (std::string word; words >> word;) {
    std::string& line = lines.back();
    if (line.empty()) {
      // The first word of a line is taken even when wider than the terminal; it is cut further
      // down.
      line = word;
    } else if (static_cast<int>(line.size() + 1 + word.size()) <= columns) {
      line += " " + word;
    } else {
      lines.push_back(word);
    }
  }
  // Lines that do not fit the height are dropped from the end.
  const int shown = std::min(static_cast<int>(lines.size()), rows);
  int width = 0;
  for (int i = 0; i < shown; ++i) {
    if (static_cast<int>(lines[i].size()) > columns) lines[i].resize(columns);
    width = std::max(width, static_cast<int>(lines[i].size()));
  }
  TermScreen screen(columns, rows, (columns - width) / 2, (rows - shown) / 2, width, shown);
  for (int i = 0; i < shown; ++i) {
    const std::string& text = lines[i];
    // Each line is centred by itself. None is wider than the area, so its cells stay inside it,
    // which matters because cell() does not check.
    const int left = (columns - static_cast<int>(text.size())) / 2;
    for (std::size_t k = 0; k < text.size(); ++k) {
      screen.cell(left + static_cast<int>(k), screen.top + i) = {static_cast<std::uint8_t>(text[k]),
                                                                 kNoticeGrey, kBlack, false};
    }
  }
  return screen;
}

// The products below (a side of the terminal in pixels, four of them) stay inside an int.
static_assert(std::int64_t{kMostColumns} * kMostCellWidth * 4 < INT_MAX &&
              std::int64_t{kMostRows} * kMostCellHeight * 4 < INT_MAX);

// The 4:3 rectangle `height` pixels high, centred in the text screen's area `at` gives.
void CentreOfHeight(PixelPicture& p, int height, const Placement& at, CellSize cell) {
  const int area_width = kScreenColumns * cell.width, area_height = kScreenRows * cell.height;
  p.height = height;
  // Adding 1 before dividing by 3 rounds to the nearest pixel: 800 high gives 1067 wide. The
  // minimum stops the width from passing the area.
  p.width = std::min(area_width, (4 * height + 1) / 3);
  p.left = at.left * cell.width + (area_width - p.width) / 2;
  p.top = at.top * cell.height + (area_height - p.height) / 2;
}

// The cells of a picture placed in pixels.
void InCells(PixelPicture& p, CellSize cell) {
  p.column = p.left / cell.width;
  p.row = p.top / cell.height;
  p.x_offset = p.left % cell.width;
  p.y_offset = p.top % cell.height;
  const int right = p.left + p.width, bottom = p.top + p.height;
  // The right edge goes to the nearest cell edge: with cells 10 wide, left 83 and width 100, the
  // edge 183 rounds to cell 18, and from column 8 that is 10 columns. A tiny picture still gets
  // one cell.
  p.columns = std::max(1, (right + cell.width / 2) / cell.width - p.column);
  p.rows = std::max(1, (bottom + cell.height / 2) / cell.height - p.row);
}

}  // namespace

TermScreen::TermScreen(int c, int r, int l, int t, int w, int h)
    : columns(c),
      rows(r),
      left(l),
      top(t),
      width(w),
      height(h),
      cells(static_cast<std::size_t>(w) * h, kOutside) {}

Placement PlaceTextScreen(int columns, int rows) {
  if (columns < kScreenColumns || rows < kScreenRows) return {};
  // An odd spare column or row ends up on the right or at the bottom: 100x31 gives left 10, top 3.
  return {true, (columns - kScreenColumns) / 2, (rows - kScreenRows) / 2};
}

PictureFit FitPicture(int terminal_columns, int terminal_rows) {
  // A larger picture than the picture's own pixels would only repeat them.
  const int columns = std::min(terminal_columns, kPictureWidth);
  const int rows = std::min(terminal_rows, kPictureHeight / 2);
  PictureFit fit;
  // Width-limited when columns : 2 rows is narrower than the picture's width : height.
  if (columns * kPictureHeight <= 2 * rows * kPictureWidth) {
    fit.width = columns;
    // Half the divisor is added to round to nearest: 81 columns by 30 rows give (16200 + 160) /
    // 320 = 51 pixels.
    fit.height = std::max(1, (columns * kPictureHeight + kPictureWidth / 2) / kPictureWidth);
  } else {
    fit.height = 2 * rows;
    // For 100 by 30, 20000 exceeds 19200, so the height is 60 and the width 19300 / 200 = 96.
    fit.width = std::max(1, (2 * rows * kPictureWidth + kPictureHeight / 2) / kPictureHeight);
  }
  // With no columns and no rows, the least height of 1 set above would pass the limit; this brings
  // it back to 0.
  fit.height = std::min(fit.height, 2 * rows);
  fit.width = std::min(fit.width, columns);
  fit.left = (terminal_columns - fit.width) / 2;
  fit.top = (terminal_rows - (fit.height + 1) / 2) / 2;
  return fit;
}

PixelPicture PlacePixelPicture(int columns, int rows, CellSize cell) {
  // The bounds come before any multiplication, since the static_assert on int range holds only for
  // bounded numbers.
  columns = BoundedColumns(columns);
  rows = BoundedRows(rows);
  cell = BoundedCell(cell);
  const Placement text = PlaceTextScreen(columns, rows);
  PixelPicture p;
  if (!text.fits || !cell.known()) return p;
  p.fits = true;
  const int area_width = kScreenColumns * cell.width, area_height = kScreenRows * cell.height;
  // Height-limited when the area is wider than 4:3, rounded to the nearest pixel.
  if (3 * area_width >= 4 * area_height) {
    // Cells of 10x20 make an area of 800x500; 2400 is at least 2000, so the picture is 667x500.
    p.height = area_height;
    p.width = (4 * area_height + 1) / 3;
  } else {
    // Cells of 8x20 make 640x500; 1920 is below 2000, so the picture is 640x480.
    p.width = area_width;
    p.height = (3 * area_width + 2) / 4;
  }
  p.left = text.left * cell.width + (area_width - p.width) / 2;
  p.top = text.top * cell.height + (area_height - p.height) / 2;
  InCells(p, cell);
  return p;
}

PixelPicture PlaceSixelPicture(int columns, int rows, CellSize cell) {
  columns = BoundedColumns(columns);
  rows = BoundedRows(rows);
  cell = BoundedCell(cell);
  PixelPicture p = PlacePixelPicture(columns, rows, cell);
  if (!p.fits) return p;
  const Placement text = PlaceTextScreen(columns, rows);
  // The 4:3 shape must meet both limits: the smaller of 800 and 3 * 1280 / 4 = 960 is 800.
  const int most = std::min(kMostPictureHeight, 3 * kMostPictureWidth / 4);
  if (p.height > most) {
    CentreOfHeight(p, most, text, cell);
    InCells(p, cell);
  }
  // The picture's bands start at the top of its first cell; the one after them must end
  // on the screen.
  constexpr int kBand = 6;
  const int room = rows * cell.height - p.row * cell.height - kBand;
  // Only whole bands count, measured from the first cell's top. With 25 rows of 20 pixels and the
  // picture at the top, room is 494 and reach 492, so a height of 500 is cut to 492.
  const int reach = room / kBand * kBand - p.y_offset;
  if (p.height <= reach) return p;
  const int top = p.top;
  CentreOfHeight(p, std::max(1, reach), text, cell);
  // Reach was worked out from the old top. Centring the shorter picture would move it down, by 4
  // pixels in that case, and its last band could again run too far.
  p.top = top;
  InCells(p, cell);
  return p;
}

TermScreen ComposeUnderPicture(int columns, int rows) {
  // Where the picture goes: in the terminal its numbers are held to.
  const Placement at = PlaceTextScreen(BoundedColumns(columns), BoundedRows(rows));
  // The screen keeps the terminal's real size, while the area's corner comes from the bounded one,
  // to agree with PlacePixelPicture.
  return TermScreen(columns, rows, at.left, at.top, kScreenColumns, kScreenRows);
}

std::string SizeNotice(int columns, int rows) {
  return "Rivex needs 80x25 or more, this is " + std::to_string(columns) + "x" +
         std::to_string(rows);
}

TermScreen ComposeScreen(const Frame& frame, int columns, int rows) {
  const Placement at = PlaceTextScreen(columns, rows);
  // The room is checked before the mode, so a small terminal shows the notice in picture mode too.
  if (!at.fits) return ComposeNotice(columns, rows);
  if (frame.mode == kPictureMode) return ComposePicture(frame, columns, rows);
  return ComposeText(frame, at, columns, rows);
}

}  // namespace rivex

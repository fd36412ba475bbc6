// A frame copied out of the machine, so that it outlives the moment it was taken.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/host.h"

namespace rivex {

struct FrameCopy {
  FrameCopy() = default;
  explicit FrameCopy(const Frame& f) { Hold(f); }
  // Takes the frame's contents in place of what was held.
  void Hold(const Frame& f);
  // The same for what the frame shows: in a text mode the picture memory is left as it was.
  void HoldShown(const Frame& f);
  Frame view() const;

  // A cell of the text screen, 1-based.
  std::uint8_t Char(int column, int row) const { return text[Cell(column, row)]; }
  std::uint8_t Attr(int column, int row) const { return text[Cell(column, row) + 1]; }
  // Columns `from` to `to` of a row (1-based) as text.
  std::string Row(int row, int from = 1, int to = kScreenColumns) const;
  // Whether the two show the same, whenever each was taken (in a text mode, whatever the
  // picture memory holds).
  bool SameContent(const FrameCopy& other) const;

  std::uint8_t mode = 3;
  std::array<std::uint8_t, kTextScreenBytes> text{};
  std::array<std::uint8_t, kPictureBytes> pixels{};
  std::array<std::uint8_t, kDacBytes> dac{};
  std::array<std::uint8_t, kAttributeRegisterCount> attribute_registers{};
  std::uint8_t cursor_column = 0, cursor_row = 0, cursor_start = 6, cursor_end = 7;
  bool cursor_visible = false;
  std::int64_t time_us = 0;

 private:
  // Where the cell at a 1-based column and row starts in `text`.
  static constexpr std::size_t Cell(int column, int row) {
    return 2 * static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1);
  }
};

}  // namespace rivex

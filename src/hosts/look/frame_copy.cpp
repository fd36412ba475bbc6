/*
 * Copies a frame into arrays of its own and hands it back as a Frame on request. Hold builds on
 * HoldShown, which skips the picture memory in text modes, and SameContent ignores that memory in
 * the same case.
 */
#include "hosts/look/frame_copy.h"

#include <algorithm>

namespace rivex {

void FrameCopy::Hold(const Frame& f) {
  HoldShown(f);
  // HoldShown has already set `mode` and copied a visible picture, so only hidden picture memory
  // is left to copy.
  if (mode != kPictureMode) std::copy_n(f.pixels.begin(), pixels.size(), pixels.begin());
}

void FrameCopy::HoldShown(const Frame& f) {
  mode = f.mode;
  std::copy_n(f.text.begin(), text.size(), text.begin());
  if (mode == kPictureMode) std::copy_n(f.pixels.begin(), pixels.size(), pixels.begin());
  std::copy_n(f.dac.begin(), dac.size(), dac.begin());
  std::copy_n(f.attribute_registers.begin(), attribute_registers.size(),
              attribute_registers.begin());
  cursor_column = f.cursor_column;
  cursor_row = f.cursor_row;
  cursor_start = f.cursor_start;
  cursor_end = f.cursor_end;
  cursor_visible = f.cursor_visible;
  time_us = f.time_us;
}

Frame FrameCopy::view() const {
  // The pixels are a span into this copy, so it must outlive the returned frame.
  Frame f;
  f.mode = mode;
  f.text = text;
  f.pixels = pixels;
  f.dac = dac;
  f.attribute_registers = attribute_registers;
  f.cursor_column = cursor_column;
  f.cursor_row = cursor_row;
  f.cursor_start = cursor_start;
  f.cursor_end = cursor_end;
  f.cursor_visible = cursor_visible;
  f.time_us = time_us;
  return f;
}

bool FrameCopy::SameContent(const FrameCopy& o) const {
  // The picture memory shows only in mode 13h.
  const bool same_pixels = mode != kPictureMode || pixels == o.pixels;
  // If only the other copy is in mode 13h, `same_pixels` is true, but the mode comparison still
  // fails.
  return mode == o.mode && text == o.text && same_pixels && dac == o.dac &&
         attribute_registers == o.attribute_registers && cursor_column == o.cursor_column &&
         cursor_row == o.cursor_row && cursor_start == o.cursor_start &&
         cursor_end == o.cursor_end && cursor_visible == o.cursor_visible;
}

std::string FrameCopy::Row(int row, int from, int to) const {
  std::string s;
  // `to` is included, and the bytes stay raw screen codes, zeros among them.
  for (int c = from; c <= to; ++c) s += static_cast<char>(Char(c, row));
  return s;
}

}  // namespace rivex

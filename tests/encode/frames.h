// Frames for raster tests: the text screen as the machine starts it (mode 3, the VGA's
// default palette, blanks in attribute 07), with cells and palette entries to change.
#pragma once

#include <cstdint>
#include <string_view>

#include "hosts/headless/headless_host.h"
#include "hosts/look/frame_copy.h"
#include "platform/machine.h"

namespace rivex::testing {

struct TestFrame {
  TestFrame() {
    HeadlessHost host;
    Machine machine(host);
    copy.Hold(machine.CurrentFrame());
    copy.cursor_visible = false;
  }
  // A cell at a 0-based column and row.
  void Put(int column, int row, std::uint8_t code, std::uint8_t attr) {
    copy.text[2 * (row * 80 + column)] = code;
    copy.text[2 * (row * 80 + column) + 1] = attr;
  }
  void Write(int column, int row, std::string_view text, std::uint8_t attr) {
    for (const char c : text) Put(column++, row, static_cast<std::uint8_t>(c), attr);
  }
  void SetDac(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    copy.dac[3 * index] = r;
    copy.dac[3 * index + 1] = g;
    copy.dac[3 * index + 2] = b;
  }
  void ShowCursor(int column, int row, std::uint8_t start, std::uint8_t end) {
    copy.cursor_visible = true;
    copy.cursor_column = static_cast<std::uint8_t>(column);
    copy.cursor_row = static_cast<std::uint8_t>(row);
    copy.cursor_start = start;
    copy.cursor_end = end;
  }
  Frame view() const { return copy.view(); }

  FrameCopy copy;
};

}  // namespace rivex::testing

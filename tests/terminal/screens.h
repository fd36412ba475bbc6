// Frames for the terminal host's tests, made by a real machine: text written straight into
// its text memory, its palette changed through the VGA ports, its fades run as the program
// runs them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "effects/palette_fades.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"

namespace rivex::testing {

struct Screens {
  HeadlessHost host;
  Machine machine{host};

  // Text at a 0-based column and row in one attribute.
  void Put(int column, int row, std::string_view text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::uint32_t at = addr::kColourText + 2 * (row * 80 + column + static_cast<int>(i));
      machine.memory.Poke(at, static_cast<std::uint8_t>(text[i]));
      machine.memory.Poke(at + 1, attr);
    }
  }
  void Clear(std::uint8_t attr = 0x07) {
    for (int i = 0; i < 2000; ++i) {
      machine.memory.Poke(addr::kColourText + 2 * i, ' ');
      machine.memory.Poke(addr::kColourText + 2 * i + 1, attr);
    }
  }
  // A pager's view: 24 lines of an article from `first` on, and its status row.
  void Pager(int first) {
    Clear();
    for (int row = 0; row < 24; ++row) {
      const int line = first + row;
      std::string text = "Line " + std::to_string(line) + ": the quick brown fox, " +
                         std::string(static_cast<std::size_t>(line % 37), '=');
      Put(0, row, text, static_cast<std::uint8_t>(line % 5 == 0 ? 0x0E : 0x07));
    }
    Put(0, 24, std::string(80, ' '), 0x57);
    Put(1, 24, "ZYRAN.001", 0x57);
    Put(54, 24, "Up/Dn scroll  ESC quit", 0x57);
  }
  // A menu-like screen: a framed box, a title, a highlighted row.
  void Menu() {
    Clear(0x07);
    Put(10, 3, "\xc9" + std::string(58, '\xcd') + "\xbb", 0x1B);
    for (int row = 4; row < 18; ++row) {
      Put(10, row, "\xba" + std::string(58, ' ') + "\xba", 0x1B);
    }
    Put(10, 18, "\xc8" + std::string(58, '\xcd') + "\xbc", 0x1B);
    Put(30, 5, "Rivex 1.O1", 0x1F);
    Put(14, 8, " 1  First issue of the year        ", 0x70);
    Put(14, 9, " 2  Second issue, with art         ", 0x1E);
    Put(14, 10, " 3  Blinking news \x01\x02\x03            ", 0x9C);
    Put(20, 22, "\xb0\xb1\xb2\xdb Up/Down, Enter, Esc", 0x0A);
  }
  Frame frame() { return machine.CurrentFrame(); }
  // The menu faded in (and out again when `and_out`), every presented frame kept.
  std::vector<FrameCopy> FadeTheMenu(bool and_out) {
    Menu();
    machine.bios.SetCursorShape(0x20, 0);
    PaletteFades fades(machine);
    fades.SavePalette();
    fades.BlackPalette();
    host.keep_frames = true;
    fades.FadeIn();
    if (and_out) fades.FadeOut();
    host.keep_frames = false;
    return host.frames;
  }
};

}  // namespace rivex::testing

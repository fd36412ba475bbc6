// A held frame, and whether two show the same: a host skips presenting a frame that shows
// what the terminal already shows, so every part that shows must count, and the moment it
// was taken must not.
#include "hosts/look/frame_copy.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace rivex {
namespace {

// Gives each part its own non-uniform values, so a comparison that skips a part or stops early can
// be caught. With i even, i % 26 is even too, so the characters run A, C, E up to Y and then start
// again. The cursor is set visible so that hiding it later is a real difference.
FrameCopy AScreen() {
  FrameCopy f;
  for (std::size_t i = 0; i < f.text.size(); i += 2) {
    f.text[i] = static_cast<std::uint8_t>('A' + i % 26);
    f.text[i + 1] = 0x07;
  }
  for (std::size_t i = 0; i < f.dac.size(); ++i) f.dac[i] = static_cast<std::uint8_t>(i % 64);
  for (std::size_t i = 0; i < f.attribute_registers.size(); ++i) {
    f.attribute_registers[i] = static_cast<std::uint8_t>(i);
  }
  f.cursor_column = 10;
  f.cursor_row = 5;
  f.cursor_visible = true;
  f.time_us = 1000;
  return f;
}

TEST(FrameCopy, TwoFramesShowTheSameOnlyWhenEveryPartThatShowsIsTheSame) {
  const FrameCopy base = AScreen();
  EXPECT_TRUE(base.SameContent(base));

  FrameCopy later = base;
  // The time goes from 1000 to 15286 and nothing else moves, so a false result here could come
  // only from comparing the time.
  later.time_us += 14286;
  EXPECT_TRUE(base.SameContent(later)) << "taken at another moment";

  struct Change {
    std::string what;
    std::function<void(FrameCopy&)> apply;
  };
  // Several edits touch the far end of an array: cell 1999 is the last of 80 by 25, and 767 the
  // last byte of 256 three-byte DAC entries. A comparison that is one short would miss them.
  const std::vector<Change> changes = {
      {"mode", [](FrameCopy& f) { f.mode = 0x13; }},
      {"a character", [](FrameCopy& f) { f.text[2 * 1999] ^= 1; }},
      {"an attribute", [](FrameCopy& f) { f.text[1] = 0x1F; }},
      {"a DAC entry", [](FrameCopy& f) { f.dac[767] ^= 1; }},
      {"an attribute register", [](FrameCopy& f) { f.attribute_registers[15] ^= 1; }},
      {"the cursor's column", [](FrameCopy& f) { ++f.cursor_column; }},
      {"the cursor's row", [](FrameCopy& f) { ++f.cursor_row; }},
      {"the cursor's start line", [](FrameCopy& f) { ++f.cursor_start; }},
      {"the cursor's end line", [](FrameCopy& f) { ++f.cursor_end; }},
      {"the cursor's visibility", [](FrameCopy& f) { f.cursor_visible = false; }},
  };
  FrameCopy picture_memory = base;
  picture_memory.pixels[0] = 9;
  EXPECT_TRUE(base.SameContent(picture_memory)) << "the picture memory does not show in text";
  FrameCopy picture = base;
  picture.mode = 0x13;
  FrameCopy other_picture = picture;
  // Index 63999 is the last pixel of 320 by 200. Both frames are in mode 13h, so the mode cannot
  // be what tells them apart.
  other_picture.pixels[63999] = 4;
  EXPECT_FALSE(picture.SameContent(other_picture)) << "a pixel in mode 13h";

  for (const Change& change : changes) {
    // A fresh copy each time keeps the changes from adding up, so a failure points to the one part
    // named. Both directions are asked because the answer must not depend on which frame is held.
    FrameCopy other = base;
    change.apply(other);
    EXPECT_FALSE(base.SameContent(other)) << change.what;
    EXPECT_FALSE(other.SameContent(base)) << change.what;
  }
}

}  // namespace
}  // namespace rivex

// The raster of a frame: cells of the VGA font with the display's ninth column, blink
// phases, the hardware cursor's scan lines, colours through the attribute registers and
// the DAC, and the mode 13h picture.
#include "hosts/encode/raster.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "encode/frames.h"
#include "hosts/encode/vga_font.h"

namespace rivex {
namespace {

using testing::TestFrame;

constexpr Rgb kBlack{0, 0, 0}, kBlue{0, 0, 170}, kGreen{0, 170, 0}, kRed{170, 0, 0};
constexpr Rgb kBrown{170, 85, 0}, kLightBlue{85, 85, 255}, kYellow{255, 255, 85};
constexpr Rgb kWhite{255, 255, 255};

// Dot x, y of the cell at a 0-based column and row.
Rgb Dot(const Image& image, int column, int row, int x, int y) {
  return image.At(column * kCellWidth + x, row * kCellHeight + y);
}

// The scan lines of a cell that are all `colour`; unless `mixed`, fails when a line is
// partly that colour.
std::set<int> LinesOf(const Image& image, int column, int row, Rgb colour, bool mixed = false) {
  std::set<int> lines;
  for (int y = 0; y < kCellHeight; ++y) {
    int count = 0;
    for (int x = 0; x < kCellWidth; ++x) count += Dot(image, column, row, x, y) == colour;
    if (count == kCellWidth) lines.insert(y);
    EXPECT_TRUE(mixed || count == 0 || count == kCellWidth) << "line " << y << " is partly drawn";
  }
  return lines;
}

std::set<int> AllLines() {
  std::set<int> all;
  for (int y = 0; y < kCellHeight; ++y) all.insert(y);
  return all;
}

TEST(RasterTest, TextIs720x400AndThePicture320x200) {
  TestFrame frame;
  const Image text = RasterOfFrame(frame.view(), true);
  EXPECT_EQ(text.width, 720);
  EXPECT_EQ(text.height, 400);
  EXPECT_EQ(text.pixels.size(), 720u * 400u);
  frame.copy.mode = 0x13;
  const Image picture = RasterOfFrame(frame.view(), true);
  EXPECT_EQ(picture.width, 320);
  EXPECT_EQ(picture.height, 200);
}

// Every code in its own cell: the first eight columns are the glyph, the ninth repeats
// the eighth for C0h-DFh and shows the background for all other codes.
TEST(RasterTest, TheNinthColumnRepeatsTheEighthForLineGraphicsOnly) {
  TestFrame frame;
  for (int code = 0; code < 256; ++code) frame.Put(code % 80, code / 80, code, 0x1E);
  const Image image = RasterOfFrame(frame.view(), true);
  int repeated = 0;
  for (int code = 0; code < 256; ++code) {
    const int column = code % 80, row = code / 80;
    const bool line_graphics = code >= 0xC0 && code <= 0xDF;
    for (int y = 0; y < kCellHeight; ++y) {
      const std::uint8_t dots = VgaGlyph(static_cast<std::uint8_t>(code))[y];
      for (int x = 0; x < 8; ++x) {
        ASSERT_EQ(Dot(image, column, row, x, y), (dots >> (7 - x) & 1) ? kYellow : kBlue)
            << "code " << code << " dot " << x << "," << y;
      }
      const bool ninth = line_graphics && (dots & 1) != 0;
      EXPECT_EQ(Dot(image, column, row, 8, y), ninth ? kYellow : kBlue)
          << "code " << code << " line " << y;
      repeated += ninth;
    }
  }
  EXPECT_GT(repeated, 0);
  // Codes outside the range whose eighth column is lit: their ninth stays blank.
  EXPECT_NE(VgaGlyph('_')[13] & 1, 0);
  EXPECT_NE(VgaGlyph(0xB1)[0] & 1, 0);
}

// In the off phase a blinking cell shows only its background, which has three bits
// since bit 7 blinks; cells that do not blink look the same in both phases.
TEST(RasterTest, BlinkingCellsShowTheirForegroundOnlyInTheOnPhase) {
  TestFrame frame;
  frame.Put(0, 0, 0xDB, 0x8E);  // blinking yellow on black
  frame.Put(1, 0, 'A', 0xC9);   // blinking light blue on red
  frame.Put(2, 0, 0xDB, 0x0E);  // yellow, steady
  const Image on = RasterOfFrame(frame.view(), true);
  const Image off = RasterOfFrame(frame.view(), false);
  EXPECT_EQ(LinesOf(on, 0, 0, kYellow), AllLines());
  EXPECT_EQ(LinesOf(off, 0, 0, kBlack), AllLines());
  EXPECT_EQ(Dot(on, 1, 0, 3, 2), kLightBlue);  // the top of the A
  EXPECT_EQ(Dot(on, 1, 0, 0, 0), kRed);
  EXPECT_EQ(LinesOf(off, 1, 0, kRed), AllLines());
  EXPECT_EQ(LinesOf(on, 2, 0, kYellow), AllLines());
  EXPECT_EQ(LinesOf(off, 2, 0, kYellow), AllLines());
}

struct CursorCase {
  std::string name;
  std::uint8_t start, end;
  std::set<int> lines;
};

// The cursor covers its scan lines across the whole 9-dot cell, in the foreground colour
// of the cell under it; bit 5 of the start line or a start below the end hides it.
TEST(RasterTest, TheCursorCoversItsScanLinesWhenShown) {
  const std::vector<CursorCase> cases = {
      {"underline of a 16-line font", 14, 15, {14, 15}},
      {"the mode set's shape", 6, 7, {6, 7}},
      {"one line", 0, 0, {0}},
      {"a block", 0, 15, AllLines()},
      {"an end past the cell", 13, 31, {13, 14, 15}},
      {"hidden by bit 5", 0x20, 0, {}},
      {"hidden by bit 5 over a shape", 0x2E, 15, {}},
      {"start below end", 15, 14, {}},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestFrame frame;
    frame.Put(5, 3, ' ', 0x1E);
    frame.ShowCursor(5, 3, c.start, c.end);
    const Image image = RasterOfFrame(frame.view(), true);
    EXPECT_EQ(LinesOf(image, 5, 3, kYellow), c.lines);
    std::set<int> rest;
    for (int y = 0; y < kCellHeight; ++y) {
      if (!c.lines.contains(y)) rest.insert(y);
    }
    EXPECT_EQ(LinesOf(image, 5, 3, kBlue), rest);
    EXPECT_EQ(LinesOf(image, 6, 3, kBlack), AllLines());  // the neighbours are untouched
    EXPECT_EQ(LinesOf(image, 5, 4, kBlack), AllLines());
  }
}

TEST(RasterTest, TheCursorShowsOnlyWhenTheFrameAndThePhaseShowIt) {
  TestFrame frame;
  frame.Write(79, 24, "g", 0x02);
  frame.ShowCursor(79, 24, 14, 15);
  const Image shown = RasterOfFrame(frame.view(), true, true);
  EXPECT_EQ(LinesOf(shown, 79, 24, kGreen, true), (std::set<int>{14, 15}));
  // The cursor's own blink phase, and a frame that hides it.
  const Image off_phase = RasterOfFrame(frame.view(), true, false);
  frame.copy.cursor_visible = false;
  const Image hidden = RasterOfFrame(frame.view(), true, true);
  EXPECT_EQ(off_phase, hidden);
  EXPECT_NE(shown, hidden);
  EXPECT_EQ(LinesOf(hidden, 79, 24, kGreen, true), std::set<int>{});
}

struct ColourCase {
  std::string name;
  std::function<void(TestFrame&)> change;
  Rgb fg, bg;
};

// A green-on-blue cell and a brown one, as the attribute registers and the DAC change.
TEST(RasterTest, ColoursGoThroughTheAttributeRegistersAndTheDac) {
  const std::vector<ColourCase> cases = {
      {"the default palette", [](TestFrame&) {}, kGreen, kBlue},
      {"register 2 to DAC 63", [](TestFrame& f) { f.copy.attribute_registers[2] = 63; }, kWhite,
       kBlue},
      {"register 1 to DAC 4", [](TestFrame& f) { f.copy.attribute_registers[1] = 4; }, kGreen,
       kRed},
      {"DAC 2 turned red", [](TestFrame& f) { f.SetDac(2, 63, 0, 0); }, {255, 0, 0}, kBlue},
      {"DAC 1 in three levels",
       [](TestFrame& f) { f.SetDac(1, 21, 42, 63); },
       kGreen,
       {85, 170, 255}},
      {"DAC 6 is not brown's", [](TestFrame& f) { f.SetDac(6, 63, 63, 63); }, kGreen, kBlue},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestFrame frame;
    frame.Put(0, 0, 0xDB, 0x12);
    frame.Put(1, 0, ' ', 0x12);
    frame.Put(2, 0, 0xDB, 0x06);
    c.change(frame);
    const Image image = RasterOfFrame(frame.view(), true);
    EXPECT_EQ(Dot(image, 0, 0, 4, 8), c.fg);
    EXPECT_EQ(Dot(image, 1, 0, 4, 8), c.bg);
    EXPECT_EQ(Dot(image, 2, 0, 4, 8), kBrown);
  }
  // Brown is attribute register 6's DAC entry 20.
  TestFrame frame;
  frame.Put(2, 0, 0xDB, 0x06);
  frame.SetDac(20, 63, 63, 63);
  EXPECT_EQ(Dot(RasterOfFrame(frame.view(), true), 2, 0, 4, 8), kWhite);
}

TEST(RasterTest, ThePictureShowsEachPixelThroughTheDac) {
  TestFrame frame;
  frame.copy.mode = 0x13;
  frame.copy.pixels.fill(0);
  frame.copy.pixels[1] = 70;
  frame.copy.pixels[100 * 320 + 160] = 70;
  frame.copy.pixels[199 * 320 + 319] = 249;
  frame.copy.text.fill(0xDB);  // text memory plays no part
  frame.SetDac(0, 0, 0, 21);
  frame.SetDac(70, 63, 42, 0);
  frame.SetDac(249, 21, 63, 42);
  Image image = RasterOfFrame(frame.view(), true);
  EXPECT_EQ(image.At(0, 0), (Rgb{0, 0, 85}));
  EXPECT_EQ(image.At(1, 0), (Rgb{255, 170, 0}));
  EXPECT_EQ(image.At(160, 100), (Rgb{255, 170, 0}));
  EXPECT_EQ(image.At(319, 199), (Rgb{85, 255, 170}));
  EXPECT_EQ(image.At(2, 0), (Rgb{0, 0, 85}));

  frame.SetDac(70, 0, 63, 0);
  const Image changed = RasterOfFrame(frame.view(), true);
  EXPECT_EQ(changed.At(1, 0), (Rgb{0, 255, 0}));
  EXPECT_EQ(changed.At(160, 100), (Rgb{0, 255, 0}));
  EXPECT_EQ(changed.At(319, 199), image.At(319, 199));
}

// The phases at the start of display frames (70 a second).
TEST(RasterTest, BlinkPhasesFollowTheDisplayFrames) {
  struct Case {
    int frame;
    bool text_on, cursor_on;
  };
  for (const Case c : {Case{0, true, true}, Case{7, true, true}, Case{8, true, false},
                       Case{15, true, false}, Case{16, false, true}, Case{24, false, false},
                       Case{31, false, false}, Case{32, true, true}}) {
    const std::int64_t time_us = (c.frame * std::int64_t{1000000} + 69) / 70;
    const BlinkPhase phase = BlinkPhaseAt(time_us);
    EXPECT_EQ(phase.text_on, c.text_on) << "frame " << c.frame;
    EXPECT_EQ(phase.cursor_on, c.cursor_on) << "frame " << c.frame;
  }
  // The moment before frame 8 starts still belongs to frame 7.
  EXPECT_TRUE(BlinkPhaseAt((8 * 1000000 + 69) / 70 - 1).cursor_on);
}

}  // namespace
}  // namespace rivex

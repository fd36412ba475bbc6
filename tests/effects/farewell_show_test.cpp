// The farewell show, run on a machine over the headless host: what it leaves on screen,
// and what the display shows frame by frame on the way.
#include "effects/farewell_show.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "hosts/headless/headless_host.h"

namespace rivex {
namespace {

class FarewellShowTest : public ::testing::Test {
 protected:
  FarewellShowTest() {
    // the issue menu stands in as some text, with the palette fully shown
    m.console.Init();
    m.console.ConsoleAttr = 0x1E;
    m.console.WindowGoto(10, 5);
    m.console.Write("Issue menu");
    m.console.ConsoleAttr = m.console.NormalAttr;
    fades.SavePalette();
  }

  // Runs the show to its end; returns the exit code it ended the program with.
  int RunShow() {
    try {
      farewell.FarewellShow();
    } catch (const ProgramExit& end) {
      return end.code;
    }
    ADD_FAILURE() << "the show returned";
    return -1;
  }

  HeadlessHost host;
  Machine m{host};
  PaletteFades fades{m};
  DirectWriter direct{m};
  DisplayProbe probe{m};
  Farewell farewell{m, fades, direct, probe};
};

std::array<std::uint8_t, 768> DefaultTextPalette() {
  HeadlessHost other_host;
  Machine fresh(other_host);
  return fresh.vga.dac();
}

bool Black(const std::array<std::uint8_t, 768>& dac, int entry) {
  return dac[3 * entry] == 0 && dac[3 * entry + 1] == 0 && dac[3 * entry + 2] == 0;
}

// Whether any pixel of the picture shows in a colour other than black.
bool PictureSeen(const FrameCopy& f) {
  if (f.mode != 0x13) return false;
  std::array<bool, 256> used{};
  for (const std::uint8_t p : f.pixels) used[p] = true;
  for (int i = 0; i < 256; ++i) {
    if (used[i] && !Black(f.dac, i)) return true;
  }
  return false;
}

// Whether any cell of the text screen shows something other than black.
bool TextSeen(const FrameCopy& f) {
  if (f.mode != 3) return false;
  for (int cell = 0; cell < 2000; ++cell) {
    const std::uint8_t ch = f.text[2 * cell], attr = f.text[2 * cell + 1];
    const bool glyph = ch != ' ' && ch != 0 && ch != 255;
    if (!Black(f.dac, f.attribute_registers[(attr >> 4) & 7])) return true;
    if (glyph && !Black(f.dac, f.attribute_registers[attr & 15])) return true;
  }
  return false;
}

int Brightest(const FrameCopy& f) {
  return *std::max_element(f.dac.begin(), f.dac.end());
}

TEST_F(FarewellShowTest, EndsTheProgramWithExitCodeZero) {
  EXPECT_EQ(RunShow(), 0);
}

TEST_F(FarewellShowTest, LeavesTheFarewellScreenWithTheCreditLines) {
  ASSERT_EQ(RunShow(), 0);
  const FrameCopy f(m.CurrentFrame());
  ASSERT_EQ(f.mode, 3);
  EXPECT_EQ(0, std::memcmp(f.text.data(), FarewellScreen.data(), 2 * 22 * 80))
      << "rows 1 to 22 are the farewell screen's";
  const std::string version = "Rivex v1.O1", author = "Coded by Quelder";
  for (int col = 1; col <= 80; ++col) {
    SCOPED_TRACE("column " + std::to_string(col));
    const bool in_version = col <= static_cast<int>(version.size());
    const bool in_author = col <= static_cast<int>(author.size());
    EXPECT_EQ(f.Char(col, 23), in_version ? version[col - 1] : ' ');
    EXPECT_EQ(f.Attr(col, 23), in_version ? 7 : 15);
    EXPECT_EQ(f.Char(col, 24), in_author ? author[col - 1] : ' ');
    EXPECT_EQ(f.Attr(col, 24), in_author ? 8 : 15);
    EXPECT_EQ(f.Char(col, 25), ' ');
    EXPECT_EQ(f.Attr(col, 25), 15);
  }
}

TEST_F(FarewellShowTest, EndsInTextModeWithTheCursorShownAtTheTopLeft) {
  ASSERT_EQ(RunShow(), 0);
  const FrameCopy f(m.CurrentFrame());
  EXPECT_EQ(f.mode, 3);
  EXPECT_EQ(f.cursor_column, 0);
  EXPECT_EQ(f.cursor_row, 0);
  EXPECT_TRUE(f.cursor_visible);
  EXPECT_EQ(f.cursor_start, 14);  // the underline of the VGA's 16-line font
  EXPECT_EQ(f.cursor_end, 15);
  EXPECT_EQ(direct.WriteAttr, 8);
  EXPECT_EQ(m.console.ConsoleAttr, m.console.NormalAttr);
}

// The mode set shows the cursor; it stays hidden while the farewell screen fades in and
// comes back only once the fade is over.
TEST_F(FarewellShowTest, TheCursorIsHiddenWhileTheFarewellScreenFadesIn) {
  host.keep_frames = true;
  ASSERT_EQ(RunShow(), 0);
  const auto& frames = host.frames;
  const auto picture = std::find_if(frames.rbegin(), frames.rend(),
                                    [](const FrameCopy& f) { return f.mode == 0x13; });
  ASSERT_NE(picture, frames.rend());
  std::size_t seen = 0;
  for (auto f = picture.base(); f != frames.end(); ++f) {
    if (!TextSeen(*f) || f->dac == m.vga.dac()) continue;  // fading in, not yet in full
    ++seen;
    EXPECT_FALSE(f->cursor_visible) << "at " << f->time_us << " us";
  }
  EXPECT_GE(seen, 60u);
  EXPECT_TRUE(m.CurrentFrame().cursor_visible);
}

TEST_F(FarewellShowTest, EndsWithTheTextPaletteSavedAndShownInFull) {
  ASSERT_EQ(RunShow(), 0);
  EXPECT_EQ(fades.SavedPalette, DefaultTextPalette());
  EXPECT_EQ(m.vga.dac(), DefaultTextPalette());
}

TEST_F(FarewellShowTest, LeavesThePictureMemoryEmpty) {
  ASSERT_EQ(RunShow(), 0);
  const std::uint8_t* pixels = m.memory.At(addr::kPictureMemory);
  EXPECT_TRUE(std::all_of(pixels, pixels + kPictureBytes, [](std::uint8_t p) { return p == 0; }));
}

TEST_F(FarewellShowTest, ShowsTheLogoInFullForTwoSeconds) {
  host.keep_frames = true;
  ASSERT_EQ(RunShow(), 0);
  std::vector<std::int64_t> full;
  for (const FrameCopy& f : host.frames) {
    if (f.mode != 0x13) continue;
    const bool logo = std::equal(f.pixels.begin(), f.pixels.end(), LogoPicture.begin());
    const bool empty = std::all_of(f.pixels.begin(), f.pixels.end(), [](auto p) { return !p; });
    EXPECT_TRUE(logo || empty) << "the picture memory holds the logo or nothing";
    if (logo && std::equal(f.dac.begin(), f.dac.end(), LogoPalette.begin())) {
      full.push_back(f.time_us);
    }
  }
  ASSERT_FALSE(full.empty());
  const std::int64_t shown_us = full.back() - full.front();
  EXPECT_GE(shown_us, 2'000'000 - 2 * 14'286);
  EXPECT_LE(shown_us, 2'000'000 + 2 * 14'286);
}

// The logo fades out to black; the display stays black, whatever changes in memory and
// mode, until the farewell screen starts to fade in.
TEST_F(FarewellShowTest, ShowsNothingBetweenTheLogoAndTheFarewellScreen) {
  host.keep_frames = true;
  ASSERT_EQ(RunShow(), 0);
  const std::vector<FrameCopy>& frames = host.frames;
  std::vector<std::size_t> picture;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (PictureSeen(frames[i])) picture.push_back(i);
  }
  ASSERT_FALSE(picture.empty());
  EXPECT_EQ(picture.back() - picture.front() + 1, picture.size()) << "the logo shows once";
  const std::size_t logo_end = picture.back();
  EXPECT_LE(Brightest(frames[logo_end]), 1) << "the logo's last frame is one step from black";

  std::size_t text_start = logo_end + 1;
  while (text_start < frames.size() && !TextSeen(frames[text_start])) ++text_start;
  ASSERT_LT(text_start, frames.size()) << "the farewell screen never shows";
  EXPECT_GT(text_start, logo_end + 1) << "a black frame parts the two pictures";
  EXPECT_LE(Brightest(frames[text_start]), 1) << "the farewell screen fades in from black";
  for (std::size_t i = text_start; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].mode, 3);
    EXPECT_TRUE(TextSeen(frames[i])) << "frame " << i;
    EXPECT_EQ(0, std::memcmp(frames[i].text.data(), FarewellScreen.data(), 2 * 22 * 80));
  }
}

}  // namespace
}  // namespace rivex

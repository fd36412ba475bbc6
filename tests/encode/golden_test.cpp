// Whole screens against stored pictures in tests/encode/golden/: the raster must give
// them exactly. A stored picture changes only on purpose: `make golden` writes them anew
// from the raster. A picture that differs is written to the build tree for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "assets/assets.h"
#include "e2e/program_run.h"
#include "encode/frames.h"
#include "hosts/encode/png_file.h"
#include "hosts/encode/raster.h"

namespace rivex {
namespace {

using namespace testing;

const std::filesystem::path kGoldenDir =
    std::filesystem::path(RIVEX_SOURCE_DIR) / "tests/encode/golden";
const std::filesystem::path kMismatchDir =
    std::filesystem::path(RIVEX_BINARY_DIR) / "golden-mismatch";

bool Updating() {
  const char* update = std::getenv("RIVEX_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

void ExpectGolden(const Image& image, const std::string& name) {
  const std::string stored = (kGoldenDir / (name + ".png")).string();
  std::string error;
  if (Updating()) {
    ASSERT_TRUE(WritePng(image, stored, &error)) << error;
    std::cout << "stored " << stored << "\n";
    return;
  }
  const std::string fresh = (kMismatchDir / (name + ".png")).string();
  const std::optional<Image> golden = ReadPng(stored, &error);
  if (golden && *golden == image) {
    std::filesystem::remove(fresh);  // from an earlier mismatch
    return;
  }

  std::filesystem::create_directories(kMismatchDir);
  std::string fresh_error;
  const bool kept = WritePng(image, fresh, &fresh_error);
  const std::string where = kept ? "the raster's picture is in " + fresh : "(" + fresh_error + ")";
  if (!golden) {
    ADD_FAILURE() << name << ": no stored picture: " << error << "; " << where;
    return;
  }
  if (golden->width != image.width || golden->height != image.height) {
    ADD_FAILURE() << name << ": the stored picture is " << golden->width << "x" << golden->height
                  << ", the raster's " << image.width << "x" << image.height << "; " << where;
    return;
  }
  std::size_t differ = 0, first = 0;
  for (std::size_t i = image.pixels.size(); i-- > 0;) {
    if (image.pixels[i] != golden->pixels[i]) {
      ++differ;
      first = i;
    }
  }
  const int x = static_cast<int>(first % image.width), y = static_cast<int>(first / image.width);
  const Rgb was = golden->pixels[first], now = image.pixels[first];
  ADD_FAILURE() << name << ": " << differ << " pixels differ from " << stored << ", the first at "
                << x << "," << y << " (cell " << x / 9 << "," << y / 16 << "): stored "
                << int{was.r} << "," << int{was.g} << "," << int{was.b} << ", now " << int{now.r}
                << "," << int{now.g} << "," << int{now.b} << "; " << where
                << "; `make golden` stores it if the change is meant";
}

// The sample magazine as a reader sees it: the issue menu, then Esc and the farewell
// show with its logo and the farewell screen the program leaves.
struct SampleRun {
  SampleRun() {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(RIVEX_SOURCE_DIR) / "examples");
    run.host.on_present = [this](const Frame& frame) {
      if (!logo && frame.mode == 0x13 && std::ranges::equal(frame.dac, LogoPalette) &&
          std::ranges::equal(frame.pixels, LogoPicture)) {
        logo.emplace(frame);
      }
    };
    run.host.Press(kEsc);
    status = run.Run();
    std::filesystem::current_path(previous);
  }
  ProgramRun run;
  std::optional<int> status;
  std::optional<FrameCopy> logo;  // the logo drawn, at its full colours
};

TEST(GoldenTest, TheIssueMenuOfTheSampleMagazine) {
  SampleRun sample;
  ASSERT_EQ(sample.status, 0);
  ASSERT_FALSE(sample.run.host.screens.empty());
  const FrameCopy& menu = sample.run.host.screens[0];
  EXPECT_FALSE(menu.cursor_visible);
  ExpectGolden(RasterOfFrame(menu.view(), true), "issue_menu");
}

TEST(GoldenTest, TheLogoInMode13h) {
  SampleRun sample;
  ASSERT_TRUE(sample.logo) << "the farewell show never showed the logo at its full colours";
  ExpectGolden(RasterOfFrame(sample.logo->view(), true), "logo");
}

// The screen the program leaves, with the cursor shown in its top-left cell.
TEST(GoldenTest, TheFarewellScreenWithTheCursor) {
  SampleRun sample;
  ASSERT_EQ(sample.status, 0);
  const FrameCopy farewell = sample.run.Now();
  EXPECT_TRUE(farewell.cursor_visible);
  EXPECT_EQ(farewell.cursor_column, 0);
  EXPECT_EQ(farewell.cursor_row, 0);
  ExpectGolden(RasterOfFrame(farewell.view(), true), "farewell");
}

// Every glyph on its own (four rows of 64), boxes of each line style with shades and
// blocks, and every attribute: a row for each background and blink, a block for each
// foreground. Blinking rows are shown in their on phase.
TEST(GoldenTest, EveryGlyphAndEveryColour) {
  TestFrame page;
  page.Write(26, 0, "Every glyph and every colour", 0x0F);
  for (int code = 0; code < 256; ++code) page.Put(8 + code % 64, 1 + code / 64, code, 0x07);
  const char* boxes[] = {
      "\xDA\xC4\xC4\xC2\xC4\xC4\xBF \xC9\xCD\xCD\xCB\xCD\xCD\xBB \xD5\xCD\xCD\xD1\xCD\xCD\xB8 "
      "\xD6\xC4\xC4\xD2\xC4\xC4\xB7   \xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB \xDF\xDF\xDC\xDC\xDD\xDE",
      "\xC3\xC4\xC4\xC5\xC4\xC4\xB4 \xCC\xCD\xCD\xCE\xCD\xCD\xB9 \xC6\xCD\xCD\xD8\xCD\xCD\xB5 "
      "\xC7\xC4\xC4\xD7\xC4\xC4\xB6   \xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB \xDC\xDF\xDC\xDF\xDE\xDD",
      "\xC0\xC4\xC4\xC1\xC4\xC4\xD9 \xC8\xCD\xCD\xCA\xCD\xCD\xBC \xD4\xCD\xCD\xCF\xCD\xCD\xBE "
      "\xD3\xC4\xC4\xD0\xC4\xC4\xBD"};
  for (int i = 0; i < 3; ++i) page.Write(8, 6 + i, boxes[i], 0x0B);
  for (int high = 0; high < 16; ++high) {
    for (int fg = 0; fg < 16; ++fg) {
      page.Write(5 * fg, 9 + high, " Ag\xB1\xDB", static_cast<std::uint8_t>(high << 4 | fg));
    }
  }
  ExpectGolden(RasterOfFrame(page.view(), true), "every_glyph_and_colour");
}

}  // namespace
}  // namespace rivex

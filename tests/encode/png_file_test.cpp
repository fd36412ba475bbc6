// PNG files: what is written reads back pixel for pixel, and a file is written whole or
// not at all.
#include "hosts/encode/png_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/temp_dir.h"

namespace rivex {
namespace {

using testing::TempDir;

// Bare file names, sorted because directory_iterator gives them in no fixed order. A test can then
// compare the whole folder with a literal list, and a leftover file of any name makes it fail.
std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A picture fixed by its size, so two calls with equal sizes give equal images. The casts wrap at
// 256: the pixel at 7,0 has red 259, stored as 3, green 0 and blue 35.
Image Pattern(int width, int height) {
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.At(x, y) = {static_cast<std::uint8_t>(x * 37 + y), static_cast<std::uint8_t>(y * 11),
                        static_cast<std::uint8_t>((x ^ y) * 5)};
    }
  }
  return image;
}

TEST(PngFileTest, WhatIsWrittenReadsBackPixelForPixel) {
  TempDir dir;
  // The sizes share one file name, so the second and third writes must replace a file that exists.
  for (const Image& image : {Pattern(720, 400), Pattern(1, 1), Pattern(3, 200)}) {
    std::string error;
    ASSERT_TRUE(WritePng(image, "out.png", &error)) << error;
    const std::optional<Image> back = ReadPng("out.png", &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->width, image.width);
    EXPECT_EQ(back->height, image.height);
    EXPECT_TRUE(*back == image);
  }
  // Written over the old file, with nothing left beside it.
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"out.png"});
}

TEST(PngFileTest, TheSameImageGivesTheSameFile) {
  TempDir dir;
  ASSERT_TRUE(WritePng(Pattern(64, 48), "a.png", nullptr));
  ASSERT_TRUE(WritePng(Pattern(64, 48), "b.png", nullptr));
  // The comparison below stops at the end of a.png, so without this check a longer b.png with the
  // same beginning would pass.
  EXPECT_EQ(std::filesystem::file_size("a.png"), std::filesystem::file_size("b.png"));
  std::ifstream a("a.png", std::ios::binary), b("b.png", std::ios::binary);
  EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b)));
}

TEST(PngFileTest, AFileThatCannotBeWrittenSaysWhyAndLeavesNothing) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(WritePng(Pattern(4, 4), "no-such-folder/out.png", &error));
  EXPECT_NE(error.find("no-such-folder/out.png"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;

  error.clear();
  EXPECT_FALSE(WritePng(Image(), "empty.png", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists("empty.png"));
}

// A write that fails part way (here at a file size limit, as on a full disk) leaves the
// old file as it was and nothing beside it.
TEST(PngFileTest, AWriteThatFailsPartWayLeavesTheOldFile) {
  TempDir dir;
  const Image old = Pattern(2, 2);
  ASSERT_TRUE(WritePng(old, "shot.png", nullptr));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write fail with an error instead, so this comes before the limit drops.
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // The hard limit keeps its value, so the process may raise the soft one again afterwards.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool written = WritePng(Pattern(720, 400), "shot.png", &error);
  // Both settings are process-wide, so they are put back before the checks run; the limit goes
  // first, so that no write meets it with the old handler in force.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);

  EXPECT_FALSE(written);
  EXPECT_NE(error.find("shot.png"), std::string::npos) << error;
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"shot.png"});
  const std::optional<Image> kept = ReadPng("shot.png", &error);
  ASSERT_TRUE(kept) << error;
  EXPECT_TRUE(*kept == old);
}

TEST(PngFileTest, ReadingSomethingElseSaysWhy) {
  TempDir dir;
  dir.Write("text.png", "this is no picture");
  std::string error;
  EXPECT_FALSE(ReadPng("text.png", &error));
  EXPECT_NE(error.find("text.png"), std::string::npos) << error;
  // Cleared so that the last check sees the second call's message, not the first's.
  error.clear();
  EXPECT_FALSE(ReadPng("missing.png", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace rivex

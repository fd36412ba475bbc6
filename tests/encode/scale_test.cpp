// Scaled images: integer factors with square pixels, and the 4:3 shape of the VGA's
// screens, rows repeated by nearest neighbour.
#include "hosts/encode/scale.h"

#include <gtest/gtest.h>

#include <vector>

namespace rivex {
namespace {

// An image whose every pixel tells its row (green and blue) and, in part, its column (red).
Image Numbered(int width, int height) {
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.At(x, y) = {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y % 256),
                        static_cast<std::uint8_t>(y / 256)};
    }
  }
  return image;
}

int SourceRow(const Rgb& pixel) {
  return pixel.g + 256 * pixel.b;
}

TEST(ScaleTest, SizesForFactorsAndTheAspect) {
  struct Case {
    int width, height, factor;
    bool aspect;
    ImageSize size;
  };
  for (const Case& c : {Case{720, 400, 1, false, {720, 400}}, Case{720, 400, 2, false, {1440, 800}},
                        Case{320, 200, 3, false, {960, 600}}, Case{720, 400, 1, true, {720, 540}},
                        Case{720, 400, 2, true, {1440, 1080}}, Case{320, 200, 1, true, {640, 480}},
                        Case{320, 200, 3, true, {1920, 1440}}, Case{720, 400, 0, false, {720, 400}},
                        Case{320, 200, -2, true, {640, 480}}}) {
    EXPECT_EQ(ScaledSize(c.width, c.height, c.factor, c.aspect), c.size)
        << c.width << "x" << c.height << " factor " << c.factor << " aspect " << c.aspect;
    const Image scaled = Scaled(Image(c.width, c.height), c.factor, c.aspect);
    EXPECT_EQ(scaled.width, c.size.width);
    EXPECT_EQ(scaled.height, c.size.height);
    EXPECT_EQ(scaled.pixels.size(), static_cast<std::size_t>(c.size.width) * c.size.height);
  }
}

TEST(ScaleTest, AWholeFactorMakesEachPixelASquareBlock) {
  const Image source = Numbered(5, 4);
  const Image scaled = Scaled(source, 3, false);
  for (int y = 0; y < scaled.height; ++y) {
    for (int x = 0; x < scaled.width; ++x) {
      ASSERT_EQ(scaled.At(x, y), source.At(x / 3, y / 3)) << x << "," << y;
    }
  }
}

// How often each source row shows, top to bottom; checks that the rows keep their order
// and that every pixel of a row is its source row's, columns repeated `x_factor` times.
std::vector<int> RowRepeats(const Image& source, const Image& scaled, int x_factor) {
  std::vector<int> repeats(source.height, 0);
  int previous = 0;
  for (int y = 0; y < scaled.height; ++y) {
    const int from = SourceRow(scaled.At(0, y));
    EXPECT_GE(from, previous) << "row " << y;
    previous = from;
    ++repeats[from];
    for (int x = 0; x < scaled.width; ++x) {
      EXPECT_EQ(scaled.At(x, y), source.At(x / x_factor, from)) << x << "," << y;
    }
  }
  return repeats;
}

TEST(ScaleTest, TheAspectShowsEachTextRowOnceOrTwiceSpreadEvenly) {
  const Image source = Numbered(720, 400);
  const Image scaled = Scaled(source, 1, true);
  ASSERT_EQ(scaled.width, 720);
  ASSERT_EQ(scaled.height, 540);
  const std::vector<int> repeats = RowRepeats(source, scaled, 1);
  int twice = 0;
  for (int y = 0; y < 400; ++y) {
    EXPECT_TRUE(repeats[y] == 1 || repeats[y] == 2) << y;
    twice += repeats[y] == 2;
    // 140 of 400 rows are doubled, never two neighbours, so no band of the screen stretches.
    if (y > 0) {
      EXPECT_FALSE(repeats[y] == 2 && repeats[y - 1] == 2) << y;
    }
  }
  EXPECT_EQ(twice, 140);
}

TEST(ScaleTest, ThePictureDoublesItsColumnsAndShowsEachRowTwiceOrThrice) {
  const Image source = Numbered(320, 200);
  const Image scaled = Scaled(source, 1, true);
  ASSERT_EQ(scaled.width, 640);
  ASSERT_EQ(scaled.height, 480);
  const std::vector<int> repeats = RowRepeats(source, scaled, 2);
  int thrice = 0;
  for (const int r : repeats) {
    EXPECT_TRUE(r == 2 || r == 3);
    thrice += r == 3;
  }
  EXPECT_EQ(thrice, 80);
}

TEST(ScaleTest, AFactorWithTheAspectScalesTheCorrectedImage) {
  const Image source = Numbered(720, 400);
  const std::vector<int> repeats = RowRepeats(source, Scaled(source, 2, true), 2);
  for (const int r : repeats) EXPECT_TRUE(r == 2 || r == 3);
}

}  // namespace
}  // namespace rivex

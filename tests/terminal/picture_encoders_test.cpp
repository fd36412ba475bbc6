// The pictures in pixels, read back as a terminal reads them: a sixel string painted onto a
// canvas, a kitty image put together from its chunks; both must give the picture's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "assets/assets.h"
#include "hosts/encode/kitty.h"
#include "hosts/encode/raster.h"
#include "hosts/encode/sixel.h"
#include "hosts/look/frame_copy.h"
#include "hosts/terminal/picture_bytes.h"
#include "terminal/picture_decoders.h"

namespace rivex {
namespace {

using testing::DecodeKitty;
using testing::DecodeSixel;

// The logo as mode 13h shows it, at its full colours or part way through a fade.
Image LogoRaster(int fade_step = 63) {
  FrameCopy frame;
  frame.mode = 0x13;
  std::copy(LogoPicture.begin(), LogoPicture.end(), frame.pixels.begin());
  for (std::size_t i = 0; i < frame.dac.size(); ++i) {
    frame.dac[i] = static_cast<std::uint8_t>(std::min<int>(LogoPalette[i], fade_step));
  }
  return RasterOfFrame(frame.view(), true);
}

// Every row its own colour: a band of six rows holds six of them.
Image ColourPerRow(int width, int height) {
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.At(x, y) = {static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(255 - y),
                        static_cast<std::uint8_t>(y * 7)};
    }
  }
  return image;
}

Image Noise(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  Image image(width, height);
  for (Rgb& p : image.pixels) {
    p = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
         static_cast<std::uint8_t>(random())};
  }
  return image;
}

// A sixel colour is a percentage: within half a step of the component it stands for.
bool NearPercent(int percent, int component) {
  return std::abs(percent * 255.0 / 100.0 - component) <= 255.0 / 200.0;
}

TEST(SixelPicture, PaintsThePictureAtItsOffsetAndNothingElse) {
  struct Case {
    const char* what;
    Image image;
    SixelPlacement at;
  };
  const Case cases[] = {
      {"the logo for 6x13 cells", NearestScaled(LogoRaster(), 424, 318), {0, 0, 0, 0}},
      {"the logo for 8x16 cells", NearestScaled(LogoRaster(), 533, 400), {6, 0, 5, 0}},
      {"the logo half faded", NearestScaled(LogoRaster(32), 600, 450), {66, 17, 4, 11}},
      {"a colour for each row", ColourPerRow(40, 256), {3, 2, 7, 5}},
      {"noise", Noise(61, 37, 1), {0, 0, 1, 1}},
      {"one pixel", Image(1, 1, {255, 0, 0}), {79, 24, 0, 0}},
      {"part of a band", Image(5, 7, {10, 20, 30}), {1, 1, 0, 3}},
  };
  for (const Case& c : cases) {
    const testing::SixelCanvas canvas = DecodeSixel(SixelPicture(c.image, c.at));
    ASSERT_EQ(canvas.error, "") << c.what;
    EXPECT_EQ(canvas.column, c.at.column) << c.what;
    EXPECT_EQ(canvas.row, c.at.row) << c.what;
    // Square pixels, and what is not painted is left as it was.
    EXPECT_EQ(canvas.parameters, (std::vector<int>{9, 1, 0})) << c.what;
    EXPECT_EQ(canvas.aspect_numerator, 1) << c.what;
    EXPECT_EQ(canvas.aspect_denominator, 1) << c.what;
    ASSERT_EQ(canvas.width, c.at.x_offset + c.image.width) << c.what;
    ASSERT_EQ(canvas.height, c.at.y_offset + c.image.height) << c.what;
    EXPECT_EQ(canvas.idle_selections, 0) << c.what << ": colours named in bands without them";
    int wrong = 0, painted_outside = 0;
    for (int y = 0; y < canvas.height; ++y) {
      for (int x = 0; x < canvas.width; ++x) {
        const std::optional<Rgb> got = canvas.At(x, y);
        if (x < c.at.x_offset || y < c.at.y_offset) {
          painted_outside += got ? 1 : 0;
          continue;
        }
        const Rgb want = c.image.At(x - c.at.x_offset, y - c.at.y_offset);
        if (!got || !NearPercent(got->r, want.r) || !NearPercent(got->g, want.g) ||
            !NearPercent(got->b, want.b)) {
          ++wrong;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << c.what;
    EXPECT_EQ(painted_outside, 0) << c.what;
  }
}

TEST(SixelPicture, ARunOfOnePatternIsSentOnceWithItsCount) {
  const std::string bytes = SixelPicture(Image(300, 6, {0, 0, 255}), {});
  EXPECT_NE(bytes.find("!300~"), std::string::npos) << bytes;
  EXPECT_LT(bytes.size(), 60u) << bytes;
}

TEST(SixelPicture, AnEmptyImageIsNoBytes) {
  EXPECT_EQ(SixelPicture(Image(), {3, 4, 1, 2}), "");
  EXPECT_EQ(SixelPicture(Image(0, 6), {}), "");
  EXPECT_EQ(SixelPicture(Image(6, 0), {}), "");
}

TEST(KittyPicture, GivesThePictureInChunksWithItsPlacement) {
  struct Case {
    const char* what;
    Image image;
    KittyPlacement at;
    bool many_chunks = false;
  };
  const Case cases[] = {
      {"the logo", LogoRaster(), {6, 0, 5, 0, 67, 25}},
      {"the logo half faded", LogoRaster(32), {66, 17, 5, 0, 67, 25}},
      {"noise, which packs badly", Noise(320, 200, 2), {0, 0, 0, 3, 80, 24}, true},
      {"one pixel", Image(1, 1, {1, 2, 3}), {0, 0, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    const testing::KittyImage k = DecodeKitty(KittyPicture(c.image, 7, c.at));
    ASSERT_EQ(k.error, "") << c.what;
    EXPECT_EQ(k.column, c.at.column) << c.what;
    EXPECT_EQ(k.row, c.at.row) << c.what;
    EXPECT_TRUE(k.image == c.image) << c.what;
    const std::map<std::string, std::string> want = {{"a", "T"},
                                                     {"f", "24"},
                                                     {"o", "z"},
                                                     {"s", std::to_string(c.image.width)},
                                                     {"v", std::to_string(c.image.height)},
                                                     {"i", "7"},
                                                     {"c", std::to_string(c.at.columns)},
                                                     {"r", std::to_string(c.at.rows)},
                                                     {"X", std::to_string(c.at.x_offset)},
                                                     {"Y", std::to_string(c.at.y_offset)},
                                                     {"C", "1"},
                                                     {"q", "2"}};
    std::map<std::string, std::string> first = k.chunks.front().keys;
    const std::string more = first["m"];
    first.erase("m");
    EXPECT_EQ(first, want) << c.what;
    const std::size_t n = k.chunks.size();
    EXPECT_EQ(more, n > 1 ? "1" : "") << c.what;
    for (std::size_t i = 0; i < n; ++i) {
      const testing::KittyCommand& chunk = k.chunks[i];
      // As few chunks as can hold it: every one full but the last.
      EXPECT_LE(chunk.payload.size(), kKittyChunk) << c.what << " chunk " << i;
      if (i + 1 < n) {
        EXPECT_EQ(chunk.payload.size(), kKittyChunk) << c.what << " chunk " << i;
      }
      if (i > 0) {
        // Each chunk asks for silence: the terminal answers as the last one asks.
        const std::map<std::string, std::string> keys = {{"m", i + 1 < n ? "1" : "0"}, {"q", "2"}};
        EXPECT_EQ(chunk.keys, keys) << c.what << " chunk " << i;
      }
    }
    if (c.many_chunks) {
      EXPECT_GT(n, 1u) << c.what;
    }
  }
}

// Pictures of many sizes pack to payloads of every length: each ending of base64 shows.
TEST(KittyPicture, EveryLengthOfPayloadReadsBack) {
  for (int width = 1; width <= 48; ++width) {
    Image image(width, 3);
    for (int x = 0; x < width; ++x) {
      image.At(x, x % 3) = {static_cast<std::uint8_t>(x * 5), 9, static_cast<std::uint8_t>(x)};
    }
    const testing::KittyImage k = DecodeKitty(KittyPicture(image, 1, {0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(k.error, "") << width;
    EXPECT_TRUE(k.image == image) << width;
  }
}

TEST(KittyPicture, DeletingTakesThePictureAndItsData) {
  const auto commands = testing::KittyCommands(KittyDelete(19));
  ASSERT_TRUE(commands);
  ASSERT_EQ(commands->size(), 1u);
  const std::map<std::string, std::string> keys = {{"a", "d"}, {"d", "I"}, {"i", "19"}, {"q", "2"}};
  EXPECT_EQ(commands->front().keys, keys);
}

// A frame's picture: kitty gets the 320x200 raster to scale into the cells, sixel the
// rectangle's own pixels, nearest taken, so that they keep the picture's few colours.
TEST(PictureBytes, EachProtocolGetsThePictureAtItsSize) {
  const Image logo = LogoRaster();
  PixelPicture at;
  at.fits = true;
  at.left = 53;
  at.width = 533;
  at.height = 400;
  at.column = 6;
  at.x_offset = 5;
  at.columns = 67;
  at.rows = 25;

  const testing::KittyImage k = DecodeKitty(PictureBytes(logo, Graphics::kKitty, at));
  ASSERT_EQ(k.error, "");
  EXPECT_TRUE(k.image == logo);
  EXPECT_EQ(k.chunks.front().keys.at("i"), std::to_string(kPictureImageId));
  EXPECT_EQ(k.chunks.front().keys.at("c"), "67");
  EXPECT_EQ(k.chunks.front().keys.at("X"), "5");

  const testing::SixelCanvas sixel = DecodeSixel(PictureBytes(logo, Graphics::kSixel, at));
  ASSERT_EQ(sixel.error, "");
  EXPECT_EQ(sixel.column, 6);
  EXPECT_EQ(sixel.width, 5 + 533);
  EXPECT_EQ(sixel.height, 400);
  std::set<std::tuple<int, int, int>> colours;
  for (const auto& p : sixel.pixels) {
    if (p) colours.insert({p->r, p->g, p->b});
  }
  EXPECT_EQ(colours.size(), 3u);  // black and the logo's two reds

  EXPECT_EQ(PictureBytes(logo, Graphics::kBlocks, at), "");
  at.fits = false;
  EXPECT_EQ(PictureBytes(logo, Graphics::kKitty, at), "");
}

TEST(PictureBytes, NearestScalingRepeatsWholeMultiplesEvenly) {
  const Image noise = Noise(32, 20, 3);
  const Image twice = NearestScaled(noise, 64, 40);
  int wrong = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 64; ++x) wrong += twice.At(x, y) == noise.At(x / 2, y / 2) ? 0 : 1;
  }
  EXPECT_EQ(wrong, 0);
  // At any size every pixel is one of the source's.
  const Image odd = NearestScaled(noise, 45, 29);
  const std::set<std::tuple<int, int, int>> source = [&noise] {
    std::set<std::tuple<int, int, int>> s;
    for (const Rgb& p : noise.pixels) s.insert({p.r, p.g, p.b});
    return s;
  }();
  for (const Rgb& p : odd.pixels) EXPECT_TRUE(source.contains({p.r, p.g, p.b}));
  EXPECT_EQ(odd.At(0, 0), noise.At(0, 0));
  EXPECT_EQ(odd.At(44, 28), noise.At(31, 19));
}

// The logo fading out, `step` steps from its full colours.
Image LogoFadingOut(int step) {
  FrameCopy frame;
  frame.mode = 0x13;
  std::copy(LogoPicture.begin(), LogoPicture.end(), frame.pixels.begin());
  for (std::size_t i = 0; i < frame.dac.size(); ++i) {
    frame.dac[i] = static_cast<std::uint8_t>(std::max<int>(LogoPalette[i] - step, 0));
  }
  return RasterOfFrame(frame.view(), true);
}

// The farewell's fade in and out, each step offered a few times as it is while a slow
// terminal takes the one before, then the full logo at a second place, in both protocols,
// and each of those again: a picture is encoded the first time it is offered only, and the
// bytes are what it encodes to.
TEST(PictureCache, EachPictureIsEncodedOnceWhileItIsHeld) {
  const PixelPicture here = PlaceSixelPicture(80, 25, {8, 16});
  const PixelPicture there = PlaceSixelPicture(100, 30, {8, 16});
  struct Shown {
    Image picture;
    Graphics graphics;
    PixelPicture at;
  };
  std::vector<Shown> shown;
  for (int step = 0; step <= 63; ++step) {
    for (int again = 0; again < 3; ++again) {
      shown.push_back({LogoRaster(step), Graphics::kSixel, here});
    }
  }
  for (int step = 1; step <= 64; ++step) {
    for (int again = 0; again < 2; ++again) {
      shown.push_back({LogoFadingOut(step), Graphics::kSixel, here});
    }
  }
  const Image logo = LogoRaster();
  for (int again = 0; again < 2; ++again) {
    shown.push_back({logo, Graphics::kSixel, there});
    shown.push_back({logo, Graphics::kKitty, there});
    shown.push_back({LogoFadingOut(64), Graphics::kSixel, here});
  }

  PictureCache cache;
  for (const Shown& s : shown) {
    ASSERT_EQ(cache.Bytes(s.picture, s.graphics, s.at), PictureBytes(s.picture, s.graphics, s.at));
  }
  // 64 steps in from black; 63 out, as no colour is above 63 and the last step gives the
  // same black (which was the first step in, held no longer by then); and the logo twice
  // at the other place.
  EXPECT_EQ(cache.encoded(), 64u + 63u + 2u);
}

// It holds a few pictures, the ones used last: a ninth pushes out the one unused longest.
TEST(PictureCache, HoldsTheFewPicturesUsedLast) {
  const PixelPicture at = PlaceSixelPicture(80, 25, {8, 16});
  PictureCache cache;
  for (int step = 0; step < static_cast<int>(PictureCache::kEntries); ++step) {
    cache.Bytes(LogoRaster(step), Graphics::kSixel, at);
  }
  cache.Bytes(LogoRaster(0), Graphics::kSixel, at);  // used again: now the newest
  EXPECT_EQ(cache.encoded(), PictureCache::kEntries);
  cache.Bytes(LogoRaster(40), Graphics::kSixel, at);  // pushes out step 1
  cache.Bytes(LogoRaster(0), Graphics::kSixel, at);
  EXPECT_EQ(cache.encoded(), PictureCache::kEntries + 1);
  cache.Bytes(LogoRaster(1), Graphics::kSixel, at);
  EXPECT_EQ(cache.encoded(), PictureCache::kEntries + 2);
}

// However large the cells the terminal claims, the sixel picture is the logo at no more
// than four times its size a side, so its bytes stay within a few times those for 8x16.
TEST(PictureBytes, ASixelPictureForAnyCellIsOfBoundedSizeAndBytes) {
  const Image logo = LogoRaster(40);
  const std::size_t ordinary =
      PictureBytes(logo, Graphics::kSixel, PlaceSixelPicture(80, 25, {8, 16})).size();
  for (const CellSize cell :
       {CellSize{40, 80}, CellSize{64, 128}, CellSize{200, 200}, CellSize{100000, 100000}}) {
    const PixelPicture at = PlaceSixelPicture(80, 25, cell);
    ASSERT_TRUE(at.fits);
    const std::string bytes = PictureBytes(logo, Graphics::kSixel, at);
    const testing::SixelCanvas canvas = DecodeSixel(bytes);
    ASSERT_EQ(canvas.error, "") << cell.width << "x" << cell.height;
    EXPECT_LE(at.width, kMostPictureWidth);
    EXPECT_LE(at.height, kMostPictureHeight);
    EXPECT_EQ(canvas.width, at.x_offset + at.width);
    EXPECT_EQ(canvas.height, at.y_offset + at.height);
    EXPECT_LE(bytes.size(), 4 * ordinary) << cell.width << "x" << cell.height;
  }
}

}  // namespace
}  // namespace rivex

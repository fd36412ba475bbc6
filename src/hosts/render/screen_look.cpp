/*
 * Works out what a frame shows: the look of a text cell, the colours of the DAC, and the mode 13h
 * picture at another size. Both scaling functions divide the picture with Span and average with
 * Mean, so they give the same colour for the same output pixel. ScalePicture gives the colours
 * directly, while MixesOfPicture numbers the distinct sets of DAC indices and averages each set
 * once.
 */
#include "hosts/render/screen_look.h"

#include <algorithm>
#include <map>
#include <string>

namespace rivex {

TextCellLook LookOfTextCell(const Frame& frame, int column, int row) {
  const std::size_t at = 2 * static_cast<std::size_t>(row * kScreenColumns + column);
  // Bits 0-3 are the foreground, bits 4-6 the background and bit 7 the blink: 0x9E is colour 14 on
  // colour 1, blinking.
  const std::uint8_t attr = frame.text[at + 1];
  return {frame.text[at], TextColour(frame.dac, frame.attribute_registers, attr & 15),
          TextColour(frame.dac, frame.attribute_registers, (attr >> 4) & 7), (attr & 0x80) != 0};
}

std::array<Rgb, 256> DacColours(const Frame& frame) {
  std::array<Rgb, 256> colours;
  for (int i = 0; i < 256; ++i) colours[i] = DacColour(frame.dac, i);
  return colours;
}

namespace {

// The source pixels [first, last) that output pixel `i` of `out` covers; never empty.
void Span(int i, int out, int source, int& first, int& last) {
  first = i * source / out;
  // When enlarging, the division alone can give an empty range: for pixel 0 of 640 over 320 both
  // ends come to 0, and the maximum makes it [0, 1). When shrinking, neighbours share an end, so
  // no source pixel is skipped or counted twice.
  last = std::max(first + 1, (i + 1) * source / out);
}

// The average of n colours whose components sum to r, g and b, rounded to the nearest.
Rgb Mean(int r, int g, int b, int n) {
  // Adding half the divisor first rounds: a sum of 7 over 4 pixels gives (7 + 2) / 4 = 2, where
  // plain division gives 1.
  return {static_cast<std::uint8_t>((r + n / 2) / n), static_cast<std::uint8_t>((g + n / 2) / n),
          static_cast<std::uint8_t>((b + n / 2) / n)};
}

}  // namespace

std::vector<Rgb> ScalePicture(const Frame& frame, int width, int height) {
  const std::array<Rgb, 256> colours = DacColours(frame);
  std::vector<Rgb> out(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    int y0, y1;
    Span(y, height, kPictureHeight, y0, y1);
    for (int x = 0; x < width; ++x) {
      int x0, x1;
      Span(x, width, kPictureWidth, x0, x1);
      int r = 0, g = 0, b = 0;
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const Rgb c = colours[frame.pixels[sy * kPictureWidth + sx]];
          r += c.r;
          g += c.g;
          b += c.b;
        }
      }
      out[static_cast<std::size_t>(y) * width + x] = Mean(r, g, b, (y1 - y0) * (x1 - x0));
    }
  }
  return out;
}

std::optional<PictureMixes> MixesOfPicture(const Frame& frame, int width, int height,
                                           std::size_t most) {
  const std::array<Rgb, 256> colours = DacColours(frame);
  PictureMixes mixes;
  mixes.of_pixel.resize(static_cast<std::size_t>(width) * height);
  std::map<std::string, int> numbers;
  std::string mix;
  for (int y = 0; y < height; ++y) {
    int y0, y1;
    Span(y, height, kPictureHeight, y0, y1);
    for (int x = 0; x < width; ++x) {
      int x0, x1;
      Span(x, width, kPictureWidth, x0, x1);
      mix.clear();
      for (int sy = y0; sy < y1; ++sy) {
        const auto row = frame.pixels.subspan(static_cast<std::size_t>(sy) * kPictureWidth);
        mix.append(reinterpret_cast<const char*>(&row[x0]), static_cast<std::size_t>(x1 - x0));
      }
      // Order does not matter to an average, so sorting makes 5,3,3,5 and 3,5,3,5 one key.
      std::sort(mix.begin(), mix.end());
      // The number offered is the place the colour will take in `colours`, so a new mix must push
      // exactly one.
      const auto [at, added] = numbers.try_emplace(mix, static_cast<int>(mixes.colours.size()));
      if (added) {
        if (mixes.colours.size() == most) return std::nullopt;
        int r = 0, g = 0, b = 0;
        for (const char index : mix) {
          // A plain char may be signed, and an index above 127 would then be negative.
          const Rgb c = colours[static_cast<std::uint8_t>(index)];
          r += c.r;
          g += c.g;
          b += c.b;
        }
        mixes.colours.push_back(Mean(r, g, b, static_cast<int>(mix.size())));
      }
      mixes.of_pixel[static_cast<std::size_t>(y) * width + x] = at->second;
    }
  }
  return mixes;
}

}  // namespace rivex

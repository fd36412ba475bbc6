#include "hosts/look/screen_look.h"

#include <algorithm>
#include <map>
#include <string>

namespace rivex {

namespace {

// The look of the cell whose character byte is at `at` in the text memory.
GlyphCell CellLook(const Frame& frame, const TextColours& colours, std::size_t at) {
  const std::uint8_t code = frame.text[at];
  const ShownAttribute shown = ShowAttribute(frame.text[at + 1]);
  // Code 0 and the space are the same blank; keeping one form lets them compare equal.
  return {code == 0 ? std::uint8_t{' '} : code, colours[shown.fg], colours[shown.bg], shown.blink};
}

}  // namespace

TextColours TextColoursOf(const Frame& frame) {
  TextColours colours;
  for (int c = 0; c < 16; ++c) colours[c] = TextColour(frame.dac, frame.attribute_registers, c);
  return colours;
}

std::vector<GlyphCell> TextScreenCells(const Frame& frame) {
  // Every cell takes its colours from the same 16: each is looked up once.
  const TextColours colours = TextColoursOf(frame);
  std::vector<GlyphCell> cells(kScreenColumns * kScreenRows);
  for (std::size_t at = 0; at < cells.size(); ++at) cells[at] = CellLook(frame, colours, 2 * at);
  return cells;
}

GlyphCell LookOfTextCell(const Frame& frame, int column, int row) {
  return CellLook(frame, TextColoursOf(frame),
                  2 * static_cast<std::size_t>(row * kScreenColumns + column));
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
  last = std::max(first + 1, (i + 1) * source / out);
}

// The picture's pixels one output pixel of a scaling covers: columns [x0, x1), rows [y0, y1).
struct Block {
  int x0, x1, y0, y1;
};

// `visit(x, y, block)` for each output pixel of the picture scaled to width x height, row by row.
template <typename Visit>
void ForEachBlock(int width, int height, Visit&& visit) {
  for (int y = 0; y < height; ++y) {
    Block block{};
    Span(y, height, kPictureHeight, block.y0, block.y1);
    for (int x = 0; x < width; ++x) {
      Span(x, width, kPictureWidth, block.x0, block.x1);
      visit(x, y, block);
    }
  }
}

// Colours added up, for their average rounded to the nearest.
struct ColourSum {
  int r = 0, g = 0, b = 0, n = 0;
  void Add(const Rgb& c) {
    r += c.r;
    g += c.g;
    b += c.b;
    ++n;
  }
  Rgb Mean() const {
    return {static_cast<std::uint8_t>((r + n / 2) / n), static_cast<std::uint8_t>((g + n / 2) / n),
            static_cast<std::uint8_t>((b + n / 2) / n)};
  }
};

}  // namespace

std::vector<Rgb> ScalePicture(const Frame& frame, int width, int height) {
  const std::array<Rgb, 256> colours = DacColours(frame);
  std::vector<Rgb> out(static_cast<std::size_t>(width) * height);
  ForEachBlock(width, height, [&](int x, int y, const Block& block) {
    ColourSum sum;
    for (int sy = block.y0; sy < block.y1; ++sy) {
      for (int sx = block.x0; sx < block.x1; ++sx) {
        sum.Add(colours[frame.pixels[sy * kPictureWidth + sx]]);
      }
    }
    out[static_cast<std::size_t>(y) * width + x] = sum.Mean();
  });
  return out;
}

std::optional<PictureMixes> MixesOfPicture(const Frame& frame, int width, int height,
                                           std::size_t most) {
  const std::array<Rgb, 256> colours = DacColours(frame);
  PictureMixes mixes;
  mixes.of_pixel.resize(static_cast<std::size_t>(width) * height);
  std::map<std::string, int> numbers;
  std::string mix;
  bool too_many = false;
  ForEachBlock(width, height, [&](int x, int y, const Block& block) {
    if (too_many) return;
    mix.clear();
    for (int sy = block.y0; sy < block.y1; ++sy) {
      const auto row = frame.pixels.subspan(static_cast<std::size_t>(sy) * kPictureWidth);
      mix.append(reinterpret_cast<const char*>(&row[block.x0]),
                 static_cast<std::size_t>(block.x1 - block.x0));
    }
    std::sort(mix.begin(), mix.end());
    const auto [at, added] = numbers.try_emplace(mix, static_cast<int>(mixes.colours.size()));
    if (added) {
      if (mixes.colours.size() == most) {
        too_many = true;
        return;
      }
      ColourSum sum;
      for (const char index : mix) sum.Add(colours[static_cast<std::uint8_t>(index)]);
      mixes.colours.push_back(sum.Mean());
    }
    mixes.of_pixel[static_cast<std::size_t>(y) * width + x] = at->second;
  });
  if (too_many) return std::nullopt;
  return mixes;
}

}  // namespace rivex

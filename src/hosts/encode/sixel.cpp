#include "hosts/encode/sixel.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "hosts/encode/decimal.h"

namespace rivex {

namespace {

constexpr int kBandRows = 6;

// A run of one sixel character: the count form is shorter from four on.
void AppendRun(std::string& out, char sixel, int count) {
  if (count > 3) {
    out += '!';
    AppendNumber(out, count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

std::uint32_t Key(const Rgb& c) {
  return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

// The image's pixels as colour registers, numbered in the order the colours first appear.
struct Registers {
  std::vector<int> of_pixel;  // row-major, as the image's pixels
  std::vector<Rgb> colours;   // each register's colour
};

Registers NumberColours(const Image& image) {
  Registers registers;
  registers.of_pixel.resize(image.pixels.size());
  std::unordered_map<std::uint32_t, int> index;
  // Pixels come in runs of one colour: a run looks its colour up once.
  std::uint32_t last_key = 0;
  int last_reg = -1;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint32_t key = Key(image.pixels[i]);
    if (key != last_key || last_reg < 0) {
      const auto [it, added] = index.try_emplace(key, static_cast<int>(registers.colours.size()));
      if (added) registers.colours.push_back(image.pixels[i]);
      last_key = key;
      last_reg = it->second;
    }
    registers.of_pixel[i] = last_reg;
  }
  return registers;
}

// The cursor moved to the picture's cell, then the string's start: square pixels (9),
// unpainted pixels left alone (1), then the size in the raster attributes, with square
// pixels again for the terminals that read only those.
void AppendStart(std::string& out, const SixelPlacement& at, int width, int height) {
  out += "\x1b[";
  AppendNumber(out, at.row + 1);
  out += ';';
  AppendNumber(out, at.column + 1);
  out += "H\x1bP9;1;0q\"1;1;";
  AppendNumber(out, width);
  out += ';';
  AppendNumber(out, height);
}

// Each register's colour, in percentages of red, green and blue.
void AppendColours(std::string& out, const std::vector<Rgb>& colours) {
  for (std::size_t c = 0; c < colours.size(); ++c) {
    out += '#';
    AppendNumber(out, static_cast<int>(c));
    out += ";2;";
    AppendNumber(out, SixelPercent(colours[c].r));
    out += ';';
    AppendNumber(out, SixelPercent(colours[c].g));
    out += ';';
    AppendNumber(out, SixelPercent(colours[c].b));
  }
}

// The picture's bands of six rows, from its top (the offset's rows included), each colour of
// a band as one line of sixels over it.
class Bands {
 public:
  Bands(const Image& image, const Registers& registers, const SixelPlacement& at)
      : image_(image),
        registers_(registers),
        at_(at),
        bits_(static_cast<std::size_t>(image.width)),
        in_band_(registers.colours.size()) {}

  // The band whose top row is `top` of the picture's.
  void Append(std::string& out, int top) {
    const int first = std::max(top - at_.y_offset, 0);
    const int end = std::min(top + kBandRows - at_.y_offset, image_.height);
    if (end <= first) return;  // a band above the picture
    MarkColours(first, end);
    bool first_colour = true;
    for (std::size_t c = 0; c < in_band_.size(); ++c) {
      if (!in_band_[c]) continue;
      SetBits(static_cast<int>(c), first, end, top);
      if (!first_colour) out += '$';  // back to the band's first column for the next colour
      first_colour = false;
      AppendLine(out, static_cast<int>(c));
    }
  }

 private:
  // Which colours the image's rows [first, end) hold.
  void MarkColours(int first, int end) {
    std::fill(in_band_.begin(), in_band_.end(), false);
    for (int y = first; y < end; ++y) {
      for (int x = 0; x < image_.width; ++x) in_band_[Row(y)[x]] = true;
    }
  }

  // The sixel of each column for one colour: a bit for each row of the band it is at.
  void SetBits(int colour, int first, int end, int top) {
    std::fill(bits_.begin(), bits_.end(), 0);
    for (int y = first; y < end; ++y) {
      const int* row = Row(y);
      const auto bit = static_cast<std::uint8_t>(1 << (y + at_.y_offset - top));
      for (int x = 0; x < image_.width; ++x) {
        if (row[x] == colour) bits_[x] |= bit;
      }
    }
  }

  // The colour's line: the offset's columns left alone, then its sixels in runs. Empty
  // sixels at the end of the line would paint nothing: they are left out.
  void AppendLine(std::string& out, int colour) const {
    out += '#';
    AppendNumber(out, colour);
    AppendRun(out, '?', at_.x_offset);
    int last = image_.width;
    while (last > 0 && bits_[last - 1] == 0) --last;
    for (int x = 0; x < last;) {
      int run = 1;
      while (x + run < last && bits_[x + run] == bits_[x]) ++run;
      AppendRun(out, static_cast<char>('?' + bits_[x]), run);
      x += run;
    }
  }

  const int* Row(int y) const {
    return &registers_.of_pixel[static_cast<std::size_t>(y) * image_.width];
  }

  const Image& image_;
  const Registers& registers_;
  const SixelPlacement& at_;
  std::vector<std::uint8_t> bits_;  // a sixel for each column of the image
  std::vector<bool> in_band_;       // for each register, whether the band holds its colour
};

}  // namespace

std::string SixelPicture(const Image& image, const SixelPlacement& at) {
  if (image.width <= 0 || image.height <= 0) return {};
  const Registers registers = NumberColours(image);
  const int height = at.y_offset + image.height;
  std::string out;
  AppendStart(out, at, at.x_offset + image.width, height);
  AppendColours(out, registers.colours);
  Bands bands(image, registers, at);
  for (int top = 0; top < height; top += kBandRows) {
    if (top > 0) out += '-';  // the next band
    bands.Append(out, top);
  }
  out += "\x1b\\";
  return out;
}

}  // namespace rivex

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

}  // namespace

std::string SixelPicture(const Image& image, const SixelPlacement& at) {
  if (image.width <= 0 || image.height <= 0) return {};
  // Registers in the order the colours first appear.
  std::vector<int> reg(image.pixels.size());
  std::vector<Rgb> colours;
  {
    std::unordered_map<std::uint32_t, int> index;
    // Pixels come in runs of one colour: a run looks its colour up once.
    std::uint32_t last_key = 0;
    int last_reg = -1;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
      const std::uint32_t key = Key(image.pixels[i]);
      if (key != last_key || last_reg < 0) {
        const auto [it, added] = index.try_emplace(key, static_cast<int>(colours.size()));
        if (added) colours.push_back(image.pixels[i]);
        last_key = key;
        last_reg = it->second;
      }
      reg[i] = last_reg;
    }
  }
  const int width = at.x_offset + image.width, height = at.y_offset + image.height;

  std::string out = "\x1b[";
  AppendNumber(out, at.row + 1);
  out += ';';
  AppendNumber(out, at.column + 1);
  // Square pixels (9), unpainted pixels left alone (1), then the size in the raster
  // attributes, with square pixels again for the terminals that read only those.
  out += "H\x1bP9;1;0q\"1;1;";
  AppendNumber(out, width);
  out += ';';
  AppendNumber(out, height);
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

  std::vector<std::uint8_t> bits(static_cast<std::size_t>(image.width));
  std::vector<bool> in_band(colours.size());
  for (int top = 0; top < height; top += kBandRows) {
    if (top > 0) out += '-';
    const int first = std::max(top - at.y_offset, 0);
    const int end = std::min(top + kBandRows - at.y_offset, image.height);
    if (end <= first) continue;  // a band above the picture
    std::fill(in_band.begin(), in_band.end(), false);
    for (int y = first; y < end; ++y) {
      for (int x = 0; x < image.width; ++x) {
        in_band[reg[static_cast<std::size_t>(y) * image.width + x]] = true;
      }
    }
    bool first_colour = true;
    for (std::size_t c = 0; c < colours.size(); ++c) {
      if (!in_band[c]) continue;
      std::fill(bits.begin(), bits.end(), 0);
      for (int y = first; y < end; ++y) {
        const int* row = &reg[static_cast<std::size_t>(y) * image.width];
        const auto bit = static_cast<std::uint8_t>(1 << (y + at.y_offset - top));
        for (int x = 0; x < image.width; ++x) {
          if (row[x] == static_cast<int>(c)) bits[x] |= bit;
        }
      }
      if (!first_colour) out += '$';  // back to the band's first column for the next colour
      first_colour = false;
      out += '#';
      AppendNumber(out, static_cast<int>(c));
      AppendRun(out, '?', at.x_offset);
      // Empty sixels at the end of the line would paint nothing: they are left out.
      int last = image.width;
      while (last > 0 && bits[last - 1] == 0) --last;
      for (int x = 0; x < last;) {
        int run = 1;
        while (x + run < last && bits[x + run] == bits[x]) ++run;
        AppendRun(out, static_cast<char>('?' + bits[x]), run);
        x += run;
      }
    }
  }
  out += "\x1b\\";
  return out;
}

}  // namespace rivex

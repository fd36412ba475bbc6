// Screenshots as xwd writes them: the header, the colour table that follows it, and the
// pixels of a 32-bit ZPixmap, read into an image.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "hosts/look/image.h"

namespace rivex::testing {

// Reads the whole file into memory, checks the header fields it relies on, and only then turns the
// pixels into an image, so the pixel loop needs no bounds checks of its own. Each refusal goes
// through `fail`, which returns nothing and sets `error` if the caller gave one. A file that
// cannot be opened reads as empty and is refused as too short.
inline std::optional<Image> ReadXwd(const std::string& path, std::string* error) {
  const auto fail = [error](const std::string& why) -> std::optional<Image> {
    if (error) *error = why;
    return std::nullopt;
  };
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  // The header's 25 fields are 32 bits each, most significant byte first.
  constexpr std::size_t kFields = 25;
  if (file.size() < 4 * kFields) return fail(path + ": too short for an xwd header");
  const auto field = [&file](std::size_t i) {
    return std::uint32_t{file[4 * i]} << 24 | std::uint32_t{file[4 * i + 1]} << 16 |
           std::uint32_t{file[4 * i + 2]} << 8 | file[4 * i + 3];
  };
  const std::uint32_t header_size = field(0), version = field(1), format = field(2);
  const std::uint32_t width = field(4), height = field(5), byte_order = field(7);
  const std::uint32_t bits_per_pixel = field(11), bytes_per_line = field(12);
  const std::uint32_t masks[3] = {field(14), field(15), field(16)};
  const std::uint32_t colours = field(19);
  if (version != 7) return fail(path + ": xwd version " + std::to_string(version));
  if (format != 2 || bits_per_pixel != 32) return fail(path + ": not a 32-bit ZPixmap");
  // The limit on width is tested before 4 * width is formed, so that product cannot overflow. A
  // row may be longer than its pixels, but not shorter.
  if (width == 0 || height == 0 || width > 10000 || height > 10000 || bytes_per_line < 4 * width) {
    return fail(path + ": a picture of a size no window has");
  }
  constexpr std::size_t kColourSize = 12;
  // The header gives its own length, so the pixels are found from that and not from kFields: a
  // 100-byte header with 256 colours puts them at 100 + 12 * 256 = 3172.
  const std::size_t pixels_at = std::size_t{header_size} + kColourSize * colours;
  if (file.size() < pixels_at + std::size_t{bytes_per_line} * height) {
    return fail(path + ": the pixels are cut short");
  }
  // Moves a channel down to bit 0 and stretches it to 0..255. With mask 0xFF00, value 0x12AB34
  // gives 0xAB; with a five-bit mask, 16 of 31 gives 131. A zero mask must leave early, as the
  // shift loop would find no set bit to stop at.
  const auto channel = [](std::uint32_t value, std::uint32_t mask) {
    if (mask == 0) return std::uint8_t{0};
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const std::uint32_t v = (value & mask) >> shift, top = mask >> shift;
    return static_cast<std::uint8_t>(v * 255 / top);
  };
  Image image(static_cast<int>(width), static_cast<int>(height));
  for (std::uint32_t y = 0; y < height; ++y) {
    const unsigned char* line = &file[pixels_at + std::size_t{bytes_per_line} * y];
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = line + 4 * x;
      // The byte order in the header governs the pixels alone; the header's own fields are read
      // most significant byte first either way.
      const std::uint32_t value = byte_order == 0
                                      ? std::uint32_t{p[3]} << 24 | p[2] << 16 | p[1] << 8 | p[0]
                                      : std::uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3];
      image.At(static_cast<int>(x), static_cast<int>(y)) = {
          channel(value, masks[0]), channel(value, masks[1]), channel(value, masks[2])};
    }
  }
  return image;
}

}  // namespace rivex::testing

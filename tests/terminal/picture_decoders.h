// Readers of the pictures the terminal host sends, as a terminal would read them: a sixel
// string painted onto a canvas, and the chunks of a kitty image put together, decoded from
// base64 and inflated.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/look/image.h"

namespace rivex::testing {

// Reads a number at `at`, moving past it; -1 when there is none.
inline int ReadNumber(std::string_view s, std::size_t& at) {
  if (at >= s.size() || s[at] < '0' || s[at] > '9') return -1;
  int n = 0;
  while (at < s.size() && s[at] >= '0' && s[at] <= '9') n = n * 10 + (s[at++] - '0');
  return n;
}

// A cursor position, CSI row ; column H, at the start of `s`; moves `at` past it.
inline bool ReadCursorPosition(std::string_view s, std::size_t& at, int& column, int& row) {
  if (!s.substr(at).starts_with("\x1b[")) return false;
  at += 2;
  row = ReadNumber(s, at) - 1;
  if (at >= s.size() || s[at++] != ';') return false;
  column = ReadNumber(s, at) - 1;
  return at < s.size() && s[at++] == 'H' && row >= 0 && column >= 0;
}

struct SixelCanvas {
  int column = -1, row = -1;    // the cell the cursor was moved to
  std::vector<int> parameters;  // of the device control string
  int aspect_numerator = 0, aspect_denominator = 0;
  int width = 0, height = 0;  // from the raster attributes
  // width x height, each the percentages of red, green and blue of its colour; empty where
  // nothing was painted
  std::vector<std::optional<Rgb>> pixels;
  // Colours selected in a band that painted nothing there.
  int idle_selections = 0;
  std::string error;  // empty when the string read to its end without a fault

  std::optional<Rgb> At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * width + x];
  }
};

inline SixelCanvas DecodeSixel(std::string_view s) {
  SixelCanvas c;
  std::size_t at = 0;
  const auto fail = [&c, &at](const std::string& why) {
    c.error = why + " at byte " + std::to_string(at);
    return c;
  };
  if (!ReadCursorPosition(s, at, c.column, c.row)) return fail("no cursor position");
  if (!s.substr(at).starts_with("\x1bP")) return fail("no device control string");
  at += 2;
  while (at < s.size() && s[at] != 'q') {
    if (s[at] == ';') {
      ++at;
      continue;
    }
    const int n = ReadNumber(s, at);
    if (n < 0) return fail("a bad parameter");
    c.parameters.push_back(n);
  }
  if (at++ >= s.size()) return fail("no q");
  std::map<int, Rgb> registers;
  int colour = -1, x = 0, band = 0;
  std::map<int, bool> painted_in_band;  // colours selected in this band: painted anything?
  const auto end_band = [&]() {
    for (const auto& [reg, painted] : painted_in_band) c.idle_selections += painted ? 0 : 1;
    painted_in_band.clear();
  };
  const auto paint = [&](char sixel, int count) -> bool {
    const int bits = sixel - '?';
    if (bits < 0 || bits > 63) return false;
    if (bits != 0 && colour < 0) return false;
    for (int k = 0; k < count; ++k, ++x) {
      for (int bit = 0; bit < 6; ++bit) {
        if ((bits >> bit & 1) == 0) continue;
        const int y = band * 6 + bit;
        if (x >= c.width || y >= c.height) return false;
        c.pixels[static_cast<std::size_t>(y) * c.width + x] = registers.at(colour);
        painted_in_band[colour] = true;
      }
    }
    return true;
  };
  while (at < s.size()) {
    const char ch = s[at];
    if (ch == '\x1b') {
      if (s.substr(at) != "\x1b\\") return fail("something after the picture's end");
      end_band();
      return c;
    }
    ++at;
    if (ch == '"') {
      int* fields[4] = {&c.aspect_numerator, &c.aspect_denominator, &c.width, &c.height};
      for (int i = 0; i < 4; ++i) {
        if (i > 0 && (at >= s.size() || s[at++] != ';')) return fail("short raster attributes");
        *fields[i] = ReadNumber(s, at);
      }
      if (c.width <= 0 || c.height <= 0) return fail("no size");
      c.pixels.assign(static_cast<std::size_t>(c.width) * c.height, std::nullopt);
    } else if (ch == '#') {
      const int reg = ReadNumber(s, at);
      if (reg < 0) return fail("a colour without a number");
      if (at < s.size() && s[at] == ';') {
        int fields[4];
        for (int& f : fields) {
          if (at >= s.size() || s[at++] != ';') return fail("a short colour");
          f = ReadNumber(s, at);
        }
        if (fields[0] != 2) return fail("a colour not in RGB");
        for (int i = 1; i < 4; ++i) {
          if (fields[i] < 0 || fields[i] > 100) return fail("a percentage out of range");
        }
        registers[reg] =
            Rgb{static_cast<std::uint8_t>(fields[1]), static_cast<std::uint8_t>(fields[2]),
                static_cast<std::uint8_t>(fields[3])};
      } else {
        if (!registers.contains(reg)) return fail("a colour selected before it is set");
        colour = reg;
        painted_in_band.try_emplace(reg, false);
      }
    } else if (ch == '!') {
      const int count = ReadNumber(s, at);
      if (count <= 0 || at >= s.size() || !paint(s[at++], count)) return fail("a bad repeat");
    } else if (ch == '$') {
      x = 0;
    } else if (ch == '-') {
      end_band();
      x = 0;
      ++band;
    } else if (c.pixels.empty() || !paint(ch, 1)) {
      return fail(std::string("an unexpected byte ") + std::to_string(static_cast<int>(ch)));
    }
  }
  return fail("no string terminator");
}

// The keys of a kitty graphics command and its payload.
struct KittyCommand {
  std::map<std::string, std::string> keys;
  std::string payload;
};

struct KittyImage {
  int column = -1, row = -1;  // the cell the cursor was moved to
  std::vector<KittyCommand> chunks;
  Image image;        // the pixels the payload holds, at the size the first chunk gives
  std::string error;  // empty when everything read as it should
};

inline std::optional<std::vector<unsigned char>> Base64Decoded(std::string_view text) {
  std::vector<unsigned char> out;
  if (text.size() % 4 != 0) return std::nullopt;
  const auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
      } else if (pad > 0 || (v[k] = value(c)) < 0) {
        return std::nullopt;
      }
    }
    const std::uint32_t n = v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3];
    out.push_back(static_cast<unsigned char>(n >> 16));
    if (pad < 2) out.push_back(static_cast<unsigned char>(n >> 8 & 255));
    if (pad < 1) out.push_back(static_cast<unsigned char>(n & 255));
  }
  return out;
}

// Reads the commands of a kitty graphics string: ESC _ G keys ; payload ESC \, each.
inline std::optional<std::vector<KittyCommand>> KittyCommands(std::string_view s,
                                                              std::size_t at = 0) {
  std::vector<KittyCommand> commands;
  while (at < s.size()) {
    if (!s.substr(at).starts_with("\x1b_G")) return std::nullopt;
    const std::size_t end = s.find("\x1b\\", at);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view body = s.substr(at + 3, end - at - 3);
    const std::size_t semicolon = body.find(';');
    KittyCommand command;
    const std::string_view keys = body.substr(0, semicolon);
    if (semicolon != std::string_view::npos) command.payload = body.substr(semicolon + 1);
    for (std::size_t k = 0; k < keys.size();) {
      const std::size_t comma = std::min(keys.find(',', k), keys.size());
      const std::string_view pair = keys.substr(k, comma - k);
      const std::size_t eq = pair.find('=');
      if (eq == std::string_view::npos) return std::nullopt;
      command.keys[std::string(pair.substr(0, eq))] = std::string(pair.substr(eq + 1));
      k = comma + 1;
    }
    commands.push_back(std::move(command));
    at = end + 2;
  }
  return commands;
}

inline KittyImage DecodeKitty(std::string_view s) {
  KittyImage k;
  std::size_t at = 0;
  if (!ReadCursorPosition(s, at, k.column, k.row)) {
    k.error = "no cursor position";
    return k;
  }
  auto commands = KittyCommands(s, at);
  if (!commands || commands->empty()) {
    k.error = "not a string of kitty graphics commands";
    return k;
  }
  k.chunks = std::move(*commands);
  std::string payload;
  for (const KittyCommand& chunk : k.chunks) payload += chunk.payload;
  const auto& first = k.chunks.front().keys;
  if (!first.contains("s") || !first.contains("v")) {
    k.error = "no size";
    return k;
  }
  const int width = std::stoi(first.at("s")), height = std::stoi(first.at("v"));
  auto packed = Base64Decoded(payload);
  if (!packed) {
    k.error = "the payload is not base64";
    return k;
  }
  // One zlib stream of exactly the picture's bytes, and nothing after it.
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3 + 1);
  z_stream z{};
  std::vector<unsigned char> in = std::move(*packed);
  z.next_in = in.data();
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = rgb.data();
  z.avail_out = static_cast<uInt>(rgb.size());
  const bool inflated = inflateInit(&z) == Z_OK && inflate(&z, Z_FINISH) == Z_STREAM_END &&
                        z.avail_in == 0 && z.avail_out == 1;
  inflateEnd(&z);
  if (!inflated) {
    k.error = "the payload is not one zlib stream of the picture's size";
    return k;
  }
  k.image = Image(width, height);
  for (std::size_t i = 0; i < k.image.pixels.size(); ++i) {
    k.image.pixels[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  }
  return k;
}

}  // namespace rivex::testing

#include "hosts/encode/kitty.h"

#include <zlib.h>

#include <string_view>
#include <vector>

#include "hosts/encode/decimal.h"

namespace rivex {

namespace {

static_assert(sizeof(Rgb) == 3, "pixels are compressed as packed RGB bytes");

std::string Base64(const unsigned char* data, std::size_t size) {
  static constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t v = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
    out += kDigits[v >> 18];
    out += kDigits[v >> 12 & 63];
    out += kDigits[v >> 6 & 63];
    out += kDigits[v & 63];
  }
  if (i < size) {
    const std::uint32_t v = data[i] << 16 | (i + 1 < size ? data[i + 1] << 8 : 0);
    out += kDigits[v >> 18];
    out += kDigits[v >> 12 & 63];
    out += i + 1 < size ? kDigits[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::vector<unsigned char> Compressed(const Image& image) {
  const auto* data = reinterpret_cast<const Bytef*>(image.pixels.data());
  const uLong size = static_cast<uLong>(image.pixels.size() * sizeof(Rgb));
  uLongf packed = compressBound(size);
  std::vector<unsigned char> out(packed);
  // zlib's own level: a frame of the logo in under 3 KB and about a millisecond, where the
  // fastest level gives more than twice the bytes and the best takes seven times as long.
  if (compress2(out.data(), &packed, data, size, Z_DEFAULT_COMPRESSION) != Z_OK) return {};
  out.resize(packed);
  return out;
}

}  // namespace

std::string KittyPicture(const Image& image, std::uint32_t id, const KittyPlacement& at) {
  if (image.width <= 0 || image.height <= 0) return {};
  const std::vector<unsigned char> packed = Compressed(image);
  if (packed.empty()) return {};
  const std::string payload = Base64(packed.data(), packed.size());

  std::string out = "\x1b[";
  AppendNumber(out, at.row + 1);
  out += ';';
  AppendNumber(out, at.column + 1);
  out += 'H';
  for (std::size_t from = 0; from < payload.size(); from += kKittyChunk) {
    const bool more = payload.size() - from > kKittyChunk;
    out += "\x1b_G";
    if (from == 0) {
      // Sent and shown (T), 24-bit (f=24), zlib (o=z), in the cells given, the cursor left
      // where it is (C=1); no answer, not even an error (q=2), which would come in as keys.
      out += "a=T,f=24,o=z,s=";
      AppendNumber(out, image.width);
      out += ",v=";
      AppendNumber(out, image.height);
      out += ",i=";
      out += std::to_string(id);
      out += ",c=";
      AppendNumber(out, at.columns);
      out += ",r=";
      AppendNumber(out, at.rows);
      out += ",X=";
      AppendNumber(out, at.x_offset);
      out += ",Y=";
      AppendNumber(out, at.y_offset);
      out += ",C=1,q=2";
      if (more) out += ",m=1";
    } else {
      // The terminal answers as the last chunk asks: each one asks for silence.
      out += more ? "m=1,q=2" : "m=0,q=2";
    }
    out += ';';
    out.append(payload, from, kKittyChunk);
    out += "\x1b\\";
  }
  return out;
}

std::string KittyDelete(std::uint32_t id) {
  return "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\";
}

}  // namespace rivex

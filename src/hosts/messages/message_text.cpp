#include "hosts/messages/message_text.h"

#include <cstdint>

namespace rivex {

namespace {

// The length of the UTF-8 sequence that starts at `at`, and its code point; 0 when the
// bytes there are no valid sequence (an overlong form, a surrogate, past U+10FFFF, cut).
std::size_t SequenceAt(std::string_view s, std::size_t at, char32_t& cp) {
  const auto lead = static_cast<std::uint8_t>(s[at]);
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  const std::size_t length = lead < 0xC2   ? 0
                             : lead < 0xE0 ? 2
                             : lead < 0xF0 ? 3
                             : lead < 0xF5 ? 4
                                           : 0;
  if (length == 0 || at + length > s.size()) return 0;
  cp = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<std::uint8_t>(s[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (next & 0x3F);
  }
  const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

bool IsControl(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

}  // namespace

std::string VisibleText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const std::size_t length = SequenceAt(bytes, i, cp);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      if (IsControl(cp)) {
        out += '?';
      } else {
        out.append(bytes.substr(i, length));
      }
      i += length;
    }
  }
  return out;
}

std::string UnsignedCount(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

std::string Count(long long n) {
  // The magnitude in unsigned arithmetic, which holds that of the most negative number too.
  const std::uint64_t magnitude =
      n < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  return (n < 0 ? "-" : "") + UnsignedCount(magnitude);
}

std::string CutList(const std::vector<std::string>& items, std::size_t most) {
  std::string out;
  const std::size_t shown = items.size() <= most ? items.size() : most;
  for (std::size_t i = 0; i < shown; ++i) out += (i ? ", " : "") + VisibleText(items[i]);
  if (shown < items.size()) {
    out += " and " + Count(static_cast<long long>(items.size() - shown)) + " more";
  }
  return out;
}

}  // namespace rivex

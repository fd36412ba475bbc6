// A fixed-capacity byte string, as the program's length-prefixed strings are:
// every store is cut at the capacity, and nothing lives on the heap.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rivex {

template <std::size_t Capacity>
class BoundedString {
  static_assert(Capacity >= 1 && Capacity <= 255, "a length byte holds at most 255");

 public:
  static constexpr std::size_t kCapacity = Capacity;

  constexpr BoundedString() = default;
  // Any text converts, cut at the capacity.
  template <typename Text>
  requires std::convertible_to<const Text&, std::string_view>
  constexpr BoundedString(const Text& text) {  // NOLINT(google-explicit-constructor)
    Assign(std::string_view(text));
  }
  template <std::size_t Other>
  constexpr BoundedString(const BoundedString<Other>& other) {  // NOLINT
    Assign(other.view());
  }

  constexpr void Assign(std::string_view text) {
    length_ = static_cast<std::uint8_t>(std::min(text.size(), Capacity));
    std::copy_n(text.data(), length_, chars_.data());
  }
  constexpr void Append(std::string_view text) {
    const std::size_t room = Capacity - length_;
    const std::size_t n = std::min(room, text.size());
    std::copy_n(text.data(), n, chars_.data() + length_);
    length_ = static_cast<std::uint8_t>(length_ + n);
  }
  constexpr void Append(char ch) { Append(std::string_view(&ch, 1)); }

  // 1-based position of the first occurrence of `needle`, 0 when there is none.
  constexpr std::size_t Pos(std::string_view needle) const {
    const std::size_t at = view().find(needle);
    return at == std::string_view::npos ? 0 : at + 1;
  }
  // Removes `count` characters from the 1-based position `index` on (fewer at the end).
  constexpr void Delete(std::size_t index, std::size_t count) {
    if (index < 1 || index > length_) return;
    const std::size_t from = index - 1;
    const std::size_t n = std::min(count, length_ - from);
    std::copy(chars_.begin() + from + n, chars_.begin() + length_, chars_.begin() + from);
    length_ = static_cast<std::uint8_t>(length_ - n);
  }
  constexpr void Truncate(std::size_t length) {
    if (length < length_) length_ = static_cast<std::uint8_t>(length);
  }
  constexpr void Clear() { length_ = 0; }

  constexpr std::size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }
  constexpr std::string_view view() const { return {chars_.data(), length_}; }
  std::string str() const { return std::string(view()); }
  constexpr char operator[](std::size_t i) const { return chars_[i]; }
  constexpr char& operator[](std::size_t i) { return chars_[i]; }
  constexpr const char* data() const { return chars_.data(); }

  friend constexpr bool operator==(const BoundedString& a, std::string_view b) {
    return a.view() == b;
  }

 private:
  std::uint8_t length_ = 0;
  std::array<char, Capacity> chars_{};
};

using String255 = BoundedString<255>;

// A copy with every letter a to z made capital; every other character, code page 437's
// accented letters included, stays as it is.
template <std::size_t Cap>
BoundedString<Cap> UpperCopy(BoundedString<Cap> s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 32);
  }
  return s;
}

// A copy without its leading blanks; only character 32 counts as a blank.
template <std::size_t Cap>
BoundedString<Cap> TrimLeading(BoundedString<Cap> s) {
  std::size_t blanks = 0;
  while (blanks < s.size() && s[blanks] == ' ') ++blanks;
  s.Delete(1, blanks);
  return s;
}

}  // namespace rivex

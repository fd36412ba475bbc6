// The fuzzer's input taken apart front to back: small numbers for choices and sizes, and
// runs of bytes for texts. Past its end every read gives zeros and empty runs, so any
// input, however short, is a complete case; the fuzzer and the replay read it the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rivex::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return rest_.empty(); }
  std::size_t size() const { return rest_.size(); }

  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  std::uint16_t Word() {
    const std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | (Byte() << 8));
  }
  // A number from `low` to `high`, taken from one byte (two when the range needs them).
  int Int(int low, int high) {
    const unsigned span = static_cast<unsigned>(high - low) + 1;
    const unsigned raw = span > 256 ? Word() : Byte();
    return low + static_cast<int>(raw % span);
  }
  // Up to `count` bytes, fewer at the end of the input.
  std::string_view Bytes(std::size_t count) {
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(taken.size());
    return taken;
  }
  // A run with its length in front: one byte, or two with `wide`.
  std::string_view Piece(bool wide = false) { return Bytes(wide ? Word() : Byte()); }
  std::string_view Rest() { return Bytes(rest_.size()); }

 private:
  std::string_view rest_;
};

}  // namespace rivex::fuzz

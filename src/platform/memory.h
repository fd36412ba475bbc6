// Real-mode memory, and the addresses in it that the program and the BIOS touch.
#pragma once

#include <cstdint>
#include <vector>

namespace rivex {

// Linear addresses of the real-mode memory the program touches.
namespace addr {
inline constexpr std::uint32_t kBiosMode = 0x449;         // current video mode (byte)
inline constexpr std::uint32_t kBiosColumns = 0x44A;      // screen width in columns (word)
inline constexpr std::uint32_t kBiosCursor = 0x450;       // page-0 cursor: column, row
inline constexpr std::uint32_t kBiosCursorShape = 0x460;  // end line, start line
inline constexpr std::uint32_t kBiosRows = 0x484;         // rows on screen minus one
inline constexpr std::uint32_t kBiosCharHeight = 0x485;   // scan lines per character (word)
inline constexpr std::uint32_t kPictureMemory = 0xA0000;  // mode 13h, 320x200 bytes
inline constexpr std::uint32_t kMonoText = 0xB0000;       // text memory in mode 7
inline constexpr std::uint32_t kColourText = 0xB8000;     // text memory in other modes
}  // namespace addr

// Real-mode memory: 1 MiB of bytes at their real addresses.
class Memory {
 public:
  Memory() : bytes_(1u << 20, 0) {}
  std::uint8_t Peek(std::uint32_t a) const { return bytes_[a & 0xFFFFF]; }
  void Poke(std::uint32_t a, std::uint8_t v) { bytes_[a & 0xFFFFF] = v; }
  std::uint16_t Peek16(std::uint32_t a) const {
    return static_cast<std::uint16_t>(Peek(a) | (Peek(a + 1) << 8));
  }
  void Poke16(std::uint32_t a, std::uint16_t v) {
    Poke(a, static_cast<std::uint8_t>(v));
    Poke(a + 1, static_cast<std::uint8_t>(v >> 8));
  }
  std::uint8_t* At(std::uint32_t a) { return bytes_.data() + (a & 0xFFFFF); }
  const std::uint8_t* At(std::uint32_t a) const { return bytes_.data() + (a & 0xFFFFF); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace rivex

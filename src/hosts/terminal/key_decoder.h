// The terminal's keyboard as the PC's: bytes in the forms terminals send become ASCII codes
// and extended keys (0 then a scan code). Fed incrementally, so a sequence split across two
// reads acts once; a lone Esc is known only when nothing follows it for a short while.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace rivex {

// PC scan codes of the extended keys the terminal can send.
namespace scan {
inline constexpr std::uint8_t kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
}  // namespace scan

class KeyDecoder {
 public:
  // How long an Esc waits for the rest of a sequence.
  static constexpr std::int64_t kEscTimeoutUs = 25000;

  // Decodes bytes that arrived at `now_us`; every complete key goes to `keys`.
  void Feed(std::string_view bytes, std::int64_t now_us, KeySink& keys);
  // When what is held back must be given up on, or Host::kForever when nothing is.
  std::int64_t DeadlineUs() const;
  // At its deadline, a held-back Esc becomes the Esc key and the bytes after it plain keys.
  void Expire(std::int64_t now_us, KeySink& keys);

 private:
  void Decode(KeySink& keys, bool give_up);

  std::string pending_;  // the start of a sequence or of a UTF-8 character
  std::int64_t last_byte_us_ = 0;
};

}  // namespace rivex

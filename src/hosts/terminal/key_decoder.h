// The terminal's keyboard as the PC's: bytes in the forms terminals send become ASCII codes
// and extended keys (0 then a scan code). Fed incrementally, so a sequence split across two
// reads acts once; a lone Esc is known only when nothing follows it for a short while.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/key_codes.h"

namespace rivex {

namespace scan = keys;  // the extended keys the terminal can send

class KeyDecoder {
 public:
  // How long an Esc waits for the rest of a sequence.
  static constexpr std::int64_t kEscTimeoutUs = 100000;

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

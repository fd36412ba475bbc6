// The keyboard buffer.
#include "platform/machine.h"

namespace rivex {

bool Keyboard::KeyWaiting() {
  if (head_ == buffer_.size()) m_.host().Wait(m_.NowUs(), false, *this);
  CheckBreak();
  return head_ < buffer_.size();
}

std::uint8_t Keyboard::ReadKey() {
  if (head_ == buffer_.size()) {
    m_.Present();
    do {
      m_.host().Wait(Host::kForever, true, *this);
      CheckBreak();
    } while (head_ == buffer_.size());
  }
  const std::uint8_t code = buffer_[head_++];
  if (head_ == buffer_.size()) {
    buffer_.clear();
    head_ = 0;
  }
  return code;
}

// With checking on, Ctrl-Break ends the program at the next keyboard request;
// with it off the break is forgotten.
void Keyboard::CheckBreak() {
  if (!break_pending_) return;
  break_pending_ = false;
  if (break_checking_) m_.dos.Exit(255);
}

}  // namespace rivex

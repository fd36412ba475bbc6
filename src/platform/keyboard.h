// The keyboard buffer. Hosts push into it; the program tests and reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host.h"

namespace rivex {

class Machine;

class Keyboard : public KeySink {
 public:
  explicit Keyboard(Machine& m) : m_(m) {}

  void PushKey(std::uint8_t code) override { buffer_.push_back(code); }
  void PressBreak() override { break_pending_ = true; }

  // Whether a code is waiting; never waits.
  bool KeyWaiting();
  // One code from the buffer, waiting for it when the buffer is empty.
  std::uint8_t ReadKey();
  void SetBreakChecking(bool on) { break_checking_ = on; }
  bool break_checking() const { return break_checking_; }

 private:
  void CheckBreak();

  Machine& m_;
  std::vector<std::uint8_t> buffer_;
  std::size_t head_ = 0;
  bool break_checking_ = true;
  bool break_pending_ = false;
};

}  // namespace rivex

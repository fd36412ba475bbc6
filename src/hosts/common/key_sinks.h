// Key sinks the hosts put between their keyboards and the machine's.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace rivex {

// Passes keys on and notes that one came.
class NotingSink : public KeySink {
 public:
  explicit NotingSink(KeySink& to) : to_(to) {}
  void PushKey(std::uint8_t code) override {
    to_.PushKey(code);
    got_key = true;
  }
  void PressBreak() override {
    to_.PressBreak();
    got_key = true;
  }
  bool got_key = false;

 private:
  KeySink& to_;
};

// Takes keys and throws them away.
class DroppingSink : public KeySink {
 public:
  void PushKey(std::uint8_t) override {}
  void PressBreak() override {}
};

}  // namespace rivex

// The ANSI text device: the text channel whose characters are interpreted as ANSI
// escape sequences and drawn in the console's window.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine.h"

namespace rivex {

// Unfinished: the interpreter comes with the console driver; until then output is dropped.
struct TextDevice {};

class AnsiDevice {
 public:
  explicit AnsiDevice(Machine& machine) : m_(machine) {}
  void AnsiInit() {}
  void WriteLine(TextDevice&, std::string_view) {}

  TextDevice AnsiOut;
  TextDevice AnsiIn;

 private:
  [[maybe_unused]] Machine& m_;
};

}  // namespace rivex

// The fatal-exit report: when the program ends with a non-zero exit code, the screen is
// replaced by a page asking the user to pass the code and the free memory on.
#pragma once

#include <string_view>

#include "platform/machine.h"

namespace rivex {

class FatalReport {
 public:
  // Where the report asks the reader to write; a reserved domain, so no mail goes astray.
  static constexpr std::string_view kContactAddress = "quelder@example.org";

  explicit FatalReport(Machine& machine) : m_(machine) {}
  // Start-up step: the report becomes the program's exit step.
  void Init();

  // Shows the report for a non-zero exit code; returns at once for 0.
  void FatalExitReport(int exit_code);

 private:
  Machine& m_;
};

}  // namespace rivex

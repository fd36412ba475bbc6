// The issue reader: opens an issue, indexes its articles and runs the article menu.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace rivex {

// Unfinished: opening an issue comes with the reader.
class IssueReader {
 public:
  explicit IssueReader(Machine& machine) : m_(machine) {}
  void ShowIssue(std::int16_t) {}

 private:
  [[maybe_unused]] Machine& m_;
};

}  // namespace rivex

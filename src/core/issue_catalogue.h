// The issue catalogue: the issue files found in the current directory, each with the
// one-line description taken from its "%ISSUE_ID" line. Built once, at start-up.
#pragma once

#include <array>
#include <cstdint>

#include "platform/bounded_string.h"
#include "platform/machine.h"

namespace rivex {

struct IssueEntry {
  BoundedString<12> FileName;
  BoundedString<60> Description;
};

struct IssueCatalogue {
  static constexpr int kCapacity = 99;
  std::uint8_t EntryCount = 0;
  std::array<IssueEntry, kCapacity> entries{};
  // Entries are numbered from 1.
  const IssueEntry& Entry(int k) const { return entries[k - 1]; }
  IssueEntry& Entry(int k) { return entries[k - 1]; }
};

// Unfinished: the catalogue stays empty until the search is built.
inline void BuildIssueCatalogue(Machine&, IssueCatalogue&) {}

}  // namespace rivex

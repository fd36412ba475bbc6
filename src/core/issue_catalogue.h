// The issue catalogue: the issue files found in the current directory, each with the
// one-line description taken from its "%ISSUE_ID" line. Built once, at start-up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/bounded_string.h"
#include "platform/machine.h"

namespace rivex {

struct IssueEntry {
  BoundedString<12> FileName;     // as the directory search returned it
  BoundedString<60> Description;  // from the "%ISSUE_ID" line; empty when there is none
};

struct IssueCatalogue {
  static constexpr int kCapacity = 99;
  std::uint8_t EntryCount = 0;
  std::array<IssueEntry, kCapacity> entries{};
  // Entries are numbered from 1.
  const IssueEntry& Entry(int k) const { return entries[k - 1]; }
  IssueEntry& Entry(int k) { return entries[k - 1]; }
};

// The directory search that finds the issue files: ordinary files, archive flag or not.
inline constexpr std::string_view kIssueSearchPattern = "ZYRAN.0??";
inline constexpr std::uint8_t kIssueSearchAttributes = 32;

// The description a line gives when it holds "%ISSUE_ID" in any case: what follows the
// marker up to the next "%", without leading blanks, not yet cut to the entry's 60.
std::optional<String255> DescriptionOf(String255 line);

// Fills the catalogue from the files matching "ZYRAN.0??", in the order the search gives
// them. A file beyond the 99th is left out. Draws nothing.
void BuildIssueCatalogue(Machine& machine, IssueCatalogue& catalogue);

}  // namespace rivex

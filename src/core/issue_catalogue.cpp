/*
 * Collects the files the directory search returns and reads each one only until a line yields a
 * description. Every line goes through the parser, which works on its own copy.
 */
#include "core/issue_catalogue.h"

#include <string_view>

namespace rivex {

namespace {
constexpr std::string_view kIssueMarker = "%ISSUE_ID";
constexpr std::string_view kEndDelimiter = "%";
}  // namespace

std::optional<String255> DescriptionOf(String255 line) {
  // The search runs on an upper-case copy, so the description keeps its own case.
  const std::size_t p = UpperCopy(line).Pos(kIssueMarker);
  if (p == 0) return std::nullopt;
  // With the marker at position 5, 5 + 9 - 1 = 13 characters go: those before it and the marker
  // itself.
  line.Delete(1, p + kIssueMarker.size() - 1);
  if (const std::size_t cut = line.Pos(kEndDelimiter)) line.Truncate(cut - 1);
  return TrimLeading(line);
}

void BuildIssueCatalogue(Machine& machine, IssueCatalogue& catalogue) {
  Dos& dos = machine.dos;
  for (Dos::SearchResult found = dos.FindFirst(kIssueSearchPattern, kIssueSearchAttributes);
       found.error == 0 && catalogue.EntryCount < IssueCatalogue::kCapacity;
       found = dos.FindNext()) {
    // Raised first, because entries are numbered from 1.
    ++catalogue.EntryCount;
    IssueEntry& entry = catalogue.Entry(catalogue.EntryCount);
    entry.FileName = found.name;

    TextFile file;
    dos.OpenRead(file, entry.FileName.view());
    while (!dos.AtEnd(file)) {
      const auto description = DescriptionOf(dos.ReadLine<255>(file));
      if (!description) continue;
      entry.Description = *description;
      break;  // only the first marker line counts; the rest of the file is not read
    }
    dos.Close(file);
  }
}

}  // namespace rivex

// What rivex-check says: one finding a place, as a compiler says it, and the summary line.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/messages/message_text.h"

namespace rivex {

enum class Severity {
  kWarning,  // the reader shows something other than was meant: text cut, codes as typed
  kError,    // the reader fails, or shows an article empty or not at all
};

struct Finding {
  std::string file;         // the path as the user named the folder, then the file's name
  std::optional<int> line;  // from 1; none for the file as a whole
  Severity severity = Severity::kWarning;
  std::string kind;  // a stable code for the kind of finding, such as "empty-article"
  std::string message;
  // The issue it belongs to, by its issue file's path; empty for the folder itself.
  std::string issue;
};

// A kind of finding: its stable code and its severity, which every finding of it has.
struct FindingKind {
  std::string_view kind;
  Severity severity;
};
// Every kind there is.
std::span<const FindingKind> FindingKinds();
// The kind of that code, or null.
const FindingKind* KindNamed(std::string_view kind);

// File and line order; a file's whole-file findings first, findings of one line in the
// order they were made.
void SortFindings(std::vector<Finding>& findings);

// "FILE:LINE: warning: message", or "FILE: error: message" for the whole file. The path and
// the message are made visible, as every outside name is.
std::string FindingText(const Finding& finding);
// {"file":..., "line":..., "severity":..., "kind":..., "message":...} on one line; the line
// is null for the whole file. Strings are made visible, then escaped: valid UTF-8 always.
std::string FindingJson(const Finding& finding);
// "2 errors, 1 warning in 1 of 3 issues", "1 warning in 2 issues" when every issue has
// findings, "1 error" when only the folder has, or "nothing found in 3 issues".
std::string Summary(const std::vector<Finding>& findings, int issues_checked);

// Text of an issue file as the screen shows it, in UTF-8: every byte its code page 437
// glyph, so that no byte of a file can steer the terminal the report is read in.
std::string Shown(std::string_view cp437);

}  // namespace rivex

// What rivex-check says: one finding a place, as a compiler says it, and the summary line.
#pragma once

#include <cstdint>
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

// The kinds of finding. Each has a stable name, which the reports print ("empty-article"),
// and a severity, which every finding of it has.
enum class FindingKind : std::uint8_t {
  // The folder and its catalogue.
  kNoIssues,
  kUnreadableIssue,
  kTooManyIssues,
  kIssueNumberMismatch,
  kOrphanContents,
  // What the menus and the status row show of an issue.
  kNoDescription,
  kEmptyDescription,
  kDescriptionCut,
  kCodeInDescription,
  kNoTitle,
  kTitleFromDescriptionLine,
  kTitleCut,
  kCodeInTitle,
  // The contents file.
  kContentsMissing,
  kContentsUnreadable,
  kContentsCut,
  kContentsOverflow,
  kCodeInContents,
  // Articles and their markers.
  kNoMarkers,
  kNoStart,
  kNoEnd,
  kEndBeforeStart,
  kEmptyArticle,
  kNoContentsLine,
  kArticleHeapOverflow,
  kMarkerPastLineLimit,
  kArticleTooLong,
  kDuplicateMarker,
  kMarkerOutOfRange,
  kNotAMarker,
  kTextReadAsMarker,
  kMarkerInsideArticle,
  // Lines of article text.
  kLineCut,
  kLineTooWide,
  kTildeShown,
  kCodeMistyped,
  kCodeOddForm,
  kControlCharacter,
  // How a file's text ends and its lines end.
  kEndMark,
  kLineEndsCr,
  kLineEndsLf,
  kLineEndsMixed,
};

// Every kind, in the order above.
std::span<const FindingKind> FindingKinds();
std::string_view KindName(FindingKind kind);
Severity SeverityOf(FindingKind kind);

struct Finding {
  std::string file;         // the path as the user named the folder, then the file's name
  std::optional<int> line;  // from 1; none for the file as a whole
  Severity severity = Severity::kWarning;
  FindingKind kind = FindingKind::kNoIssues;
  std::string message;
  // The issue it belongs to, by its issue file's path; empty for the folder itself.
  std::string issue;
};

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

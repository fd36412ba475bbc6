/*
 * Holds the fixed table that gives each kind of finding its printed name and severity, and turns
 * findings into sorted order, text lines, JSON objects and a closing summary. Lookups index the
 * table by the enum's value, so its order is checked when the program is compiled. Both report
 * forms pass file names and messages through VisibleText before printing them. The functions keep
 * no state between calls: the caller collects the findings, sorts them, then formats them.
 */
#include "tools/check/findings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>

#include "hosts/look/cp437.h"

namespace rivex {

namespace {

struct KindEntry {
  FindingKind kind;
  std::string_view name;
  Severity severity;
};

constexpr Severity kE = Severity::kError, kW = Severity::kWarning;
// Rows must stand in the order of FindingKind, because KindName and SeverityOf use the enum value
// as the index. A new kind needs its row at the same place here.
constexpr KindEntry kKinds[] = {
    // The folder and its catalogue.
    {FindingKind::kNoIssues, "no-issues", kE},
    {FindingKind::kUnreadableIssue, "unreadable-issue", kE},
    {FindingKind::kTooManyIssues, "too-many-issues", kE},
    {FindingKind::kIssueNumberMismatch, "issue-number-mismatch", kE},
    {FindingKind::kOrphanContents, "orphan-contents", kW},
    // What the menus and the status row show of an issue.
    {FindingKind::kNoDescription, "no-description", kW},
    {FindingKind::kEmptyDescription, "empty-description", kW},
    {FindingKind::kDescriptionCut, "description-cut", kW},
    {FindingKind::kCodeInDescription, "code-in-description", kW},
    {FindingKind::kNoTitle, "no-title", kW},
    {FindingKind::kTitleFromDescriptionLine, "title-from-description-line", kW},
    {FindingKind::kTitleCut, "title-cut", kW},
    {FindingKind::kCodeInTitle, "code-in-title", kW},
    // The contents file.
    {FindingKind::kContentsMissing, "contents-missing", kE},
    {FindingKind::kContentsUnreadable, "contents-unreadable", kE},
    {FindingKind::kContentsCut, "contents-cut", kW},
    {FindingKind::kContentsOverflow, "contents-overflow", kW},
    {FindingKind::kCodeInContents, "code-in-contents", kW},
    // Articles and their markers.
    {FindingKind::kNoMarkers, "no-markers", kE},
    {FindingKind::kNoStart, "no-start", kE},
    {FindingKind::kNoEnd, "no-end", kE},
    {FindingKind::kEndBeforeStart, "end-before-start", kE},
    {FindingKind::kEmptyArticle, "empty-article", kE},
    {FindingKind::kNoContentsLine, "no-contents-line", kE},
    {FindingKind::kArticleHeapOverflow, "article-heap-overflow", kE},
    {FindingKind::kMarkerPastLineLimit, "marker-past-line-limit", kE},
    {FindingKind::kArticleTooLong, "article-too-long", kW},
    {FindingKind::kDuplicateMarker, "duplicate-marker", kW},
    {FindingKind::kMarkerOutOfRange, "marker-out-of-range", kW},
    {FindingKind::kNotAMarker, "not-a-marker", kW},
    {FindingKind::kTextReadAsMarker, "text-read-as-marker", kW},
    {FindingKind::kMarkerInsideArticle, "marker-inside-article", kW},
    // Lines of article text.
    {FindingKind::kLineCut, "line-cut", kW},
    {FindingKind::kLineTooWide, "line-too-wide", kW},
    {FindingKind::kTildeShown, "tilde-shown", kW},
    {FindingKind::kCodeMistyped, "code-mistyped", kW},
    {FindingKind::kCodeOddForm, "code-odd-form", kW},
    {FindingKind::kControlCharacter, "control-character", kW},
    // How a file's text ends and its lines end.
    {FindingKind::kEndMark, "end-mark", kW},
    {FindingKind::kLineEndsCr, "line-ends-cr", kW},
    {FindingKind::kLineEndsLf, "line-ends-lf", kW},
    {FindingKind::kLineEndsMixed, "line-ends-mixed", kW},
};

// The table holds every kind once, at the place of its value.
constexpr bool EveryKindInItsPlace() {
  for (std::size_t i = 0; i < std::size(kKinds); ++i) {
    if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
  }
  return true;
}
static_assert(EveryKindInItsPlace());
// The check above looks only at rows that exist, so it would pass a table whose last rows were
// left out; this one catches that by the count. It names the last enumerator, so a kind added
// after kLineEndsMixed must take its place here.
static_assert(std::size(kKinds) == static_cast<std::size_t>(FindingKind::kLineEndsMixed) + 1);

// Built at compile time with static storage, so the span FindingKinds returns stays valid for the
// whole run.
constexpr std::array<FindingKind, std::size(kKinds)> kAllKinds = [] {
  std::array<FindingKind, std::size(kKinds)> all{};
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = kKinds[i].kind;
  return all;
}();

}  // namespace

std::span<const FindingKind> FindingKinds() {
  return kAllKinds;
}

std::string_view KindName(FindingKind kind) {
  // There is no range check: the kind must be one of the enumerators. The view points at a string
  // literal and can be kept.
  return kKinds[static_cast<std::size_t>(kind)].name;
}

Severity SeverityOf(FindingKind kind) {
  return kKinds[static_cast<std::size_t>(kind)].severity;
}

void SortFindings(std::vector<Finding>& findings) {
  // The sort has to be stable, since two findings on the same line compare equal and must keep the
  // order they were made in.
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return std::tuple(a.file, a.line.value_or(0)) < std::tuple(b.file, b.line.value_or(0));
  });
}

namespace {

const char* SeverityName(Severity severity) {
  return severity == Severity::kError ? "error" : "warning";
}

// Made visible first, the text holds no control character and no byte that is not UTF-8:
// only the quote and the backslash are left to escape.
std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : VisibleText(text)) {
    // A backslash goes in front of the character, so say "hi" becomes say \"hi\" between the outer
    // quotes.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Only exactly 1 takes the singular; 0 reads as the plural, as in "0 issues".
std::string Plural(long long n, const char* one, const char* many) {
  return Count(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string FindingText(const Finding& finding) {
  std::string where = VisibleText(finding.file);
  if (finding.line) where += ":" + std::to_string(*finding.line);
  // The severity printed is the one stored in the finding, not looked up from its kind, so whoever
  // makes a finding must set both to match.
  return where + ": " + SeverityName(finding.severity) + ": " + VisibleText(finding.message);
}

std::string FindingJson(const Finding& finding) {
  // The severity goes in without escaping because it is one of two fixed words. A missing line
  // gives a bare null, not a quoted string.
  return "{\"file\":" + JsonString(finding.file) +
         ",\"line\":" + (finding.line ? std::to_string(*finding.line) : "null") +
         ",\"severity\":\"" + SeverityName(finding.severity) +
         "\",\"kind\":" + JsonString(KindName(finding.kind)) +
         ",\"message\":" + JsonString(finding.message) + "}";
}

std::string Summary(const std::vector<Finding>& findings, int issues_checked) {
  const std::string issues = Plural(issues_checked, "issue", "issues");
  if (findings.empty()) return "nothing found in " + issues;
  const auto errors = std::count_if(findings.begin(), findings.end(), [](const Finding& f) {
    return f.severity == Severity::kError;
  });
  // What is not an error is a warning, as Severity has just these two values; a third would be
  // counted here as a warning.
  const auto warnings = static_cast<long long>(findings.size()) - errors;
  std::string counts;
  if (errors > 0) counts = Plural(errors, "error", "errors");
  if (warnings > 0)
    counts += (counts.empty() ? "" : ", ") + Plural(warnings, "warning", "warnings");
  // Findings of the folder itself, such as "no issue files", belong to no issue.
  std::vector<std::string> found_in;
  for (const Finding& f : findings) {
    if (!f.issue.empty()) found_in.push_back(f.issue);
  }
  // std::unique drops only neighbouring repeats, so equal paths must be brought together first:
  // findings in issues A, B, A sort to A, A, B and count as 2.
  std::sort(found_in.begin(), found_in.end());
  const auto with_findings = std::unique(found_in.begin(), found_in.end()) - found_in.begin();
  // This test must come before the next one: with no issue checked and one finding of the folder,
  // 0 would equal 0 and the line would end in "in 0 issues".
  if (with_findings == 0) return counts;
  if (with_findings == issues_checked) return counts + " in " + issues;
  return counts + " in " + Count(with_findings) + " of " + issues;
}

std::string Shown(std::string_view cp437) {
  std::string out;
  // The cast keeps the index in 0 to 255; where char is signed, a byte such as 0x82 would
  // otherwise be a negative index. One byte may give several bytes of UTF-8, so text must be cut
  // to length before this call, not after.
  for (const char c : cp437) out += Cp437Utf8()[static_cast<std::uint8_t>(c)];
  return out;
}

}  // namespace rivex

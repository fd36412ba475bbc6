#include "tools/check/findings.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "hosts/render/cp437.h"

namespace rivex {

namespace {

constexpr Severity kE = Severity::kError, kW = Severity::kWarning;
constexpr FindingKind kKinds[] = {
    // The folder and its catalogue.
    {"no-issues", kE},
    {"unreadable-issue", kE},
    {"too-many-issues", kE},
    {"issue-number-mismatch", kE},
    {"orphan-contents", kW},
    // What the menus and the status row show of an issue.
    {"no-description", kW},
    {"empty-description", kW},
    {"description-cut", kW},
    {"code-in-description", kW},
    {"no-title", kW},
    {"title-from-description-line", kW},
    {"title-cut", kW},
    {"code-in-title", kW},
    // The contents file.
    {"contents-missing", kE},
    {"contents-unreadable", kE},
    {"contents-cut", kW},
    {"contents-overflow", kW},
    {"code-in-contents", kW},
    // Articles and their markers.
    {"no-markers", kE},
    {"no-start", kE},
    {"no-end", kE},
    {"end-before-start", kE},
    {"empty-article", kE},
    {"no-contents-line", kE},
    {"article-heap-overflow", kE},
    {"marker-past-line-limit", kE},
    {"article-too-long", kW},
    {"duplicate-marker", kW},
    {"marker-out-of-range", kW},
    {"not-a-marker", kW},
    {"text-read-as-marker", kW},
    {"marker-inside-article", kW},
    // Lines of article text.
    {"line-cut", kW},
    {"line-too-wide", kW},
    {"tilde-shown", kW},
    {"code-mistyped", kW},
    {"code-odd-form", kW},
    {"control-character", kW},
    // How a file's text ends and its lines end.
    {"end-mark", kW},
    {"line-ends-cr", kW},
    {"line-ends-lf", kW},
    {"line-ends-mixed", kW},
};

}  // namespace

std::span<const FindingKind> FindingKinds() {
  return kKinds;
}

const FindingKind* KindNamed(std::string_view kind) {
  for (const FindingKind& k : kKinds) {
    if (k.kind == kind) return &k;
  }
  return nullptr;
}

void SortFindings(std::vector<Finding>& findings) {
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
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Plural(long long n, const char* one, const char* many) {
  return Count(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string FindingText(const Finding& finding) {
  std::string where = VisibleText(finding.file);
  if (finding.line) where += ":" + std::to_string(*finding.line);
  return where + ": " + SeverityName(finding.severity) + ": " + VisibleText(finding.message);
}

std::string FindingJson(const Finding& finding) {
  return "{\"file\":" + JsonString(finding.file) +
         ",\"line\":" + (finding.line ? std::to_string(*finding.line) : "null") +
         ",\"severity\":\"" + SeverityName(finding.severity) +
         "\",\"kind\":" + JsonString(finding.kind) + ",\"message\":" + JsonString(finding.message) +
         "}";
}

std::string Summary(const std::vector<Finding>& findings, int issues_checked) {
  const std::string issues = Plural(issues_checked, "issue", "issues");
  if (findings.empty()) return "nothing found in " + issues;
  const auto errors = std::count_if(findings.begin(), findings.end(), [](const Finding& f) {
    return f.severity == Severity::kError;
  });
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
  std::sort(found_in.begin(), found_in.end());
  const auto with_findings = std::unique(found_in.begin(), found_in.end()) - found_in.begin();
  if (with_findings == 0) return counts;
  if (with_findings == issues_checked) return counts + " in " + issues;
  return counts + " in " + Count(with_findings) + " of " + issues;
}

std::string Shown(std::string_view cp437) {
  std::string out;
  for (const char c : cp437) out += Cp437Utf8()[static_cast<std::uint8_t>(c)];
  return out;
}

}  // namespace rivex

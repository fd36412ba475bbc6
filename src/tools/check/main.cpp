// build/rivex-check: what a reader of the magazine will see go wrong, said like a compiler
// says it. Exit status 0 when nothing is found, 1 for findings, 2 for a usage error or a
// folder that cannot be read.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "tools/check/check_options.h"
#include "tools/check/magazine_check.h"
#include "writers/menu_frame.h"

namespace {

using namespace rivex;

// These values are the process's exit status, so scripts that run the tool depend on the numbers
// themselves.
constexpr int kNothing = 0, kFindings = 1, kUsage = 2;

// Hands back the status instead of exiting, so main can report and leave in one return statement.
int Fail(const std::string& why) {
  std::fprintf(stderr, "rivex-check: %s\n", VisibleText(why).c_str());
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // Starts at argv + 1 to leave out the program's own name; the views point into argv, which
  // outlives them.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto parsed = ParseCheckArguments(args);
  if (std::holds_alternative<CheckHelp>(parsed)) {
    std::fputs(kCheckUsage, stdout);
    std::fputs("\n", stdout);
    std::fputs(kCheckHelp, stdout);
    return kNothing;
  }
  if (std::holds_alternative<CheckVersion>(parsed)) {
    std::printf("rivex-check, for %s %s\nbuild %s\n", ProgramName.str().c_str(),
                ProgramVersion.str().c_str(), RIVEX_BUILD_VERSION);
    return kNothing;
  }
  if (const auto* usage = std::get_if<CheckUsageError>(&parsed)) {
    std::fprintf(stderr, "rivex-check: %s\n%s", VisibleText(usage->message).c_str(), kCheckUsage);
    return kUsage;
  }
  // std::get throws on another alternative, and this call stands outside the try below, so help,
  // version and usage errors must have returned by now.
  const CheckOptions& options = std::get<CheckOptions>(parsed);
  const auto planned = PlanChecks(options.paths);
  if (const auto* usage = std::get_if<CheckUsageError>(&planned)) return Fail(usage->message);

  std::vector<Finding> findings;
  int issues = 0;
  try {
    for (const CheckRequest& request : std::get<std::vector<CheckRequest>>(planned)) {
      // The inner try is there to name the folder. FolderUnreadable is a std::runtime_error, so
      // the outer handler would catch it too, but without request.folder. Either way the findings
      // gathered so far are dropped unprinted.
      try {
        CheckResult result = CheckFolder(request);
        findings.insert(findings.end(), result.findings.begin(), result.findings.end());
        issues += result.issues_checked;
      } catch (const FolderUnreadable& e) {
        return Fail("'" + request.folder + "': " + e.what());
      }
    }
  } catch (const std::exception& e) {
    return Fail(std::string("an unexpected failure: ") + e.what());
  }
  // Each result is in order only within its own folder; the sort runs over the joined list.
  SortFindings(findings);
  for (const Finding& finding : findings) {
    std::puts((options.json ? FindingJson(finding) : FindingText(finding)).c_str());
  }
  // With JSON output the summary is left out, so stdout carries nothing but the findings.
  if (!options.json) std::puts(Summary(findings, issues).c_str());
  return findings.empty() ? kNothing : kFindings;
}

// Fixtures for the article menu and pager tests: one issue, opened from the issue menu.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/program_run.h"

namespace rivex::testing {

// "L001", "L002", ...: article text whose line number shows on screen.
inline std::string TextLine(int k) {
  char s[16];
  std::snprintf(s, sizeof s, "L%03d", k);
  return s;
}

// An issue file holding one article of `count` numbered lines between its markers.
inline std::vector<std::string> OneArticle(int count, const std::string& title_line = "") {
  std::vector<std::string> lines;
  if (!title_line.empty()) lines.push_back(title_line);
  lines.push_back("START 1;");
  for (int k = 1; k <= count; ++k) lines.push_back(TextLine(k));
  lines.push_back("END 1;");
  return lines;
}

struct ReaderFixture {
  FixtureDir dir;
  ProgramRun run;

  // Issue 1, opened with Enter as the first key.
  void OpenIssue(const std::vector<std::string>& issue, const std::vector<std::string>& contents) {
    dir.WriteLines("ZYRAN.001", issue);
    dir.WriteLines("ZYRAN_C.001", contents);
    run.host.Press(HeadlessHost::kEnter);
  }
  // Issue 1 with one article, opened in the pager: the first two keys.
  void OpenArticle(const std::vector<std::string>& issue) {
    OpenIssue(issue, {"the article"});
    run.host.Press(HeadlessHost::kEnter);
  }
};

}  // namespace rivex::testing

// The sample magazine in examples/, read from end to end as a reader would: every issue
// in the menu, every article opened and paged through to its last line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/program_run.h"
#include "platform/number_text.h"

namespace rivex {
namespace {

using namespace testing;

// A file's lines as the reader sees them: CR LF ends, byte 26 ends the text.
std::vector<std::string> LinesOf(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  data = data.substr(0, data.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < data.size()) {
    std::size_t end = data.find("\r\n", from);
    if (end == std::string::npos) end = data.size();
    lines.push_back(data.substr(from, end - from));
    from = end + 2;
  }
  return lines;
}

// What a row shows of a line: its colour codes taken out, trailing blanks dropped.
std::string Visible(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '~') {
      const auto number = ReadNumber(std::string_view(line).substr(i + 1, 2));
      if (number && *number >= 0 && *number <= 15) {
        i += 2;
        continue;
      }
    }
    out += line[i];
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

struct Issue {
  std::vector<std::string> lines, contents;
  std::string description, title;
  // Line numbers (from 1) of an article's marker lines, 0 when there is none.
  int Marker(const std::string& text) const {
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (lines[k] == text) return static_cast<int>(k) + 1;
    }
    return 0;
  }
};

// The sample as plain text: descriptions, titles and marker lines found by exact match.
Issue ReadIssue(int n) {
  Issue issue;
  issue.lines = LinesOf("ZYRAN.00" + std::to_string(n));
  issue.contents = LinesOf("ZYRAN_C.00" + std::to_string(n));
  for (const std::string& line : issue.lines) {
    if (issue.title.empty() && line.rfind("%ISSUE ", 0) == 0) issue.title = line.substr(7, 30);
    if (issue.description.empty() && line.rfind("%ISSUE_ID ", 0) == 0) {
      issue.description = line.substr(10, line.find('%', 10) - 10);
    }
  }
  return issue;
}

struct SampleMagazineTest : ::testing::Test {
  void SetUp() override {
    previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(RIVEX_SOURCE_DIR) / "examples");
    for (int n = 1; n <= 3; ++n) issues.push_back(ReadIssue(n));
  }
  void TearDown() override { std::filesystem::current_path(previous); }

  std::filesystem::path previous;
  std::vector<Issue> issues;
};

TEST_F(SampleMagazineTest, TheIssueMenuListsTheThreeIssues) {
  ProgramRun run;
  run.host.Press(kEsc);
  EXPECT_EQ(run.Run(), 0);
  const FrameCopy& menu = run.host.screens[0];
  for (int n = 1; n <= 3; ++n) {
    ASSERT_FALSE(issues[n - 1].description.empty());
    EXPECT_EQ(RowTrimmed(menu, 7 + n),
              "ZYRAN.00" + std::to_string(n) + "    " + Visible(issues[n - 1].description));
    EXPECT_EQ(menu.Attr(1, 7 + n), n == 1 ? 13 : 5);
  }
  EXPECT_EQ(RowTrimmed(menu, 11), "");
}

TEST_F(SampleMagazineTest, EveryArticleReadsToItsLastLine) {
  for (int n = 1; n <= 3; ++n) {
    const Issue& issue = issues[n - 1];
    ASSERT_GT(issue.contents.size(), 0u);
    for (int article = 1; article <= static_cast<int>(issue.contents.size()); ++article) {
      SCOPED_TRACE("issue " + std::to_string(n) + " article " + std::to_string(article));
      const int start = issue.Marker("START " + std::to_string(article) + ";");
      const int end = issue.Marker("END " + std::to_string(article) + ";");
      ASSERT_GT(start, 0);
      ASSERT_GT(end, start + 1);
      const int count = end - start - 1;
      const int pages = (count + 23) / 24;

      ProgramRun run;
      run.host.Press(kDown, n - 1);
      run.host.Press(kEnter);
      run.host.Press(kDown, article - 1);
      run.host.Press(kEnter);
      run.host.Press(kPageDown, pages);
      run.host.Press(kEsc, 3);
      ASSERT_EQ(run.Run(), 0);

      const auto& screens = run.host.screens;
      ASSERT_EQ(screens.size(), static_cast<std::size_t>(n + article + pages + 3));
      // The list has scrolled so far that the article stands on its last row.
      const int top_article = std::max(1, article - 9);
      const int menu_row = 3 + article - top_article;
      const FrameCopy& menu = screens[n + article - 1];
      for (int k = top_article; k < top_article + 10 && k <= int(issue.contents.size()); ++k) {
        EXPECT_EQ(RowTrimmed(menu, 3 + k - top_article), Visible(issue.contents[k - 1])) << k;
      }
      EXPECT_EQ(menu.Attr(1, menu_row), 13);
      const std::size_t first_page = n + article;
      for (int page = 0; page <= pages; ++page) {
        const FrameCopy& s = screens[first_page + page];
        const int top = std::max(1, std::min(1 + 24 * page, count - 23));
        for (int row = 1; row <= 24; ++row) {
          const int k = top + row - 1;
          EXPECT_EQ(RowTrimmed(s, row), k <= count ? Visible(issue.lines[start + k - 1]) : "")
              << "page " << page << " row " << row;
        }
        EXPECT_EQ(RowText(s, 25, 2, 1 + issue.title.size()), issue.title);
        EXPECT_EQ(RowText(s, 25, 34, 43), "Rivex 1.O1");
      }
      // Back in the article menu with the article highlighted, then in the issue menu.
      EXPECT_EQ(screens[first_page + pages + 1].Attr(1, menu_row), 13);
      EXPECT_EQ(RowText(screens[first_page + pages + 2], 7 + n, 1, 9),
                "ZYRAN.00" + std::to_string(n));
    }
  }
}

}  // namespace
}  // namespace rivex

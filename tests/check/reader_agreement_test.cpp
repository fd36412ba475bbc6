// What rivex-check says the reader will do, the reader does: each case is checked, then
// the whole program is run on the same folder with the keys that open the article.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check/check_fixture.h"
#include "e2e/program_run.h"

namespace rivex {
namespace {

using namespace testing;

// Pairs a folder of issue files with a run of the reader in it. A test writes its files through a
// CheckDir, takes the findings, then queues Enter presses and runs the program, whose exit value
// or last screen has to bear the finding out. Keys are pressed before Run is called. dir stands
// before run, so the folder is made first and outlives the program run.
struct Agreement : ::testing::Test {
  CheckDir dir;  // the current folder, where the program reads
  ProgramRun run;

  // The one finding the checker makes.
  Finding OnlyFinding() {
    const CheckResult result = dir.Check();
    if (result.findings.size() != 1) {
      std::string all;
      for (const Finding& f : result.findings) all += FindingText(f) + "\n";
      // ADD_FAILURE marks the test failed but lets it go on, and unlike ASSERT it may stand in a
      // function that returns a value. The caller then gets the first finding, or a default one if
      // there is none.
      ADD_FAILURE() << "not one finding:\n" << all;
    }
    return result.findings.empty() ? Finding{} : result.findings[0];
  }
  // Opens issue 1 and its first article, and gives the pager's screen.
  FrameCopy OpenArticle() {
    run.host.Press(kEnter);
    run.host.Press(kEnter);
    // nullopt is an end without an error report; a test that expects an error number presses its
    // keys itself.
    EXPECT_EQ(run.Run(), std::nullopt);
    return run.Last();
  }
  // Both ends count. Callers pass 1 to 24, which leaves out the status row, 25.
  static bool RowsBlank(const FrameCopy& screen, int first, int last) {
    for (int row = first; row <= last; ++row) {
      if (!RowTrimmed(screen, row).empty()) return false;
    }
    return true;
  }
};

TEST_F(Agreement, AnArticleTooBigForTheHeapEndsWithTheErrorReport) {
  std::vector<std::string> issue = {"%ISSUE T", "%ISSUE_ID D%", "START 1;"};
  std::string codes;
  // 85 codes of three characters make a line of 255 that shows no text; 400 such lines put 102,000
  // characters between the markers.
  for (int i = 0; i < 85; ++i) codes += "~07";
  for (int k = 0; k < 400; ++k) issue.push_back(codes);
  issue.push_back("END 1;");
  dir.Lines("ZYRAN.001", issue);
  dir.Lines("ZYRAN_C.001", {"Big"});
  const Finding finding = OnlyFinding();
  EXPECT_EQ(KindName(finding.kind), "article-heap-overflow");
  EXPECT_NE(finding.message.find("(error 203)"), std::string::npos);
  run.host.Press(kEnter);
  run.host.Press(kEnter);
  EXPECT_EQ(run.Run(), 203);
}

TEST_F(Agreement, AMissingContentsFileEndsWithTheErrorReport) {
  dir.Lines("ZYRAN.001", {"%ISSUE T", "%ISSUE_ID D%", "START 1;", "~07One.", "END 1;"});
  const Finding finding = OnlyFinding();
  EXPECT_EQ(KindName(finding.kind), "contents-missing");
  EXPECT_NE(finding.message.find("(error 2)"), std::string::npos);
  // One Enter is enough: the error comes on opening the issue, before an article can be chosen.
  run.host.Press(kEnter);
  EXPECT_EQ(run.Run(), 2);
}

TEST_F(Agreement, ArticlesThatOpenAsAnEmptyPage) {
  const struct {
    const char* kind;
    // The lines after the two headers. Text outside the markers, or after a START with no END
    // below it, must stay off the screen; a lower-case "start 2;" still leaves the issue without
    // markers.
    std::vector<std::string> body;
  } cases[] = {
      {"empty-article", {"START 1;", "END 1;", "~07Not in the article."}},
      {"end-before-start", {"END 1;", "~07Not in the article.", "START 1;", "~07Nor this."}},
      {"no-end", {"START 1;", "~07Not shown."}},
      {"no-markers", {"~07Not shown.", "start 2;"}},
  };
  for (const auto& c : cases) {
    // A folder and a program of its own for each case, so no file or key press carries over from
    // the one before.
    CheckDir folder;
    std::vector<std::string> lines = {"%ISSUE T", "%ISSUE_ID D%"};
    lines.insert(lines.end(), c.body.begin(), c.body.end());
    folder.Lines("ZYRAN.001", lines);
    folder.Lines("ZYRAN_C.001", {"One"});
    std::vector<std::string> kinds;
    for (const Finding& f : folder.Check().findings) kinds.push_back(std::string(KindName(f.kind)));
    // A body may give further findings, so the kind only has to be among them.
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), c.kind), kinds.end()) << c.kind;
    ProgramRun program;
    program.host.Press(kEnter);
    program.host.Press(kEnter);
    EXPECT_EQ(program.Run(), std::nullopt) << c.kind;
    EXPECT_TRUE(RowsBlank(program.Last(), 1, 24)) << c.kind;
  }
}

TEST_F(Agreement, AMarkerPastLine32767IsNeverRead) {
  std::vector<std::string> issue = {"%ISSUE T", "%ISSUE_ID D%", "START 1;", "~07One."};
  issue.resize(32767, "");
  issue.push_back("END 1;");  // line 32,768
  dir.Lines("ZYRAN.001", issue);
  dir.Lines("ZYRAN_C.001", {"One"});
  std::vector<std::string> kinds;
  for (const Finding& f : dir.Check().findings) kinds.push_back(std::string(KindName(f.kind)));
  // Two findings, in this order: the article counts as having no end, and the marker out of reach
  // is named as well.
  EXPECT_EQ(kinds, (std::vector<std::string>{"no-end", "marker-past-line-limit"}));
  EXPECT_TRUE(RowsBlank(OpenArticle(), 1, 24));
}

TEST_F(Agreement, TheMarkerOfAnotherArticleShowsAsText) {
  dir.Lines("ZYRAN.001", {"%ISSUE T", "%ISSUE_ID D%", "START 1;", "~07One.", "START 2;", "~07Two.",
                          "END 1;", "END 2;"});
  dir.Lines("ZYRAN_C.001", {"One", "Two"});
  const CheckResult result = dir.Check();
  ASSERT_FALSE(result.findings.empty());
  EXPECT_EQ(KindName(result.findings[0].kind), "marker-inside-article");
  EXPECT_EQ(result.findings[0].line, 5);
  const FrameCopy page = OpenArticle();
  EXPECT_EQ(RowTrimmed(page, 1), "One.");
  EXPECT_EQ(RowTrimmed(page, 2), "START 2;");
  // Article 1 runs on to its own END, so the text meant for article 2 shows in it too.
  EXPECT_EQ(RowTrimmed(page, 3), "Two.");
}

TEST_F(Agreement, AWideLineAtTheBottomRunsOntoTheStatusRow) {
  std::vector<std::string> issue = {"%ISSUE T", "%ISSUE_ID D%", "START 1;"};
  // 23 short lines fill rows 1 to 23, which puts the wide one on row 24, the last above the status
  // row.
  for (int k = 1; k < 24; ++k) issue.push_back("~07Line.");
  issue.push_back("~07" + std::string(80, 'x') + "OVER");
  issue.push_back("END 1;");
  dir.Lines("ZYRAN.001", issue);
  dir.Lines("ZYRAN_C.001", {"One"});
  const Finding finding = OnlyFinding();
  EXPECT_EQ(KindName(finding.kind), "line-too-wide");
  // Three lines before the text, 23 short ones, then the wide one: 3 + 23 + 1 = 27.
  EXPECT_EQ(finding.line, 27);
  EXPECT_NE(finding.message.find("the 4 past column 80"), std::string::npos);
  // The line shows 84 characters; the 4 that do not fit in 80 columns go on at column 1 of row 25.
  EXPECT_EQ(RowText(OpenArticle(), 25, 1, 4), "OVER");
}

TEST_F(Agreement, ATildeThatStartsNoCodeIsOnTheScreen) {
  dir.Lines("ZYRAN.001", {"%ISSUE T", "%ISSUE_ID D%", "START 1;", "~07Costs ~1Euro.", "END 1;"});
  dir.Lines("ZYRAN_C.001", {"One"});
  EXPECT_EQ(KindName(OnlyFinding().kind), "code-mistyped");
  // The "~07" is taken as a code and vanishes, while "~1Euro." stays whole, tilde included.
  EXPECT_EQ(RowTrimmed(OpenArticle(), 1), "Costs ~1Euro.");
}

}  // namespace
}  // namespace rivex

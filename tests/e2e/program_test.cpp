// The whole program on fixture issues: reading an issue end to end, the ways it ends,
// and what repeated visits cost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_run.h"

namespace rivex {
namespace {

using namespace testing;

struct ProgramTest : ::testing::Test {
  FixtureDir dir;
  ProgramRun run;

  void WriteIssue(const std::string& issue_name, const std::string& contents_name) {
    dir.WriteLines(issue_name, {"%ISSUE_ID Spring issue%", "START 1;", "~14Hello, reader.",
                                "Second line.", "END 1;", "START 2;", "Other article.", "END 2;"});
    dir.WriteLines(contents_name, {"Welcome            Hello                                  Ed",
                                   "Other              More                                   Ed"});
  }
  // The exit code line of the error report, if the screen shows one.
  std::string ReportedCode() {
    const FrameCopy s = run.Now();
    if (RowTrimmed(s, 1) != "Oh shit.") return "no report";
    return RowTrimmed(s, 19);
  }
};

TEST_F(ProgramTest, ReadsAnIssueEndToEnd) {
  WriteIssue("ZYRAN.003", "ZYRAN_C.003");
  run.host.Press(kEnter);  // issue menu: open issue 3
  run.host.Press(kEnter);  // article menu: open the first article
  run.host.Press(kEsc);    // pager: back to the article menu
  run.host.Press(kDown);
  run.host.Press(kEnter);  // the second article
  run.host.Press(kEsc);
  run.host.Press(kEsc);  // article menu: back to the issue menu
  run.host.Press(kEsc);  // issue menu: the farewell show ends the program
  EXPECT_EQ(run.Run(), 0);
  const auto& screens = run.host.screens;
  ASSERT_EQ(screens.size(), 8u);

  EXPECT_EQ(RowTrimmed(screens[0], 8), "ZYRAN.003    Spring issue");
  EXPECT_EQ(RowTrimmed(screens[1], 3).substr(0, 7), "Welcome");
  EXPECT_EQ(RowTrimmed(screens[2], 1), "Hello, reader.");
  EXPECT_EQ(screens[2].Attr(1, 1), 14);
  EXPECT_EQ(screens[2].Attr(1, 2), 14);
  EXPECT_EQ(RowText(screens[2], 25, 1, 17), " ID Spring issue ");
  EXPECT_EQ(RowTrimmed(screens[3], 3).substr(0, 7), "Welcome");
  EXPECT_EQ(screens[3].Attr(1, 3), 13);
  EXPECT_EQ(screens[4].Attr(1, 4), 13);
  EXPECT_EQ(RowTrimmed(screens[5], 1), "Other article.");
  EXPECT_EQ(screens[5].Attr(1, 1), 7);  // the mode set brought the start-up colour back
  EXPECT_EQ(screens[6].Attr(1, 4), 13);
  EXPECT_EQ(RowTrimmed(screens[7], 8), "ZYRAN.003    Spring issue");
  EXPECT_EQ(screens[7].Attr(1, 8), 13);
  EXPECT_EQ(ReportedCode(), "no report");
}

TEST_F(ProgramTest, CtrlBreakAtTheIssueMenuDoesNotEndTheProgram) {
  WriteIssue("ZYRAN.001", "ZYRAN_C.001");
  run.host.BreakAt(2'500'000);  // while the menu waits for a key
  run.host.Press(kEnter);
  EXPECT_EQ(run.Run(), std::nullopt);  // the keys ran out; the program did not end
  EXPECT_GT(run.Last().time_us, 2'500'000);
  EXPECT_EQ(RowTrimmed(run.Last(), 3).substr(0, 7), "Welcome");  // Enter opened the issue
}

TEST_F(ProgramTest, LowerCaseNamesOpenAsTheirIssue) {
  WriteIssue("zyran.001", "zyran_c.001");
  run.host.Press(kEnter);
  run.host.Press(kEnter);
  EXPECT_EQ(run.Run(), std::nullopt);
  EXPECT_EQ(RowTrimmed(run.host.screens[0], 8), "ZYRAN.001    Spring issue");
  EXPECT_EQ(RowTrimmed(run.Last(), 1), "Hello, reader.");
}

TEST_F(ProgramTest, MissingFilesEndWithTheReportAndTheirErrorNumber) {
  const struct {
    const char* issue;
    const char* contents;
  } cases[] = {
      {"ZYRAN.004", nullptr},        // no contents file
      {"ZYRAN.0AB", "ZYRAN_C.0AB"},  // issue 0: neither ZYRAN.000 nor ZYRAN_C.000
      {"ZYRAN.07", "ZYRAN_C.007"},   // issue 7: ZYRAN.007 is missing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.issue);
    FixtureDir one;
    one.WriteLines(c.issue, {"%ISSUE_ID x", "START 1;", "a", "END 1;"});
    if (c.contents) one.WriteLines(c.contents, {"a"});
    ProgramRun r;
    r.host.Press(kEnter);
    EXPECT_EQ(r.Run(), 2);
    const FrameCopy s = r.Now();
    EXPECT_EQ(RowTrimmed(s, 1), "Oh shit.");
    EXPECT_EQ(RowTrimmed(s, 19), "EC: 2");
    EXPECT_EQ(RowTrimmed(s, 20), "MA: 100000");
  }
}

// The issue file is opened first: a folder in its place is refused with 5 before the
// missing contents file can give 2.
TEST_F(ProgramTest, TheIssueFileIsOpenedBeforeTheContentsFile) {
  dir.WriteLines("ZYRAN.0AB", {"%ISSUE_ID lettered"});  // issue 0
  std::filesystem::create_directory(dir.path() / "ZYRAN.000");
  run.host.Press(kEnter);
  EXPECT_EQ(run.Run(), 5);
  EXPECT_EQ(ReportedCode(), "EC: 5");
}

TEST_F(ProgramTest, AnArticleTooBigForTheHeapEndsWith203) {
  // 400 lines of 255 characters take 400 * 256 bytes, more than the 100,000 there are.
  std::vector<std::string> issue = {"START 1;"};
  for (int k = 0; k < 400; ++k) issue.push_back(std::string(255, 'x'));
  issue.push_back("END 1;");
  dir.WriteLines("ZYRAN.001", issue);
  dir.WriteLines("ZYRAN_C.001", {"big"});
  run.host.Press(kEnter);
  run.host.Press(kEnter);
  EXPECT_EQ(run.Run(), 203);
  EXPECT_EQ(run.host.screens.size(), 2u);  // no key was read in the pager
  EXPECT_EQ(ReportedCode(), "EC: 203");
  EXPECT_EQ(RowTrimmed(run.Now(), 20), "MA: " + std::to_string(100000 - 390 * 256));
  EXPECT_EQ(run.machine.dos.FreeMemory(), 100000);  // and everything went back
}

// The lowest free file descriptor: it moves up when a handle is leaked.
int LowestFreeDescriptor() {
  const int fd = open(".", O_RDONLY);
  close(fd);
  return fd;
}

TEST_F(ProgramTest, RepeatedVisitsUseNoMoreHandlesOrHeapThanOne) {
  WriteIssue("ZYRAN.001", "ZYRAN_C.001");
  constexpr int kVisits = 25;
  for (int visit = 0; visit < kVisits; ++visit) {
    run.host.Press(kEnter);  // open the issue
    run.host.Press(kEnter);  // open its first article
    run.host.Press(kEsc);
    run.host.Press(kEsc);
  }
  std::vector<int> descriptors;
  std::vector<std::int64_t> free;
  run.host.on_key_wait = [&](std::size_t key) {
    if (key % 4 == 0) {  // at the issue menu
      descriptors.push_back(LowestFreeDescriptor());
      free.push_back(run.machine.dos.FreeMemory());
    }
  };
  EXPECT_EQ(run.Run(), std::nullopt);
  ASSERT_EQ(descriptors.size(), kVisits + 1u);
  for (std::size_t i = 1; i < descriptors.size(); ++i) {
    EXPECT_EQ(descriptors[i], descriptors[0]) << "visit " << i;
    EXPECT_EQ(free[i], 100000) << "visit " << i;
  }
}

}  // namespace
}  // namespace rivex

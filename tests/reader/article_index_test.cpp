// The issue files' names and formats, and the index built from them.
#include "reader/article_index.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/program_run.h"
#include "hosts/headless/headless_host.h"

namespace rivex {
namespace {

using testing::FixtureDir;

// The extension is a 0 followed by the number, with one more 0 in front when the number is below
// 10, which includes the negative ones: -5 gives `00-5`. Names are cut at 12 characters, so
// `ZYRAN_C.00-100` loses its last two while `ZYRAN.00-100` just fits.
TEST(FileNamesTest, FormedFromTheIssueNumber) {
  const struct {
    std::int16_t number;
    const char* issue;
    const char* contents;
  } cases[] = {
      {3, "ZYRAN.003", "ZYRAN_C.003"},    {45, "ZYRAN.045", "ZYRAN_C.045"},
      {7, "ZYRAN.007", "ZYRAN_C.007"},    {12, "ZYRAN.012", "ZYRAN_C.012"},
      {0, "ZYRAN.000", "ZYRAN_C.000"},    {9, "ZYRAN.009", "ZYRAN_C.009"},
      {10, "ZYRAN.010", "ZYRAN_C.010"},   {100, "ZYRAN.0100", "ZYRAN_C.0100"},
      {-5, "ZYRAN.00-5", "ZYRAN_C.00-5"}, {-100, "ZYRAN.00-100", "ZYRAN_C.00-1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IssueFileNameFor(c.number).str(), c.issue) << c.number;
    EXPECT_EQ(ContentsFileNameFor(c.number).str(), c.contents) << c.number;
  }
}

// The cut takes the keyword and one character after it, whatever that is: `%ISSUE_ID` leaves `ID`.
// Then the first percent sign left goes, leading blanks go, trailing ones stay, and at most 30
// characters are kept.
TEST(TitleFromLineTest, CutsAfterTheKeywordAndDropsTheFirstPercent) {
  const struct {
    const char* line;
    const char* title;
  } cases[] = {
      {"%ISSUE 5 % Spring", "5  Spring"},
      {"%ISSUE_ID Spring issue%", "ID Spring issue"},
      {"  lead %ISSUE   Tail  ", "Tail  "},
      {"%ISSUE", ""},
      {"%ISSUE %a%b%", "a%b%"},
      {"%ISSUE 123456789012345678901234567890XYZ", "123456789012345678901234567890"},
      {"%issue x %ISSUE 5", "x ISSUE 5"},  // the cut counts from the first in any case
  };
  for (const auto& c : cases) EXPECT_EQ(TitleFromLine(String255(c.line)).str(), c.title) << c.line;
}

// Which articles one line marks, as the marker pass sees it on line 7.
struct Marks {
  int start = 0, end = 0;  // the article marked, 0 for none
  bool operator==(const Marks&) const = default;
};

Marks MarksOf(const std::string& line) {
  auto index = std::make_unique<ArticleIndex>();
  // -1 means no marker. With the line number set to 7, an entry that is neither -1 nor 7 was
  // written by mistake.
  index->ArticleStart.fill(-1);
  index->ArticleEnd.fill(-1);
  index->LineNumber = 7;
  index->LineBuffer = String255(line);
  // START has to go first, because it cuts the line that END then looks at; the other order would
  // change what `START 3; END 3;` marks.
  ApplyStartRule(*index);
  ApplyEndRule(*index);
  Marks marks;
  for (int k = 1; k <= 100; ++k) {
    if (index->StartOf(k) == 7) marks.start = k;
    if (index->EndOf(k) == 7) marks.end = k;
    // Entries the line did not mark must be untouched, so a write to the wrong article is caught
    // too.
    if (index->StartOf(k) != 7) {
      EXPECT_EQ(index->StartOf(k), -1);
    }
    if (index->EndOf(k) != 7) {
      EXPECT_EQ(index->EndOf(k), -1);
    }
  }
  return marks;
}

// Counted from the first letter of the keyword, the `;` may be at most the 10th character for
// START and the 7th for END. So `START 100;` just passes, and `END 100;`, with its `;` in 8th
// place, does not. The keyword may stand inside a word, a `$` leads a hexadecimal number, and only
// articles 1 to 100 are marked.
TEST(MarkerRulesTest, StartAndEndLines) {
  const struct {
    const char* line;
    Marks marks;
  } cases[] = {
      {"START 12;", {12, 0}},
      {"END 12;", {0, 12}},
      {"START  12;", {12, 0}},  // two blanks still reach the ";"
      {"START   12;", {0, 0}},  // three put it one past the reach of START
      {"END  7;", {0, 7}},      // END reaches one blank less far
      {"END   7;", {0, 0}},
      {"START12;", {2, 0}},    // the character after START is always dropped
      {"START 12 ;", {0, 0}},  // a blank before the ";"
      {"start 12;", {0, 0}},   // case-sensitive
      {"START 0;", {0, 0}},
      {"START 100;", {100, 0}},
      {"END 100;", {0, 0}},  // the ";" is too far for END
      {"END 99;", {0, 99}},
      {"START 101;", {0, 0}},  // no entry for 101
      {"START -3;", {0, 0}},
      {"START $0A;", {10, 0}},
      {"START 3; END 3;", {3, 0}},  // START cuts the line before END looks
      {"END 4; START 5;", {5, 0}},
      {"THE END 3", {0, 3}},
      {"WEEKEND 3", {0, 3}},
      {"The end 3", {0, 0}},
      {"#END", {0, 0}},
      {"#SAYING END 8", {0, 8}},
      {"START 4", {4, 0}},             // no ";" at all passes
      {"a; START 6;", {6, 0}},         // a ";" before START passes
      {"START 99999999999;", {0, 0}},  // beyond 32 bits
      {"START 4294967297", {0, 0}},    // 2^32 + 1: no wrap to article 1
      {"START 12;x", {12, 0}},
      {"", {0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(MarksOf(c.line), c.marks) << "«" << c.line << "»";
}

struct PassTest : ::testing::Test {
  // Declared first so that the folder is there before the machine and outlives it.
  FixtureDir dir;
  HeadlessHost host;
  Machine machine{host};
  std::unique_ptr<ArticleIndex> index = std::make_unique<ArticleIndex>();

  // Sets the index up as the passes expect it: the file name standing in as title, no article
  // marked, and the issue file open at its first line.
  void Open(const std::vector<std::string>& lines) {
    dir.WriteLines("ZYRAN.001", lines);
    index->IssueTitle.Assign("ZYRAN.001");
    index->IssueFileName.Assign("ZYRAN.001");
    index->ArticleStart.fill(-1);
    index->ArticleEnd.fill(-1);
    machine.dos.OpenRead(index->IssueFile, "ZYRAN.001");
  }
  void TearDown() override {
    // Closing a file that is not open ends the program with 103, and the contents tests never open
    // this one, so the check is needed.
    if (index->IssueFile.is_open()) machine.dos.Close(index->IssueFile);
  }
};

TEST_F(PassTest, MarkerPassCountsEveryLineEmptyOnesIncluded) {
  std::vector<std::string> lines(100, "text");
  lines[1] = "";
  lines[4] = "START 1;";
  lines[5] = "";
  lines[9] = "END 1;";
  lines[39] = "START 12;";
  lines[94] = "END 12;";
  lines[60] = "START 30;";
  lines[70] = "START 30;";  // the later marker wins
  Open(lines);
  MarkerPass(machine, *index);
  EXPECT_EQ(index->StartOf(1), 5);
  EXPECT_EQ(index->EndOf(1), 10);
  EXPECT_EQ(index->StartOf(12), 40);
  EXPECT_EQ(index->EndOf(12), 95);
  EXPECT_EQ(index->StartOf(30), 71);
  // An article with a START and no END keeps -1 as its end.
  EXPECT_EQ(index->EndOf(30), -1);
  // The count is left one past the last of the 100 lines.
  EXPECT_EQ(index->LineNumber, 101);
}

TEST_F(PassTest, MarkersPastTheLastSixteenBitLineNumberAreIgnored) {
  std::vector<std::string> lines(32766 + 32768 + 3, "x");
  // 32,767 is the largest signed 16-bit number, so this is the last line an entry can name.
  lines[32766] = "START 1;";              // line 32,767
  lines[32767] = "END 1;";                // line 32,768: no longer addressable
  lines[32766 + 32768 + 2] = "START 2;";  // where a wrapped count would say line 2
  Open(lines);
  MarkerPass(machine, *index);
  EXPECT_EQ(index->StartOf(1), 32767);
  // The end on the very next line is dropped and not stored as a negative number.
  EXPECT_EQ(index->EndOf(1), -1);
  EXPECT_EQ(index->StartOf(2), -1);
}

TEST_F(PassTest, EmptyIssueFileMarksNothingAndKeepsTheName) {
  Open({});
  TitlePass(machine, *index);
  // The title pass has read through the file, so it is opened again to put the marker pass at the
  // first line.
  machine.dos.OpenRead(index->IssueFile, "ZYRAN.001");
  MarkerPass(machine, *index);
  EXPECT_EQ(index->IssueTitle.str(), "ZYRAN.001");
  for (int k = 1; k <= 100; ++k) {
    EXPECT_EQ(index->StartOf(k), -1);
    EXPECT_EQ(index->EndOf(k), -1);
  }
}

TEST_F(PassTest, TitlePassTakesTheFirstCapitalIssueLine) {
  Open({"%issue 5% in small letters", "START 1;", "%ISSUE_ID First%", "%ISSUE Second"});
  TitlePass(machine, *index);
  // The search for the title line minds case, so the first line is passed over, and the search
  // stops at the first match. From `%ISSUE_ID First%` the cut leaves `ID First%`, and the percent
  // sign goes.
  EXPECT_EQ(index->IssueTitle.str(), "ID First");
}

TEST_F(PassTest, TitlePassWithoutATitleLineKeepsTheFileName) {
  Open({"%issue 5%", "text"});
  TitlePass(machine, *index);
  EXPECT_EQ(index->IssueTitle.str(), "ZYRAN.001");
}

TEST_F(PassTest, ContentsKeepEightyCharactersOfAHundredLines) {
  std::vector<std::string> lines;
  lines.push_back(std::string(80, 'a') + std::string(20, 'b'));
  // Runs to 101, one line more than the contents hold, so the last line must be left out.
  for (int k = 2; k <= 101; ++k) lines.push_back("line " + std::to_string(k));
  dir.WriteLines("ZYRAN_C.001", lines);
  machine.dos.OpenRead(index->ContentsFile, "ZYRAN_C.001");
  ReadContents(machine, *index);
  machine.dos.Close(index->ContentsFile);
  EXPECT_EQ(index->ContentsCount, 100);
  EXPECT_EQ(index->ContentsLine(1).str(), std::string(80, 'a'));
  EXPECT_EQ(index->ContentsLine(2).str(), "line 2");
  EXPECT_EQ(index->ContentsLine(100).str(), "line 100");
}

TEST_F(PassTest, EmptyContentsFileHasNoLines) {
  dir.Write("ZYRAN_C.001", "");
  machine.dos.OpenRead(index->ContentsFile, "ZYRAN_C.001");
  ReadContents(machine, *index);
  machine.dos.Close(index->ContentsFile);
  // The end of the file has to be checked before the first read, or an empty file would count as
  // one empty line.
  EXPECT_EQ(index->ContentsCount, 0);
}

}  // namespace
}  // namespace rivex

// The files of one issue and the index built from them on every visit: the issue's title,
// the contents lines, and the START and END marker lines of each article.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/bounded_string.h"
#include "platform/machine.h"

namespace rivex {

struct ArticleIndex {
  static constexpr int kMaxArticles = 100;
  static constexpr int kMaxContentsLines = 100;
  static constexpr int kMaxArticleLines = 5000;
  // Line numbers are signed 16-bit: the marker pass looks no further than this line.
  static constexpr int kLastMarkerLine = std::numeric_limits<std::int16_t>::max();

  // The issue file's name until the title pass finds a title line.
  BoundedString<30> IssueTitle;
  TextFile IssueFile;
  // The name IssueFile was opened under; every pass and the pager open it again by it.
  BoundedString<30> IssueFileName;
  BoundedString<12> ContentsFileName;
  TextFile ContentsFile;
  // Copies of the lines of the article on show, each its length byte then its characters.
  std::array<HeapBlock, kMaxArticleLines> ArticleLines;
  String255 LineBuffer;
  std::int16_t LineNumber = 0;
  std::array<BoundedString<80>, kMaxContentsLines> ContentsLines{};
  std::int16_t ContentsCount = 0;
  std::array<std::int16_t, kMaxArticles> ArticleStart{};
  std::array<std::int16_t, kMaxArticles> ArticleEnd{};
  std::int16_t TopArticle = 1, LastArticle = 0, SelectedArticle = 1;

  // Tables are numbered from 1, as article numbers and contents lines are.
  std::int16_t& StartOf(int article) { return ArticleStart[article - 1]; }
  std::int16_t& EndOf(int article) { return ArticleEnd[article - 1]; }
  BoundedString<80>& ContentsLine(int k) { return ContentsLines[k - 1]; }
};

// The names of issue n's files: "ZYRAN." or "ZYRAN_C." then "00" and n up to 9, "0" and n
// from 10 on, n in decimal with its sign.
BoundedString<30> IssueFileNameFor(std::int16_t number);
BoundedString<12> ContentsFileNameFor(std::int16_t number);

// Whether a line is a title line: it holds "%ISSUE" in capitals.
bool IsTitleLine(const String255& line);
// The title a title line gives: the text after "%ISSUE" and the one character after it,
// with its first "%" taken out, without leading blanks; TitleFromLine cuts it to 30.
String255 TitleTextOf(String255 line);
BoundedString<30> TitleFromLine(String255 line);

// The number a START (END) marker on the line gives, whatever its value, or nothing when
// the line holds no such marker. The line is cut as the rule cuts it.
std::optional<std::int32_t> ReadStartMarker(String255& line);
std::optional<std::int32_t> ReadEndMarker(String255& line);
// Only these marker numbers have an entry in the tables; the others mark nothing.
constexpr bool IsArticleNumber(std::int32_t number) {
  return number >= 1 && number <= ArticleIndex::kMaxArticles;
}
// What one line of the issue file marks, as the marker pass reads it: the START rule, then
// the END rule on the line as the START rule left it. An empty line marks nothing.
struct LineMarks {
  std::optional<std::int32_t> start, end;
};
LineMarks ReadMarks(String255& line);

// Sets the article's entry from a marker in LineBuffer, for the line LineNumber; the START
// rule also cuts LineBuffer, which the END rule then examines.
void ApplyStartRule(ArticleIndex& index);
void ApplyEndRule(ArticleIndex& index);

// Reads the contents file into ContentsLines; lines past the 100th are left out.
void ReadContents(Machine& machine, ArticleIndex& index);
// Reads IssueFile from where it stands up to its title line, if it has one.
void TitlePass(Machine& machine, ArticleIndex& index);

// What is done between the steps of opening an issue, which differ by who opens it: the
// reader draws its screen, rivex-check goes on without the contents to judge the markers
// and takes note of every marker line. By default nothing is done, and a failure of the
// contents file ends the program.
class OpeningSteps {
 public:
  virtual ~OpeningSteps() = default;
  // Both files are open, the contents not yet read.
  virtual void FilesOpened() {}
  // The contents lines are read; the contents file is still open.
  virtual void ContentsRead() {}
  // Opening or reading the contents file failed with error `code`: whether the opening
  // goes on without the contents, instead of ending the program.
  virtual bool GoOnWithoutContents(int /*code*/) { return false; }
  // The marker pass has read line `line` (from 1) and found these marks on it.
  virtual void LineMarked(std::int16_t /*line*/, const LineMarks& /*marks*/) {}
};

// Reads IssueFile from where it stands to its end, recording the marker lines.
void MarkerPass(Machine& machine, ArticleIndex& index, OpeningSteps& steps);
void MarkerPass(Machine& machine, ArticleIndex& index);

// Opens issue `number` into the index, as every visit of it does: its issue file and its
// contents file, the contents lines, then the title pass and the marker pass over the issue
// file opened afresh for each. Returns with the issue file open at its end.
void OpenIssue(Machine& machine, ArticleIndex& index, std::int16_t number, OpeningSteps& steps);

}  // namespace rivex

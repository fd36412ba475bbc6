// The files of one issue and the index built from them on every visit: the issue's title,
// the contents lines, and the START and END marker lines of each article.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/bounded_string.h"
#include "platform/machine.h"

namespace rivex {

struct ArticleIndex {
  static constexpr int kMaxArticles = 100;
  static constexpr int kMaxContentsLines = 100;
  static constexpr int kMaxArticleLines = 5000;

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

// The title a title line gives: the text after "%ISSUE" and the one character after it,
// with its first "%" taken out, without leading blanks, cut to 30.
BoundedString<30> TitleFromLine(String255 line);

// Sets the article's entry from a marker in LineBuffer, for the line LineNumber; the START
// rule also cuts LineBuffer, which the END rule then examines.
void ApplyStartRule(ArticleIndex& index);
void ApplyEndRule(ArticleIndex& index);

// Reads the contents file into ContentsLines; lines past the 100th are left out.
void ReadContents(Machine& machine, ArticleIndex& index);
// Reads IssueFile from where it stands up to its title line, if it has one.
void TitlePass(Machine& machine, ArticleIndex& index);
// Reads IssueFile from where it stands to its end, recording the marker lines.
void MarkerPass(Machine& machine, ArticleIndex& index);

}  // namespace rivex

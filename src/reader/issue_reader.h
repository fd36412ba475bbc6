// The issue reader: opens an issue, indexes its articles and runs the article menu.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "probe/display_probe.h"
#include "reader/article_index.h"
#include "reader/article_menu.h"

namespace rivex {

// What is done between the steps of opening an issue, which differ by who opens it: the
// reader draws its screen there, rivex-check goes on without the contents to judge the
// markers. By default nothing is done, and a failure of the contents file ends the program.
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
};

// Opens issue `number` into the index, as every visit of it does: its issue file and its
// contents file, the contents lines, then the title pass and the marker pass over the issue
// file opened afresh for each. Returns with the issue file open at its end.
void OpenIssue(Machine& machine, ArticleIndex& index, std::int16_t number, OpeningSteps& steps);

class IssueReader {
 public:
  IssueReader(Machine& machine, DisplayProbe& probe, ArticleMenuScreen& article_menu)
      : m_(machine), probe_(probe), article_menu_(article_menu) {}

  // Shows issue `number` until the user leaves its article menu; returns with the screen
  // faded out, cleared and in a fresh text mode 3. Nothing of the visit is kept.
  void ShowIssue(std::int16_t number);

 private:
  Machine& m_;
  DisplayProbe& probe_;
  ArticleMenuScreen& article_menu_;
};

}  // namespace rivex

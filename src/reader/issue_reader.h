// The issue reader: opens an issue, indexes its articles and runs the article menu.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "probe/display_probe.h"
#include "reader/article_index.h"
#include "reader/article_menu.h"

namespace rivex {

// The reader's own steps in opening an issue: the screen cleared once both files are open,
// foreground 15 once the contents are read. A failure before either leaves the screen as it
// was for the report.
class ReaderSteps : public OpeningSteps {
 public:
  explicit ReaderSteps(Console& console) : console_(console) {}
  void FilesOpened() override { console_.ClearWindow(); }
  void ContentsRead() override { console_.SetForeground(15); }

 private:
  Console& console_;
};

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

#include "reader/issue_reader.h"

#include <memory>

#include "reader/article_index.h"

namespace rivex {

namespace {
// The issue's files are closed when the visit ends, however it ends.
class CloseFiles {
 public:
  CloseFiles(Dos& dos, ArticleIndex& index) : dos_(dos), index_(index) {}
  ~CloseFiles() {
    if (index_.ContentsFile.is_open()) dos_.Close(index_.ContentsFile);
    if (index_.IssueFile.is_open()) dos_.Close(index_.IssueFile);
  }

 private:
  Dos& dos_;
  ArticleIndex& index_;
};
}  // namespace

void IssueReader::ShowIssue(std::int16_t number) {
  // The index is large (5,000 line references) and lives for this visit only.
  const auto index = std::make_unique<ArticleIndex>();
  const CloseFiles close_files(m_.dos, *index);

  probe_.CursorOff();
  ReaderSteps steps(m_.console);
  OpenIssue(m_, *index, number, steps);
  article_menu_.ArticleMenu(*index);
}

}  // namespace rivex

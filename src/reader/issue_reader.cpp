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
  Dos& dos = m_.dos;
  const CloseFiles close_files(dos, *index);

  probe_.CursorOff();
  index->IssueFileName = IssueFileNameFor(number);
  index->IssueTitle = index->IssueFileName;
  dos.OpenRead(index->IssueFile, index->IssueFileName.view());
  index->ContentsFileName = ContentsFileNameFor(number);
  dos.OpenRead(index->ContentsFile, index->ContentsFileName.view());
  m_.console.ClearWindow();

  ReadContents(m_, *index);
  m_.console.SetForeground(15);
  dos.Close(index->ContentsFile);
  dos.Close(index->IssueFile);
  dos.OpenRead(index->IssueFile, index->IssueFileName.view());

  index->ArticleStart.fill(-1);
  index->ArticleEnd.fill(-1);
  TitlePass(m_, *index);
  dos.OpenRead(index->IssueFile, index->IssueFileName.view());
  MarkerPass(m_, *index);

  article_menu_.ArticleMenu(*index);
}

}  // namespace rivex

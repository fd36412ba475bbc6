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

// The reader clears the screen once both files are open and sets foreground 15 once the
// contents are read: a failure before either leaves the screen as it was for the report.
class ReaderSteps : public OpeningSteps {
 public:
  explicit ReaderSteps(Console& console) : console_(console) {}
  void FilesOpened() override { console_.ClearWindow(); }
  void ContentsRead() override { console_.SetForeground(15); }

 private:
  Console& console_;
};

}  // namespace

void OpenIssue(Machine& m, ArticleIndex& index, std::int16_t number, OpeningSteps& steps) {
  Dos& dos = m.dos;
  index.IssueFileName = IssueFileNameFor(number);
  index.IssueTitle = index.IssueFileName;
  dos.OpenRead(index.IssueFile, index.IssueFileName.view());
  index.ContentsFileName = ContentsFileNameFor(number);
  try {
    dos.OpenRead(index.ContentsFile, index.ContentsFileName.view());
    steps.FilesOpened();
    ReadContents(m, index);
    steps.ContentsRead();
    dos.Close(index.ContentsFile);
  } catch (const ProgramExit& exit) {
    if (!steps.GoOnWithoutContents(exit.code)) throw;
  }
  dos.Close(index.IssueFile);
  dos.OpenRead(index.IssueFile, index.IssueFileName.view());

  index.ArticleStart.fill(-1);
  index.ArticleEnd.fill(-1);
  TitlePass(m, index);
  dos.OpenRead(index.IssueFile, index.IssueFileName.view());
  MarkerPass(m, index);
}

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

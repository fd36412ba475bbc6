// rivex-check on a folder: the catalogue, the issue menu's descriptions, the status row's
// titles, the contents files, and which files it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "check/check_fixture.h"
#include "platform/machine.h"

namespace rivex {
namespace {

using testing::CheckDir;
using testing::Found;

const std::vector<std::string> kArticle = {"START 1;", "~07Text.", "END 1;"};

// An issue file of the given head lines and one article, with its contents file.
void WriteIssue(const CheckDir& dir, const std::vector<std::string>& head) {
  // The head comes first, so findings about it keep the line numbers of `head` however many lines
  // it has.
  std::vector<std::string> lines = head;
  lines.insert(lines.end(), kArticle.begin(), kArticle.end());
  dir.Lines("ZYRAN.001", lines);
  dir.Lines("ZYRAN_C.001", {"One"});
}

TEST(MenuTextsTest, DescriptionAndTitle) {
  // Exactly the longest description and title that are shown whole; one character more makes each
  // "cut" case.
  const std::string d60(60, 'd'), t30(30, 't');
  // The description's marker is found in any case and after other text, and its text ends at the
  // next "%" or at the end of the line. The title's needs capitals: with "%issue T" the title
  // comes from the %ISSUE_ID line instead, and the finding names that line. What is absent
  // altogether has no line to name.
  const struct {
    const char* what;
    std::vector<std::string> head;
    std::vector<Found> found;
  } cases[] = {
      {"sixty characters of description and thirty of title fit",
       {"%ISSUE " + t30, "%ISSUE_ID " + d60 + "%"},
       {}},
      {"the marker in any case, and text before it", {"%ISSUE T", "xy %issue_id " + d60}, {}},
      {"a description of 61",
       {"%ISSUE T", "%ISSUE_ID " + d60 + "e%"},
       {{"ZYRAN.001", 2, "description-cut"}}},
      {"a title of 31", {"%ISSUE " + t30 + "u", "%ISSUE_ID D%"}, {{"ZYRAN.001", 1, "title-cut"}}},
      {"no description line", {"%ISSUE T"}, {{"ZYRAN.001", std::nullopt, "no-description"}}},
      {"only blanks before the %",
       {"%ISSUE T", "%ISSUE_ID    % more"},
       {{"ZYRAN.001", 2, "empty-description"}}},
      {"no title line", {"%ISSUE_ID D%"}, {{"ZYRAN.001", 1, "title-from-description-line"}}},
      {"a title line in small letters is none",
       {"%issue T", "%ISSUE_ID D%"},
       {{"ZYRAN.001", 2, "title-from-description-line"}}},
      {"neither",
       {"plain"},
       {{"ZYRAN.001", std::nullopt, "no-description"}, {"ZYRAN.001", std::nullopt, "no-title"}}},
      {"codes in both, past the cut no more",
       {"%ISSUE ~14T" + std::string(30, 't') + "~12", "%ISSUE_ID ~12D%"},
       {{"ZYRAN.001", 1, "title-cut"},
        {"ZYRAN.001", 1, "code-in-title"},
        {"ZYRAN.001", 2, "code-in-description"}}},
      {"a tilde that is no code is a tilde", {"%ISSUE T~x", "%ISSUE_ID ~~ D%"}, {}},
      {"a tab in the description",
       {"%ISSUE T", "%ISSUE_ID D\tE%"},
       {{"ZYRAN.001", 2, "control-character"}}},
  };
  for (const auto& c : cases) {
    CheckDir dir;
    WriteIssue(dir, c.head);
    EXPECT_EQ(dir.Findings(), c.found) << c.what;
  }
}

TEST(MenuTextsTest, CutsSayWhatIsLost) {
  CheckDir dir;
  // 30 + 4 and 60 + 4 characters give the lengths 34 and 64. The closing "%" is not part of the
  // description, so it is neither counted nor quoted among what is lost.
  WriteIssue(dir, {"%ISSUE " + std::string(30, 't') + "LOST",
                   "%ISSUE_ID " + std::string(60, 'd') + "Gone%"});
  EXPECT_EQ(dir.Message("title-cut"),
            "the title is 34 characters long: the pager's status row shows the first 30 and drops "
            "\"LOST\"");
  EXPECT_EQ(dir.Message("description-cut"),
            "the description is 64 characters long: the issue menu shows the first 60 and drops "
            "\"Gone\"");
}

// Issues 2 to 6 start out right, and then only the contents file is changed. A missing or
// unreadable contents file is said at the issue that needs it, anything wrong within one at the
// contents file. The findings come by file name, and "." sorts before "_", so the ZYRAN.* files
// lead.
TEST(ContentsTest, ContentsFiles) {
  CheckDir dir;
  dir.CleanIssue(1);
  dir.CleanIssue(2);
  dir.Lines("ZYRAN_C.002", {std::string(80, 'c')});  // fits
  dir.CleanIssue(3);
  dir.Lines("ZYRAN_C.003", {std::string(81, 'c')});
  dir.CleanIssue(4);
  dir.Lines("ZYRAN_C.004", {"~12Red"});
  dir.CleanIssue(5);
  std::filesystem::remove(dir.path() / "ZYRAN_C.005");
  dir.CleanIssue(6);
  std::filesystem::remove(dir.path() / "ZYRAN_C.006");
  // A folder by that name exists but cannot be read as a file, which must give
  // "contents-unreadable" and not "contents-missing".
  std::filesystem::create_directory(dir.path() / "ZYRAN_C.006");
  dir.Lines("ZYRAN_C.009", {"Contents of no issue"});
  EXPECT_EQ(dir.Findings(), (std::vector<Found>{
                                {"ZYRAN.005", std::nullopt, "contents-missing"},
                                {"ZYRAN.006", std::nullopt, "contents-unreadable"},
                                {"ZYRAN_C.003", 1, "contents-cut"},
                                {"ZYRAN_C.004", 1, "code-in-contents"},
                                {"ZYRAN_C.009", std::nullopt, "orphan-contents"},
                            }));
}

TEST(ContentsTest, AHundredContentsLinesAreHeldAndNoMore) {
  for (const int lines : {100, 101, 103}) {
    CheckDir dir;
    dir.CleanIssue(1, 100);
    std::vector<std::string> contents;
    for (int k = 1; k <= lines; ++k) contents.push_back("Article " + std::to_string(k));
    dir.Lines("ZYRAN_C.001", contents);
    // Article 100 can never end: END 100; is no marker.
    std::vector<Found> found = {{"ZYRAN.001", 300, "no-end"}, {"ZYRAN.001", 302, "not-a-marker"}};
    // One finding at the first line past the hundred speaks for the rest: with 103 lines it stands
    // at 101 and tells of 2 more. Those lines are not said to lack markers as well.
    if (lines > 100) found.push_back({"ZYRAN_C.001", 101, "contents-overflow"});
    EXPECT_EQ(dir.Findings(), found) << lines;
    if (lines > 100) {
      EXPECT_TRUE(dir.Message("contents-overflow")
                      .ends_with(lines == 101
                                     ? "so this line is never shown"
                                     : "so this line is never shown, nor are the 2 after it"));
    }
  }
}

// With no contents file nothing tells which articles can be chosen, so none is said to lack a
// contents line. The empty article 1 and the 90-character line of article 2 are still found.
TEST(ContentsTest, WithoutContentsTheArticlesAreJudgedByTheirMarkers) {
  CheckDir dir;
  dir.Lines("ZYRAN.001", {"%ISSUE T", "%ISSUE_ID D%", "START 1;", "END 1;", "START 2;",
                          "~07" + std::string(90, 'x'), "END 2;"});
  EXPECT_EQ(dir.Findings(), (std::vector<Found>{{"ZYRAN.001", std::nullopt, "contents-missing"},
                                                {"ZYRAN.001", 4, "empty-article"},
                                                {"ZYRAN.001", 6, "line-too-wide"}}));
}

TEST(FolderTest, NamesTheMenuCannotOpen) {
  CheckDir dir;
  dir.CleanIssue(7);
  WriteIssue(dir, {"%ISSUE T", "%ISSUE_ID D%"});
  // Renaming the issue leaves ZYRAN_C.001 behind without one, which accounts for the orphan at the
  // end of the list.
  std::filesystem::rename(dir.path() / "ZYRAN.001", dir.path() / "ZYRAN.0AB");
  // This file has no title, no article and no contents file, yet only its name and its description
  // of 61 characters are reported. The menu would open ZYRAN.007 in its place, so the description
  // is all of it that is shown.
  dir.Lines("ZYRAN.07", {"%ISSUE_ID " + std::string(61, 'd') + "%"});
  EXPECT_EQ(dir.Findings(), (std::vector<Found>{
                                {"ZYRAN.07", std::nullopt, "issue-number-mismatch"},
                                {"ZYRAN.07", 1, "description-cut"},
                                {"ZYRAN.0AB", std::nullopt, "issue-number-mismatch"},
                                {"ZYRAN_C.001", std::nullopt, "orphan-contents"},
                            }));
}

// The menu turns the extension into a number and builds the name anew with three digits: "07"
// gives 7 and so ZYRAN.007, which exists here. "0AB" is no number and gives 0, and as there is no
// ZYRAN.000, the message also says how the reader ends.
TEST(FolderTest, TheMenuOpensIssueSevenForZyran07) {
  CheckDir dir;
  dir.CleanIssue(7);
  dir.Lines("ZYRAN.07", {"%ISSUE_ID D%"});
  dir.Lines("ZYRAN.0AB", {"%ISSUE_ID D%"});
  const auto messages = dir.Check().findings;
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message,
            "the issue menu opens this file as issue 7, that is ZYRAN.007 and ZYRAN_C.007, not "
            "this file");
  EXPECT_EQ(messages[1].message,
            "the extension \"0AB\" is not a number, so the issue menu opens this file as issue 0, "
            "that is ZYRAN.000 and ZYRAN_C.000, not this file; there is no ZYRAN.000, so the "
            "reader ends with the error report");
}

// The issue and its contents file are paired although their names differ in case, or
// "contents-missing" would appear. The finding keeps the name as it is on disk.
TEST(FolderTest, NamesInAnyCaseAreTheNamesOnDisk) {
  CheckDir dir;
  dir.Lines("zyran.001", {"%ISSUE T", "%ISSUE_ID D%", "START 1;", "END 1;"});
  dir.Lines("Zyran_C.001", {"One"});
  EXPECT_EQ(dir.Findings(), (std::vector<Found>{{"zyran.001", 4, "empty-article"}}));
}

TEST(FolderTest, AFolderWithoutIssues) {
  CheckDir dir;
  dir.Lines("README", {"not an issue"});
  // The finding belongs to no file, so "." stands for the folder itself.
  EXPECT_EQ(dir.Findings(), (std::vector<Found>{{".", std::nullopt, "no-issues"}}));
  EXPECT_EQ(dir.Check().issues_checked, 0);
}

TEST(FolderTest, TheMenuListsNinetyNineIssues) {
  for (const int issues : {99, 100, 101, 102}) {
    CheckDir dir;
    for (int k = 0; k < std::min(issues, 100); ++k) dir.CleanIssue(k);
    // CleanIssue can go no further than 99, as 100 would give it the four-character extension
    // "0100". The extra files are ZYRAN.0XA and ZYRAN.0XB, which sort after ZYRAN.099 and so fall
    // past the end of the list. They are empty and still bring no findings of their own, since
    // unlisted issues are not checked.
    for (int k = 100; k < issues; ++k) dir.Lines("ZYRAN.0X" + std::string(1, 'A' + k - 100), {});
    // ZYRAN.000 to ZYRAN.098 are listed; the search gives them in order of their names.
    std::vector<Found> found;
    // However many files are left over, the first of them carries the one finding and its message
    // counts the others: with 102 issues, ZYRAN.099 and 2 after it.
    if (issues > 99) found.push_back({"ZYRAN.099", std::nullopt, "too-many-issues"});
    const CheckResult result = dir.Check();
    std::vector<Found> got;
    for (const Finding& f : result.findings)
      got.push_back({f.file, f.line, std::string(KindName(f.kind))});
    EXPECT_EQ(got, found) << issues;
    EXPECT_EQ(result.issues_checked, 99) << issues;
    if (issues > 99) {
      EXPECT_TRUE(result.findings[0].message.ends_with(
          issues == 100   ? "so it is not listed"
          : issues == 101 ? "so it is not listed; nor is the one after it"
                          : "so it is not listed; nor are the 2 after it"))
          << result.findings[0].message;
    }
  }
}

// Named, each file past the 99th is said on its own, and nothing else of the folder.
TEST(FolderTest, NamedFilesPastTheNinetyNinthAreEachSaid) {
  CheckDir dir;
  for (int k = 0; k < 100; ++k) dir.CleanIssue(k);
  dir.Lines("ZYRAN.0XA", {});
  dir.Lines("ZYRAN.0XB", {});
  // The names are given in another case and in reverse, while the findings come with the names on
  // disk and in their order. ZYRAN.0XA is past the limit too but was not named, so it is not
  // mentioned.
  const CheckResult result = dir.Check({"zyran.0xb", "ZYRAN.099"});
  std::vector<std::string> said;
  for (const Finding& f : result.findings) {
    said.push_back(f.file + ": " + std::string(KindName(f.kind)) + ": " + f.message);
  }
  const std::string not_listed =
      "too-many-issues: the issue menu holds 99 issues and this file comes after them, so it "
      "is not listed";
  EXPECT_EQ(said,
            (std::vector<std::string>{"ZYRAN.099: " + not_listed, "ZYRAN.0XB: " + not_listed}));
  EXPECT_EQ(result.issues_checked, 0);
  // A named file that is no issue of the folder: nothing to say, and no "no issues".
  EXPECT_TRUE(CheckDir().Check({"ZYRAN.001"}).findings.empty());
}

TEST(FolderTest, OnlyTheIssuesOfTheNamedFiles) {
  CheckDir dir;
  for (int k = 1; k <= 3; ++k) {
    dir.Lines("ZYRAN.00" + std::to_string(k), {"%ISSUE T", "%ISSUE_ID D%", "START 1;", "END 1;"});
    dir.Lines("ZYRAN_C.00" + std::to_string(k), {"One"});
  }
  dir.Lines("ZYRAN_C.009", {"Contents of no issue"});
  EXPECT_EQ(dir.Findings({"ZYRAN.002"}), (std::vector<Found>{{"ZYRAN.002", 4, "empty-article"}}));
  // Naming a contents file has its issue checked, so "zyran_c.003" brings up the empty article of
  // ZYRAN.003. ZYRAN_C.009 has no issue and is reported itself; in the check above, where it was
  // not named, it is left out.
  EXPECT_EQ(dir.Findings({"zyran_c.003", "ZYRAN_C.009"}),
            (std::vector<Found>{{"ZYRAN.003", 4, "empty-article"},
                                {"ZYRAN_C.009", std::nullopt, "orphan-contents"}}));
  EXPECT_EQ(dir.Check({"ZYRAN.001"}).issues_checked, 1);
}

// A folder whose listing works but one file of which cannot be opened, as a file without
// read permission is for a user who is not its owner.
class RefusingFolder : public DiskFolder {
 public:
  RefusingFolder(std::string path, std::string refused)
      : DiskFolder(std::move(path)), refused_(std::move(refused)) {}
  // Only the refused name fails, compared exactly, with no file and an error code. Other names go
  // to the real folder, so the rest of the check runs on real files.
  Opened Open(const std::string& name) override {
    if (name == refused_) return {nullptr, dos_error::kAccessDenied};
    return DiskFolder::Open(name);
  }

 private:
  std::string refused_;
};

class UnlistedFolder : public DiskFolder {
 public:
  using DiskFolder::DiskFolder;
  // No value means that the listing failed, which is not the same as an empty list, the answer for
  // a folder with no files.
  std::optional<std::vector<FolderEntry>> List() override { return std::nullopt; }
};

TEST(FolderTest, AFileTheCatalogueCannotReadEndsTheReaderAtStartUp) {
  CheckDir dir;
  dir.CleanIssue(1);
  dir.CleanIssue(2);
  CheckRequest request;
  request.folder = dir.path().string();
  // CheckFolder is called directly because the fixture's Check cannot pass a folder object. The
  // unique_ptr hands that object over to the call.
  const CheckResult result =
      CheckFolder(request, std::make_unique<RefusingFolder>(request.folder, "ZYRAN.002"));
  ASSERT_EQ(result.findings.size(), 1u);
  EXPECT_EQ(result.findings[0].file, "ZYRAN.002");
  EXPECT_EQ(KindName(result.findings[0].kind), "unreadable-issue");
  // The number in the message is the code that RefusingFolder returned, kAccessDenied.
  EXPECT_EQ(result.findings[0].message,
            "the reader cannot read this file (error 5), so it ends at start-up with the error "
            "report");
}

TEST(FolderTest, AFolderThatCannotBeListed) {
  CheckDir dir;
  CheckRequest request;
  request.folder = dir.path().string();
  // A failed listing is an exception and not a finding, so a caller cannot mistake it for a folder
  // that merely has no issues.
  EXPECT_THROW(CheckFolder(request, std::make_unique<UnlistedFolder>(request.folder)),
               FolderUnreadable);
}

TEST(FolderTest, TheSampleMagazineIsClean) {
  CheckRequest request;
  request.folder = std::string(RIVEX_SOURCE_DIR) + "/examples";
  const CheckResult result = CheckFolder(request);
  // The count keeps the test from passing on an empty or wrong folder, where no sample issue would
  // have been looked at.
  EXPECT_EQ(result.issues_checked, 3);
  // Each finding becomes a failure with its own text, so a broken sample shows everything that is
  // wrong with it in one run.
  for (const Finding& f : result.findings) ADD_FAILURE() << FindingText(f);
}

}  // namespace
}  // namespace rivex

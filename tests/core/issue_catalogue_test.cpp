/*
 * Checks how the list of issues is built from a folder: which file names are taken, in what order,
 * and what description a file's text yields. The two string helpers are tried by themselves first.
 * The fixture's tests then write their files, build the catalogue once the folder is complete, and
 * read the entries back by number, counting from 1.
 */
#include "core/issue_catalogue.h"

#include <gtest/gtest.h>

#include <string>

#include "e2e/program_run.h"
#include "hosts/headless/headless_host.h"

namespace rivex {
namespace {

using testing::FixtureDir;

struct CatalogueTest : ::testing::Test {
  // Declaration order matters here: the machine is constructed from the host, so the host has to
  // come before it.
  FixtureDir dir;
  HeadlessHost host;
  Machine machine{host};
  IssueCatalogue catalogue;

  void Build() { BuildIssueCatalogue(machine, catalogue); }
  std::string Name(int k) const { return catalogue.Entry(k).FileName.str(); }
  std::string Description(int k) const { return catalogue.Entry(k).Description.str(); }
};

TEST(UpperCopyTest, CapitalisesOnlyTheLettersAToZ) {
  EXPECT_EQ(UpperCopy(String255("")).str(), "");
  // The brace is the character right after z, so it catches a range that runs one too far.
  EXPECT_EQ(UpperCopy(String255("%issue_Id 5 az{")).str(), "%ISSUE_ID 5 AZ{");
  // Code page 437's accented letters (e with acute is 130) stay as they are.
  EXPECT_EQ(UpperCopy(String255("caf\x82")).str(), "CAF\x82");
}

TEST(TrimLeadingTest, DropsLeadingBlanksOnly) {
  EXPECT_EQ(TrimLeading(String255("")).str(), "");
  EXPECT_EQ(TrimLeading(String255("   ")).str(), "");
  EXPECT_EQ(TrimLeading(String255("  a b  ")).str(), "a b  ");
  EXPECT_EQ(TrimLeading(String255("\tx")).str(), "\tx");  // a tab is no blank
}

TEST_F(CatalogueTest, EntriesInSearchOrderWithOrWithoutDescription) {
  dir.WriteLines("ZYRAN.001", {"%ISSUE_ID First issue%", "text"});
  dir.WriteLines("ZYRAN.002", {"no marker here", "nor here"});
  Build();
  ASSERT_EQ(catalogue.EntryCount, 2);
  EXPECT_EQ(Name(1), "ZYRAN.001");
  EXPECT_EQ(Description(1), "First issue");
  EXPECT_EQ(Name(2), "ZYRAN.002");
  EXPECT_EQ(Description(2), "");
  EXPECT_EQ(Name(3), "");  // entries above EntryCount stay empty
}

// The marker matches in any case, but the description keeps its own. Blanks before it go, inner
// and trailing ones stay, and it ends at the next percent sign or the end of the line, cut to 60
// characters: 70 x's leave 60.
TEST_F(CatalogueTest, DescriptionRules) {
  const struct {
    std::string line, description;
  } cases[] = {
      {"%issue_id Lower Case Marker%", "Lower Case Marker"},
      {"junk before %ISSUE_ID   Keeps inner  and trailing  % dropped",
       "Keeps inner  and trailing  "},
      {"%ISSUE_ID No end delimiter  ", "No end delimiter  "},
      {"%ISSUE_ID " + std::string(70, 'x'), std::string(60, 'x')},
      {"%ISSUE_ID    %", ""},
      {"%ISSUE_ID", ""},
      {"%ISSUE_ID%%second", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A new folder and catalogue for each line keep one case's file and entry out of the next;
    // only the machine is shared.
    FixtureDir one;
    one.WriteLines("ZYRAN.001", {c.line});
    IssueCatalogue fresh;
    BuildIssueCatalogue(machine, fresh);
    ASSERT_EQ(fresh.EntryCount, 1);
    EXPECT_EQ(fresh.Entry(1).Description.str(), c.description);
  }
}

TEST_F(CatalogueTest, OnlyTheFirstMarkerLineCounts) {
  dir.WriteLines("ZYRAN.001",
                 {"line 1", "", "line 3", "line 4", "%ISSUE_ID Fifth line%", "%ISSUE_ID Later%"});
  Build();
  EXPECT_EQ(Description(1), "Fifth line");
}

TEST_F(CatalogueTest, MarkerBeyondTheKeptPartOfALongLineIsNotFound) {
  // The line is kept to 255 characters: a marker from 247 still fits, with nothing after
  // it; one from 248 is cut, so the next marker line counts instead.
  dir.WriteLines("ZYRAN.001", {std::string(246, '.') + "%ISSUE_ID ab", "%ISSUE_ID next"});
  // The marker is 9 characters long: 246 + 9 = 255 just fits, while 247 + 9 = 256 loses its last
  // letter.
  dir.WriteLines("ZYRAN.002", {std::string(247, '.') + "%ISSUE_ID ab", "%ISSUE_ID next"});
  Build();
  // A marker with nothing after it still counts as the first, so "next" is not taken.
  EXPECT_EQ(Description(1), "");
  EXPECT_EQ(Description(2), "next");
}

TEST_F(CatalogueTest, SearchPatternDecidesWhichFilesCount) {
  // Only a plain ZYRAN with an extension starting with 0 counts, which leaves four of these nine.
  for (const char* name : {"ZYRAN.0", "ZYRAN.07", "ZYRAN.012", "ZYRAN.0AB", "ZYRAN_C.001",
                           "ZYRAN.1", "ZYRAN.100", "ZYRANX.001", "README"}) {
    dir.WriteLines(name, {"%ISSUE_ID " + std::string(name)});
  }
  // The name fits the pattern, but a directory is no entry.
  std::filesystem::create_directory(dir.path() / "ZYRAN.099");
  Build();
  ASSERT_EQ(catalogue.EntryCount, 4);
  EXPECT_EQ(Name(1), "ZYRAN.0");
  // Names sort character by character, not by number: 012 comes before 07, and digits before
  // letters.
  EXPECT_EQ(Name(2), "ZYRAN.012");
  EXPECT_EQ(Name(3), "ZYRAN.07");
  EXPECT_EQ(Name(4), "ZYRAN.0AB");
  EXPECT_EQ(Description(4), "ZYRAN.0AB");
}

TEST_F(CatalogueTest, LowerCaseFileNamesAreFoundAndOpened) {
  dir.WriteLines("zyran.003", {"%ISSUE_ID unpacked in lower case"});
  Build();
  ASSERT_EQ(catalogue.EntryCount, 1);
  EXPECT_EQ(Name(1), "ZYRAN.003");
  EXPECT_EQ(Description(1), "unpacked in lower case");
}

TEST_F(CatalogueTest, NoIssueFilesLeaveItEmpty) {
  dir.WriteLines("ZYRAN_C.001", {"contents only"});
  Build();
  EXPECT_EQ(catalogue.EntryCount, 0);
}

TEST_F(CatalogueTest, HoldsNinetyNineAndLeavesTheRestOut) {
  // ZYRAN.0?? names: 0, 00 to 09 and 000 to 099 give more than 99 matches.
  for (int n = 0; n < 100; ++n) {
    dir.WriteLines("ZYRAN.0" + std::string(n < 10 ? "0" : "") + std::to_string(n),
                   {"%ISSUE_ID issue " + std::to_string(n)});
  }
  // This makes 101 matches. The bare name sorts first though written last, so entry k holds number
  // k - 2: entry 99 is 097, and 098 and 099 are left out.
  dir.WriteLines("ZYRAN.0", {"%ISSUE_ID bare"});
  Build();
  ASSERT_EQ(catalogue.EntryCount, 99);
  EXPECT_EQ(Name(1), "ZYRAN.0");
  EXPECT_EQ(Name(2), "ZYRAN.000");
  EXPECT_EQ(Name(99), "ZYRAN.097");
  EXPECT_EQ(Description(99), "issue 97");
}

TEST_F(CatalogueTest, EmptyFileGivesAnEmptyDescription) {
  dir.Write("ZYRAN.001", "");
  // Character 26 ends the text at its first byte, so the marker is never read, yet the file still
  // gets its entry.
  dir.Write("ZYRAN.002", "\x1a%ISSUE_ID after the end of text");
  Build();
  ASSERT_EQ(catalogue.EntryCount, 2);
  EXPECT_EQ(Description(1), "");
  EXPECT_EQ(Description(2), "");
}

}  // namespace
}  // namespace rivex

// The issue menu, run as part of the whole program in a fixture folder.
#include "core/issue_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "e2e/program_run.h"

namespace rivex {
namespace {

using namespace testing;

constexpr char kLine = '\xC4';

std::string IssueName(int n) {
  return std::string("ZYRAN.0") + (n < 10 ? "0" : "") + std::to_string(n);
}
std::string ContentsName(int n) {
  return std::string("ZYRAN_C.0") + (n < 10 ? "0" : "") + std::to_string(n);
}

struct IssueMenuTest : ::testing::Test {
  FixtureDir dir;
  ProgramRun run;

  // Issue n, described as "issue n" and with one contents line naming it.
  void AddIssue(int n, const std::string& description = "") {
    dir.WriteLines(IssueName(n), {"%ISSUE_ID " + (description.empty() ? "issue " + std::to_string(n)
                                                                      : description),
                                  "START 1;", "text of issue " + std::to_string(n), "END 1;"});
    dir.WriteLines(ContentsName(n), {"contents of issue " + std::to_string(n)});
  }
  // Checks that list row `row` shows issue n, highlighted or not.
  void ExpectListRow(const FrameCopy& s, int row, int n, bool selected) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(RowText(s, row, 1, 13), IssueName(n) + "    ");
    EXPECT_EQ(RowTrimmed(s, row).substr(13), "issue " + std::to_string(n));
    EXPECT_EQ(s.Attr(1, row), selected ? 13 : 5);
    EXPECT_EQ(s.Attr(14, row), selected ? 13 : 5);
  }
};

TEST(IssueNumberOfTest, TheExtensionReadAsANumber) {
  const struct {
    const char* name;
    std::int16_t number;
  } cases[] = {{"ZYRAN.012", 12}, {"ZYRAN.007", 7},  {"ZYRAN.0", 0}, {"ZYRAN.0AB", 0},
               {"ZYRAN.07", 7},   {"ZYRAN.099", 99}, {"ZYRAN", 0},   {"ZYRAN.", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(IssueNumberOf(BoundedString<12>(c.name)), c.number) << c.name;
  }
}

TEST_F(IssueMenuTest, LayoutOfTitleHeaderListAndHelp) {
  AddIssue(1, "The first one");
  EXPECT_EQ(run.Run(), std::nullopt);
  const FrameCopy& s = run.Last();

  EXPECT_EQ(RowText(s, 6),
            std::string(33, kLine) + "Rivex" + kLine + "1.O1" + std::string(37, kLine));
  for (int c = 1; c <= 80; ++c) {
    const bool name_or_version = (c >= 34 && c <= 38) || (c >= 40 && c <= 43);
    EXPECT_EQ(s.Attr(c, 6), name_or_version ? 13 : 8) << "column " << c;
  }

  const std::string header = "FileName...  Description...";
  EXPECT_EQ(RowText(s, 7), header + std::string(80 - header.size(), ' '));
  EXPECT_EQ(s.Attr(1, 7), 7);
  EXPECT_EQ(s.Attr(77, 7), 7);

  EXPECT_EQ(RowText(s, 8), "ZYRAN.001    The first one" + std::string(54, ' '));
  EXPECT_EQ(s.Attr(1, 8), 13);
  EXPECT_EQ(s.Attr(14, 8), 13);
  for (int row = 9; row <= 15; ++row) EXPECT_EQ(RowTrimmed(s, row), "") << row;

  const std::string help = std::string("Up/Dn") + kLine + "to" + kLine + "select" + kLine + "an" +
                           kLine + "issue," + kLine + "Esc" + kLine + "to" + kLine + "Quit";
  ASSERT_EQ(help.size(), 37u);
  EXPECT_EQ(RowText(s, 16), std::string(20, kLine) + help + std::string(23, kLine));
  for (int c = 21; c <= 57; ++c) {
    EXPECT_EQ(s.Attr(c, 16), s.Char(c, 16) == static_cast<std::uint8_t>(kLine) ? 8 : 7)
        << "column " << c;
  }
  EXPECT_EQ(s.Attr(1, 16), 8);
  EXPECT_EQ(s.Attr(80, 16), 8);

  EXPECT_FALSE(s.cursor_visible);
  Palette defaults{};
  std::copy_n(s.dac.begin(), 768, defaults.begin());
  EXPECT_EQ(defaults, run.program.fades.SavedPalette);
  EXPECT_NE(s.dac[3 * 7], 0);  // light grey is not black
}

TEST_F(IssueMenuTest, SevenRowsThenScrollingByOne) {
  for (int n = 1; n <= 8; ++n) AddIssue(n);
  run.host.Press(kDown, 7);
  run.host.Press(kUp, 6);
  run.host.Press(kUp);
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  ASSERT_EQ(screens.size(), 15u);

  // At first: issues 1 to 7, no scrolling yet.
  for (int n = 1; n <= 7; ++n) ExpectListRow(screens[0], 7 + n, n, n == 1);
  // Down seven times: issue 8 selected on row 14, issues 2 to 8 in view.
  for (int n = 2; n <= 8; ++n) ExpectListRow(screens[7], 6 + n, n, n == 8);
  // Up six times moves the highlight up to row 8 without scrolling.
  for (int n = 2; n <= 8; ++n) ExpectListRow(screens[13], 6 + n, n, n == 2);
  // Up once more scrolls back by one; the selection stays on row 8.
  for (int n = 1; n <= 7; ++n) ExpectListRow(screens[14], 7 + n, n, n == 1);
}

TEST_F(IssueMenuTest, RefusedAndOtherKeysLeaveTheSelection) {
  AddIssue(1);
  AddIssue(2);
  run.host.Press(kUp);                         // already on the first
  run.host.Press(kDown);                       // to the second
  run.host.Press(kDown);                       // already on the last
  run.host.Press("x");                         // a letter
  run.host.Press(std::string_view("\0;", 2));  // F1
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  ASSERT_EQ(screens.size(), 6u);
  EXPECT_EQ(screens[1].text, screens[0].text);
  ExpectListRow(screens[2], 9, 2, true);
  for (std::size_t i = 3; i < screens.size(); ++i) EXPECT_EQ(screens[i].text, screens[2].text) << i;
}

// A mark over a list cell before every key tells a key that drew the list again from
// one that drew nothing.
TEST_F(IssueMenuTest, OnlyOrdinaryKeysAndAcceptedMovesDrawTheList) {
  AddIssue(1);
  AddIssue(2);
  const struct {
    std::string_view key;
    bool drawn;
    int selected;
  } keys[] = {
      {kUp, false, 1},                            // refused on the first entry
      {"x", true, 1},                             // drawn again, unchanged
      {std::string_view("\0;", 2), false, 1},     // F1
      {std::string_view("\0\x1b", 2), false, 1},  // extended code 27 is no Esc here
      {kDown, true, 2},
      {kDown, false, 2},  // refused on the last entry
  };
  for (const auto& k : keys) run.host.Press(k.key);
  run.MarkBeforeEveryKey(80, 8);
  EXPECT_EQ(run.Run(), std::nullopt);  // no key ended the program
  const auto& screens = run.host.screens;
  ASSERT_EQ(screens.size(), std::size(keys) + 1);
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    SCOPED_TRACE("after key " + std::to_string(i));
    const FrameCopy& s = screens[i + 1];
    EXPECT_EQ(s.Char(80, 8) != ProgramRun::kMark, keys[i].drawn);
    EXPECT_EQ(s.Attr(1, 8), keys[i].selected == 1 ? 13 : 5);
    EXPECT_EQ(s.Attr(1, 9), keys[i].selected == 2 ? 13 : 5);
  }
}

TEST_F(IssueMenuTest, OneIssueFillsOneRowAndCannotMove) {
  AddIssue(1);
  run.host.Press(kDown);
  run.host.Press(kUp);
  run.MarkBeforeEveryKey(80, 8);
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  ASSERT_EQ(screens.size(), 3u);
  ExpectListRow(screens[0], 8, 1, true);
  for (std::size_t i = 0; i < screens.size(); ++i) {
    SCOPED_TRACE("screen " + std::to_string(i));
    const FrameCopy& s = screens[i];
    EXPECT_EQ(RowText(s, 8, 1, 13), "ZYRAN.001    ");
    EXPECT_EQ(s.Attr(1, 8), 13);
    if (i > 0) {
      EXPECT_EQ(s.Char(80, 8), ProgramRun::kMark) << "the list was drawn again";
    }
    // Rows 9 to 14 keep what the art left there, as row 15 does.
    for (int row = 9; row <= 14; ++row) {
      for (int c = 1; c <= 80; ++c) {
        ASSERT_EQ(s.Char(c, row), ' ') << "column " << c << ", row " << row;
        ASSERT_EQ(s.Attr(c, row), s.Attr(c, 15)) << "column " << c << ", row " << row;
      }
    }
  }
}

// Drawn or not, every key is read right at the end of a retrace, each a frame later.
TEST_F(IssueMenuTest, EveryKeyIsReadAsARetraceEnds) {
  AddIssue(1);
  run.host.Press(kUp);
  run.host.Press(kUp);
  run.host.Press("x");
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  ASSERT_EQ(screens.size(), 4u);
  for (std::size_t i = 0; i < screens.size(); ++i) {
    EXPECT_TRUE(AtRetraceEnd(screens[i].time_us)) << i;
    if (i > 0) {
      EXPECT_GT(screens[i].time_us, screens[i - 1].time_us) << i;
    }
  }
}

TEST_F(IssueMenuTest, RowsWrittenOverLeaveNothingOfTheLongerText) {
  for (int n = 1; n <= 8; ++n) AddIssue(n, n == 1 ? std::string(60, 'L') : "s");
  run.host.Press(kDown, 7);
  EXPECT_EQ(run.Run(), std::nullopt);
  const FrameCopy& s = run.Last();
  EXPECT_EQ(RowTrimmed(s, 8), "ZYRAN.002    s");
}

TEST_F(IssueMenuTest, EnterOpensTheIssueNamedByTheExtension) {
  AddIssue(2);
  AddIssue(12);
  run.host.Press(kDown);
  run.host.Press(kEnter);
  EXPECT_EQ(run.Run(), std::nullopt);
  EXPECT_EQ(RowTrimmed(run.Last(), 3), "contents of issue 12");
}

TEST_F(IssueMenuTest, NameWithoutANumberOpensIssueZero) {
  dir.WriteLines("ZYRAN.0AB", {"%ISSUE_ID lettered"});
  AddIssue(0);
  run.host.Press(kDown);  // ZYRAN.000 sorts first, ZYRAN.0AB second
  run.host.Press(kEnter);
  EXPECT_EQ(run.Run(), std::nullopt);
  EXPECT_EQ(RowTrimmed(run.host.screens[1], 9).substr(0, 9), "ZYRAN.0AB");
  EXPECT_EQ(RowTrimmed(run.Last(), 3), "contents of issue 0");
}

TEST_F(IssueMenuTest, EmptyCatalogue) {
  run.host.Press(kUp);
  run.host.Press(kDown);
  run.host.Press(kEsc);
  EXPECT_EQ(run.Run(), 0);
  const auto& screens = run.host.screens;
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_EQ(RowTrimmed(screens[0], 7), "FileName...  Description...");
  EXPECT_EQ(screens[0].Char(1, 6), static_cast<std::uint8_t>(kLine));
  EXPECT_EQ(screens[0].Char(1, 16), static_cast<std::uint8_t>(kLine));
  for (int row = 8; row <= 14; ++row) EXPECT_EQ(RowTrimmed(screens[0], row), "") << row;
  EXPECT_EQ(screens[1].text, screens[0].text);
  EXPECT_EQ(screens[2].text, screens[0].text);
}

TEST_F(IssueMenuTest, EnterOnAnEmptyCatalogueAsksForIssueZero) {
  run.host.Press(kEnter);
  EXPECT_EQ(run.Run(), 2);  // ZYRAN.000 does not exist
  EXPECT_EQ(RowTrimmed(run.Now(), 19), "EC: 2");
}

// The menu fades in from about 0.93 s to 1.85 s of the run.
TEST_F(IssueMenuTest, KeysTypedWhileTheMenuFadesInAreDiscarded) {
  AddIssue(1);
  AddIssue(2);
  run.host.TypeAt(1'300'000, kDown);
  run.host.Press(kEnter);
  EXPECT_EQ(run.Run(), std::nullopt);
  ExpectListRow(run.host.screens[0], 8, 1, true);
  EXPECT_EQ(RowTrimmed(run.Last(), 3), "contents of issue 1");
}

TEST_F(IssueMenuTest, KeysTypedOnceTheMenuWaitsCount) {
  AddIssue(1);
  AddIssue(2);
  run.host.TypeAt(60'000'000, kDown);
  run.host.Press(kEnter);
  EXPECT_EQ(run.Run(), std::nullopt);
  EXPECT_EQ(RowTrimmed(run.Last(), 3), "contents of issue 2");
}

TEST_F(IssueMenuTest, ComesBackWithTheFirstIssueSelected) {
  for (int n = 1; n <= 8; ++n) AddIssue(n);
  run.host.Press(kDown, 7);
  run.host.Press(kEnter);  // issue 8
  run.host.Press(kEsc);    // back from its article menu
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  ASSERT_EQ(screens.size(), 10u);
  EXPECT_EQ(RowTrimmed(screens[8], 3), "contents of issue 8");
  for (int n = 1; n <= 7; ++n) ExpectListRow(screens[9], 7 + n, n, n == 1);
}

TEST_F(IssueMenuTest, EscEndsTheProgramNormally) {
  AddIssue(1);
  run.host.Press(kEsc);
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.host.screens.size(), 1u);
}

}  // namespace
}  // namespace rivex

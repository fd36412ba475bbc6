// The article menu, run as part of the whole program in a fixture folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/reader_screens.h"

namespace rivex {
namespace {

using namespace testing;

constexpr char kLine = '\xC4';

// Lines of one length, so that rows written over each other leave nothing behind.
std::string ContentsLine(int k) {
  return std::string("article ") + (k < 10 ? "0" : "") + std::to_string(k);
}

std::vector<std::string> NumberedContents(int count) {
  std::vector<std::string> lines;
  for (int k = 1; k <= count; ++k) lines.push_back(ContentsLine(k));
  return lines;
}

struct ArticleMenuTest : ::testing::Test, ReaderFixture {
  // Checks that list row `row` shows contents line k, highlighted or not.
  static void ExpectListRow(const FrameCopy& s, int row, int k, bool selected) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(RowTrimmed(s, row), ContentsLine(k));
    EXPECT_EQ(s.Attr(1, row), selected ? 13 : 5);
  }
  static void ExpectList(const FrameCopy& s, int top, int last, int selected) {
    for (int k = top; k <= last; ++k) ExpectListRow(s, 3 + k - top, k, k == selected);
  }
};

TEST_F(ArticleMenuTest, LayoutOfTitleHeaderListAndHelp) {
  OpenIssue(OneArticle(1), {"~12Coded line stays as typed", "second", "third"});
  EXPECT_EQ(run.Run(), std::nullopt);
  const FrameCopy& s = run.Last();

  EXPECT_EQ(RowText(s, 1),
            std::string(33, kLine) + "Rivex" + kLine + "1.O1" + std::string(37, kLine));
  EXPECT_EQ(s.Attr(33, 1), 8);
  EXPECT_EQ(s.Attr(34, 1), 13);
  EXPECT_EQ(s.Attr(39, 1), 8);
  EXPECT_EQ(s.Attr(43, 1), 13);
  EXPECT_EQ(s.Attr(44, 1), 8);

  EXPECT_EQ(RowText(s, 2, 1, 10), "Section...");
  EXPECT_EQ(RowText(s, 2, 20, 33), "Description...");
  EXPECT_EQ(RowText(s, 2, 59, 67), "Author...");
  EXPECT_EQ(s.Attr(1, 2), 7);
  EXPECT_EQ(s.Attr(67, 2), 7);

  EXPECT_EQ(RowTrimmed(s, 3), "~12Coded line stays as typed");
  EXPECT_EQ(s.Attr(1, 3), 13);
  EXPECT_EQ(s.Attr(28, 3), 13);
  EXPECT_EQ(RowTrimmed(s, 4), "second");
  EXPECT_EQ(s.Attr(1, 4), 5);
  EXPECT_EQ(RowTrimmed(s, 5), "third");
  for (int row = 6; row <= 12; ++row) EXPECT_EQ(RowTrimmed(s, row), "") << row;

  const std::string help = std::string("Up/Dn") + kLine + "to" + kLine + "select" + kLine + "an" +
                           kLine + "article," + kLine + "Esc" + kLine + "to" + kLine + "Quit";
  EXPECT_EQ(RowText(s, 13), std::string(19, kLine) + help + std::string(22, kLine));
  EXPECT_EQ(s.Attr(20, 13), 7);
  EXPECT_EQ(s.Attr(25, 13), 8);
  EXPECT_EQ(s.Attr(80, 13), 8);

  EXPECT_FALSE(s.cursor_visible);
  EXPECT_NE(s.dac[3 * 7], 0);  // faded in
}

TEST_F(ArticleMenuTest, ThreeLinesNeverScroll) {
  OpenIssue(OneArticle(1), NumberedContents(3));
  run.host.Press(kDown, 3);
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  ASSERT_EQ(screens.size(), 5u);
  ExpectList(screens[1], 1, 3, 1);
  ExpectList(screens[3], 1, 3, 3);
  EXPECT_EQ(screens[4].text, screens[3].text);  // Down on the last line
}

TEST_F(ArticleMenuTest, TwentyFiveLinesScrollByOne) {
  OpenIssue(OneArticle(1), NumberedContents(25));
  run.host.Press(kDown, 9);
  run.host.Press(kDown);
  run.host.Press(kUp, 9);
  run.host.Press(kUp);
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  ASSERT_EQ(screens.size(), 22u);
  ExpectList(screens[1], 1, 10, 1);
  ExpectList(screens[10], 1, 10, 10);  // line 10 highlighted on row 12
  ExpectList(screens[11], 2, 11, 11);  // scrolled: line 11 on row 12
  ExpectList(screens[20], 2, 11, 2);   // the highlight back on row 3, no scrolling
  ExpectList(screens[21], 1, 10, 1);   // past row 3: scrolled back
  for (int row = 3; row <= 12; ++row) EXPECT_NE(screens[21].Attr(1, row), 0) << row;
}

TEST_F(ArticleMenuTest, RefusedMovesAndOtherKeysChangeNothing) {
  OpenIssue(OneArticle(1), NumberedContents(2));
  run.host.Press(kUp);
  run.host.Press("q");
  run.host.Press(std::string_view("\0;", 2));  // F1
  run.host.Press(kDown);
  run.host.Press(kDown);
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  ASSERT_EQ(screens.size(), 7u);
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(screens[i].text, screens[1].text) << i;
  ExpectList(screens[5], 1, 2, 2);
  EXPECT_EQ(screens[6].text, screens[5].text);
}

// A mark over a list cell before every key tells a key that drew the list again from
// one that drew nothing.
TEST_F(ArticleMenuTest, OnlyOrdinaryKeysAndAcceptedMovesDrawTheList) {
  OpenIssue(OneArticle(1), NumberedContents(2));
  const struct {
    std::string_view key;
    bool drawn;
    int selected;
  } keys[] = {
      {kUp, false, 1},                         // refused on the first line
      {"q", true, 1},                          // drawn again, unchanged
      {std::string_view("\0;", 2), false, 1},  // F1
      {kDown, true, 2},
      {kDown, false, 2},  // refused on the last line
  };
  for (const auto& k : keys) run.host.Press(k.key);
  run.MarkBeforeEveryKey(1, 3);
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  ASSERT_EQ(screens.size(), std::size(keys) + 2);  // the issue menu's Enter first
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    SCOPED_TRACE("after key " + std::to_string(i));
    const FrameCopy& s = screens[i + 2];
    EXPECT_EQ(s.Char(1, 3) != ProgramRun::kMark, keys[i].drawn);
    EXPECT_EQ(s.Attr(1, 3), keys[i].selected == 1 ? 13 : 5);
    EXPECT_EQ(s.Attr(1, 4), keys[i].selected == 2 ? 13 : 5);
  }
}

// Drawn or not, every key is read right at the end of a retrace, each a frame later.
TEST_F(ArticleMenuTest, EveryKeyIsReadAsARetraceEnds) {
  OpenIssue(OneArticle(1), NumberedContents(2));
  run.host.Press(kUp);
  run.host.Press(kUp);
  run.host.Press("q");
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  ASSERT_EQ(screens.size(), 5u);
  for (std::size_t i = 1; i < screens.size(); ++i) {
    EXPECT_TRUE(AtRetraceEnd(screens[i].time_us)) << i;
    EXPECT_GT(screens[i].time_us, screens[i - 1].time_us) << i;
  }
}

TEST_F(ArticleMenuTest, EscAndExtendedCode27GoBackToTheIssueMenu) {
  for (const std::string_view leave : {kEsc, std::string_view("\0\x1b", 2)}) {
    ReaderFixture f;
    f.OpenIssue(OneArticle(1), {"the article"});
    f.run.host.Press(leave);
    EXPECT_EQ(f.run.Run(), std::nullopt);
    const FrameCopy& s = f.run.Last();
    EXPECT_EQ(RowText(s, 8, 1, 9), "ZYRAN.001");
    EXPECT_EQ(RowTrimmed(s, 7), "FileName...  Description...");
  }
}

TEST_F(ArticleMenuTest, PagerReturnsToTheSameListAndHighlight) {
  OpenIssue(OneArticle(3), NumberedContents(12));
  run.host.Press(kDown, 11);
  run.host.Press(kEnter);
  run.host.Press(kEsc);
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  ASSERT_EQ(screens.size(), 15u);
  EXPECT_EQ(screens[13].Attr(1, 25), 0x57);  // the pager was on screen
  ExpectList(screens[14], 3, 12, 12);
  // The first drawing cleared in white, the later ones in grey: blanks either way.
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(RowText(screens[14], row), RowText(screens[12], row));
  EXPECT_EQ(screens[14].dac, screens[12].dac);
  EXPECT_FALSE(screens[14].cursor_visible);
}

// Opening an issue sets the console's foreground to white, and the menu's first drawing
// clears the screen in it; the pager's mode set gives back grey for the drawings after it.
// Each visit of the issue starts in white again.
TEST_F(ArticleMenuTest, FirstDrawingOfAVisitClearsInWhiteLaterOnesInGrey) {
  OpenIssue(OneArticle(3), NumberedContents(2));
  run.host.Press(kEnter);  // the pager
  run.host.Press(kEsc);    // back in the menu
  run.host.Press(kEsc);    // the issue menu
  run.host.Press(kEnter);  // the issue again
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  ASSERT_EQ(screens.size(), 6u);
  ASSERT_EQ(screens[2].Attr(1, 25), 0x57);  // the pager
  const struct {
    std::size_t screen;
    std::uint8_t blank;
  } drawings[] = {{1, 0x0F}, {3, 0x07}, {5, 0x0F}};
  for (const auto& d : drawings) {
    SCOPED_TRACE("screen " + std::to_string(d.screen));
    const FrameCopy& s = screens[d.screen];
    ExpectList(s, 1, 2, 1);
    EXPECT_EQ(s.Attr(11, 3), d.blank);  // after the list row's text
    for (int row = 5; row <= 12; ++row) EXPECT_EQ(s.Attr(1, row), d.blank) << row;
    EXPECT_EQ(s.Attr(80, 2), d.blank);  // after the column header
  }
}

TEST_F(ArticleMenuTest, EmptyContentsStillOpensArticleOne) {
  dir.WriteLines("ZYRAN.001", OneArticle(2));
  dir.Write("ZYRAN_C.001", "");
  run.host.Press(kEnter);
  run.host.Press(kDown);
  run.host.Press(kUp);
  run.host.Press(kEnter);
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  ASSERT_EQ(screens.size(), 5u);
  for (int row = 3; row <= 12; ++row) EXPECT_EQ(RowTrimmed(screens[1], row), "") << row;
  EXPECT_EQ(screens[2].text, screens[1].text);
  EXPECT_EQ(screens[3].text, screens[1].text);
  EXPECT_EQ(RowTrimmed(screens[4], 1), "L001");
  EXPECT_EQ(RowTrimmed(screens[4], 2), "L002");
}

TEST_F(ArticleMenuTest, ShorterLineLeavesTheEndOfTheLongerOneAfterScrolling) {
  std::vector<std::string> contents = NumberedContents(11);
  contents[0] = "a long first contents line";
  contents[1] = "short";
  OpenIssue(OneArticle(1), contents);
  run.host.Press(kDown, 10);
  EXPECT_EQ(run.Run(), std::nullopt);
  EXPECT_EQ(RowTrimmed(run.Last(), 3), "shortg first contents line");
}

// The issue menu waits for its key from about 1.85 s of the run; Enter at 2 s fades it
// out, and the article menu fades in from about 2.93 s to 3.85 s.
TEST_F(ArticleMenuTest, KeysTypedWhileTheMenuFadesInAreDiscarded) {
  dir.WriteLines("ZYRAN.001", OneArticle(2));
  dir.WriteLines("ZYRAN_C.001", NumberedContents(2));
  constexpr std::int64_t kTyped = 3'400'000;
  run.host.TypeAt(2'000'000, kEnter);
  run.host.TypeAt(kTyped, kDown);
  run.host.Press(kEnter);
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  ASSERT_GE(screens.size(), 3u);
  ASSERT_GT(screens[1].time_us, kTyped);  // the key came while the menu faded in
  ASSERT_LT(screens[1].time_us - 64 * 1'000'000 / 70, kTyped);
  ExpectList(screens[1], 1, 2, 1);
  EXPECT_EQ(RowTrimmed(run.Last(), 1), "L001");  // Enter opened article 1
}

TEST_F(ArticleMenuTest, ArticleNumberIsTheContentsLine) {
  OpenIssue({"START 2;", "second article", "END 2;", "START 1;", "first article", "END 1;"},
            {"one", "two"});
  run.host.Press(kDown);
  run.host.Press(kEnter);
  EXPECT_EQ(run.Run(), std::nullopt);
  EXPECT_EQ(RowTrimmed(run.Last(), 1), "second article");
  EXPECT_EQ(RowTrimmed(run.Last(), 2), "");
}

}  // namespace
}  // namespace rivex

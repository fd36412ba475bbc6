// The article pager, run as part of the whole program in a fixture folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reader/reader_screens.h"

namespace rivex {
namespace {

using namespace testing;

struct PagerTest : ::testing::Test, ReaderFixture {
  // Rows 1 to 24 show article lines first to last, numbered as TextLine gives them, and
  // nothing below.
  static void ExpectView(const FrameCopy& s, int first, int last) {
    int row = 1;
    for (int k = first; k <= last; ++k, ++row) EXPECT_EQ(RowTrimmed(s, row), TextLine(k)) << row;
    for (; row <= 24; ++row) EXPECT_EQ(RowTrimmed(s, row), "") << row;
  }
  // Whether the pager drew its view for this key: every drawing waits for a retrace, a
  // refused move goes straight back to the key read.
  bool Redrawn(std::size_t key) const {
    return run.host.screens[key].time_us != run.host.screens[key - 1].time_us;
  }
};

TEST_F(PagerTest, StatusRow) {
  OpenArticle(OneArticle(3, "%ISSUE " + std::string(30, 'T') + "cut"));
  EXPECT_EQ(run.Run(), std::nullopt);
  const FrameCopy& s = run.Last();
  EXPECT_EQ(RowText(s, 25), " " + std::string(30, 'T') + "  Rivex 1.O1" + std::string(11, ' ') +
                                "Up/Dn scroll  ESC quit    ");
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(s.Attr(c, 25), 0x57) << c;
  ExpectView(s, 1, 3);
  EXPECT_EQ(s.Attr(1, 1), 7);
  EXPECT_FALSE(s.cursor_visible);
}

TEST_F(PagerTest, StatusRowShowsTheFileNameWithoutATitleLine) {
  OpenArticle(OneArticle(3));
  EXPECT_EQ(run.Run(), std::nullopt);
  EXPECT_EQ(RowText(run.Last(), 25, 1, 12), " ZYRAN.001  ");
}

TEST_F(PagerTest, ShowsTheLinesBetweenTheMarkers) {
  std::vector<std::string> issue;
  for (int k = 1; k <= 20; ++k) issue.push_back(TextLine(k));
  issue[9] = "START 1;";
  issue[14] = "END 1;";
  OpenArticle(issue);
  EXPECT_EQ(run.Run(), std::nullopt);
  ExpectView(run.Last(), 11, 14);
}

TEST_F(PagerTest, WithoutAStartMarkerTheArticleRunsFromLineOneToTheEndLine) {
  std::vector<std::string> issue;
  for (int k = 1; k <= 30; ++k) issue.push_back(TextLine(k));
  issue[19] = "END 1;";
  OpenArticle(issue);
  EXPECT_EQ(run.Run(), std::nullopt);
  const FrameCopy& s = run.Last();
  for (int row = 1; row <= 19; ++row) EXPECT_EQ(RowTrimmed(s, row), TextLine(row));
  EXPECT_EQ(RowTrimmed(s, 20), "END 1;");
  EXPECT_EQ(RowTrimmed(s, 21), "");
}

TEST_F(PagerTest, EmptyArticlesShowNothingAndOnlyEscActs) {
  const std::vector<std::vector<std::string>> issues = {
      {"START 1;", "END 1;", "after"},            // END right after START
      {"before", "END 1;", "START 1;", "after"},  // END before START
      {"START 1;", "text with no end"},           // no END marker
      {"no markers at all"},
  };
  for (const auto& issue : issues) {
    SCOPED_TRACE(issue.front());
    ReaderFixture f;
    f.OpenArticle(issue);
    for (const std::string_view key : {kUp, kDown, kPageUp, kPageDown}) f.run.host.Press(key);
    f.run.host.Press(kEsc);
    EXPECT_EQ(f.run.Run(), std::nullopt);
    const auto& screens = f.run.host.screens;
    ASSERT_EQ(screens.size(), 8u);
    ExpectView(screens[2], 1, 0);
    for (std::size_t i = 3; i <= 6; ++i) EXPECT_EQ(screens[i].time_us, screens[2].time_us) << i;
    EXPECT_EQ(RowTrimmed(screens[7], 3), "the article");  // back in the article menu
  }
}

TEST_F(PagerTest, TwentyFourLinesFillTheViewAndCannotMove) {
  OpenArticle(OneArticle(24));
  for (const std::string_view key : {kDown, kPageDown, kUp, kPageUp}) run.host.Press(key);
  EXPECT_EQ(run.Run(), std::nullopt);
  ASSERT_EQ(run.host.screens.size(), 7u);
  ExpectView(run.host.screens[2], 1, 24);
  for (std::size_t i = 3; i <= 6; ++i) {
    EXPECT_FALSE(Redrawn(i)) << i;
    ExpectView(run.host.screens[i], 1, 24);
  }
}

TEST_F(PagerTest, ThirtyLinesPageDownAndUp) {
  OpenArticle(OneArticle(30));
  run.host.Press(kPageDown);
  run.host.Press(kPageUp);
  EXPECT_EQ(run.Run(), std::nullopt);
  ExpectView(run.host.screens[3], 7, 30);
  ExpectView(run.host.screens[4], 1, 24);
}

TEST_F(PagerTest, HundredLinesPageByPage) {
  OpenArticle(OneArticle(100));
  run.host.Press(kPageDown, 5);
  run.host.Press(kPageUp, 5);
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  ASSERT_EQ(screens.size(), 13u);
  const int tops[] = {1, 25, 49, 73, 77, 77, 53, 29, 5, 1, 1};
  for (std::size_t i = 0; i < std::size(tops); ++i) {
    SCOPED_TRACE("after " + std::to_string(i) + " keys");
    ExpectView(screens[2 + i], tops[i], tops[i] + 23);
  }
  EXPECT_FALSE(Redrawn(7));   // Page Down at the end
  EXPECT_FALSE(Redrawn(12));  // Page Up at the top
}

TEST_F(PagerTest, LineMovesAndTheirLimits) {
  OpenArticle(OneArticle(26));
  run.host.Press(kUp);                         // on line 1: refused
  run.host.Press(kDown);                       // 2 to 25
  run.host.Press(kDown);                       // 3 to 26
  run.host.Press(kDown);                       // the last line on row 24: refused
  run.host.Press(kUp);                         // 2 to 25
  run.host.Press("a");                         // redrawn, unchanged
  run.host.Press(std::string_view("\0G", 2));  // Home: ignored
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  ASSERT_EQ(screens.size(), 10u);
  const int tops[] = {1, 1, 2, 3, 3, 2, 2, 2};
  const bool redrawn[] = {true, false, true, true, false, true, true, false};
  for (std::size_t i = 0; i < std::size(tops); ++i) {
    SCOPED_TRACE("after " + std::to_string(i) + " keys");
    ExpectView(screens[2 + i], tops[i], tops[i] + 23);
    if (i > 0) {
      EXPECT_EQ(Redrawn(2 + i), redrawn[i]);
    }
  }
}

TEST_F(PagerTest, ColourOfTheLastRowSpreadsAfterTheFirstRedraw) {
  std::vector<std::string> issue = OneArticle(30);
  issue[24] = "~12" + TextLine(24);  // article line 24, the last row of the first page
  OpenArticle(issue);
  std::optional<FrameCopy> fading;
  run.host.on_present = [&](const Frame& frame) {
    const FrameCopy f(frame);
    if (!fading && f.Attr(1, 25) == 0x57 && f.Char(1, 1) == 'L') fading.emplace(f);
  };
  EXPECT_EQ(run.Run(), std::nullopt);
  ASSERT_TRUE(fading.has_value());
  EXPECT_LT(fading->dac[3 * 7], run.Last().dac[3 * 7]);  // still fading in
  EXPECT_EQ(fading->Attr(1, 1), 7);
  EXPECT_EQ(fading->Attr(1, 23), 7);
  EXPECT_EQ(fading->Attr(1, 24), 12);
  ExpectView(run.Last(), 1, 24);
  EXPECT_EQ(run.Last().Attr(1, 1), 12);
  EXPECT_EQ(run.Last().Attr(1, 23), 12);
  EXPECT_EQ(run.Last().Attr(1, 24), 12);
}

// Each row of a redraw is blanked in the colour the row before it left (for the first row,
// the colour the last drawing left), then written from its own first code on.
TEST_F(PagerTest, RedrawBlanksEachRowInTheColourInForce) {
  OpenArticle(
      {"START 1;", "~12" + TextLine(1), TextLine(2), TextLine(3) + "~14", TextLine(4), "END 1;"});
  EXPECT_EQ(run.Run(), std::nullopt);
  const FrameCopy& s = run.host.screens[2];
  ExpectView(s, 1, 4);
  const struct {
    int row;
    std::uint8_t text, blank;
  } rows[] = {
      {1, 12, 14},  // blanked in the 14 that ended the first page, then coded 12
      {2, 12, 12},
      {3, 12, 12},  // the code at its end changes only what comes after it
      {4, 14, 14},
  };
  for (const auto& r : rows) {
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(s.Attr(c, r.row), r.text) << r.row << "," << c;
    for (int c = 5; c <= 80; ++c) EXPECT_EQ(s.Attr(c, r.row), r.blank) << r.row << "," << c;
  }
  EXPECT_EQ(s.Attr(1, 5), 7);  // below the article: as the clear left it
}

// The pager waits for the end of the retrace in which its fade-in ends, and its first
// redraw for the end of the next: the faded-in first page stands on show for one frame.
TEST_F(PagerTest, FirstRedrawWaitsForTheRetraceAfterTheFadeIn) {
  std::vector<std::string> issue = OneArticle(30);
  issue[24] = "~12" + TextLine(24);  // the first page's last row: the redraw shows row 1 in 12
  OpenArticle(issue);
  std::int64_t last_palette_write = -1;
  run.machine.vga.on_out = [&](std::uint16_t port, std::uint8_t) {
    if (port == Vga::kDacData && run.host.screens.size() == 2) {
      last_palette_write = run.machine.NowUs();
    }
  };
  struct Shown {
    std::int64_t time_us;
    std::uint8_t attr;
    std::array<std::uint8_t, 768> dac;
  };
  std::vector<Shown> shown;
  run.host.on_present = [&](const Frame& frame) {
    const FrameCopy f(frame);
    if (run.host.screens.size() == 2) shown.push_back({f.time_us, f.Attr(1, 1), f.dac});
  };
  EXPECT_EQ(run.Run(), std::nullopt);
  ASSERT_GE(last_palette_write, 0);
  const std::int64_t read_at = run.host.screens[2].time_us;
  EXPECT_TRUE(AtRetraceEnd(read_at));
  EXPECT_EQ(Machine::FrameAt(read_at), Machine::FrameAt(last_palette_write) + 1);
  const auto first_of_frame = std::find_if(shown.begin(), shown.end(), [&](const Shown& f) {
    return Machine::FrameAt(f.time_us) == Machine::FrameAt(read_at);
  });
  ASSERT_NE(first_of_frame, shown.end());
  EXPECT_LT(first_of_frame->time_us, read_at);
  EXPECT_EQ(first_of_frame->dac, run.Last().dac);  // faded in
  EXPECT_EQ(first_of_frame->attr, 7);              // the first page, not yet redrawn
  EXPECT_EQ(run.Last().Attr(1, 1), 12);
}

TEST_F(PagerTest, ColourCarriesOnAfterTheCodedLineLeavesTheView) {
  std::vector<std::string> issue = OneArticle(30);
  issue[1] = "~12" + TextLine(1);
  issue[3] = "~1" + TextLine(3) + "~";  // "~1L" is no code; the lone "~" at the end neither
  OpenArticle(issue);
  run.host.Press(kDown);
  EXPECT_EQ(run.Run(), std::nullopt);
  const FrameCopy& first = run.host.screens[2];
  EXPECT_EQ(RowTrimmed(first, 1), "L001");
  EXPECT_EQ(RowTrimmed(first, 3), "~1L003~");
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(first.Attr(1, row), 12) << row;
  const FrameCopy& moved = run.Last();
  EXPECT_EQ(RowTrimmed(moved, 1), "L002");
  EXPECT_EQ(RowTrimmed(moved, 2), "~1L003~");
  EXPECT_EQ(RowTrimmed(moved, 24), "L025");
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(moved.Attr(1, row), 12) << row;
}

TEST_F(PagerTest, LongLastRowRunsOntoTheStatusRow) {
  std::vector<std::string> issue = OneArticle(24);
  issue[24] = std::string(80, 'x') + std::string(20, 'y');
  OpenArticle(issue);
  EXPECT_EQ(run.Run(), std::nullopt);
  const FrameCopy& s = run.Last();
  EXPECT_EQ(RowText(s, 24), std::string(80, 'x'));
  EXPECT_EQ(RowText(s, 25, 1, 20), std::string(20, 'y'));
  EXPECT_EQ(s.Attr(1, 25), 7);
  EXPECT_EQ(s.Attr(20, 25), 7);
  EXPECT_EQ(s.Attr(21, 25), 0x57);
  EXPECT_EQ(RowText(s, 25, 34, 43), "Rivex 1.O1");
}

TEST_F(PagerTest, RunsInAWindowOfRowsOneTo24) {
  OpenArticle(OneArticle(3));
  run.host.Press(kEsc);
  std::vector<WindowBounds> windows;
  run.host.on_key_wait = [&](std::size_t) { windows.push_back(run.machine.console.ScreenWindow); };
  EXPECT_EQ(run.Run(), std::nullopt);
  ASSERT_EQ(windows.size(), 4u);
  EXPECT_EQ(windows[2].top, 0);
  EXPECT_EQ(windows[2].bottom, 23);
  EXPECT_EQ(windows[2].right, 79);
  EXPECT_EQ(windows[3].bottom, 24);  // the article menu has the whole screen again
  EXPECT_EQ(run.host.screens[2].cursor_row, 0);
  EXPECT_EQ(run.host.screens[2].cursor_column, 0);
}

TEST_F(PagerTest, EveryOpeningReadsTheIssueFileAgain) {
  OpenArticle(OneArticle(2));
  run.host.Press(kEsc);
  run.host.Press(kEnter);
  run.host.on_key_wait = [&](std::size_t key) {
    if (key == 3) dir.WriteLines("ZYRAN.001", {"START 1;", "changed", "lines", "END 1;"});
  };
  EXPECT_EQ(run.Run(), std::nullopt);
  ExpectView(run.host.screens[2], 1, 2);
  EXPECT_EQ(RowTrimmed(run.Last(), 1), "changed");
  EXPECT_EQ(RowTrimmed(run.Last(), 2), "lines");
}

TEST_F(PagerTest, KeysTypedWhileThePagerFadesInAreDiscarded) {
  OpenArticle(OneArticle(30));
  std::optional<std::int64_t> fade_in_start;
  run.host.on_present = [&](const Frame& frame) {
    const FrameCopy f(frame);
    if (!fade_in_start && f.Attr(1, 25) == 0x57 && f.Char(1, 1) == 'L') {
      fade_in_start = f.time_us;
      run.host.TypeAt(f.time_us + 300'000, kDown);
    }
  };
  run.host.Press(kPageUp);
  EXPECT_EQ(run.Run(), std::nullopt);
  ASSERT_TRUE(fade_in_start.has_value());
  ExpectView(run.host.screens[2], 1, 24);
}

// A Down typed while the view is drawn again for the Down before it is gone by the time
// the next key is read.
TEST_F(PagerTest, KeysTypedWhileTheViewIsRedrawnAreDiscarded) {
  OpenArticle(OneArticle(30));
  run.host.Press(kDown);
  bool armed = false;
  std::optional<std::int64_t> typed;
  run.host.on_key_wait = [&](std::size_t key) { armed = key == 2; };
  run.host.on_present = [&](const Frame& frame) {
    if (!armed) return;
    armed = false;  // the first frame of the redraw's retrace wait
    typed = frame.time_us + 100;
    run.host.TypeAt(*typed, kDown);
  };
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  ASSERT_EQ(screens.size(), 4u);
  ASSERT_TRUE(typed.has_value());
  ASSERT_GT(*typed, screens[2].time_us);
  ASSERT_LT(*typed, screens[3].time_us);
  ExpectView(screens[3], 2, 25);
}

TEST_F(PagerTest, AnArticleOfMoreThan5000LinesShowsItsFirst5000) {
  OpenArticle(OneArticle(5010));
  run.host.Press(kPageDown, 209);
  run.host.Press(kDown);
  EXPECT_EQ(run.Run(), std::nullopt);
  const auto& screens = run.host.screens;
  ExpectView(screens[screens.size() - 2], 4977, 5000);
  ExpectView(screens.back(), 4977, 5000);
  EXPECT_FALSE(Redrawn(screens.size() - 1));
}

TEST_F(PagerTest, LineCopiesGoBackWhenThePagerReturns) {
  // Each opening takes 300 copies of 201 bytes, 60,300 of the 100,000-byte heap.
  std::vector<std::string> issue = OneArticle(300);
  for (int k = 1; k <= 300; ++k) issue[k] = TextLine(k) + std::string(196, '.');
  OpenArticle(issue);
  for (int visit = 0; visit < 3; ++visit) {
    run.host.Press(kEsc);
    run.host.Press(kEnter);
  }
  std::vector<std::int64_t> free;
  run.host.on_key_wait = [&](std::size_t) { free.push_back(run.machine.dos.FreeMemory()); };
  EXPECT_EQ(run.Run(), std::nullopt);
  ASSERT_EQ(free.size(), 9u);
  for (std::size_t i = 2; i < free.size(); i += 2) {
    EXPECT_EQ(free[i], 100000 - 60300) << i;  // in the pager
    EXPECT_EQ(free[i + 1 < free.size() ? i + 1 : i - 1], 100000) << i;
  }
  EXPECT_EQ(RowText(run.Last(), 1, 1, 4), "L001");
}

}  // namespace
}  // namespace rivex

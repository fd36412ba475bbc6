// The pen that the text rows and the terminal's frames set colours with: only what differs
// from the colours in force, a blank's background alone, the blink where each puts it.
#include "hosts/encode/text_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivex {
namespace {

TEST(SgrPen, ACellSetsOnlyTheColoursThatDifferAndABlankOnlyItsBackground) {
  constexpr Rgb kGrey{170, 170, 170}, kBlue{0, 0, 170};
  const GlyphCell grey_a{'a', kGrey, kBlack, false};
  const GlyphCell blinking_on_blue{'b', kGrey, kBlue, true};
  const GlyphCell blue_blank{' ', kBlack, kBlue, false};
  using BlinkAt = SgrPen::BlinkAt;
  struct Case {
    const char* what;
    // The state before the first cell, as foreground, background and blink; {} knows none of them,
    // so a first cell that is not a blank sets all three.
    SgrPen pen;
    std::vector<GlyphCell> cells;
    BlinkAt blink_at;
    // The output of all the cells together: 38;2 sets the foreground, 48;2 the background, 5 turns
    // blink on and 25 off.
    const char* want;
  };
  const Case cases[] = {
      {"nothing known", {}, {grey_a}, BlinkAt::kLast, "\x1b[38;2;170;170;170;48;2;0;0;0;25m"},
      {"nothing known, blink before the background",
       {},
       {grey_a},
       BlinkAt::kBeforeBackground,
       "\x1b[38;2;170;170;170;25;48;2;0;0;0m"},
      {"the same cell again",
       {},
       {grey_a, grey_a},
       BlinkAt::kLast,
       "\x1b[38;2;170;170;170;48;2;0;0;0;25m"},
      {"the colours in force", {kGrey, kBlack, false}, {grey_a}, BlinkAt::kLast, ""},
      {"another background and blink",
       {kGrey, kBlack, false},
       {blinking_on_blue},
       BlinkAt::kLast,
       "\x1b[48;2;0;0;170;5m"},
      {"the same, blink first",
       {kGrey, kBlack, false},
       {blinking_on_blue},
       BlinkAt::kBeforeBackground,
       "\x1b[5;48;2;0;0;170m"},
      {"a blank sets its background only", {}, {blue_blank}, BlinkAt::kLast, "\x1b[48;2;0;0;170m"},
      {"a blank takes no foreground from the pen",
       {},
       {blue_blank, GlyphCell{'c', kBlack, kBlue, false}},
       BlinkAt::kLast,
       "\x1b[48;2;0;0;170m\x1b[38;2;0;0;0;25m"},
      {"a blank on the background in force, whatever its foreground",
       {kGrey, kBlue, true},
       {blue_blank},
       BlinkAt::kLast,
       ""},
  };
  for (const Case& c : cases) {
    SgrPen pen = c.pen;
    std::string out;
    // One pen runs through all the cells, so what a cell writes depends on those before it. After
    // the blue blank, which writes only 48;2;0;0;170, the c leaves out the background but still
    // sets black and 25, though the blank was black and steady too.
    for (const GlyphCell& cell : c.cells) pen.Take(out, cell, AppendTrueColour, c.blink_at);
    EXPECT_EQ(out, c.want) << c.what;
    // Holds even when nothing was written: in the last case the pen starts grey and blinking, yet
    // counts as showing a black, steady blank because the backgrounds match.
    EXPECT_TRUE(pen.Shows(c.cells.back())) << c.what;
  }
}

}  // namespace
}  // namespace rivex

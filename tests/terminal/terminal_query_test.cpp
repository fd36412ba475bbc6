// What the terminal says it can do, read from its answers as real terminals give them, and
// what the environment names: the colour depth and the way of drawing the picture.
#include "hosts/terminal/terminal_query.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/terminal/colour_depth.h"
#include "hosts/terminal/terminal_host.h"

namespace rivex {
namespace {

// The four flags are set by position, so their order here must match every row of the table. The
// two sizes are width first, while the reports they come from give the height first: "6;13;6t" is
// a cell of {6, 13}. A row that leaves them out expects the default size, so it also checks that
// no size was taken from the answer.
struct AnswerCase {
  const char* terminal;
  std::string answers;
  bool truecolour, kitty, sixel, complete;
  CellSize cell = {}, text_area = {};
};

// An answer is complete once the device attributes reply has come with its closing c; the row cut
// short at "?62;" has its colour already read but is not complete. Sixel is attribute 4 as a whole
// number in that reply: "?62;4c" has it, "?64;44c" does not. Sizes of zero or with no digits count
// as not reported.
const AnswerCase kAnswers[] = {
    {"xterm as a VT340", "\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?63;1;2;4;6;9;15;16;22;28c", true, false,
     true, true},
    {"kitty", "\x1bP1$r38:2:1:2:3m\x1b\\\x1b_Gi=31;OK\x1b\\\x1b[?62;c", true, true, false, true},
    {"a terminal that reports the colour with semicolons",
     "\x1bP1$r0;38;2;1;2;3m\x1b\\\x1b[?62;22c", true, false, false, true},
    {"a kitty graphics error", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;4c", false, false, true,
     true},
    {"konsole, refusing the colour report", "\x1bP0$r\x1b\\\x1b[?62;22c", false, false, false,
     true},
    {"a colour it kept in 256 entries", "\x1bP1$r0;38;5;16m\x1b\\\x1b[?64;44c", false, false, false,
     true},
    {"tmux", "\x1b[?1;2c", false, false, false, true},
    {"the Linux console", "\x1b[?6c", false, false, false, true},
    {"keys typed meanwhile", "q\x1b[A\x1bP1$r38:2:1:2:3m\x1b\\x\x1b[?62;4c", true, false, true,
     true},
    {"no answer at all", "", false, false, false, false},
    {"an answer cut short", "\x1bP1$r38:2:1:2:3m\x1b\\\x1b[?62;", true, false, false, false},
    // As installed it refuses its window reports; allowed, it gives both sizes.
    {"xterm as a VT340 with window reports allowed",
     "\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[6;13;6t\x1b[4;325;480t\x1b[?63;1;2;4;6;9;15;16;22;28c",
     true,
     false,
     true,
     true,
     {6, 13},
     {480, 325}},
    {"kitty with its sizes",
     "\x1bP1$r38:2:1:2:3m\x1b\\\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[4;500;800t\x1b[?62;c",
     true,
     true,
     false,
     true,
     {10, 20},
     {800, 500}},
    {"a terminal that reports only its text area",
     "\x1b[4;400;640t\x1b[?62;4c",
     false,
     false,
     true,
     true,
     {},
     {640, 400}},
    {"sizes of nothing, and the size in cells", "\x1b[6;0;0t\x1b[4;;t\x1b[8;25;80t\x1b[?62;4c",
     false, false, true, true},
    {"a cell size, then nothing", "\x1b[6;16;8t\x1b[?6", false, false, false, false, {8, 16}},
};

TEST(TerminalQuery, AnswersAreReadWholeOrInPieces) {
  for (const AnswerCase& c : kAnswers) {
    for (const bool in_pieces : {false, true}) {
      // A new reader for each pass, so that nothing read from one case or one way of feeding can
      // make the next one pass.
      AnswerReader reader;
      if (in_pieces) {
        // One byte at a time splits each sequence at every place it can be split, so the reader
        // has to keep its state between calls. With the empty answer this loop feeds nothing at
        // all, and the result must still be the incomplete one.
        for (const char byte : c.answers) reader.Feed(std::string(1, byte));
      } else {
        reader.Feed(c.answers);
      }
      const TerminalAnswers& a = reader.answers();
      const std::string what = std::string(c.terminal) + (in_pieces ? ", byte by byte" : "");
      EXPECT_EQ(a.truecolour, c.truecolour) << what;
      EXPECT_EQ(a.kitty_graphics, c.kitty) << what;
      EXPECT_EQ(a.sixel, c.sixel) << what;
      EXPECT_EQ(a.complete, c.complete) << what;
      EXPECT_EQ(a.cell, c.cell) << what;
      EXPECT_EQ(a.text_area, c.text_area) << what;
    }
  }
}

// The questions show nothing: a string or a sequence each, and the colour put back.
TEST(TerminalQuery, TheQuestionsEndWithTheDeviceAttributesAndResetTheColour) {
  const std::string q = TerminalQuestions();
  EXPECT_TRUE(q.ends_with("\x1b[c"));
  EXPECT_NE(q.find("\x1b[16t"), std::string_view::npos);
  EXPECT_NE(q.find("\x1b[14t"), std::string_view::npos);
  EXPECT_NE(q.find("\x1b[0m"), std::string_view::npos);
  for (const char c : q) EXPECT_TRUE(c == '\x1b' || (c >= 0x20 && c < 0x7F)) << int(c);
}

// Only what the environment leaves open is asked; the device attributes always end the
// round, so that their answer says it is complete.
TEST(TerminalQuery, OnlyTheQuestionsTheEnvironmentLeavesOpenAreAsked) {
  // The colour question asks for the current SGR setting, which shows whether a true colour set
  // just before was kept as it was.
  constexpr std::string_view kColour = "\x1bP$qm\x1b\\";
  constexpr std::string_view kKitty = "\x1b_Gi=31";
  // Both size questions in one string: they must stand side by side, the cell before the text
  // area, and they are asked or left out together.
  constexpr std::string_view kCell = "\x1b[16t\x1b[14t";
  struct Case {
    TerminalUnknowns unknown;
    bool colour, kitty, cell;
  };
  // The first three flags are colour, graphics and cell. Rows that give only three leave the
  // multiplexer flag at its default; the last row sets it, and the kitty question goes although
  // graphics is still open.
  const Case cases[] = {
      {{true, true, true}, true, true, true},     {{false, true, true}, false, true, true},
      {{true, false, false}, true, false, false}, {{true, false, true}, true, false, true},
      {{false, false, true}, false, false, true}, {{false, false, false}, false, false, false},
      // Behind tmux or screen an APC string would become its title: no kitty question.
      {{true, true, true, true}, true, false, true},
  };
  for (const Case& c : cases) {
    const std::string q = TerminalQuestions(c.unknown);
    const std::string what = std::string("colour ") + (c.unknown.colour ? "open" : "known") +
                             ", graphics " + (c.unknown.graphics ? "open" : "known") + ", cell " +
                             (c.unknown.cell ? "open" : "known");
    // Comparing found with expected checks both ways: a question that is open must be there, and
    // one already settled must not be.
    EXPECT_EQ(q.find(kColour) != std::string::npos, c.colour) << what;
    EXPECT_EQ(q.find(kKitty) != std::string::npos, c.kitty) << what;
    EXPECT_EQ(q.find(kCell) != std::string::npos, c.cell) << what;
    EXPECT_TRUE(q.ends_with("\x1b[c")) << what;
    // The first match is also the last three bytes, so the question is asked exactly once. A
    // second one earlier in the round would bring an answer that marks it complete while other
    // answers are still to come.
    EXPECT_EQ(q.find("\x1b[c"), q.size() - 3) << what;
  }
}

// The name has to be whole or be followed by a separator: "screen.xterm-256color" and
// "tmux-256color" count, while "screensaver" and "tmuxish" only begin the same way and do not.
TEST(TerminalQuery, TmuxAndScreenAreKnownByTheirTermNames) {
  for (const char* term : {"screen", "screen-256color", "screen.xterm-256color", "tmux",
                           "tmux-256color"}) {
    EXPECT_TRUE(IsMultiplexer(term)) << term;
    EXPECT_TRUE(TerminalHost::OptionsFrom({nullptr, nullptr, term}, nullptr).multiplexer) << term;
  }
  for (const char* term : {"xterm-256color", "screensaver", "tmuxish", "xterm-kitty", ""}) {
    EXPECT_FALSE(IsMultiplexer(term)) << term;
  }
  // getenv gives null for an unset TERM, so null has to be accepted and means no multiplexer.
  EXPECT_FALSE(IsMultiplexer(nullptr));
}

// The cell's own size first, then the text area's shared among the cells, then the
// window's as the kernel holds it (xterm's counts a border of two pixels around the text).
TEST(TerminalQuery, TheCellSizeFromTheBestAnswerThereIs) {
  struct Case {
    const char* what;
    CellSize cell, text_area;
    int columns, rows, pixel_width, pixel_height;
    CellSize want;
  };
  // Shares are rounded down: 1000 / 120 and 700 / 40 give 8 and 17, and 484 / 80 and 329 / 25 give
  // 6 and 13, which drops xterm's border. The 800x600 window in the first two rows would give
  // 10x24, so it shows when the wrong source is used. In the last row 79 / 80 is 0, and the whole
  // size is given up although the height alone would come to 16.
  const Case cases[] = {
      {"the cell reported", {9, 18}, {640, 400}, 80, 25, 800, 600, {9, 18}},
      {"the text area reported", {}, {640, 400}, 80, 25, 800, 600, {8, 16}},
      {"a text area of part pixels", {}, {1000, 700}, 120, 40, 0, 0, {8, 17}},
      {"the window, as xterm tells the kernel", {}, {}, 80, 25, 484, 329, {6, 13}},
      {"nothing", {}, {}, 80, 25, 0, 0, {}},
      {"a window of fewer pixels than cells", {}, {}, 80, 25, 79, 400, {}},
  };
  for (const Case& c : cases) {
    // The answers are filled in by hand, without a reader, so a failure here lies in the choice of
    // source or the division and not in the parsing.
    TerminalAnswers answers;
    answers.cell = c.cell;
    answers.text_area = c.text_area;
    EXPECT_EQ(CellSizeFrom(answers, c.columns, c.rows, c.pixel_width, c.pixel_height), c.want)
        << c.what;
  }
}

TEST(TerminalQuery, RivexGraphicsNamesTheWayOfDrawingOrNothing) {
  EXPECT_EQ(ForcedGraphics("kitty"), Graphics::kKitty);
  EXPECT_EQ(ForcedGraphics("sixel"), Graphics::kSixel);
  EXPECT_EQ(ForcedGraphics("blocks"), Graphics::kBlocks);
  // Names match exactly, with no folding of case and no trimming of spaces. The cast is needed
  // because a bare nullptr among string literals would leave the list without one common type.
  for (const char* other : {"", "Kitty", "pixels", "sixel ", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(ForcedGraphics(other), std::nullopt) << (other ? other : "unset");
  }
  // The terminal's word otherwise: kitty graphics before sixel.
  TerminalAnswers both;
  // Both flags are set first and then kitty's is cleared, so the same answers show the preference
  // and what comes next. With neither flag the result is blocks, so there is a way of drawing for
  // any answers.
  both.kitty_graphics = both.sixel = true;
  EXPECT_EQ(GraphicsFromAnswers(both), Graphics::kKitty);
  both.kitty_graphics = false;
  EXPECT_EQ(GraphicsFromAnswers(both), Graphics::kSixel);
  EXPECT_EQ(GraphicsFromAnswers({}), Graphics::kBlocks);
}

TEST(TerminalQuery, TheHostTakesRivexGraphicsFromTheEnvironment) {
  const char* was = std::getenv("RIVEX_GRAPHICS");
  // The value is copied before setenv, which may invalidate what getenv returned. After that the
  // old pointer serves only to tell a variable that was unset from one that was empty.
  const std::string saved = was ? was : "";
  setenv("RIVEX_GRAPHICS", "sixel", 1);
  EXPECT_EQ(TerminalHost::OptionsFromEnvironment().graphics, Graphics::kSixel);
  unsetenv("RIVEX_GRAPHICS");
  EXPECT_EQ(TerminalHost::OptionsFromEnvironment().graphics, std::nullopt);
  // The environment belongs to the whole process, so later tests would see a change left behind.
  // The checks above are EXPECT and not ASSERT, so a failure still reaches this line.
  if (was) setenv("RIVEX_GRAPHICS", saved.c_str(), 1);
}

// A value of ours that names nothing is ignored, and said so in one line each, the value
// shown as text whatever bytes it holds and cut when long; an empty one is as unset.
TEST(TerminalHost, ValuesThatNameNothingAreIgnoredWithAComplaint) {
  const std::string colour_tail = " names no colour depth (truecolor, 256 or 16); it is ignored";
  const std::string graphics_tail =
      " names no way of drawing pictures (kitty, sixel or blocks); it is ignored";
  // The table keeps only a pointer into this string, so it has to outlive the cases. Its 100
  // characters are shown as the first 64 and three dots.
  const std::string long_value(100, 'x');
  struct Case {
    const char *rivex_color, *colorterm, *rivex_graphics;
    std::optional<ColourDepth> colour;
    std::optional<Graphics> graphics;
    std::vector<std::string> complaints;
  };
  // Escape and BEL are each shown as "?", so a value cannot act on the terminal it is printed to;
  // each byte that is not UTF-8 becomes U+FFFD. A RIVEX_COLOR that names nothing still lets
  // COLORTERM decide, as in the second row, and the colour's complaint comes before the graphics'
  // one.
  const Case cases[] = {
      {"foo",
       nullptr,
       nullptr,
       std::nullopt,
       std::nullopt,
       {"rivex: RIVEX_COLOR=foo" + colour_tail}},
      {"foo",
       "truecolor",
       nullptr,
       ColourDepth::kTrueColour,
       std::nullopt,
       {"rivex: RIVEX_COLOR=foo" + colour_tail}},
      {nullptr,
       nullptr,
       "foo",
       std::nullopt,
       std::nullopt,
       {"rivex: RIVEX_GRAPHICS=foo" + graphics_tail}},
      {"Truecolor",
       nullptr,
       "sixel ",
       std::nullopt,
       std::nullopt,
       {"rivex: RIVEX_COLOR=Truecolor" + colour_tail,
        "rivex: RIVEX_GRAPHICS=sixel " + graphics_tail}},
      {"\x1b]2;owned\a",
       nullptr,
       "\xff\xfe",
       std::nullopt,
       std::nullopt,
       {"rivex: RIVEX_COLOR=?]2;owned?" + colour_tail,
        "rivex: RIVEX_GRAPHICS=\xef\xbf\xbd\xef\xbf\xbd" + graphics_tail}},
      {long_value.c_str(),
       nullptr,
       nullptr,
       std::nullopt,
       std::nullopt,
       {"rivex: RIVEX_COLOR=" + long_value.substr(0, 64) + "..." + colour_tail}},
      {"256", nullptr, "kitty", ColourDepth::k256, Graphics::kKitty, {}},
      {"", nullptr, "", std::nullopt, std::nullopt, {}},
      {nullptr, nullptr, nullptr, std::nullopt, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    const TerminalHost::Options options =
        TerminalHost::OptionsFrom({c.rivex_color, c.colorterm, "xterm"}, c.rivex_graphics);
    const std::string what = std::string(c.rivex_color ? c.rivex_color : "-") + " " +
                             (c.rivex_graphics ? c.rivex_graphics : "-");
    EXPECT_EQ(options.colour, c.colour) << what;
    EXPECT_EQ(options.graphics, c.graphics) << what;
    // Whole lists are compared, so an extra complaint fails as well as a missing one, and so does
    // a changed order.
    EXPECT_EQ(options.complaints, c.complaints) << what;
  }
}

TEST(ColourDepth, TheEnvironmentNamesTheDepthInItsOrder) {
  struct Case {
    const char *rivex_color, *colorterm, *term;
    std::optional<ColourDepth> announced;
    ColourDepth fallback;
  };
  // RIVEX_COLOR goes before COLORTERM: "256" wins over "truecolor". The fallback depends on TERM
  // alone and is worked out even when a depth was announced; it is 256 for the names with
  // "256color" and 16 for the others, a missing TERM included.
  const Case cases[] = {
      {nullptr, "truecolor", "xterm-256color", ColourDepth::kTrueColour, ColourDepth::k256},
      {nullptr, "24bit", "xterm", ColourDepth::kTrueColour, ColourDepth::k16},
      {"256", "truecolor", "xterm", ColourDepth::k256, ColourDepth::k16},
      {"16", nullptr, "xterm-256color", ColourDepth::k16, ColourDepth::k256},
      {"truecolor", nullptr, "linux", ColourDepth::kTrueColour, ColourDepth::k16},
      {"lots", nullptr, "linux", std::nullopt, ColourDepth::k16},
      {nullptr, "yes", "screen-256color", std::nullopt, ColourDepth::k256},
      {nullptr, nullptr, nullptr, std::nullopt, ColourDepth::k16},
  };
  for (const Case& c : cases) {
    const ColourEnvironment env{c.rivex_color, c.colorterm, c.term};
    const std::string what = std::string(c.rivex_color ? c.rivex_color : "-") + " " +
                             (c.colorterm ? c.colorterm : "-") + " " + (c.term ? c.term : "-");
    EXPECT_EQ(AnnouncedColourDepth(env), c.announced) << what;
    EXPECT_EQ(FallbackColourDepth(env), c.fallback) << what;
  }
}

TEST(ColourDepth, TheSgrOfEachDepth) {
  struct Case {
    ColourDepth depth;
    Rgb colour;
    const char *fg, *bg;
  };
  // In 256 colours {175, 0, 0} is level 3 of red in the cube, 16 + 36 * 3 = 124, and grey 128 is
  // step 12 of the grey ramp, 232 + 12 = 244. In 16 colours the bright foregrounds start at 90, so
  // bright yellow is 93.
  const Case cases[] = {
      {ColourDepth::kTrueColour, {1, 2, 3}, "38;2;1;2;3", "48;2;1;2;3"},
      {ColourDepth::k256, {175, 0, 0}, "38;5;124", "48;5;124"},
      {ColourDepth::k256, {128, 128, 128}, "38;5;244", "48;5;244"},
      {ColourDepth::k16, {170, 85, 0}, "33", "43"},
      // backgrounds have only the first eight: bright yellow is nearest to light grey
      {ColourDepth::k16, {255, 255, 85}, "93", "47"},
      {ColourDepth::k16, {0, 0, 100}, "34", "44"},
  };
  for (const Case& c : cases) {
    std::string fg, bg;
    // The colour is first reduced to what the depth can show and then written. Foreground and
    // background need their own reduction, since in 16 colours the same yellow ends as 93 in one
    // and 47 in the other. Only the parameters are appended, without the escape before them or the
    // m after.
    AppendForeground(fg, c.depth, ShownColour(c.depth, c.colour));
    AppendBackground(bg, c.depth, ShownBackground(c.depth, c.colour));
    EXPECT_EQ(fg, c.fg);
    EXPECT_EQ(bg, c.bg);
  }
}

}  // namespace
}  // namespace rivex

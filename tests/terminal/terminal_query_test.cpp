// What the terminal says it can do, read from its answers as real terminals give them, and
// the colour depth the environment names.
#include "hosts/terminal/terminal_query.h"

#include <gtest/gtest.h>

#include <string>

#include "hosts/terminal/colour_depth.h"

namespace rivex {
namespace {

struct AnswerCase {
  const char* terminal;
  std::string answers;
  bool truecolour, kitty, sixel, complete;
};

const AnswerCase kAnswers[] = {
    {"xterm as a VT340", "\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?63;1;2;4;6;9;15;16;22;28c", true,
     false, true, true},
    {"kitty", "\x1bP1$r38:2:1:2:3m\x1b\\\x1b_Gi=31;OK\x1b\\\x1b[?62;c", true, true, false, true},
    {"a terminal that reports the colour with semicolons", "\x1bP1$r0;38;2;1;2;3m\x1b\\\x1b[?62;22c",
     true, false, false, true},
    {"a kitty graphics error", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;4c", false, false, true,
     true},
    {"konsole, refusing the colour report", "\x1bP0$r\x1b\\\x1b[?62;22c", false, false, false,
     true},
    {"a colour it kept in 256 entries", "\x1bP1$r0;38;5;16m\x1b\\\x1b[?64;44c", false, false,
     false, true},
    {"tmux", "\x1b[?1;2c", false, false, false, true},
    {"the Linux console", "\x1b[?6c", false, false, false, true},
    {"keys typed meanwhile", "q\x1b[A\x1bP1$r38:2:1:2:3m\x1b\\x\x1b[?62;4c", true, false, true,
     true},
    {"no answer at all", "", false, false, false, false},
    {"an answer cut short", "\x1bP1$r38:2:1:2:3m\x1b\\\x1b[?62;", true, false, false, false},
};

TEST(TerminalQuery, AnswersAreReadWholeOrInPieces) {
  for (const AnswerCase& c : kAnswers) {
    for (const bool in_pieces : {false, true}) {
      AnswerReader reader;
      if (in_pieces) {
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
    }
  }
}

// The questions show nothing: a string or a sequence each, and the colour put back.
TEST(TerminalQuery, TheQuestionsEndWithTheDeviceAttributesAndResetTheColour) {
  const std::string_view q = TerminalQuestions();
  EXPECT_TRUE(q.ends_with("\x1b[c"));
  EXPECT_NE(q.find("\x1b[0m"), std::string_view::npos);
  for (const char c : q) EXPECT_TRUE(c == '\x1b' || (c >= 0x20 && c < 0x7F)) << int(c);
}

TEST(ColourDepth, TheEnvironmentNamesTheDepthInItsOrder) {
  struct Case {
    const char *rivex_color, *colorterm, *term;
    std::optional<ColourDepth> announced;
    ColourDepth fallback;
  };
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
    AppendForeground(fg, c.depth, ShownColour(c.depth, c.colour));
    AppendBackground(bg, c.depth, ShownBackground(c.depth, c.colour));
    EXPECT_EQ(fg, c.fg);
    EXPECT_EQ(bg, c.bg);
  }
}

}  // namespace
}  // namespace rivex

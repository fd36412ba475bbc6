// What bytes written to AnsiOut leave on the screen: one table of cases, each run on a
// fresh machine with cells going straight to text memory and again through the BIOS.
// Positions are 1-based screen columns and rows; every case starts at the top-left cell
// of the full-screen window in attribute 07.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "driver_fixture.h"

namespace rivex::test {
namespace {

// An expected stretch of cells on one row, read from (column, row) to the right. One attribute
// stands for the whole stretch, so a change of colour needs a second entry.
struct CellsAt {
  int column, row;
  std::string text;
  // Attributes are bytes from 0 to 255, so -1 cannot be mistaken for one.
  int attr = -1;  // -1: any attribute
};

// Column first, the other way round from the cursor sequence, which gives the row first: ESC
// [10;20H is expected at Position{20, 10}.
struct Position {
  int column, row;
};

// One row of the table. Only the name and the writes need to be given; the defaults of the rest
// mean no check and no setup. The fields are filled by position, so a case with a setup but no
// ConsoleAttr check has to spell out std::nullopt in between, and a new field belongs at the end.
struct Case {
  std::string name;
  // Kept apart, not joined, so that a case can cut a sequence between two calls and show that the
  // interpreter remembers its first half.
  std::vector<std::string> writes;  // one write call each
  std::vector<CellsAt> cells = {};
  std::optional<Position> cursor = std::nullopt;
  std::optional<std::uint8_t> attr = std::nullopt;  // ConsoleAttr afterwards
  // Changes the fresh machine before the first write, such as its window, its NormalAttr or
  // AnsiEnabled.
  std::function<void(Driver&)> setup = nullptr;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case. A
// failure then shows the case's name in place of a dump of its bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

std::string Repeat(char ch, std::size_t n) {
  return std::string(n, ch);
}

// 126 characters, then ESC [1;33m across the first run boundary at 128, then text up to
// 300 characters in all: runs of 128, 128 and 44.
std::string SplitAcrossRuns() {
  // 126 characters and the 7 of the sequence make 133. ESC and "[" are characters 127 and 128, the
  // last of the first run, and "1;33m" begins the second.
  std::string s = Repeat('x', 126) + "\x1b[1;33m";
  // Adds 300 - 133 = 167 of 'y'. The screen gets 126 + 167 = 293 characters, three rows of 80 and
  // 53 more, so the cursor ends at column 54 of row 4. The colour changes after column 46 of row
  // 2, as 80 + 46 = 126.
  return s + Repeat('y', 300 - s.size());
}

// A blank at the end of an expected text checks that drawing stopped there. Attributes hold the
// background in the high hex digit and the foreground in the low one, with bright adding 08 and
// blink 80: 1;37;44 gives 1F. Large numbers wrap: 258 moves two rows, as 258 - 256 = 2, and codes
// 257 and 286 act as 1 and 30, which on the red of 41 gives 48. After ESC [ and 300 digits, the
// 256th digit ends the sequence and is lost, and the last 44 are drawn.
const std::vector<Case> kCases = {
    // The channel hands the interpreter everything, in order, whatever the call boundaries.
    {"SequenceAcrossRunBoundary",
     {SplitAcrossRuns()},
     {{45, 2, "xx", 0x07}, {47, 2, "yy", 0x0E}, {52, 4, "yy", 0x0E}, {54, 4, " ", 0x07}},
     Position{54, 4},
     0x0E},
    {"SequenceSplitOverTwoWrites", {"\x1b", "[1mA"}, {{1, 1, "A", 0x0F}}, Position{2, 1}, 0x0F},
    {"SequenceSplitOverFourWrites",
     {"\x1b", "[", "1;3", "4mA"},
     {{1, 1, "A", 0x09}},
     Position{2, 1},
     0x09},
    {"CarriageReturnLineFeedStartsNextRow",
     {"AB\r\nC"},
     {{1, 1, "AB"}, {1, 2, "C "}},
     Position{2, 2}},

    // How sequences end.
    {"QuestionMarkEndsSequenceAndRestIsText", {"\x1b[?7h"}, {{1, 1, "7h "}}, Position{3, 1}},
    {"UnknownFinalIsDropped", {"\x1b[fX"}, {{1, 1, "X "}}, Position{2, 1}},
    {"LowerCaseFinalIsNotCommand", {"\x1b[5a\x1b[5hX"}, {{1, 1, "X "}}, Position{2, 1}},
    {"TwoHundredFiftySixthParameterCharacterEndsSequence",
     {"\x1b[" + Repeat('1', 300)},
     {{1, 1, Repeat('1', 44) + " "}},
     Position{45, 1}},
    {"CarriageReturnInsideSequenceIsDropped",
     {"AB\x1b[1\rC"},
     {{1, 1, "ABC"}},
     Position{4, 1},
     0x07},
    {"EscInsideSequenceOpensNewOne",
     {"\x1b[12\x1b[1mA"},
     {{1, 1, "A", 0x0F}, {2, 1, " ", 0x07}},
     Position{2, 1}},
    {"EscEscDrawsOneEscAndStillOpens",
     {"\x1b\x1b[1mA"},
     {{1, 1, "\x1b", 0x07}, {2, 1, "A", 0x0F}},
     Position{3, 1}},
    {"ThreeEscDrawTwo", {"\x1b\x1b\x1b"}, {{1, 1, "\x1b\x1b "}}, Position{3, 1}},
    {"EscBeforeTextIsDrawn", {"\x1bQ"}, {{1, 1, "\x1bQ "}}, Position{3, 1}},
    {"EscBeforeControlIsDropped", {"AB\x1b\rX"}, {{1, 1, "XB "}}, Position{2, 1}},

    {"NoSequenceOpensWhileAnsiDisabled",
     {"\x1b[1mA"},
     {{1, 1, "\x1b[1mA ", 0x07}},
     Position{6, 1},
     0x07,
     [](Driver& d) { d.ansi.AnsiEnabled = false; }},

    // Control characters.
    {"ControlCharactersAreGlyphs",
     {std::string("A\tB\x01\x1f\x7f\xff", 7) + std::string(1, '\0')},
     {{1, 1, std::string("A\tB\x01\x1f\x7f\xff", 7) + std::string(1, '\0') + " "}},
     Position{9, 1}},
    {"BackspaceErasesNothing", {"AB\bC"}, {{1, 1, "AC "}}, Position{3, 1}},
    {"BackspaceAtTopLeftStays", {"\b"}, {}, Position{1, 1}},
    {"BackspaceFromLeftColumnGoesUp", {"\x1b[1;80HQ\b"}, {{80, 1, "Q"}}, Position{80, 1}},
    {"LineFeedKeepsColumn", {"AB\nC"}, {{1, 1, "AB "}, {3, 2, "C"}}, Position{4, 2}},
    {"FormFeedClearsWindow", {"AB\x1b[44m\x0c"}, {{1, 1, "  ", 0x17}}, Position{1, 1}},

    // Drawing, wrap and scroll.
    {"LastColumnWrapsAtOnce", {"\x1b[1;80HQ"}, {{80, 1, "Q"}}, Position{1, 2}},
    {"WrapThenText", {"\x1b[1;80HQR"}, {{80, 1, "Q"}, {1, 2, "R "}}, Position{2, 2}},
    {"BottomRightCellScrollsAtOnce",
     {"\x1b[2;1HSECOND\x1b[44m\x1b[25;80HZ"},
     {{1, 1, "SECOND "}, {80, 24, "Z", 0x17}, {1, 25, Repeat(' ', 80), 0x17}},
     Position{1, 25}},
    {"LineFeedOnBottomRowScrollsKeepingColumn",
     {"\x1b[25;5HAB\n"},
     {{1, 24, "    AB "}, {1, 25, Repeat(' ', 80), 0x07}},
     Position{7, 25}},
    {"SaveBeforeLineEndRestoresAfterIt",
     {"ABC\x1b[s\r\n\x1b[uD"},
     {{1, 1, "ABCD "}},
     Position{5, 1}},
    {"SaveOnBottomRowRestoresAfterScroll",
     {"\x1b[25;1HABC\x1b[s\r\n\x1b[uD"},
     {{1, 24, "ABC "}, {1, 25, "   D "}},
     Position{5, 25}},

    // Cursor movement.
    {"CursorToRowAndColumn", {"\x1b[10;20H"}, {}, Position{20, 10}},
    {"CursorToOutsideWindowIsIgnored", {"\x1b[3;4H\x1b[10;90H"}, {}, Position{4, 3}},
    {"CursorToRowOnly", {"\x1b[3;4H\x1b[5H"}, {}, Position{1, 5}},
    {"CursorToColumnOnly", {"\x1b[3;4H\x1b[;5H"}, {}, Position{5, 1}},
    {"CursorHome", {"\x1b[3;4H\x1b[H"}, {}, Position{1, 1}},
    {"CursorToWithF", {"\x1b[7;8F"}, {}, Position{8, 7}},
    {"CursorToTakesLow8Bits", {"\x1b[3;4H\x1b[2;257H"}, {}, Position{1, 2}},
    {"CursorToZeroIsOne", {"\x1b[3;4H\x1b[0;0H"}, {}, Position{1, 1}},
    {"CursorToNegativeGoesToTheWindowsCorner",  // 65535 wraps to -1, which counts as 1
     {"\x1b[3;4H\x1b[65535;65535H"},
     {},
     Position{11, 6},
     std::nullopt,
     [](Driver& d) { d.machine.console.SetWindow(11, 6, 30, 10); }},
    {"CursorUpStopsAtTop", {"\x1b[3;4H\x1b[5A"}, {}, Position{4, 1}},
    {"CursorUpZeroMovesOne", {"\x1b[3;4H\x1b[0A"}, {}, Position{4, 2}},
    {"CursorUpNoParameterMovesOne", {"\x1b[3;4H\x1b[A"}, {}, Position{4, 2}},
    {"CursorUp256DoesNotMove", {"\x1b[10;5H\x1b[256A"}, {}, Position{5, 10}},
    {"CursorUp258MovesTwo", {"\x1b[10;5H\x1b[258A"}, {}, Position{5, 8}},
    {"CursorDownStopsAtBottom", {"\x1b[20;4H\x1b[9B"}, {}, Position{4, 25}},
    {"CursorRightStopsAtRightColumn", {"\x1b[3;70H\x1b[68C"}, {}, Position{80, 3}},
    {"CursorLeft255GoesToLeftColumn", {"\x1b[3;70H\x1b[255D"}, {}, Position{1, 3}},
    {"CursorRightNegativeMovesOne", {"\x1b[3;70H\x1b[65535C"}, {}, Position{71, 3}},
    {"RestoreWithoutSaveDoesNothing", {"\x1b[5;10H\x1b[u"}, {}, Position{10, 5}},
    {"SaveAndRestore", {"\x1b[5;10H\x1b[s\x1b[20;1HX\x1b[u"}, {{1, 20, "X"}}, Position{10, 5}},

    // Clearing.
    {"EraseDisplayTwoClearsInConsoleAttr",
     {"XYZ\x1b[44m\x1b[2J"},
     {{1, 1, "    ", 0x17}, {1, 25, Repeat(' ', 80), 0x17}},
     Position{1, 1}},
    {"EraseDisplayOtherValuesDoNothing",
     {"AB\x1b[J\x1b[0J\x1b[1J\x1b[3J"},
     {{1, 1, "AB "}},
     Position{3, 1}},
    {"EraseLineFromCursor",
     {"ABCDE\x1b[3D\x1b[44m\x1b[1K"},
     {{1, 1, "AB", 0x07}, {3, 1, Repeat(' ', 78), 0x17}, {1, 2, " ", 0x07}},
     Position{3, 1}},

    // Colours.
    {"ResetWithoutParametersIsNormalAttr",
     {"\x1b[1;31m\x1b[mA"},
     {{1, 1, "A", 0x1E}},
     std::nullopt,
     0x1E,
     [](Driver& d) { d.machine.console.NormalAttr = 0x1E; }},
    {"ResetZeroIsLightGrey",
     {"\x1b[1;31m\x1b[0mA"},
     {{1, 1, "A", 0x07}},
     std::nullopt,
     0x07,
     [](Driver& d) { d.machine.console.NormalAttr = 0x1E; }},
    {"BrightWhiteOnBlue", {"\x1b[1;37;44mA"}, {{1, 1, "A", 0x1F}}, std::nullopt, 0x1F},
    {"DarkGreyOnRed", {"\x1b[1;30;41m"}, {}, std::nullopt, 0x48},
    {"BrownIsThreeCyanIsSix", {"\x1b[33;46m"}, {}, std::nullopt, 0x36},
    {"NotBrightKeepsBlink", {"\x1b[5;1;2m"}, {}, std::nullopt, 0x87},
    {"BlinkFiveAndSix", {"\x1b[5m\x1b[0;6m"}, {}, std::nullopt, 0x87},
    {"ForegroundKeepsBrightAndBlink", {"\x1b[1;5;44;32m"}, {}, std::nullopt, 0x9A},
    {"BackgroundKeepsBrightAndBlink", {"\x1b[1;5;32;41m"}, {}, std::nullopt, 0xCA},
    {"ReverseSwapsColoursOnly", {"\x1b[1;5;32;44;7m"}, {}, std::nullopt, 0xA9},
    {"ReverseTwiceRestores", {"\x1b[1;5;32;44m\x1b[7m\x1b[7m"}, {}, std::nullopt, 0x9A},
    {"ConcealTakesBackgroundAndClearsBrightBlink", {"\x1b[1;5;32;44;8m"}, {}, std::nullopt, 0x11},
    {"UnderlineAndDefaultColourChangeNothing",
     {"\x1b[44m\x1b[4m\x1b[39m\x1b[49m"},
     {},
     std::nullopt,
     0x17},
    {"TrailingSemicolonAddsNothing", {"\x1b[44m\x1b[1;m"}, {}, std::nullopt, 0x1F},
    {"LeadingSemicolonIsZero", {"\x1b[44m\x1b[;1m"}, {}, std::nullopt, 0x0F},
    {"CodesTakenModulo256", {"\x1b[41m\x1b[257;286m"}, {}, std::nullopt, 0x48},
    {"CodesWrapAt16Bits", {"\x1b[65537m"}, {}, std::nullopt, 0x0F},
    {"UnreadableNumberIsZero", {"\x1b[44m\x1b[4294967297m"}, {}, std::nullopt, 0x07},
    {"NegativeCodeIsZero", {"\x1b[1;44m\x1b[65535m"}, {}, std::nullopt, 0x07},
};

// Each case also goes through the interpreter one character at a time, the path that the
// batched one is checked against.
class AnsiOutput : public ::testing::TestWithParam<std::tuple<Case, bool, bool>> {};

TEST_P(AnsiOutput, DrawsAsExpected) {
  const auto& [c, video_direct, char_at_a_time] = GetParam();
  Driver d;
  d.machine.console.VideoDirect = video_direct;
  // Both switches are set before the setup and the first write, so the whole case runs on one
  // path.
  d.ansi.interpreter.char_at_a_time = char_at_a_time;
  // A case without a setup holds an empty std::function, and calling that would throw.
  if (c.setup) c.setup(d);
  // Nothing is reset between the calls, so a sequence left open by one goes on in the next.
  for (const std::string& bytes : c.writes) d.Write(bytes);

  for (const CellsAt& cells : c.cells) {
    // Reads as many cells as the expected text has characters, zero bytes included. EXPECT rather
    // than ASSERT lets the test go on, so one run reports every cell that differs.
    EXPECT_EQ(d.Text(cells.column, cells.row, static_cast<int>(cells.text.size())), cells.text)
        << "at column " << cells.column << ", row " << cells.row;
    if (cells.attr < 0) continue;
    // Checked cell by cell, so a failure names the exact column. For the erased line, 78 blanks
    // from column 3 reach column 3 + 77 = 80.
    for (int k = 0; k < static_cast<int>(cells.text.size()); ++k) {
      EXPECT_EQ(d.Attr(cells.column + k, cells.row), cells.attr)
          << "attribute at column " << cells.column + k << ", row " << cells.row;
    }
  }
  // Left out by the cases that are only about colours.
  if (c.cursor) {
    EXPECT_EQ(d.CursorColumn(), c.cursor->column) << "cursor column";
    EXPECT_EQ(d.CursorRow(), c.cursor->row) << "cursor row";
  }
  // This is the attribute for what is written next, so it can be checked even where a case draws
  // nothing.
  if (c.attr) {
    EXPECT_EQ(d.machine.console.ConsoleAttr, *c.attr) << "ConsoleAttr";
  }
}

// Combine pairs each case with both values of both switches, four tests for one row of the table:
// direct or BIOS, batched or one character at a time.
INSTANTIATE_TEST_SUITE_P(Cases, AnsiOutput,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool(),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<AnsiOutput::ParamType>& info) {
                           // GoogleTest needs names that are unique and made of letters, digits
                           // and underscores, so the same holds for the names in kCases. The
                           // suffixes keep the four runs apart, as in "CursorHome_Bios" and
                           // "CursorHome_Bios_CharAtATime".
                           return std::get<0>(info.param).name +
                                  (std::get<1>(info.param) ? "_Direct" : "_Bios") +
                                  (std::get<2>(info.param) ? "_CharAtATime" : "");
                         });

TEST(AnsiBell, SoundsA440HzToneFor100Ms) {
  Driver d;
  // Read after the Driver is built, so time spent on its start-up does not count towards the tone.
  const std::int64_t start = d.host.NowUs();
  d.Write("\a");
  // The whole log is compared, so a missing, extra or swapped entry fails.
  EXPECT_EQ(d.host.tones, (std::vector<int>{440, 0}));
  // The clock counts microseconds: 100 ms is 100,000. It is a lower bound, so other time spent in
  // the write does no harm.
  EXPECT_GE(d.host.NowUs() - start, 100000);
  // Unlike the control characters that are drawn as glyphs, the bell leaves the cell blank and the
  // cursor where it was.
  EXPECT_EQ(d.Char(1, 1), ' ');
  EXPECT_EQ(d.CursorColumn(), 1);
}

}  // namespace
}  // namespace rivex::test

// The terminal's palette as it answers for it at start, what sets it back, and the choice
// RIVEX_PALETTE makes.
#include <gtest/gtest.h>

#include <string>

#include "hosts/terminal/terminal_host.h"
#include "hosts/terminal/terminal_palette.h"
#include "hosts/terminal/terminal_query.h"
#include "hosts/terminal/tty.h"

namespace rivex {
namespace {

// Every entry answered, each as "rgb:kk/00/00" with BEL or ST by turns.
std::string AllAnswers() {
  std::string all;
  for (int k = 0; k < 16; ++k) {
    char answer[40];
    std::snprintf(answer, sizeof answer, "\x1b]4;%d;rgb:%02x%02x/0000/0000%s", k, k, k,
                  k % 2 ? "\a" : "\x1b\\");
    all += answer;
  }
  return all;
}

TEST(PaletteAnswers, EachAnswerGivesItsEntryAndOnlyWellFormedOnesCount) {
  struct Case {
    const char* answer;
    const char* answered;  // what entry 3 then holds
  };
  const Case cases[] = {
      {"\x1b]4;3;rgb:aaaa/5555/0000\x1b\\", "rgb:aaaa/5555/0000"},
      {"\x1b]4;3;rgb:a/5/0\a", "rgb:a/5/0"},
      {"\x1b]4;3;rgb:AA/55/00\a", "rgb:AA/55/00"},
      {"\x1b]4;3;rgb:aaaaa/5555/0000\a", ""},   // five digits
      {"\x1b]4;3;rgb:aa/55\a", ""},             // two components
      {"\x1b]4;3;rgb:aa/55/00/11\a", ""},       // four
      {"\x1b]4;3;#aa5500\a", ""},               // another form: not sent back
      {"\x1b]4;3;rgb:aa/55/0g\a", ""},          // not hex
      {"\x1b]4;3;rgb:aa/55/00\x1b[31m\a", ""},  // anything more
      {"\x1b]4;3;rgb:aa/55/00", ""},            // not ended
      {"\x1b]4;19;rgb:aa/55/00\a", ""},         // past the 16
      {"\x1b]4;;rgb:aa/55/00\a", ""},           // no entry
      {"\x1b]10;rgb:aa/55/00\a", ""},           // the foreground, not an entry
  };
  for (const Case& c : cases) {
    PaletteAnswers answers;
    answers.Take(c.answer);
    EXPECT_EQ(answers.answered[3], c.answered) << c.answer;
    EXPECT_FALSE(answers.complete());
  }
}

// Only all 16 make the palette usable; the bytes that set it back give each entry as it was
// answered, in one string.
TEST(PaletteAnswers, AllSixteenAreNeededAndSetBackAsAnswered) {
  AnswerReader reader;
  const std::string all = AllAnswers();
  // Split anywhere, as reads come, with a key typed between two answers.
  const std::size_t between = all.find("\x1b]4;5;");
  reader.Feed(all.substr(0, 7));
  reader.Feed(all.substr(7, between - 7) + "x");
  reader.Feed(all.substr(between, 50));
  reader.Feed(all.substr(between + 50));
  EXPECT_FALSE(reader.answers().complete);
  ASSERT_TRUE(reader.answers().palette.complete());
  std::string expected = "\x1b]4";
  for (int k = 0; k < 16; ++k) {
    char pair[32];
    std::snprintf(pair, sizeof pair, ";%d;rgb:%02x%02x/0000/0000", k, k, k);
    expected += pair;
  }
  EXPECT_EQ(PaletteRestoreBytes(reader.answers().palette), expected + "\x1b\\");

  AnswerReader partial;
  partial.Feed(all.substr(0, all.rfind("\x1b]4;15;")) + "\x1b[?62;c");
  EXPECT_TRUE(partial.answers().complete);
  EXPECT_FALSE(partial.answers().palette.complete());
  EXPECT_EQ(PaletteRestoreBytes(partial.answers().palette), "");
}

// The questions ask for each of the 16 entries before the device attributes, which close
// the round.
TEST(PaletteAnswers, EveryEntryIsAskedForBeforeTheLastQuestion) {
  const std::string questions = TerminalQuestions();
  for (int k = 0; k < 16; ++k) {
    const std::string query = "\x1b]4;" + std::to_string(k) + ";?\x1b\\";
    const std::size_t at = questions.find(query);
    ASSERT_NE(at, std::string::npos) << k;
    EXPECT_LT(at, questions.find("\x1b[c")) << k;
  }
}

// Entry 255 answered says the palette has 256 entries, of which the picture takes those from
// 255 down; they are set back to the terminal's own colours, just those the picture took.
TEST(PaletteAnswers, TheLastEntryOpensThePictureEntriesWhichGoBackAsTheTerminalsOwn) {
  const std::string questions = TerminalQuestions();
  EXPECT_LT(questions.find("\x1b]4;255;?\x1b\\"), questions.find("\x1b[c"));
  PaletteAnswers answers;
  answers.Take("\x1b]4;254;rgb:ee/ee/ee\a");
  answers.Take("\x1b]4;255;rgb:ee/ee\a");
  EXPECT_FALSE(answers.answered_last);
  answers.Take("\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\");
  EXPECT_TRUE(answers.answered_last);
  EXPECT_FALSE(answers.complete());

  EXPECT_EQ(PictureEntriesResetBytes(0), "");
  EXPECT_EQ(PictureEntriesResetBytes(3), "\x1b]104;255;254;253\x1b\\");
  const std::string all = PictureEntriesResetBytes(kPictureEntries + 5);
  EXPECT_TRUE(all.ends_with(";17;16\x1b\\")) << all;
  EXPECT_LE(all.size() + 16 * 22 + 4, Tty::kMostAfterLeave);  // with the 16 at their longest

  KnownPalette known;
  std::string out;
  const Rgb mixes[] = {{1, 2, 3}, {0xaa, 0xbb, 0xcc}};
  AppendPictureChanges(out, known, mixes);
  EXPECT_EQ(out, "\x1b]4;255;rgb:01/02/03;254;rgb:aa/bb/cc\x1b\\");
  out.clear();
  AppendPictureChanges(out, known, mixes);
  EXPECT_EQ(out, "");
}

// Only the entries that differ from what the terminal holds are set, in one string.
TEST(PaletteChanges, OnlyEntriesThatDifferAreSet) {
  KnownPalette known;
  PaletteColours wanted{};
  std::string out;
  AppendPaletteChanges(out, known, wanted);
  // All 16 unknown, so all set: the start, each entry's number and colour, the semicolons
  // between them, ST.
  EXPECT_EQ(out.size(), 4u + (10 + 6 * 2) + 16 * 13 + 15 + 2);
  out.clear();
  AppendPaletteChanges(out, known, wanted);
  EXPECT_EQ(out, "");
  wanted[2] = {0, 0x2a, 0};
  wanted[11] = {0x55, 0xff, 0xff};
  AppendPaletteChanges(out, known, wanted);
  EXPECT_EQ(out, "\x1b]4;2;rgb:00/2a/00;11;rgb:55/ff/ff\x1b\\");
}

TEST(PaletteOption, RivexPaletteTurnsItOffAndAValueThatNamesNothingIsSaidOnce) {
  struct Case {
    const char* value;
    bool palette;
    bool complaint;
  };
  for (const Case& c :
       {Case{nullptr, true, false}, Case{"", true, false}, Case{"on", true, false},
        Case{"off", false, false}, Case{"no", true, true}, Case{"OFF", true, true}}) {
    const TerminalHost::Options options =
        TerminalHost::OptionsFrom({nullptr, nullptr, "xterm"}, nullptr, c.value);
    EXPECT_EQ(options.palette, c.palette) << (c.value ? c.value : "unset");
    ASSERT_EQ(options.complaints.size(), c.complaint ? 1u : 0u) << (c.value ? c.value : "unset");
    if (c.complaint) {
      EXPECT_EQ(options.complaints[0], std::string("rivex: RIVEX_PALETTE=") + c.value +
                                           " names no use of the palette (on or off); it is "
                                           "ignored");
    }
  }
}

}  // namespace
}  // namespace rivex

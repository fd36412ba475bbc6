// rivex-check on one issue: its markers and articles, the text the pager shows, and how
// its files end. Each case is a small issue; what is found is the place and kind of every
// finding, nothing more and nothing less.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check/check_fixture.h"

namespace rivex {
namespace {

using testing::CheckDir;
using testing::Found;

const std::string kTitle = "%ISSUE Test";
const std::string kDescription = "%ISSUE_ID Test issue%";

// An issue file of the title and description lines (1 and 2), then `body` from line 3,
// with one contents line per article.
struct Case {
  const char* what;
  std::vector<std::string> body;
  // Contents line k opens article k, so this number decides which articles can be chosen. With 1
  // here, markers of article 2 lead to "no-contents-line"; with 2 and no markers for article 2,
  // the finding would stand in the contents file instead.
  int articles;
  // Order matters: findings of the issue file come by line, ahead of those of the contents file.
  // Several on one line have a fixed order too.
  std::vector<Found> found;
};

// Runs each case in a folder of its own, so no file of one case can change the next. The
// comparison is an EXPECT, so one failing case still lets the rest of the table run and `what`
// names the one that failed.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    CheckDir dir;
    std::vector<std::string> lines = {kTitle, kDescription};
    lines.insert(lines.end(), c.body.begin(), c.body.end());
    dir.Lines("ZYRAN.001", lines);
    std::vector<std::string> contents;
    for (int k = 1; k <= c.articles; ++k) contents.push_back("Article " + std::to_string(k));
    dir.Lines("ZYRAN_C.001", contents);
    EXPECT_EQ(dir.Findings(), c.found) << c.what;
  }
}

Found At(int line, const char* kind) {
  return {"ZYRAN.001", line, kind};
}
// In the contents file the line is also the article's number, so Contents(2, ...) speaks of
// article 2.
Found Contents(int line, const char* kind) {
  return {"ZYRAN_C.001", line, kind};
}

TEST(ArticleMarkersTest, WhatTheArticleMenuOpens) {
  RunCases({
      {"two articles as they should be",
       {"START 1;", "~07One.", "END 1;", "START 2;", "~07Two.", "END 2;"},
       2,
       {}},
      {"articles in any order",
       {"START 2;", "~07Two.", "END 2;", "START 1;", "~07One.", "END 1;"},
       2,
       {}},
      {"END right after START", {"START 1;", "END 1;"}, 1, {At(4, "empty-article")}},
      {"END before START", {"END 1;", "~07One.", "START 1;"}, 1, {At(3, "end-before-start")}},
      {"no END", {"START 1;", "~07One."}, 1, {At(3, "no-end")}},
      {"no START: lines 1 to END shown", {"~07One.", "END 1;"}, 1, {At(4, "no-start")}},
      {"no marker at all", {"~07One."}, 1, {Contents(1, "no-markers")}},
      {"an article without a contents line",
       {"START 1;", "~07One.", "END 1;", "START 2;", "~07Two.", "END 2;"},
       1,
       {At(6, "no-contents-line")}},
  });
}

// An article nobody can choose is said at its first marker the reader takes.
TEST(ArticleMarkersTest, AnArticleWithoutAContentsLineIsSaidAtItsFirstMarker) {
  RunCases({
      {"a START alone",
       {"START 1;", "~07One.", "END 1;", "START 2;", "~07Two."},
       1,
       {At(6, "no-contents-line")}},
      {"an END alone",
       {"START 1;", "~07One.", "END 1;", "~07Two.", "END 2;"},
       1,
       {At(7, "no-contents-line")}},
      {"an END before its START",
       {"START 1;", "~07One.", "END 1;", "END 2;", "~07Two.", "START 2;"},
       1,
       {At(6, "no-contents-line")}},
      {"the later of two STARTs",
       {"START 1;", "~07One.", "END 1;", "START 2;", "START 2;", "END 2;"},
       1,
       {At(7, "no-contents-line")}},
  });
}

// An article without its START shows the file from its first line: markers there are not
// said to stand inside it.
TEST(ArticleMarkersTest, MarkersAreSaidInsideTheArticlesThatStartWithAStart) {
  RunCases({
      {"the START of article 2 above END 1",
       {"START 2;", "~07Two.", "END 1;", "END 2;"},
       2,
       {At(5, "no-start"), At(5, "marker-inside-article")}},
  });
}

// The reader drops the character after the keyword, then looks for the semicolon within a short
// number: three characters for START, two for END. "START   1;" leaves "  1" and fits, "START
// 1;" leaves four characters and does not. "END 100;" leaves three, one too many for END, though
// "START 100;" would fit.
TEST(ArticleMarkersTest, MarkersTheReaderReadsOtherwiseThanMeant) {
  RunCases({
      {"two blanks still make a marker", {"START  1;", "~07One.", "END  1;"}, 1, {}},
      {"markers in hex", {"START $01;", "~07One.", "END $1;"}, 1, {}},
      {"lower case", {"start 1;", "START 1;", "~07One.", "END 1;"}, 1, {At(3, "not-a-marker")}},
      {"a blank before the semicolon",
       {"START 1;", "~07One.", "END 1 ;", "END 1;"},
       1,
       {At(5, "not-a-marker")}},
      // START11; is read as START 1;, which the line after replaces.
      {"no blank after the keyword",
       {"START11;", "START 1;", "~07One.", "END 1;"},
       1,
       {At(3, "not-a-marker"), At(3, "duplicate-marker")}},
      {"three blanks and a digit still reach the semicolon",
       {"START   1;", "~07One.", "END 1;"},
       1,
       {}},
      {"four blanks put the semicolon out of reach",
       {"START    1;", "START 1;", "~07One.", "END 1;"},
       1,
       {At(3, "not-a-marker")}},
      {"END 100; is out of reach of the END rule",
       {"START 1;", "~07One.", "END 1;", "END 100;"},
       1,
       {At(6, "not-a-marker")}},
      {"two markers on a line: the START rule cuts the END off",
       {"START 1; END 1;", "~07One.", "END 1;"},
       1,
       {At(3, "not-a-marker")}},
      {"numbers the tables have no entry for",
       {"START 0;", "START 101;", "END -1;", "START 1;", "~07One.", "END 1;"},
       1,
       {At(3, "marker-out-of-range"), At(4, "marker-out-of-range"), At(5, "marker-out-of-range")}},
      {"text with a marker in capitals",
       {"START 1;", "~07One.", "~07THE END 1", "~07and on.", "END 1;"},
       1,
       {At(5, "text-read-as-marker"), At(5, "duplicate-marker"), At(5, "marker-inside-article")}},
      {"text the reader takes for an article number that has no entry, harmless",
       {"START 1;", "~07WEEKEND 1995", "END 1;"},
       1,
       {}},
      {"a START met twice: the later one counts",
       {"START 1;", "~07Old.", "START 1;", "~07One.", "END 1;"},
       1,
       {At(3, "duplicate-marker")}},
      {"the marker of another article inside an article's text",
       {"START 1;", "~07One.", "START 2;", "~07Two.", "END 1;", "END 2;"},
       2,
       {At(5, "marker-inside-article"), At(7, "marker-inside-article")}},
      {"on the first and the last line of an article's text",
       {"START 1;", "START 2;", "END 1;", "END 2;"},
       2,
       {At(4, "marker-inside-article"), At(5, "marker-inside-article")}},
  });
}

// Only the reason is compared here, one for each way a line can miss being a marker. "START12;"
// loses the 1 and becomes START 2, while "END7;" loses its only digit.
TEST(ArticleMarkersTest, ALineThatLooksLikeAMarkerSaysWhyItIsNone) {
  const struct {
    const char* line;
    const char* why;
  } cases[] = {
      {"Start 1;", "markers are read in capital letters only"},
      {"START 1 ;", "the blank before the \";\" spoils the number"},
      {"START12;",
       "the character right after \"START\" is always dropped, so the reader takes it as START "
       "2;"},
      {"END7;", "the character right after \"END\" is always dropped, so no number is left"},
      {"START    1;",
       "the \";\" stands too far after \"START\": a START marker has room for three characters "
       "of number"},
      {"END   1;",
       "the \";\" stands too far after \"END\": an END marker has room for two characters of "
       "number"},
      {"START 2; END 2;",
       "the reader takes one marker from a line, and the START rule cuts the line at its first "
       "\";\" before the END rule reads it"},
  };
  for (const auto& c : cases) {
    CheckDir dir;
    // The line under test comes after a complete article 1, so it is the only one that can give
    // "not-a-marker". That matters because Message expects exactly one finding of the kind. Other
    // kinds may turn up beside it and are not looked at.
    dir.Lines("ZYRAN.001", {kTitle, kDescription, "START 1;", "~07One.", "END 1;", c.line});
    dir.Lines("ZYRAN_C.001", {"One"});
    const std::string message = dir.Message("not-a-marker");
    // The first ": " ends the part that quotes the line. It has to be the first, since some
    // reasons hold another one, as in "too far after "START": a START marker". Without any ": "
    // the whole message is compared, so a failure shows it in full.
    const std::size_t colon = message.find(": ");
    EXPECT_EQ(colon == std::string::npos ? message : message.substr(colon + 2), c.why) << c.line;
  }
}

TEST(ArticleMarkersTest, EveryFindingSaysWhatTheReaderShows) {
  CheckDir dir;
  dir.Lines("ZYRAN.001", {kTitle, kDescription, "START 3;", "END 3;", "start 4;"});
  dir.Lines("ZYRAN_C.001", {"One", "Two", "Three"});
  EXPECT_EQ(dir.Message("empty-article"), "the article is empty: END 3; follows START 3; directly");
  EXPECT_EQ(dir.Message("not-a-marker"),
            "this looks like the marker \"start 4;\", but the reader does not take it as one: "
            "markers are read in capital letters only");
  const auto found = dir.Findings();
  EXPECT_EQ(found, (std::vector<Found>{At(4, "empty-article"), At(5, "not-a-marker"),
                                       Contents(1, "no-markers"), Contents(2, "no-markers")}));
}

// Issue lines built to a length: `lines` lines from line 3 on.
std::vector<std::string> Filler(int lines, const std::string& line = "") {
  // The default line is empty, which is enough where only the count of lines matters. The count
  // must not be negative, as it becomes the vector's unsigned size.
  return std::vector<std::string>(lines, line);
}

TEST(ArticleSizesTest, FiveThousandLinesAreShownAndNoMore) {
  for (const int lines : {5000, 5001}) {
    CheckDir dir;
    std::vector<std::string> issue = {kTitle, kDescription, "START 1;"};
    const auto text = Filler(lines, "~07x");
    issue.insert(issue.end(), text.begin(), text.end());
    issue.push_back("END 1;");
    dir.Lines("ZYRAN.001", issue);
    dir.Lines("ZYRAN_C.001", {"One"});
    EXPECT_EQ(dir.Findings(),
              lines == 5000 ? std::vector<Found>{} : std::vector<Found>{At(3, "article-too-long")})
        << lines;
  }
}

// The pager's copies take a line's length and one byte each, out of 100,000.
TEST(ArticleSizesTest, AnArticleThatFillsTheHeapOpensOneByteMoreDoesNot) {
  // Codes only, so that the lines show nothing and are not too wide: 390 lines of 255
  // characters and one of 159 take 100,000 bytes.
  std::string codes_255, codes_159;
  // Each "~07" is three characters, so 85 of them make 255, the longest line the reader keeps
  // whole, and 53 make 159.
  for (int i = 0; i < 85; ++i) codes_255 += "~07";
  for (int i = 0; i < 53; ++i) codes_159 += "~07";
  for (const int last : {159, 160}) {
    CheckDir dir;
    std::vector<std::string> issue = {kTitle, kDescription, "START 1;"};
    // 390 lines of 255 + 1 bytes take 99,840. The last line adds 159 + 1 = 160 for exactly
    // 100,000, or 161 once the "x" is there.
    for (int k = 0; k < 390; ++k) issue.push_back(codes_255);
    issue.push_back(last == 159 ? codes_159 : codes_159 + "x");
    issue.push_back("END 1;");
    dir.Lines("ZYRAN.001", issue);
    dir.Lines("ZYRAN_C.001", {"One"});
    EXPECT_EQ(dir.Findings(), last == 159 ? std::vector<Found>{}
                                          : std::vector<Found>{At(3, "article-heap-overflow")})
        << last;
    // Message fails unless it sees the kind once, so it may be asked only in the case that
    // overflows.
    if (last == 160) {
      EXPECT_NE(dir.Message("article-heap-overflow").find("100,001 bytes"), std::string::npos);
    }
  }
}

TEST(ArticleSizesTest, MarkersAreLookedForUpToLine32767) {
  for (const int end_line : {32767, 32768}) {
    CheckDir dir;
    std::vector<std::string> issue = {kTitle, kDescription, "START 1;"};
    // The 4 are the title, the description, START 1; and END 1;, which puts the END on line
    // end_line exactly.
    const auto text = Filler(end_line - 4);
    issue.insert(issue.end(), text.begin(), text.end());
    issue.push_back("END 1;");
    // Both expectations rest on this place. One line off would test another limit than the one
    // meant, so the test stops here instead of giving misleading results.
    ASSERT_EQ(static_cast<int>(issue.size()), end_line);
    dir.Lines("ZYRAN.001", issue);
    dir.Lines("ZYRAN_C.001", {"One"});
    // An article this long also shows only its first 5,000 lines.
    const std::vector<Found> found =
        end_line == 32767
            ? std::vector<Found>{At(3, "article-too-long")}
            : std::vector<Found>{At(3, "no-end"), At(32768, "marker-past-line-limit")};
    // At 32,767 the END is still found and the article is complete, only too long. At 32,768 it is
    // not taken: the article has no END, said at its START, and the marker itself is reported
    // where it stands. The length is then not judged.
    EXPECT_EQ(dir.Findings(), found) << end_line;
  }
}

// A file of a million faulty lines would give a million findings: each kind is said for
// the first thousand lines of a file, and the last of those tells how many more there are.
TEST(ArticleMarkersTest, AKindOfFindingIsSaidForAThousandLinesOfAFileAtMost) {
  // The cases stand on both sides of the limit. At 1,000 nothing is left over, so the last message
  // has its plain ending; from 1,001 on it also carries the count of the rest, here 1 and 4,000.
  const struct {
    int lines;
    std::string last_ends;
  } cases[] = {
      {999, "to 100"},
      {1000, "to 100"},
      {1001, "to 100 (the last finding of this kind listed for this file: 1 more follow)"},
      {5000, "to 100 (the last finding of this kind listed for this file: 4,000 more follow)"},
  };
  for (const auto& c : cases) {
    CheckDir dir;
    std::vector<std::string> issue = {kTitle, kDescription, "START 1;", "~07One.", "END 1;"};
    issue.insert(issue.end(), c.lines, "START 0;");
    dir.Lines("ZYRAN.001", issue);
    dir.Lines("ZYRAN_C.001", {"One"});
    std::vector<int> lines;
    std::string last;
    for (const Finding& f : dir.Check().findings) {
      // The article is right, so nothing but this kind may appear. That lets the size of the whole
      // list stand for the count of the kind.
      ASSERT_EQ(KindName(f.kind), "marker-out-of-range") << c.lines;
      lines.push_back(f.line.value_or(0));
      last = f.message;
    }
    const int said = std::min(c.lines, 1000);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(said)) << c.lines;
    EXPECT_EQ(lines.front(), 6) << c.lines;
    EXPECT_EQ(lines.back(), 5 + said) << c.lines;
    EXPECT_TRUE(last.ends_with(c.last_ends)) << last;
  }
}

// Findings made out of line order (a marker met again is found article by article) are cut
// to the first thousand lines all the same.
TEST(ArticleMarkersTest, FindingsMadeOutOfLineOrderAreCutToTheFirstLines) {
  CheckDir dir;
  std::vector<std::string> issue = {kTitle, kDescription};
  for (int k = 0; k < 700; ++k) issue.insert(issue.end(), {"START 2;", "START 1;"});
  issue.insert(issue.end(), {"~07One.", "END 1;", "~07Two.", "END 2;"});
  dir.Lines("ZYRAN.001", issue);
  dir.Lines("ZYRAN_C.001", {"One", "Two"});
  std::vector<int> duplicates;
  std::string last;
  for (const Finding& f : dir.Check().findings) {
    // The two articles overlap at the end of the file, which gives findings of another kind as
    // well.
    if (f.kind != FindingKind::kDuplicateMarker) continue;
    duplicates.push_back(f.line.value_or(0));
    last = f.message;
  }
  // 699 of each marker are met again; lines 3 to 1002 hold the first thousand of them.
  ASSERT_EQ(duplicates.size(), 1000u);
  // The lines must follow one another without a gap. Cutting before sorting would keep all 699 of
  // one article and only 301 of the other, and leave holes. Of 1,398 duplicates 1,000 are listed,
  // which leaves the 398 in the last message.
  for (std::size_t k = 0; k < duplicates.size(); ++k) EXPECT_EQ(duplicates[k], 3 + int(k));
  EXPECT_TRUE(
      last.ends_with("(the last finding of this kind listed for this file: 398 more "
                     "follow)"))
      << last;
}

// Width counts what is shown, length counts what is typed. "~~07" and 80 letters show one tilde
// and the letters, 81 columns, so the line is too wide. 85 codes are 255 characters but show
// nothing. The "~" added as character 256 is cut off before tildes are judged, so only "line-cut"
// is said. Two control characters in one line give one finding.
TEST(ShownTextTest, LinesOfArticleText) {
  std::string codes_255;
  for (int i = 0; i < 85; ++i) codes_255 += "~07";
  RunCases({
      {"eighty characters fill a row", {"START 1;", std::string(80, 'x'), "END 1;"}, 1, {}},
      {"eighty-one run on",
       {"START 1;", std::string(81, 'x'), "END 1;"},
       1,
       {At(4, "line-too-wide")}},
      {"codes take no room", {"START 1;", "~07" + std::string(80, 'x') + "~12", "END 1;"}, 1, {}},
      {"a tilde shown as typed takes room",
       {"START 1;", "~~07" + std::string(80, 'x'), "END 1;"},
       1,
       {At(4, "line-too-wide")}},
      {"255 characters are kept", {"START 1;", codes_255, "END 1;"}, 1, {}},
      {"the 256th is cut off", {"START 1;", codes_255 + "~", "END 1;"}, 1, {At(4, "line-cut")}},
      {"lines outside every article are never shown",
       {"START 1;", "~07One.", "END 1;", std::string(100, 'x') + "~x\t"},
       1,
       {}},
      {"a tab", {"START 1;", "~07a\tb", "END 1;"}, 1, {At(4, "control-character")}},
      {"byte 1 and byte 127",
       {"START 1;", "\x01~07\x7f", "END 1;"},
       1,
       {At(4, "control-character")}},
      {"bytes of code page 437's upper half are characters",
       {"START 1;", "\xc4\xdb\xff", "END 1;"},
       1,
       {}},
  });
}

// A code is a "~" and a number from 0 to 15 in the next two characters. Forms that still read as a
// number, such as "~ 7", "~+7", "~$F" or "~7" at the end of the line, work and are only called
// odd. "~16" and "~1H" show as typed but look like a slip, so they have a kind apart from a "~"
// that resembles no code.
TEST(ShownTextTest, WhatEachTildeShows) {
  const struct {
    const char* text;
    const char* kind;  // nullptr: nothing found
  } cases[] = {
      {"~07two digits", nullptr},
      {"~15and ~00", nullptr},
      {"~~05 two tildes show one before a code", nullptr},
      {"~~~07 and so do three", nullptr},
      {"a lone ~ in the text", "tilde-shown"},
      {"a tilde at the end ~", "tilde-shown"},
      {"~~xy: two tildes before no code show both", "tilde-shown"},
      {"~-5 too low", "tilde-shown"},
      {"~1Hello meant as colour 1", "code-mistyped"},
      {"~16 one past the colours", "code-mistyped"},
      {"~ 7 a blank and a digit", "code-odd-form"},
      {"~+7 a sign", "code-odd-form"},
      {"~$F in hex", "code-odd-form"},
      {"a code at the end of the line ~7", "code-odd-form"},
  };
  for (const auto& c : cases) {
    CheckDir dir;
    dir.Lines("ZYRAN.001", {kTitle, kDescription, "START 1;", c.text, "END 1;"});
    dir.Lines("ZYRAN_C.001", {"One"});
    EXPECT_EQ(dir.Findings(), c.kind ? std::vector<Found>{At(4, c.kind)} : std::vector<Found>{})
        << c.text;
  }
}

// "~x" and "~y" share one finding, which quotes the first and counts the other. "~16" is of
// another kind and comes ahead of them though it stands last in the line: the kinds have a fixed
// order.
TEST(ShownTextTest, TildesOfOneKindAreSaidOnceALine) {
  CheckDir dir;
  dir.Lines("ZYRAN.001", {kTitle, kDescription, "START 1;", "~x ~y ~16", "END 1;"});
  dir.Lines("ZYRAN_C.001", {"One"});
  EXPECT_EQ(dir.Findings(), (std::vector<Found>{At(4, "code-mistyped"), At(4, "tilde-shown")}));
  EXPECT_EQ(dir.Message("tilde-shown"),
            "the \"~\" of \"~x \" starts no colour code, so it shows as typed (and 1 more on this "
            "line)");
}

// What a line shows wrong is said in one order: the cut, the kinds of "~", the width, the
// control characters.
TEST(ShownTextTest, ALineSaysWhatItShowsWrongInOneOrder) {
  CheckDir dir;
  // The part before the dots is 25 characters, so the line is 325 long and 255 are kept. "~ 7" and
  // "~+8" are codes and take 6 of those away, which leaves a width of 249, 169 past column 80. The
  // 70 dropped characters are all dots, and the message quotes 40 of them.
  const std::string line = "\t~1H ~2H ~ 7 ~+8 ~x ~y ~z" + std::string(300, '.');
  dir.Lines("ZYRAN.001", {kTitle, kDescription, "START 1;", line, "END 1;"});
  dir.Lines("ZYRAN_C.001", {"One"});
  std::vector<std::string> messages;
  for (const Finding& f : dir.Check().findings) {
    EXPECT_EQ(f.line, 4) << f.message;
    messages.push_back(std::string(KindName(f.kind)) + ": " + f.message);
  }
  EXPECT_EQ(
      messages,
      (std::vector<std::string>{
          "line-cut: the line is 325 characters long: the reader keeps the first 255 and drops "
          "the rest, \"" +
              std::string(40, '.') + "...\"",
          "code-mistyped: \"~1H\" is no colour code, so it shows as typed: colour 1 is written "
          "\"~01\" (and 1 more on this line)",
          "code-odd-form: \"~ 7\" is read as the colour code 7 and is not shown; a code is "
          "usually written with two digits (and 1 more on this line)",
          "tilde-shown: the \"~\" of \"~x \" starts no colour code, so it shows as typed (and 2 "
          "more on this line)",
          "line-too-wide: the line is 249 characters wide on screen: the 169 past column 80 run "
          "onto the next row (onto the status row when the line is at the bottom of the page)",
          "control-character: a tab at character 1 shows as the picture \"○\"",
      }));
}

// The files' bytes, as they end their lines and their text.
TEST(FileEndsTest, LineEndsAndCharacter26) {
  // These cases are written as raw bytes, since the ends of lines are what is tested and Lines
  // would put the same end after each.
  const std::string issue_head = kTitle + "\r\n" + kDescription + "\r\n";
  const struct {
    const char* what;
    std::string issue;
    std::vector<Found> found;
  } cases[] = {
      {"CR LF throughout, the last line without an end",
       issue_head + "START 1;\r\n~07One.\r\nEND 1;",
       {}},
      {"character 26 as the last byte", issue_head + "START 1;\r\n~07One.\r\nEND 1;\r\n\x1a", {}},
      {"character 26 with line ends after it",
       issue_head + "START 1;\r\n~07One.\r\nEND 1;\r\n\x1a\r\n",
       {}},
      {"character 26 before text",
       issue_head + "START 1;\r\n~07One.\r\nEND 1;\r\n\x1aSTART 2;\r\n",
       {At(6, "end-mark")}},
      {"character 26 within a line",
       issue_head + "START 1;\r\n~07One.\r\nEND 1;\r\nmore\x1a text\r\n",
       {At(6, "end-mark")}},
      {"lone LFs throughout",
       kTitle + "\n" + kDescription + "\nSTART 1;\n~07One.\nEND 1;\n",
       {At(1, "line-ends-lf")}},
      {"lone CRs throughout",
       kTitle + "\r" + kDescription + "\rSTART 1;\r~07One.\rEND 1;\r",
       {At(1, "line-ends-cr")}},
      {"a lone LF among CR LFs",
       issue_head + "START 1;\r\n~07One.\nEND 1;\r\n",
       {At(4, "line-ends-mixed")}},
      {"LF CR is two line ends",
       issue_head + "START 1;\r\n~07One.\n\rEND 1;\r\n",
       {At(4, "line-ends-mixed")}},
  };
  for (const auto& c : cases) {
    CheckDir dir;
    dir.Write("ZYRAN.001", c.issue);
    dir.Lines("ZYRAN_C.001", {"One"});
    EXPECT_EQ(dir.Findings(), c.found) << c.what;
  }
}

// The file is read a stretch at a time: a line end, a long line or character 26 that falls
// across the end of a stretch is read as it is anywhere else.
TEST(FileEndsTest, WhatFallsAcrossTheEndOfAStretchOfTheFile) {
  const std::string head = kTitle + "\r\n" + kDescription + "\r\n";
  const std::string article = "START 1;\r\n~07One.\r\nEND 1;\r\n";
  // A line outside the article, so never shown, that puts the next byte at `at`.
  const auto filler_to = [&](std::size_t at) {
    // The head and the article come first, so taking their sizes from `at` leaves the filler's
    // length, and the filler's last byte is at - 1. `at` must be at least the size of the two
    // together, or the unsigned difference wraps round.
    return std::string(at - head.size() - article.size(), 'y');
  };
  // The places lie at and next to multiples of 4,096 and 65,536. From byte 65,535 the CR is the
  // last byte of a 65,536-byte stretch and the LF the first of the next; taken apart they would
  // count as two line ends and give "line-ends-mixed".
  for (const std::size_t at : {4095u, 4096u, 65535u, 65536u, 65537u, 131071u}) {
    CheckDir dir;
    dir.Lines("ZYRAN_C.001", {"One"});
    dir.Write("ZYRAN.001", head + article + filler_to(at) + "\r\nlast\r\n");
    EXPECT_EQ(dir.Findings(), std::vector<Found>{}) << "CR LF from byte " << at;

    dir.Write("ZYRAN.001", head + article + filler_to(at) + "\x1a" + "hidden");
    EXPECT_EQ(dir.Findings(), std::vector<Found>{At(6, "end-mark")}) << "26 at byte " << at;
    EXPECT_NE(dir.Message("end-mark").find("the 6 bytes after it"), std::string::npos)
        << dir.Message("end-mark");
  }
  // A line of article text longer than any stretch.
  CheckDir dir;
  dir.Lines("ZYRAN_C.001", {"One"});
  // The line is 200,000 times "x" and one "z", so the count of 200,001 comes out only if the line
  // is followed to its very end. Its first 255 characters are kept, and as they are all visible,
  // the line is also too wide.
  dir.Write("ZYRAN.001", head + "START 1;\r\n" + std::string(200'000, 'x') + "z\r\nEND 1;\r\n");
  EXPECT_EQ(dir.Findings(), (std::vector<Found>{At(4, "line-cut"), At(4, "line-too-wide")}));
  EXPECT_EQ(dir.Message("line-cut"),
            "the line is 200,001 characters long: the reader keeps the first 255 and drops the "
            "rest, \"" +
                std::string(40, 'x') + "...\"");
}

}  // namespace
}  // namespace rivex

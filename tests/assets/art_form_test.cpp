// The title art's rules of form, checked on the built-in lines themselves: line counts and
// lengths, the characters and escape sequences they may hold, how each line end is made
// harmless, and how the art opens, passes over its empty rows and closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/assets.h"

namespace rivex {
namespace {

// Holds the built-in issue and article art to fixed rules of form, without drawing either. Lines
// copies the art into strings, Pieces cuts a string into characters and escape sequences, and
// Stream joins the pieces of all lines so that a run can be matched across line ends. The ArtForm
// tests run once for each ArtRules that AllArt returns; the tests after them check how each art
// opens, closes and skips rows.
constexpr char kEsc = 27;

// One piece of an art line: an escape sequence (ESC [ parameters final) or one character.
struct Piece {
  bool sequence = false;
  std::string params;  // of a sequence
  char final = 0;      // of a sequence
  unsigned char ch = 0;
  // Rebuilds the bytes the piece was cut from, so that joined pieces can be searched as plain
  // text: params "5;1" with final 'H' give ESC [5;1H again.
  std::string text() const {
    return sequence ? std::string{kEsc, '['} + params + final : std::string(1, char(ch));
  }
};

// Splits a line into pieces; a malformed sequence fails the test that asked.
std::vector<Piece> Pieces(std::string_view line) {
  std::vector<Piece> out;
  for (std::size_t i = 0; i < line.size();) {
    Piece p;
    if (line[i] != kEsc) {
      p.ch = static_cast<unsigned char>(line[i++]);
      out.push_back(p);
      continue;
    }
    EXPECT_LT(i + 1, line.size()) << "ESC at the end of a line";
    EXPECT_EQ(line[i + 1], '[') << "ESC not followed by [";
    // For ESC [40m at i = 0, j starts at 2 and stops at 4 on the 'm'; params is the two characters
    // "40", and the next piece starts at 5.
    std::size_t j = i + 2;
    while (j < line.size() && (std::isdigit(static_cast<unsigned char>(line[j])) ||
                               line[j] == ';' || line[j] == '?')) {
      ++j;
    }
    EXPECT_LT(j, line.size()) << "a sequence runs past the line end";
    // Without a final character there is no sequence to store; the pieces found so far are
    // returned and the failure is already recorded.
    if (j >= line.size()) break;
    p.sequence = true;
    p.params = std::string(line.substr(i + 2, j - i - 2));
    p.final = line[j];
    out.push_back(p);
    i = j + 1;
  }
  return out;
}

// A template because the two arts differ in line count; as vectors of strings both fit in one
// ArtRules type.
template <std::size_t N>
std::vector<std::string> Lines(const std::array<ArtLine, N>& art) {
  std::vector<std::string> lines;
  for (const ArtLine& l : art) lines.push_back(l.str());
  return lines;
}

// Every piece of all lines, in order, without the save/restore pairs around line ends.
std::vector<Piece> Stream(const std::vector<std::string>& lines) {
  std::vector<Piece> all;
  for (const std::string& line : lines) {
    for (const Piece& p : Pieces(line)) {
      // A run of row placements may be spread over several lines. Left in, the ESC [s and ESC [u
      // at a line end would split the run and a search for it would miss.
      if (p.sequence && (p.final == 's' || p.final == 'u')) continue;
      all.push_back(p);
    }
  }
  return all;
}

std::string Seq(std::string_view params, char final) {
  return std::string{kEsc, '['} + std::string(params) + final;
}
std::string RowStart(int row) {
  return Seq(std::to_string(row) + ";1", 'H');
}

bool StartsWith(std::string_view s, std::string_view p) {
  return s.substr(0, p.size()) == p;
}
// The size is compared first, since the unsigned subtraction would wrap for a shorter s and substr
// would throw.
bool EndsWith(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// The limits for one art. Lengths are in bytes, escape sequences included, and right_min to
// right_max bounds the count in ESC [nC. The letters flag also tells the article art from the
// issue art wherever a sequence is allowed in just one of them.
struct ArtRules {
  const char* name;
  std::vector<std::string> lines;
  std::size_t count, shortest, longest;
  std::set<int> colour_codes;
  int right_min, right_max;
  std::set<unsigned char> characters;
  bool letters;  // letters, hyphens and underscores allowed
  std::size_t save_restore_lines;
};

// Unsigned, to match Piece::ch: codes above 127 would be negative in a signed char.
std::set<unsigned char> BlockCharacters() {
  return {32, 176, 177, 178, 219, 220, 221, 222, 223, 249, 250, 254};
}

std::vector<ArtRules> AllArt() {
  std::set<unsigned char> article_chars = BlockCharacters();
  article_chars.insert({191, 218});
  return {
      {"issue art",
       Lines(IssueArt),
       33,
       15,
       80,
       {0, 1, 30, 31, 32, 33, 34, 37, 40, 41, 42, 47},
       1,
       18,
       BlockCharacters(),
       false,
       28},
      {"article art",
       Lines(ArticleArt),
       22,
       52,
       80,
       {0, 1, 30, 31, 32, 33, 34, 37, 40, 43, 47},
       2,
       68,
       article_chars,
       true,
       18},
  };
}

// GoogleTest finds this by its name and argument type, and prints the art's name in place of a
// dump of the struct's bytes.
void PrintTo(const ArtRules& art, std::ostream* os) {
  *os << art.name;
}

class ArtForm : public ::testing::TestWithParam<ArtRules> {};

TEST_P(ArtForm, HasItsLineCountAndLengths) {
  const ArtRules& art = GetParam();
  ASSERT_EQ(art.lines.size(), art.count);
  for (std::size_t i = 0; i < art.lines.size(); ++i) {
    EXPECT_GE(art.lines[i].size(), art.shortest) << "line " << i + 1;
    EXPECT_LE(art.lines[i].size(), art.longest) << "line " << i + 1;
  }
}

TEST_P(ArtForm, HoldsOnlyItsCharactersAndSequences) {
  const ArtRules& art = GetParam();
  for (std::size_t i = 0; i < art.lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    const std::vector<Piece> pieces = Pieces(art.lines[i]);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const Piece& p = pieces[k];
      if (!p.sequence) {
        // The result of isalpha depends on the locale, so the check below also demands a code
        // under 128; higher codes pass only through the character set.
        const bool letter = std::isalpha(p.ch) || p.ch == '-' || p.ch == '_';
        EXPECT_TRUE(art.characters.count(p.ch) || (art.letters && letter && p.ch < 128))
            << "character " << int(p.ch);
        continue;
      }
      const std::string& params = p.params;
      switch (p.final) {
        case 'm': {
          ASSERT_FALSE(params.empty());
          std::size_t from = 0;
          // With "1;33" the codes are "1" (from 0, to 1) and "33" (from 2, to 4), then from is 5
          // and the loop ends. The <= matters for a trailing semicolon: "1;" leaves from equal to
          // the size, which yields an empty code and fails the assertion before stoi could throw
          // on it.
          while (from <= params.size()) {
            const std::size_t to = std::min(params.find(';', from), params.size());
            const std::string code = params.substr(from, to - from);
            ASSERT_FALSE(code.empty()) << params;
            EXPECT_TRUE(art.colour_codes.count(std::stoi(code))) << "colour code " << code;
            from = to + 1;
          }
          break;
        }
        case 'H': {
          ASSERT_TRUE(EndsWith(params, ";1")) << params;
          // stoi stops at the semicolon, so "12;1" gives row 12.
          const int row = std::stoi(params);
          EXPECT_TRUE(row >= 1 && row <= 25) << params;
          break;
        }
        case 'C': {
          // The count must be written out: stoi throws on empty params, which fails the test.
          const int n = std::stoi(params);
          EXPECT_TRUE(n >= art.right_min && n <= art.right_max) << "cursor right " << n;
          break;
        }
        case 's':
        case 'u':
          EXPECT_EQ(params, "");
          break;
        case 'J':
          EXPECT_FALSE(art.letters) << "only the issue art clears";
          EXPECT_EQ(params, "2");
          break;
        case 'A':
          EXPECT_TRUE(art.letters) << "only the article art moves up";
          EXPECT_EQ(params, "");
          break;
        case 'D':
          EXPECT_TRUE(art.letters) << "only the article art moves left";
          EXPECT_EQ(params, "255");
          break;
        case 'h':
          EXPECT_TRUE(art.letters && i == 0 && k == 0) << "?7h stands only at the very start";
          EXPECT_EQ(params, "?7");
          break;
        default:
          ADD_FAILURE() << "sequence " << params << p.final;
      }
      // Pieces accepts '?' in the parameters of any sequence, so it is ruled out here for all but
      // the mode sequence.
      if (p.final != 'h') {
        EXPECT_EQ(params.find('?'), std::string::npos);
      }
    }
  }
}

// A line end either falls between ESC [s and ESC [u, or before a line that places the
// cursor anew, or (article art, bottom row) after ESC [A.
TEST_P(ArtForm, MakesEveryLineEndHarmless) {
  const ArtRules& art = GetParam();
  std::size_t pairs = 0;
  // Each step looks at a line and the one after it, so the last line is left to the checks below
  // the loop.
  for (std::size_t i = 0; i + 1 < art.lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    const std::string& line = art.lines[i];
    const std::string& next = art.lines[i + 1];
    const bool saves = EndsWith(line, Seq("", 's'));
    // Equality catches both faults: a save that the next line does not restore, and a restore with
    // no save before it.
    EXPECT_EQ(saves, StartsWith(next, Seq("", 'u')));
    if (saves) {
      ++pairs;
      continue;
    }
    const std::vector<Piece> next_pieces = Pieces(next);
    const bool places =
        !next_pieces.empty() && next_pieces[0].sequence && next_pieces[0].final == 'H';
    const bool up = art.letters && EndsWith(line, Seq("", 'A'));
    EXPECT_TRUE(places || up);
  }
  // The issue art's 33 lines have 32 ends, 28 of them saved and restored; the other 4 must pass
  // the check on placing the cursor.
  EXPECT_EQ(pairs, art.save_restore_lines);
  // No line follows to restore the cursor or to make use of the move up.
  EXPECT_FALSE(EndsWith(art.lines.back(), Seq("", 's')));
  EXPECT_FALSE(EndsWith(art.lines.back(), Seq("", 'A')));
}

// The suffix comes from the flag because GoogleTest allows no spaces in test names, and the art's
// own name has one.
INSTANTIATE_TEST_SUITE_P(TitleArt, ArtForm, ::testing::ValuesIn(AllArt()), [](const auto& info) {
  return std::string(info.param.letters ? "Article" : "Issue");
});

TEST(IssueArtForm, OpensByClearingAndClosesWithTheNormalColour) {
  const std::vector<std::string> lines = Lines(IssueArt);
  EXPECT_TRUE(StartsWith(lines.front(), Seq("40", 'm') + Seq("2", 'J')));
  EXPECT_TRUE(EndsWith(lines.back(), Seq("0", 'm')));
}

// Rows 6 to 15 are passed over by placing the cursor on each in turn, drawing nothing.
TEST(IssueArtForm, PassesOverTheMenuRows) {
  const std::vector<Piece> stream = Stream(Lines(IssueArt));
  std::string all;
  for (const Piece& p : stream) all += p.text();
  std::string run;
  for (int row = 5; row <= 16; ++row) run += RowStart(row);
  // The shorter run, from row 6, must be found below. That this longer one is absent shows that
  // something stands between the placements on rows 5 and 6.
  EXPECT_EQ(all.find(run), std::string::npos) << "row 5 is drawn";
  run.clear();
  // The run goes on to row 16 to show that nothing is drawn after the cursor is placed on row 15.
  for (int row = 6; row <= 16; ++row) run += RowStart(row);
  EXPECT_NE(all.find(run), std::string::npos);
  EXPECT_EQ(all.find(RowStart(25)), std::string::npos) << "row 25 stays blank";
}

TEST(ArticleArtForm, OpensWithTheStrayModeSequenceAndTheEmptyRows) {
  const std::vector<std::string> lines = Lines(ArticleArt);
  std::string first = std::string{kEsc, '[', '?', '7', 'h'};
  for (int row = 1; row <= 10; ++row) first += RowStart(row);
  first += Seq("40", 'm');
  EXPECT_TRUE(StartsWith(lines.front(), first));
  // then rows 11 to 14 are passed over too, and the drawing starts on row 15
  std::string opening = first;
  for (int row = 11; row <= 15; ++row) opening += RowStart(row);
  std::string all;
  // Matched on the joined stream, since these placements may cross line ends.
  for (const Piece& p : Stream(lines)) all += p.text();
  EXPECT_TRUE(StartsWith(all, opening));
}

TEST(ArticleArtForm, ClosesOnTheLeftColumnWithTheNormalColour) {
  const std::vector<std::string> lines = Lines(ArticleArt);
  // Cursor left stops at the margin, so 255 reaches column 1 from any column of the screen.
  EXPECT_TRUE(EndsWith(lines.back(), Seq("0", 'm') + Seq("255", 'D')));
  // the last line draws on the bottom row: the row placed last is row 25
  const std::vector<Piece> stream = Stream(lines);
  // Each placement overwrites the one before; with none at all the 0 stays and the check fails.
  int last_row = 0;
  for (const Piece& p : stream) {
    if (p.sequence && p.final == 'H') last_row = std::stoi(p.params);
  }
  EXPECT_EQ(last_row, 25);
}

}  // namespace
}  // namespace rivex

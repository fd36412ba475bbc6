// The renderer's bytes fed into a real terminal emulator: after every frame, the emulator's
// screen must hold exactly the frame's glyphs and colours.
#ifdef RIVEX_WITH_VTERM

#include "terminal/emulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>

#include "assets/assets.h"
#include "effects/palette_fades.h"
#include "hosts/look/screen_look.h"
#include "hosts/terminal/screen_renderer.h"
#include "hosts/terminal/terminal_palette.h"
#include "hosts/terminal/terminal_screen.h"
#include "terminal/glyph_looks.h"
#include "terminal/screens.h"

namespace rivex {
namespace {

using testing::Describe;
using testing::Emulator;
using testing::LookOf;
using testing::Matches;
using testing::Screens;

// What a code shows as in the terminal's character set.
char32_t Shown(const GlyphSet& glyphs, std::uint8_t code) {
  return glyphs.charset() == Charset::kUtf8 ? Cp437CodePoint(code) : LookOf(glyphs[code]);
}

// What the terminal must show for a text frame, worked out from the frame itself.
Emulator::Cell Expected(const Frame& frame, int columns, int rows, int column, int row,
                        const GlyphSet& glyphs) {
  const int left = (columns - 80) / 2, top = (rows - 25) / 2;
  Emulator::Cell cell;
  if (column < left || column >= left + 80 || row < top || row >= top + 25) return cell;
  const GlyphCell look = LookOfTextCell(frame, column - left, row - top);
  cell.ch = Shown(glyphs, look.glyph);
  cell.fg = look.fg;
  cell.bg = look.bg;
  cell.blink = look.blink;
  return cell;
}

Emulator::Cell FromTarget(const TermCell& t, const GlyphSet& glyphs) {
  Emulator::Cell cell;
  cell.ch = Shown(glyphs, t.glyph);
  cell.fg = t.fg;
  cell.bg = t.bg;
  cell.blink = t.blink;
  return cell;
}

// Renders one frame into the emulator and compares every cell of the terminal.
template <typename Terminal>
class CheckOn {
 public:
  // A terminal of 8-bit characters where `glyphs` are not UTF-8's; one that allows only
  // `capabilities` of drawing.
  CheckOn(int columns, int rows, const GlyphSet& glyphs = GlyphSet(),
          const TerminalCapabilities& capabilities = {})
      : columns_(columns),
        rows_(rows),
        glyphs_(glyphs),
        emulator_(columns, rows, glyphs.charset() == Charset::kUtf8),
        renderer_(ColourDepth::kTrueColour, glyphs, capabilities) {}

  void Resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    emulator_.Resize(columns, rows);
  }

  // `expect_from_target`: the picture and the notice are checked against the composed
  // cells, whose making is tested on its own; text is checked against the frame.
  void Show(const Frame& frame, const std::string& what, bool expect_from_target = false) {
    const TermScreen target = ComposeScreen(frame, columns_, rows_);
    const std::string bytes = renderer_.Render(target);
    bytes_ += bytes;
    emulator_.Feed(bytes);
    int wrong = 0;
    for (int r = 0; r < rows_; ++r) {
      for (int c = 0; c < columns_; ++c) {
        const Emulator::Cell want = expect_from_target
                                        ? FromTarget(target.at(c, r), glyphs_)
                                        : Expected(frame, columns_, rows_, c, r, glyphs_);
        const Emulator::Cell got = emulator_.At(c, r);
        if (!Matches(got, want) && ++wrong <= 3) {
          ADD_FAILURE() << what << ": cell " << c << "," << r << " shows " << Describe(got)
                        << ", wants " << Describe(want);
        }
      }
    }
    ASSERT_EQ(wrong, 0) << what;
    EXPECT_EQ(emulator_.cursor_visible(), target.cursor_visible) << what;
    if (target.cursor_visible) {
      int c = -1, r = -1;
      emulator_.CursorAt(c, r);
      EXPECT_EQ(c, target.cursor_column) << what;
      EXPECT_EQ(r, target.cursor_row) << what;
    }
  }

  Terminal& emulator() { return emulator_; }
  // The bytes of every frame so far.
  const std::string& bytes() const { return bytes_; }

 private:
  int columns_, rows_;
  GlyphSet glyphs_;
  Terminal emulator_;
  ScreenRenderer renderer_;
  std::string bytes_;
};
using Check = CheckOn<Emulator>;

TEST(Emulator, EveryCodeAndAttributeShowsAsItsGlyphInItsColours) {
  Screens s;
  for (int i = 0; i < 2000; ++i) {
    s.Put(i % 80, i / 80, std::string(1, static_cast<char>(i & 0xFF)),
          static_cast<std::uint8_t>((i * 7) & 0xFF));
  }
  Check check(80, 25);
  check.Show(s.frame(), "all codes");
}

// In a terminal of 8-bit characters every code shows as the nearest glyph of ASCII and the
// line-drawing set, frame after frame: all codes drawn, then moved a row up, then changed
// in scattered cells.
TEST(Emulator, WithoutUtf8EveryCodeShowsAsItsNearestGlyph) {
  Screens s;
  const auto all_codes = [&s](int from) {
    for (int i = 0; i < 2000; ++i) {
      const int k = i + from;
      s.Put(i % 80, i / 80, std::string(1, static_cast<char>(k & 0xFF)),
            static_cast<std::uint8_t>((k * 7) & 0xFF));
    }
  };
  Check check(80, 25, GlyphSet(Charset::kAscii));
  all_codes(0);
  check.Show(s.frame(), "all codes");
  all_codes(80);
  check.Show(s.frame(), "a row up");
  for (int i = 0; i < 2000; i += 37) {
    s.Put(i % 80, i / 80, std::string(1, static_cast<char>(0xC4 + i % 3)), 0x1F);
  }
  check.Show(s.frame(), "scattered lines");
}

// The screen left at the end, printed onto a terminal's main screen: its 80x25 cells in the
// screen's own colours, the black blanks at the row ends too, never the terminal's own
// white; nothing beyond column 80 in a wider terminal, nothing folded in a narrower one
// (whose last column shows the row's last cell); autowrap and the character sets as normal
// after it. Printed at the foot of a terminal, every line end scrolls: the line it brings
// in takes the terminal's own colours, the screen's colours reset before it.
TEST(FinalScreen, IsASolidBlockInTheScreensColoursOnAnyBackground) {
  Screens s;
  s.Clear();
  s.Put(0, 0, "Oh", 0x8C);
  s.Put(10, 3, "\xC9\xCD\xCD\xBB boxed", 0x1F);
  s.Put(0, 24, "last row", 0x1E);
  s.Put(79, 24, "x", 0x4E);
  struct Case {
    const char* name;
    int columns;
    Charset charset;
    int rows = 30, start = 0;  // the terminal's rows, and the cursor's row before
  };
  for (const Case& c : {Case{"wider", 100, Charset::kUtf8}, Case{"as wide", 80, Charset::kUtf8},
                        Case{"narrower", 70, Charset::kUtf8}, Case{"8-bit", 90, Charset::kAscii},
                        Case{"at the foot", 100, Charset::kUtf8, 20, 19}}) {
    const GlyphSet glyphs(c.charset);
    Emulator e(c.columns, c.rows, c.charset == Charset::kUtf8);
    e.SetDefaultColours({0, 0, 0}, {255, 255, 255});
    e.Feed("\x1b[" + std::to_string(c.start + 1) + "H");
    e.Feed(FinalScreenBytes(s.frame(), ColourDepth::kTrueColour, glyphs));
    // Rows scrolled off the top by the line ends, and the terminal's row of the screen's first.
    const int scrolled = std::max(0, c.start + 25 - (c.rows - 1));
    const int top = c.start - scrolled;
    const int shown = std::min(c.columns, 80);
    int wrong = 0;
    for (int r = 0; r < c.rows; ++r) {
      for (int col = 0; col < c.columns; ++col) {
        const Emulator::Cell got = e.At(col, r);
        bool right = got.default_bg && got.ch == U' ';
        if (r >= top && r < top + 25 && col < shown) {
          const int from = c.columns < 80 && col == shown - 1 ? 79 : col;
          right = Matches(got, Expected(s.frame(), 80, 25, from, r - top, glyphs));
        }
        if (!right && ++wrong <= 3) {
          ADD_FAILURE() << c.name << ": cell " << col << "," << r << " shows " << Describe(got);
        }
      }
    }
    EXPECT_EQ(wrong, 0) << c.name;
    int column = -1, row = -1;
    e.CursorAt(column, row);
    EXPECT_EQ(column, 0) << c.name;
    EXPECT_EQ(row, top + 25) << c.name;
    // A row and a character more: at the foot, the row scrolls up as it wraps.
    e.Feed(std::string(static_cast<std::size_t>(c.columns) + 1, 'q'));
    const int q_row = row == c.rows - 1 ? row - 1 : row;
    EXPECT_EQ(e.At(0, q_row).ch, U'q') << c.name << ": the normal set";
    EXPECT_EQ(e.At(0, q_row + 1).ch, U'q') << c.name << ": autowrap";
  }
}

void FadeTheMenu(Screens& s, bool and_out) {
  s.FadeTheMenu(and_out);
}

TEST(Emulator, EveryStepOfAFadeShows) {
  Screens s;
  FadeTheMenu(s, true);
  ASSERT_GE(s.host.frames.size(), 128u);
  Check check(80, 25);
  int i = 0;
  for (const FrameCopy& f : s.host.frames)
    check.Show(f.view(), "fade frame " + std::to_string(i++));
}

// The 16 ANSI colours as the PC's: its colour k is ANSI colour kAnsiOfPc[k].
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// The colours a terminal of 16 colours is taken to show, in ANSI order: the VGA's own.
constexpr Rgb kAnsiAsVga[16] = {{0, 0, 0},     {170, 0, 0},    {0, 170, 0},    {170, 85, 0},
                                {0, 0, 170},   {170, 0, 170},  {0, 170, 170},  {170, 170, 170},
                                {85, 85, 85},  {255, 85, 85},  {85, 255, 85},  {255, 255, 85},
                                {85, 85, 255}, {255, 85, 255}, {85, 255, 255}, {255, 255, 255}};

int Distance(const Rgb& a, const Rgb& b) {
  return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// Entry i (16 to 255) of the usual 256-colour palette: a 6x6x6 cube, then 24 greys.
Rgb XtermColour(int i) {
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  if (i >= 232) {
    const auto v = static_cast<std::uint8_t>(8 + 10 * (i - 232));
    return {v, v, v};
  }
  i -= 16;
  return {static_cast<std::uint8_t>(kLevels[i / 36]), static_cast<std::uint8_t>(kLevels[i / 6 % 6]),
          static_cast<std::uint8_t>(kLevels[i % 6])};
}

// The entry of `first` to `last` nearest to `c`, searched one by one.
template <typename Palette>
int Nearest(const Rgb& c, int first, int last, Palette colour_of) {
  int best = first;
  for (int i = first + 1; i <= last; ++i) {
    if (Distance(c, colour_of(i)) < Distance(c, colour_of(best))) best = i;
  }
  return best;
}

// The palette entries a cell should show in at a depth of 256 or 16 colours.
std::pair<int, int> WantedIndices(ColourDepth depth, const GlyphCell& look) {
  if (depth == ColourDepth::k256) {
    return {Nearest(look.fg, 16, 255, XtermColour), Nearest(look.bg, 16, 255, XtermColour)};
  }
  const auto ansi = [](int i) { return kAnsiAsVga[i]; };
  return {Nearest(look.fg, 0, 15, ansi), Nearest(look.bg, 0, 7, ansi)};
}

// At 16 colours every attribute of the PC's palette is its own ANSI colour: bright
// foregrounds the bright eight, backgrounds the first eight, never bold.
TEST(Emulator, AtSixteenColoursEveryAttributeIsItsAnsiColour) {
  Screens s;
  for (int a = 0; a < 256; ++a) s.Put(a % 80, a / 80, "X", static_cast<std::uint8_t>(a));
  Emulator e(80, 25);
  ScreenRenderer renderer(ColourDepth::k16);
  e.Feed(renderer.Render(ComposeScreen(s.frame(), 80, 25)));
  for (int a = 0; a < 256; ++a) {
    const Emulator::Cell got = e.At(a % 80, a / 80);
    EXPECT_EQ(got.fg_index, kAnsiOfPc[a & 7] + (a & 8)) << "attribute " << a;
    EXPECT_EQ(got.bg_index, kAnsiOfPc[(a >> 4) & 7]) << "attribute " << a;
    EXPECT_EQ(got.blink, (a & 0x80) != 0) << "attribute " << a;
    EXPECT_FALSE(got.bold) << "attribute " << a;
  }
}

// At 256 colours each colour is the nearest entry of the palette's cube and greys, never
// one of the first 16, whose colours the terminal's theme decides.
TEST(Emulator, At256ColoursEveryAttributeIsTheNearestOfTheCube) {
  Screens s;
  for (int a = 0; a < 256; ++a) s.Put(a % 80, a / 80, "X", static_cast<std::uint8_t>(a));
  Emulator e(80, 25);
  ScreenRenderer renderer(ColourDepth::k256);
  e.Feed(renderer.Render(ComposeScreen(s.frame(), 80, 25)));
  for (int a = 0; a < 256; ++a) {
    const Emulator::Cell got = e.At(a % 80, a / 80);
    const auto [fg, bg] =
        WantedIndices(ColourDepth::k256, LookOfTextCell(s.frame(), a % 80, a / 80));
    EXPECT_EQ(got.fg_index, fg) << "attribute " << a;
    EXPECT_EQ(got.bg_index, bg) << "attribute " << a;
  }
}

// A fade at fewer colours steps through the nearest colours the terminal has, and after
// every step the terminal shows each cell in the colour it should.
TEST(Emulator, EveryStepOfAFadeShowsAtEveryDepth) {
  Screens s;
  FadeTheMenu(s, false);
  for (const ColourDepth depth : {ColourDepth::k256, ColourDepth::k16}) {
    Emulator e(80, 25);
    ScreenRenderer renderer(depth);
    std::set<int> title_colours;
    for (std::size_t i = 0; i < s.host.frames.size(); ++i) {
      const Frame frame = s.host.frames[i].view();
      e.Feed(renderer.Render(ComposeScreen(frame, 80, 25)));
      int wrong = 0;
      for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
          const GlyphCell look = LookOfTextCell(frame, c, r);
          const Emulator::Cell got = e.At(c, r);
          const bool blank = look.glyph == 0 || look.glyph == ' ' || look.glyph == 255;
          const auto [fg, bg] = WantedIndices(depth, look);
          const bool same = got.ch == Cp437CodePoint(look.glyph) && got.bg_index == bg &&
                            (blank || got.fg_index == fg);
          if (!same && ++wrong <= 3) {
            ADD_FAILURE() << "fade frame " << i << ": cell " << c << "," << r << " shows "
                          << Describe(got) << " " << got.fg_index << "/" << got.bg_index
                          << ", wants " << fg << "/" << bg;
          }
        }
      }
      ASSERT_EQ(wrong, 0);
      title_colours.insert(e.At(30, 5).fg_index);
    }
    // The title's white came up through several entries on its way.
    EXPECT_GE(title_colours.size(), depth == ColourDepth::k16 ? 3u : 8u);
  }
}

TEST(Emulator, PagerMovesByLineAndPageShowEveryRowRight) {
  Screens s;
  s.machine.bios.SetCursorShape(0x20, 0);
  Check check(80, 25);
  for (const int first : {1, 2, 3, 4, 3, 27, 51, 27, 26, 27, 1}) {
    s.Pager(first);
    check.Show(s.frame(), "pager at line " + std::to_string(first));
  }
}

TEST(Emulator, PagerMovesInALargerTerminalKeepTheBorderBlack) {
  Screens s;
  s.machine.bios.SetCursorShape(0x20, 0);
  Check check(97, 33);
  for (const int first : {1, 2, 26, 25}) {
    s.Pager(first);
    check.Show(s.frame(), "pager at line " + std::to_string(first));
  }
}

// Moves of one, two and three lines and of a page both ways, repeated so that the rows get
// a scroll region that stays set, in terminals where the screen's rows start at the top
// (with or without rows below it) and where they do not: every way of moving rows (a
// region, lines deleted and inserted, the screen scrolled at its edge) shows right.
TEST(Emulator, PagerMovesOfEveryKindShowRightInEveryPlacement) {
  for (const auto& [columns, rows] :
       {std::pair{80, 25}, std::pair{80, 26}, std::pair{80, 28}, std::pair{81, 27}}) {
    Screens s;
    s.machine.bios.SetCursorShape(0x20, 0);
    Check check(columns, rows);
    const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
    for (const int first :
         {1, 2, 3, 4, 5, 4, 3, 2, 5, 8, 5, 2, 26, 27, 28, 4, 28, 29, 30, 27, 51, 52, 28, 29, 26}) {
      s.Pager(first);
      check.Show(s.frame(), size + ", pager at line " + std::to_string(first));
    }
    // Rows below the region and across it, while the region is still set.
    s.Put(70, 23, "1234567890", 0x0E);
    s.Put(3, 24, "the status row", 0x1F);
    check.Show(s.frame(), size + ", the status row");
    s.Put(0, 22, "a", 0x0E);
    s.Put(0, 24, "b", 0x1F);
    check.Show(s.frame(), size + ", down across the region's edge");
    s.Menu();
    check.Show(s.frame(), size + ", the menu after the pager");
  }
}

// A terminal without back-colour erase (GNU screen) erases into its own background: there
// every blank is written, never erased, and the black around the screen written too, for
// menus, pages and every move of the pager, in every placement. Its entry may lack the
// erase of characters as well (screen's) or have it (the erase is still not taken).
TEST(Emulator, WithoutBackColourEraseEveryBlankIsWrittenInItsColour) {
  TerminalCapabilities screen;
  screen.back_colour_erase = false;
  screen.erase_characters = false;
  TerminalCapabilities erases_characters;
  erases_characters.back_colour_erase = false;
  for (const TerminalCapabilities& can : {screen, erases_characters}) {
    for (const auto& [columns, rows] :
         {std::pair{80, 25}, std::pair{97, 33}, std::pair{80, 28}, std::pair{81, 27}}) {
      Screens s;
      s.machine.bios.SetCursorShape(0x20, 0);
      CheckOn<testing::EmulatorWithoutBce> check(columns, rows, GlyphSet(), can);
      const std::string size = std::to_string(columns) + "x" + std::to_string(rows) +
                               (can.erase_characters ? " with ECH" : "");
      s.Menu();
      check.Show(s.frame(), size + ", the menu");
      for (const int first : {1, 2, 3, 4, 3, 2, 5, 27, 51, 27, 26, 28, 1}) {
        s.Pager(first);
        check.Show(s.frame(), size + ", pager at line " + std::to_string(first));
      }
      s.Clear(0x1F);
      check.Show(s.frame(), size + ", a blue screen");
      s.Menu();
      check.Show(s.frame(), size + ", the menu again");
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Each sequence a terminal's entry may lack is never sent where it lacks it, and every
// screen still shows right: the pager's moves, the menu, a clear in colour.
TEST(Emulator, ASequenceTheTerminalLacksIsNeverSent) {
  const struct {
    const char* name;
    bool TerminalCapabilities::*capability;
    const char* pattern;  // what the renderer must then never send
  } cases[] = {
      {"ECH", &TerminalCapabilities::erase_characters, "\x1b\\[[0-9]*X"},
      {"EL", &TerminalCapabilities::erase_line, "\x1b\\[K"},
      {"ED", &TerminalCapabilities::erase_display, "\x1b\\[2J"},
      {"DECSTBM", &TerminalCapabilities::scroll_region, "\x1b\\[[0-9]*;[0-9]+r"},
      {"SU and SD", &TerminalCapabilities::scroll_lines, "\x1b\\[[0-9]*[ST]"},
      {"RI", &TerminalCapabilities::reverse_index, "\x1bM"},
      {"IL and DL", &TerminalCapabilities::insert_delete_lines, "\x1b\\[[0-9]*[LM]"},
      {"VPA", &TerminalCapabilities::row_absolute, "\x1b\\[[0-9]*d"},
      {"CHA", &TerminalCapabilities::column_absolute, "\x1b\\[[0-9]*G"},
      {"CUU to CUB", &TerminalCapabilities::relative_moves, "\x1b\\[[0-9]*[ABCD]"},
  };
  for (const auto& c : cases) {
    for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{80, 28}}) {
      TerminalCapabilities can;
      can.*c.capability = false;
      Screens s;
      s.machine.bios.SetCursorShape(0x20, 0);
      Check check(columns, rows, GlyphSet(), can);
      const std::string what = std::string("without ") + c.name + " at " + std::to_string(columns) +
                               "x" + std::to_string(rows);
      for (const int first : {1, 2, 3, 2, 1, 5, 4, 27, 51, 28, 27, 26}) {
        s.Pager(first);
        check.Show(s.frame(), what + ", pager at line " + std::to_string(first));
      }
      s.Menu();
      check.Show(s.frame(), what + ", the menu");
      s.Clear(0x1F);
      check.Show(s.frame(), what + ", a blue screen");
      if (::testing::Test::HasFatalFailure()) return;
      EXPECT_FALSE(std::regex_search(check.bytes(), std::regex(c.pattern))) << what;
    }
  }
}

TEST(Emulator, ResizesRedrawCentredOrShowTheNotice) {
  Screens s;
  s.machine.bios.SetCursorShape(0x20, 0);
  s.Menu();
  Check check(80, 25);
  check.Show(s.frame(), "80x25");
  check.Resize(120, 40);
  check.Show(s.frame(), "120x40");
  check.Resize(60, 20);
  check.Show(s.frame(), "60x20", true);
  std::u32string all;
  for (int r = 0; r < 20; ++r) all += check.emulator().Row(r, 0, 60);
  EXPECT_NE(all.find(U"80x25"), std::u32string::npos);
  check.Resize(81, 25);
  s.Pager(5);
  check.Show(s.frame(), "81x25");
}

// Scattered changes of every kind, from a fixed seed: cells, runs, palette entries, the
// cursor, in a terminal of the screen's size and a larger one.
TEST(Emulator, ScatteredChangesAllShowRight) {
  for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{93, 28}}) {
    Screens s;
    s.Menu();
    std::mt19937 random(1234);
    const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
    Check check(columns, rows);
    for (int frame = 0; frame < 150; ++frame) {
      for (int k = pick(12); k >= 0; --k) {
        const int length = pick(4) == 0 ? 1 + pick(60) : 1;
        const int column = pick(80), row = pick(25);
        const char ch = pick(3) == 0 ? ' ' : static_cast<char>(pick(256));
        s.Put(column, row, std::string(std::min(length, 80 - column), ch),
              static_cast<std::uint8_t>(pick(256)));
      }
      if (pick(5) == 0) {
        s.machine.vga.Out(Vga::kDacWriteIndex, static_cast<std::uint8_t>(pick(64)));
        for (int c = 0; c < 3; ++c)
          s.machine.vga.Out(Vga::kDacData, static_cast<std::uint8_t>(pick(64)));
      }
      s.machine.bios.SetCursorShape(pick(3) == 0 ? 6 : 0x20, 7);
      s.machine.bios.SetCursorPosition(0, static_cast<std::uint8_t>(pick(25)),
                                       static_cast<std::uint8_t>(pick(80)));
      check.Show(s.frame(), std::to_string(columns) + " columns, frame " + std::to_string(frame));
    }
  }
}

TEST(Emulator, TheLogoAndItsFadesShowInHalfBlocks) {
  Screens s;
  s.machine.bios.SetMode(0x13);
  std::uint8_t* pixels = s.machine.memory.At(addr::kPictureMemory);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x)
      pixels[y * 320 + x] = static_cast<std::uint8_t>((x / 9 + y / 5) % 32);
  }
  PaletteFades fades(s.machine);
  fades.SavePalette();
  fades.BlackPalette();
  s.host.keep_frames = true;
  fades.FadeIn();
  s.host.keep_frames = false;
  Check check(80, 25);
  for (std::size_t i = 0; i < s.host.frames.size(); i += 7) {
    check.Show(s.host.frames[i].view(), "logo frame " + std::to_string(i), true);
  }
  check.Show(s.frame(), "logo", true);
  check.Resize(130, 30);
  check.Show(s.frame(), "logo at 130x30", true);
  // Back to text, the farewell way: the cursor shown at its place.
  s.machine.bios.SetMode(3);
  s.Put(0, 10, "Goodbye", 0x0F);
  s.machine.bios.SetCursorPosition(0, 12, 0);
  check.Show(s.frame(), "farewell text");
}

// libvterm keeps a palette but takes no OSC 4: the terminal here reads each OSC 4 it is
// sent and sets its palette from it, as a terminal that answers palette queries does.
class PaletteTerminal {
 public:
  PaletteTerminal() : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    fallbacks_.osc = [](const char* command, std::size_t length, void* user) {
      static_cast<PaletteTerminal*>(user)->Osc(std::string_view(command, length));
      return 1;
    };
    vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks_, this);
  }
  ~PaletteTerminal() { vterm_free(vt_); }
  PaletteTerminal(const PaletteTerminal&) = delete;
  PaletteTerminal& operator=(const PaletteTerminal&) = delete;

  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // A cell's colours through the palette as it now stands, and whether they name entries.
  struct Cell {
    char32_t ch;
    Rgb fg, bg;
    bool fg_indexed, bg_indexed, blink;
  };
  Cell At(int column, int row) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    Cell cell{c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]),
              {},
              {},
              VTERM_COLOR_IS_INDEXED(&c.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&c.fg),
              VTERM_COLOR_IS_INDEXED(&c.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&c.bg),
              c.attrs.blink != 0};
    const int fg_entry = cell.fg_indexed ? c.fg.indexed.idx : -1;
    const int bg_entry = cell.bg_indexed ? c.bg.indexed.idx : -1;
    vterm_screen_convert_color_to_rgb(screen_, &c.fg);
    vterm_screen_convert_color_to_rgb(screen_, &c.bg);
    cell.fg = {c.fg.rgb.red, c.fg.rgb.green, c.fg.rgb.blue};
    cell.bg = {c.bg.rgb.red, c.bg.rgb.green, c.bg.rgb.blue};
    if (fg_entry >= 16 && high_[fg_entry]) cell.fg = *high_[fg_entry];
    if (bg_entry >= 16 && high_[bg_entry]) cell.bg = *high_[bg_entry];
    return cell;
  }
  int palette_strings() const { return palette_strings_; }

 private:
  // "4;n;rgb:RR/GG/BB[;n;rgb:...]", each component of two hex digits as the renderer sends.
  void Osc(std::string_view command) {
    if (!command.starts_with("4;")) return;
    ++palette_strings_;
    command.remove_prefix(2);
    while (!command.empty()) {
      const std::size_t semicolon = command.find(';');
      ASSERT_NE(semicolon, std::string_view::npos) << command;
      const int entry = std::stoi(std::string(command.substr(0, semicolon)));
      std::string_view colour_text = command.substr(semicolon + 1);
      ASSERT_TRUE(colour_text.starts_with("rgb:")) << colour_text;
      ASSERT_GE(colour_text.size(), 12u);
      unsigned r = 0, g = 0, b = 0;
      ASSERT_EQ(std::sscanf(std::string(colour_text.substr(0, 12)).c_str(), "rgb:%2x/%2x/%2x", &r,
                            &g, &b),
                3);
      ASSERT_LT(entry, 256);
      VTermColor colour;
      vterm_color_rgb(&colour, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                      static_cast<std::uint8_t>(b));
      if (entry < 16) {
        vterm_state_set_palette_color(vterm_obtain_state(vt_), entry, &colour);
      } else {  // libvterm's own palette has only the 16
        high_[entry] = Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                           static_cast<std::uint8_t>(b)};
      }
      command = colour_text.substr(12);
      if (!command.empty()) {
        ASSERT_EQ(command[0], ';');
        command.remove_prefix(1);
      }
    }
  }

  VTerm* vt_;
  VTermScreen* screen_;
  VTermParserCallbacks fallbacks_{};
  int palette_strings_ = 0;
  std::array<std::optional<Rgb>, 256> high_;  // entries 16-255 as set
};

// Every step of a fade drawn in the palette, the menu's in and out and a pager screen's:
// each cell names palette entries, and through the palette as the OSC 4 strings left it,
// shows the very colours of the frame (those direct colours give), glyph and blink alike.
TEST(Emulator, EveryStepOfAFadeInThePaletteShowsTheFramesColours) {
  const auto pager = [](Screens& s, bool) {
    s.Pager(7);
    s.machine.bios.SetCursorShape(0x20, 0);
    PaletteFades fades(s.machine);
    fades.SavePalette();
    s.host.keep_frames = true;
    fades.FadeOut();
    fades.FadeIn();
    s.host.keep_frames = false;
  };
  for (const auto& [name, fade] :
       {std::pair<const char*, void (*)(Screens&, bool)>{"menu", FadeTheMenu}, {"pager", pager}}) {
    Screens s;
    fade(s, true);
    ASSERT_GE(s.host.frames.size(), 128u) << name;
    PaletteTerminal terminal;
    ScreenRenderer renderer;
    for (std::size_t i = 0; i < s.host.frames.size(); ++i) {
      const Frame frame = s.host.frames[i].view();
      TermScreen screen = ComposeScreen(frame, 80, 25);
      ASSERT_TRUE(InPaletteEntries(frame, screen));
      const PaletteColours colours = TextColoursOf(frame);
      terminal.Feed(renderer.Render(screen, {}, &colours));
      int wrong = 0;
      for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
          const GlyphCell look = LookOfTextCell(frame, c, r);
          const PaletteTerminal::Cell got = terminal.At(c, r);
          const bool blank = look.glyph == 0 || look.glyph == ' ' || look.glyph == 255;
          const bool same =
              got.ch == Cp437CodePoint(look.glyph) && got.bg_indexed && got.bg == look.bg &&
              (blank || (got.fg_indexed && got.fg == look.fg && got.blink == look.blink));
          if (!same && ++wrong <= 3) {
            ADD_FAILURE() << name << " frame " << i << ": cell " << c << "," << r;
          }
        }
      }
      ASSERT_EQ(wrong, 0) << name << " frame " << i;
    }
    // The cells were drawn once; every step after was palette changes alone.
    EXPECT_GE(terminal.palette_strings(), 100) << name;
  }
}

// The logo in half blocks through the top of the palette, a fade in and a fade out step by
// step: every cell shows the colours the direct form gives its two pixels, and after the
// first frame every step is palette changes alone.
TEST(Emulator, EveryStepOfTheLogosFadeInPictureEntriesShowsItsColours) {
  std::vector<FrameCopy> frames;
  for (int step = 0; step <= 63; ++step) {  // in: each component one step up to its own
    FrameCopy frame;
    frame.mode = 0x13;
    std::copy(LogoPicture.begin(), LogoPicture.end(), frame.pixels.begin());
    for (std::size_t i = 0; i < frame.dac.size(); ++i) {
      frame.dac[i] = static_cast<std::uint8_t>(std::min<int>(LogoPalette[i], step));
    }
    frames.push_back(frame);
  }
  for (int step = 1; step <= 63; ++step) {  // out: each one step down to 0
    FrameCopy frame = frames[63];
    for (std::size_t i = 0; i < frame.dac.size(); ++i) {
      frame.dac[i] = static_cast<std::uint8_t>(std::max<int>(LogoPalette[i] - step, 0));
    }
    frames.push_back(frame);
  }
  PaletteTerminal terminal;
  ScreenRenderer renderer;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Frame frame = frames[i].view();
    TermScreen screen = ComposeScreen(frame, 80, 25);
    std::vector<Rgb> mixes;
    ASSERT_TRUE(InPictureEntries(frame, screen, mixes)) << i;
    ASSERT_LE(mixes.size(), static_cast<std::size_t>(kPictureEntries));
    const std::string bytes = renderer.Render(screen, {}, nullptr, mixes);
    if (i > 0 && !bytes.empty()) {
      // "ESC [ ? 2026 h", the OSC 4, "ESC [ ? 2026 l": nothing drawn between.
      const std::size_t osc = bytes.find("\x1b]4;"), end = bytes.find("\x1b\\", osc);
      ASSERT_NE(osc, std::string::npos) << i;
      EXPECT_EQ(bytes.substr(0, osc) + bytes.substr(end + 2), "\x1b[?2026h\x1b[?2026l") << i;
    }
    terminal.Feed(bytes);
    const PictureFit fit = FitPicture(80, 25);
    const std::vector<Rgb> pixels = ScalePicture(frame, fit.width, fit.height);
    int wrong = 0;
    for (int y = 0; y < fit.height; y += 2) {
      for (int x = 0; x < fit.width; ++x) {
        const Rgb top = pixels[static_cast<std::size_t>(y) * fit.width + x];
        const Rgb bottom = pixels[static_cast<std::size_t>(y + 1) * fit.width + x];
        const PaletteTerminal::Cell got = terminal.At(fit.left + x, fit.top + y / 2);
        const bool same = got.ch == U' ' ? got.bg == top && top == bottom
                                         : got.ch == U'\u2580' && got.fg == top && got.bg == bottom;
        if (!same && ++wrong <= 3) ADD_FAILURE() << "frame " << i << ": cell " << x << "," << y;
      }
    }
    ASSERT_EQ(wrong, 0) << "frame " << i;
  }
}

}  // namespace
}  // namespace rivex

#else  // built without libvterm

#include <gtest/gtest.h>

// The checks above need libvterm; without it they are not run, and the run says so.
TEST(RendererInATerminalEmulator, IsSkippedWithoutLibvterm) {
  GTEST_SKIP() << "libvterm is not installed: the renderer's bytes are not checked against a "
                  "terminal emulator";
}

#endif  // RIVEX_WITH_VTERM

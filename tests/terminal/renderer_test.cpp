#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "effects/palette_fades.h"
#include "hosts/look/cp437.h"
#include "hosts/look/screen_look.h"
#include "hosts/terminal/screen_renderer.h"
#include "hosts/terminal/terminal_palette.h"
#include "hosts/terminal/terminal_screen.h"
#include "platform/machine.h"
#include "terminal/screens.h"
#ifdef RIVEX_WITH_VTERM
#include "terminal/emulator.h"
#endif

namespace rivex {
namespace {

using testing::Screens;

// Decodes UTF-8, returning false on any malformed byte.
bool DecodeUtf8(std::string_view s, std::vector<char32_t>& out) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return false;
    char32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const unsigned char cont = static_cast<unsigned char>(s[i + k]);
      if ((cont & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cont & 0x3F);
    }
    out.push_back(cp);
    i += n;
  }
  return true;
}

bool IsControl(char32_t cp) {
  return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F);
}

TEST(Cp437, EveryCodeIsOnePrintableCharacter) {
  for (int code = 0; code < 256; ++code) {
    std::vector<char32_t> cps;
    ASSERT_TRUE(DecodeUtf8(Cp437Utf8()[code], cps)) << code;
    ASSERT_EQ(cps.size(), 1u) << code;
    EXPECT_FALSE(IsControl(cps[0])) << code;
    EXPECT_EQ(static_cast<std::uint32_t>(cps[0]),
              static_cast<std::uint32_t>(Cp437CodePoint(static_cast<std::uint8_t>(code))))
        << code;
    if (code > 0) {
      EXPECT_EQ(Cp437FromUnicode(cps[0]), code) << code;
    }
  }
}

TEST(Cp437, ControlCodesAndTheEdgesShowTheirGraphics) {
  std::string low;
  for (int code = 1; code < 32; ++code) low += Cp437Utf8()[code];
  EXPECT_EQ(low, "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
  EXPECT_EQ(Cp437Utf8()[0], " ");
  EXPECT_EQ(Cp437Utf8()[127], "⌂");
  EXPECT_EQ(Cp437Utf8()[255], "\u00a0");
  EXPECT_EQ(Cp437Utf8()[0xB0], "░");
  EXPECT_EQ(Cp437Utf8()[0xC9], "╔");
  EXPECT_EQ(Cp437Utf8()[0xDF], "▀");
}

TEST(Colour, SixBitComponentsBecomeRoundedEightBit) {
  for (int v = 0; v < 64; ++v) {
    EXPECT_EQ(Expand6To8(static_cast<std::uint8_t>(v)), std::lround(v * 255.0 / 63.0)) << v;
  }
}

TEST(Colour, ACellTakesItsColoursThroughAttributeRegistersAndDac) {
  Screens s;
  s.Put(0, 0, "x", 0x96);                        // brown on blue... with the blink bit
  s.machine.vga.Out(Vga::kDacWriteIndex, 0x14);  // brown's DAC entry, through register 6
  for (const std::uint8_t v : {10, 20, 30}) s.machine.vga.Out(Vga::kDacData, v);
  const GlyphCell look = LookOfTextCell(s.frame(), 0, 0);
  EXPECT_EQ(look.fg, (Rgb{40, 81, 121}));
  EXPECT_EQ(look.bg, (Rgb{0, 0, 170}));  // three bits of background: blue, not bright blue
  EXPECT_TRUE(look.blink);
}

// A frame's body as one synchronized update.
std::string Update(std::string_view body) {
  return "\x1b[?2026h" + std::string(body) + "\x1b[?2026l";
}

TEST(Renderer, NothingChangedWritesNothing) {
  Screens s;
  s.Clear();
  s.machine.bios.SetCursorShape(0x20, 0);
  ScreenRenderer r;
  r.Render(ComposeScreen(s.frame(), 80, 25));
  EXPECT_EQ(r.Render(ComposeScreen(s.frame(), 80, 25)), "");
}

// The renderer passes over ways of drawing that are sure to lose, and gives a way up once it
// is sure to: it must still choose what drawing every way to its end chooses, byte for byte.
// Random screens that scroll by blocks, change here and there, change colour and clear,
// drawn in each colour depth, some of them inside a larger terminal.
TEST(Renderer, TheShortcutsOfTheSearchChooseWhatTheWholeSearchChooses) {
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  const Rgb palette[] = {kBlack, {170, 170, 170}, {255, 255, 85}, {0, 0, 170}, {85, 255, 255}};
  const std::uint8_t glyphs[] = {' ', ' ', ' ', 'a', 'e', 'n', 't', 'Z', 255, 0xB0, 0xC4, 0xDB};
  const auto random_cell = [&] {
    return TermCell{glyphs[next(12)], palette[next(5)], next(4) == 0 ? palette[next(5)] : kBlack,
                    next(20) == 0};
  };
  TerminalCapabilities without_bce;  // as GNU screen's entry has it
  without_bce.back_colour_erase = false;
  without_bce.erase_characters = false;
  const std::pair<ColourDepth, TerminalCapabilities> terminals[] = {
      {ColourDepth::kTrueColour, {}},
      {ColourDepth::k256, {}},
      {ColourDepth::k16, {}},
      {ColourDepth::kTrueColour, without_bce}};
  for (const auto& [depth, can] : terminals) {
    for (int run = 0; run < 40; ++run) {
      const bool inside = run % 4 == 3;
      TermScreen screen =
          inside ? TermScreen(100, 30, 10, 2, 80, 25) : TermScreen(80, 25, 0, 0, 80, 25);
      const auto row = [&](int r) {
        return screen.cells.begin() + static_cast<std::ptrdiff_t>(r) * screen.width;
      };
      for (TermCell& cell : screen.cells) cell = random_cell();
      ScreenRenderer quick(depth, GlyphSet(), can), whole(depth, GlyphSet(), can);
      whole.exhaustive = true;
      for (int frame = 0; frame < 12; ++frame) {
        ASSERT_EQ(quick.Render(screen), whole.Render(screen))
            << "depth " << static_cast<int>(depth) << (can.back_colour_erase ? "" : " without bce")
            << ", run " << run << ", frame " << frame;
        const int top = static_cast<int>(next(12)), bottom = top + 1 + static_cast<int>(next(12));
        const int k = 1 + static_cast<int>(next(bottom - top));
        switch (next(5)) {
          case 0:  // a block moves up by k rows, new rows come in below
            std::copy(row(top + k), row(bottom + 1), row(top));
            for (auto c = row(bottom + 1 - k); c != row(bottom + 1); ++c) *c = random_cell();
            break;
          case 1:  // a block moves down, blank rows come in above
            std::copy_backward(row(top), row(bottom + 1 - k), row(bottom + 1));
            std::fill(row(top), row(top + k), TermScreen::kOutside);
            break;
          case 2:  // a few cells change
            for (int n = static_cast<int>(next(30)); n > 0; --n) {
              screen.cells[next(static_cast<std::uint32_t>(screen.cells.size()))] = random_cell();
            }
            break;
          case 3: {  // a block of rows takes other colours
            const Rgb fg = palette[next(5)];
            for (auto c = row(top); c != row(bottom + 1); ++c) c->fg = fg;
            break;
          }
          default:  // a block of rows is cleared
            std::fill(row(top), row(bottom + 1), TermScreen::kOutside);
            break;
        }
        screen.cursor_visible = next(3) == 0;
        screen.cursor_column = screen.left + static_cast<int>(next(80));
        screen.cursor_row = screen.top + static_cast<int>(next(25));
      }
    }
  }
}

TEST(Renderer, NoByteOfScreenMemoryReachesTheTerminalAsItself) {
  Screens s;
  for (int code = 0; code < 256; ++code) {
    s.Put(code % 80, code / 80, std::string(1, static_cast<char>(code)),
          static_cast<std::uint8_t>(code));
  }
  ScreenRenderer r;
  const std::string bytes = r.Render(ComposeScreen(s.frame(), 80, 25));
  // Take out the renderer's own sequences and moves; what is left is text.
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b') {
      ASSERT_LT(i + 1, bytes.size());
      ASSERT_EQ(bytes[i + 1], '[');
      std::size_t j = i + 2;
      while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
      i = j;
    } else if (bytes[i] != '\r' && bytes[i] != '\n') {
      text += bytes[i];
    }
  }
  std::vector<char32_t> cps;
  ASSERT_TRUE(DecodeUtf8(text, cps));
  for (const char32_t cp : cps)
    EXPECT_FALSE(IsControl(cp)) << std::hex << static_cast<std::uint32_t>(cp);
}

TEST(Compose, TheScreenIsCentredWithBlackAround) {
  Screens s;
  s.Put(0, 0, "A", 0x1F);
  s.Put(79, 24, "B", 0x4E);
  const TermScreen t = ComposeScreen(s.frame(), 101, 30);
  EXPECT_EQ(t.at(10, 2).glyph, 'A');
  EXPECT_EQ(t.at(10, 2).bg, (Rgb{0, 0, 170}));
  EXPECT_EQ(t.at(89, 26).glyph, 'B');
  for (const auto& [c, r] : {std::pair{9, 2}, {90, 26}, {10, 1}, {89, 27}, {0, 0}, {100, 29}}) {
    EXPECT_EQ(t.at(c, r).glyph, ' ');
    EXPECT_EQ(t.at(c, r).bg, kBlack);
  }
}

TEST(Compose, ATooSmallTerminalShowsHowLargeItMustBe) {
  Screens s;
  s.Put(0, 0, "A", 0x1F);
  for (const auto& [c, r] : {std::pair{79, 25}, {80, 24}, {40, 10}, {12, 6}}) {
    const TermScreen t = ComposeScreen(s.frame(), c, r);
    std::string all;
    for (int row = 0; row < r; ++row) {
      for (int column = 0; column < c; ++column) all += static_cast<char>(t.at(column, row).glyph);
      all += '\n';
    }
    EXPECT_NE(all.find("80x25"), std::string::npos) << all;
    EXPECT_NE(all.find(std::to_string(c) + "x" + std::to_string(r)), std::string::npos) << all;
    EXPECT_EQ(all.find('A'), std::string::npos);
  }
}

TEST(Compose, ThePictureKeepsItsProportionsAndIsCentred) {
  struct Case {
    int columns, rows, width, height, left, top;
  };
  for (const Case& c : {Case{80, 25, 80, 50, 0, 0}, Case{100, 25, 80, 50, 10, 0},
                        Case{80, 40, 80, 50, 0, 7}, Case{160, 50, 160, 100, 0, 0},
                        // never more pixels than the picture has
                        Case{2000, 1000, 320, 200, 840, 450}, Case{400, 100, 320, 200, 40, 0}}) {
    const PictureFit fit = FitPicture(c.columns, c.rows);
    EXPECT_EQ(fit.width, c.width) << c.columns << "x" << c.rows;
    EXPECT_EQ(fit.height, c.height) << c.columns << "x" << c.rows;
    EXPECT_EQ(fit.left, c.left) << c.columns << "x" << c.rows;
    EXPECT_EQ(fit.top, c.top) << c.columns << "x" << c.rows;
  }
}

// However large the terminal, only the screen, the picture or the notice is composed;
// the rest is black and costs nothing.
TEST(Compose, AnyTerminalSizeComposesOnlyWhatIsDrawn) {
  struct Case {
    int columns, rows;
    std::uint8_t mode;
    int left, top, width, height;
  };
  for (const Case& c : {Case{65535, 65535, 3, 32727, 32755, 80, 25},
                        Case{65535, 65535, 0x13, 32607, 32717, 320, 100},
                        Case{2000, 1000, 3, 960, 487, 80, 25}, Case{81, 26, 3, 0, 0, 80, 25}}) {
    Screens s;
    if (c.mode == 0x13) s.machine.bios.SetMode(0x13);
    s.Put(0, 0, "A", 0x1F);
    const TermScreen t = ComposeScreen(s.frame(), c.columns, c.rows);
    EXPECT_EQ(t.left, c.left) << c.columns << "x" << c.rows;
    EXPECT_EQ(t.top, c.top) << c.columns << "x" << c.rows;
    EXPECT_EQ(t.width, c.width) << c.columns << "x" << c.rows;
    EXPECT_EQ(t.height, c.height) << c.columns << "x" << c.rows;
    EXPECT_EQ(t.cells.size(), static_cast<std::size_t>(c.width) * c.height);
    EXPECT_EQ(t.at(c.columns - 1, c.rows - 1).bg, kBlack);
  }
  const TermScreen notice = ComposeScreen(Screens().frame(), 65535, 10);
  std::string text;
  for (const TermCell& cell : notice.cells) text += static_cast<char>(cell.glyph);
  EXPECT_NE(text.find("65535x10"), std::string::npos) << text;
  EXPECT_LE(notice.cells.size(), 100u);
}

TEST(Renderer, AHugeTerminalCostsWhatTheScreenCosts) {
  Screens s;
  s.Menu();
  ScreenRenderer huge, fitting;
  const std::string in_huge = huge.Render(ComposeScreen(s.frame(), 65535, 65535));
  const std::string in_fitting = fitting.Render(ComposeScreen(s.frame(), 80, 25));
  // The same cells, only the absolute moves have longer numbers.
  EXPECT_LT(in_huge.size(), in_fitting.size() + 400);
  // The box's corner, at column 11 and row 4 of the screen centred in the terminal.
  EXPECT_NE(in_huge.find("\x1b[32759;32738H"), std::string::npos);
}

TEST(Compose, ThePictureIsDrawnInHalfBlocksAveragedFromItsPixels) {
  Screens s;
  s.machine.bios.SetMode(0x13);
  std::uint8_t* pixels = s.machine.memory.At(addr::kPictureMemory);
  // A white bar over rows 0-3, a bright red square lower down, and a fine pattern of two
  // colours that shrinks to their mix.
  for (int x = 0; x < 320; ++x) {
    for (int y = 0; y < 4; ++y) pixels[y * 320 + x] = 15;
  }
  for (int y = 100; y < 140; ++y) {
    for (int x = 160; x < 200; ++x) pixels[y * 320 + x] = 12;
  }
  for (int y = 180; y < 200; ++y) {
    for (int x = 0; x < 40; ++x) pixels[y * 320 + x] = ((x + y) % 2) ? 15 : 0;
  }
  const TermScreen t = ComposeScreen(s.frame(), 80, 25);
  EXPECT_EQ(t.at(5, 0).glyph, kUpperHalfBlock);  // white above, black below
  EXPECT_EQ(t.at(5, 0).fg, (Rgb{255, 255, 255}));
  EXPECT_EQ(t.at(5, 0).bg, kBlack);
  EXPECT_EQ(t.at(45, 13).glyph, ' ');  // both halves in the red square
  EXPECT_EQ(t.at(45, 13).bg, (Rgb{255, 85, 85}));
  EXPECT_EQ(t.at(39, 12).bg, kBlack);  // just left of it
  EXPECT_EQ(t.at(50, 13).bg, kBlack);  // just right of it
  EXPECT_EQ(t.at(3, 23).bg, (Rgb{128, 128, 128}));
}

// The text screen as the terminal host draws it in the terminal's palette.
std::string RenderInPalette(ScreenRenderer& r, const Frame& frame) {
  TermScreen screen = ComposeScreen(frame, 80, 25);
  EXPECT_TRUE(InPaletteEntries(frame, screen));
  const PaletteColours colours = TextColoursOf(frame);
  return r.Render(screen, {}, &colours);
}

// In the palette a fade step is the entries that moved and nothing else: no cell is drawn,
// and it stays within its budget of 400 bytes (a repaint in direct colours is 2,380).
TEST(RendererPalette, AFadeStepIsOnlyTheEntriesThatMovedWithinItsBudget) {
  Screens s;
  const std::vector<FrameCopy> frames = s.FadeTheMenu(false);
  ASSERT_GE(frames.size(), 64u);
  ScreenRenderer r;
  RenderInPalette(r, frames[0].view());
  std::size_t most = 0;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    const std::string bytes = RenderInPalette(r, frames[i].view());
    most = std::max(most, bytes.size());
    const PaletteColours before = TextColoursOf(frames[i - 1].view());
    const PaletteColours now = TextColoursOf(frames[i].view());
    std::string expected;
    for (int k = 0; k < kPaletteEntries; ++k) {
      if (before[k] == now[k]) continue;
      char entry[32];
      std::snprintf(entry, sizeof entry, "%s%d;rgb:%02x/%02x/%02x", expected.empty() ? "" : ";", k,
                    now[k].r, now[k].g, now[k].b);
      expected += entry;
    }
    EXPECT_EQ(bytes, expected.empty() ? "" : Update("\x1b]4;" + expected + "\x1b\\")) << i;
  }
  EXPECT_LE(most, 400u);
  EXPECT_GT(most, 0u);
}

// Grey on black with two cells: yellow on blue (14 on 1), and bright blue on red blinking (9
// on 4, the background's bit 3 the blink), so that six text colours and the blink are in use.
void PutTwoTextColours(Screens& s) {
  s.Clear(0x07);
  s.Put(0, 0, "A", 0x1E);
  s.Put(1, 0, "B", 0xC9);
}

// A first frame sets all 16 entries, as does the first after the terminal's content is lost
// (a return from the shell, whose palette the way out gave back).
TEST(RendererPalette, EntriesAreSetOnTheFirstFrameAndAgainAfterAnInvalidate) {
  for (const ColourDepth depth : {ColourDepth::kTrueColour, ColourDepth::k256, ColourDepth::k16}) {
    Screens s;
    PutTwoTextColours(s);
    ScreenRenderer r(depth);
    const std::string first = RenderInPalette(r, s.frame());
    EXPECT_NE(first.find("\x1b]4;0;rgb:00/00/00;1;rgb:00/00/aa;"), std::string::npos) << first;
    EXPECT_NE(first.find(";15;rgb:ff/ff/ff\x1b\\"), std::string::npos) << first;
    EXPECT_EQ(RenderInPalette(r, s.frame()), "");
    r.Invalidate();
    EXPECT_NE(RenderInPalette(r, s.frame()).find("\x1b]4;0;rgb:00/00/00;1;"), std::string::npos);
  }
}

// Two text colours on one DAC entry, and colours whose DAC entries lie past the first 16:
// each entry holds what its own text colour shows.
TEST(RendererPalette, EachEntryHoldsWhatItsTextColourShowsThroughTheAttributeRegisters) {
  Screens s;
  s.Clear(0x07);
  // Text colours 3 and 5 both on DAC entry 5; the others on entries 40 and up.
  std::array<std::uint8_t, 16> registers{};
  for (int k = 0; k < 16; ++k) registers[k] = static_cast<std::uint8_t>(k == 3 ? 5 : 40 + k);
  registers[5] = 5;
  FrameCopy frame(s.frame());
  frame.attribute_registers = registers;
  for (int i = 0; i < 768; ++i) frame.dac[i] = static_cast<std::uint8_t>((i * 7) % 64);
  const PaletteColours colours = TextColoursOf(frame.view());
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(colours[k], TextColour(frame.view().dac, frame.view().attribute_registers, k)) << k;
  }
  EXPECT_EQ(colours[3], colours[5]);
  EXPECT_EQ(colours[3], DacColour(frame.view().dac, 5));
  EXPECT_EQ(colours[9], DacColour(frame.view().dac, 49));
}

// The picture in half blocks names the entries of its mixes from 255 down, where it has no
// more mixes than those entries; a text screen is not the picture.
TEST(RendererPalette, ThePictureTakesAnEntryAMixUpToTheirNumber) {
  Screens s;
  s.Menu();
  TermScreen text = ComposeScreen(s.frame(), 80, 25);
  std::vector<Rgb> mixes;
  EXPECT_FALSE(InPictureEntries(s.frame(), text, mixes));
  s.machine.bios.SetMode(0x13);
  // Two colours, one above the other in each cell's 4x4 pixels on the left half; a pixel of
  // a third in one cell on the right.
  std::uint8_t* pixels = s.machine.memory.At(addr::kPictureMemory);
  for (int y = 0; y < 200; ++y) std::memset(pixels + y * 320, y % 8 < 4 ? 1 : 2, 160);
  pixels[5 * 320 + 200] = 3;
  TermScreen picture = ComposeScreen(s.frame(), 80, 25);
  ASSERT_TRUE(InPictureEntries(s.frame(), picture, mixes));
  // Numbered as met: all 1, all black, all 2, black with a pixel of 3.
  ASSERT_EQ(mixes.size(), 4u);
  EXPECT_EQ(mixes[0], DacColour(s.frame().dac, 1));
  EXPECT_EQ(mixes[2], DacColour(s.frame().dac, 2));
  EXPECT_EQ(picture.cells[0].glyph, kUpperHalfBlock);
  EXPECT_EQ(picture.cells[0].fg, PaletteEntryColour(255));
  EXPECT_EQ(picture.cells[0].bg, PaletteEntryColour(253));
  EXPECT_EQ(picture.cells[79].glyph, ' ');
  EXPECT_EQ(picture.cells[79].bg, PaletteEntryColour(254));
  EXPECT_EQ(picture.cells[50].fg, PaletteEntryColour(254));
  EXPECT_EQ(picture.cells[50].bg, PaletteEntryColour(252));
  // A pixel of its own colour in every cell's top half is more mixes than entries.
  for (int cell = 0; cell < 80 * 25; ++cell) {
    pixels[(cell / 80) * 8 * 320 + (cell % 80) * 4] = static_cast<std::uint8_t>(cell % 250 + 4);
  }
  TermScreen many = ComposeScreen(s.frame(), 80, 25);
  EXPECT_FALSE(InPictureEntries(s.frame(), many, mixes));
}

// The size notice and the picture are not text screens: they stay in direct colours.
TEST(RendererPalette, OnlyATextScreenThatFitsIsDrawnInThePalette) {
  Screens s;
  s.Menu();
  TermScreen small = ComposeScreen(s.frame(), 60, 20);
  EXPECT_FALSE(InPaletteEntries(s.frame(), small));
  s.machine.bios.SetMode(0x13);
  TermScreen picture = ComposeScreen(s.frame(), 80, 25);
  EXPECT_FALSE(InPaletteEntries(s.frame(), picture));
}

#ifdef RIVEX_WITH_VTERM

// The frames as a terminal shows them: the renderer's bytes fed into a terminal emulator,
// whose screen must then hold every cell of the frame, glyph and colours, and its cursor
// where the frame has it. Bytes are checked only where they are the point: what a frame
// costs, and the one update each frame is.

using testing::Describe;
using testing::Emulator;
using testing::Matches;

// How often `what` stands in `bytes`.
std::size_t Count(const std::string& bytes, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1))
    ++n;
  return n;
}

// What the terminal must show for the cells of `target`, row after row.
std::vector<Emulator::Cell> LookOf(const TermScreen& target) {
  std::vector<Emulator::Cell> cells;
  for (int r = 0; r < target.rows; ++r) {
    for (int c = 0; c < target.columns; ++c) {
      const TermCell& t = target.at(c, r);
      Emulator::Cell cell;
      cell.ch = Cp437CodePoint(t.glyph);
      cell.fg = t.fg;
      cell.bg = t.bg;
      cell.blink = t.blink;
      cells.push_back(cell);
    }
  }
  return cells;
}

// The terminal shows `look` (of `target`'s size) and the cursor as `target` has it.
void ExpectShows(const Emulator& e, const TermScreen& target,
                 const std::vector<Emulator::Cell>& look, const std::string& what) {
  int wrong = 0;
  for (int r = 0; r < target.rows; ++r) {
    for (int c = 0; c < target.columns; ++c) {
      const Emulator::Cell& want = look[static_cast<std::size_t>(r) * target.columns + c];
      const Emulator::Cell got = e.At(c, r);
      if (!Matches(got, want) && ++wrong <= 3) {
        ADD_FAILURE() << what << ": cell " << c << "," << r << " shows " << Describe(got)
                      << ", wants " << Describe(want);
      }
    }
  }
  EXPECT_EQ(wrong, 0) << what;
  EXPECT_EQ(e.cursor_visible(), target.cursor_visible) << what;
  if (!target.cursor_visible) return;
  int column = -1, row = -1;
  e.CursorAt(column, row);
  EXPECT_EQ(column, target.cursor_column) << what;
  EXPECT_EQ(row, target.cursor_row) << what;
}

// Each frame is one synchronized update, or nothing at all.
void ExpectOneUpdate(const std::string& bytes) {
  if (bytes.empty()) return;
  EXPECT_TRUE(bytes.starts_with("\x1b[?2026h")) << bytes;
  EXPECT_TRUE(bytes.ends_with("\x1b[?2026l")) << bytes;
  EXPECT_EQ(Count(bytes, "\x1b[?2026h") + Count(bytes, "\x1b[?2026l"), 2u) << bytes;
}

// A renderer that has drawn the blank screen a machine starts with into a terminal, and
// draws every frame after into it too, checking after each what the terminal shows.
struct Fixture {
  Screens s;
  ScreenRenderer r;
  int columns = 80, rows = 25;
  Emulator e{80, 25};
  TermScreen blank;  // the first frame
  // Cells a picture drew over, as the terminal shows them from then on.
  std::map<std::pair<int, int>, Emulator::Cell> pictured;
  int frames = 0;  // drawn so far, to name a frame that shows wrong

  Fixture() {
    s.Clear();
    s.machine.bios.SetCursorShape(0x20, 0);  // hidden, as the program keeps it
    blank = Target();
    Render();
  }
  TermScreen Target() { return ComposeScreen(s.frame(), columns, rows); }
  void Resize(int to_columns, int to_rows) {
    columns = to_columns;
    rows = to_rows;
    e.Resize(columns, rows);
  }
  // The bytes of the frame the machine shows now, `picture` drawn over its cells.
  std::string Render(std::string_view picture = {}) {
    const TermScreen target = Target();
    const std::string bytes = r.Render(target, picture);
    e.Feed(bytes);
    ExpectOneUpdate(bytes);
    std::vector<Emulator::Cell> look = LookOf(target);
    for (const auto& [at, cell] : pictured) {
      look[static_cast<std::size_t>(at.second) * columns + at.first] = cell;
    }
    ExpectShows(e, target, look, "frame " + std::to_string(++frames));
    return bytes;
  }
};

// Whatever the terminal showed before (what a shell left there, its cursor shown), the
// first frame shows the screen alone, black around it, the cursor hidden.
TEST(Renderer, AFirstFrameClearsToBlackAndHidesTheCursor) {
  Screens s;
  s.Clear();
  s.machine.bios.SetCursorShape(0x20, 0);
  Emulator e(80, 25);
  e.Feed("\x1b[41;33mwhat the shell left\x1b[12;40Hand more\x1b[0m$ ");
  ScreenRenderer r;
  const TermScreen target = ComposeScreen(s.frame(), 80, 25);
  const std::string bytes = r.Render(target);
  e.Feed(bytes);
  ExpectOneUpdate(bytes);
  ExpectShows(e, target, LookOf(target), "the first frame");
}

TEST(Renderer, OneChangedCellIsOneMoveOneColourOneGlyph) {
  Fixture f;
  f.s.Put(9, 4, "A", 0x1E);
  // A cursor position, one SGR of both colours, the glyph.
  EXPECT_LE(f.Render().size(), Update("\x1b[5;10H\x1b[38;2;255;255;85;48;2;0;0;170mA").size());
}

// Each colour goes out once: the blue background for all nine cells, then only the
// foreground that differs; the blanks need no foreground.
TEST(Renderer, ARunOfOneColourSetsItOnceAndOnlyWhatDiffersAfter) {
  Fixture f;
  f.s.Put(0, 0, "Hello", 0x1F);
  f.s.Put(5, 0, "ab", 0x1E);
  f.s.Put(7, 0, "  ", 0x10);
  const std::string bytes = f.Render();
  for (const char* colour : {"48;2;0;0;170", "38;2;255;255;255", "38;2;255;255;85"}) {
    EXPECT_EQ(Count(bytes, colour), 1u) << colour << " in " << bytes;
  }
  EXPECT_LE(Count(bytes, "\x1b["), 2u + 3u) << bytes;  // the update, the move, two colours
}

TEST(Renderer, CursorMovesAreTheShortestAtHand) {
  Fixture f;
  f.s.Put(0, 2, "a", 0x07);
  f.s.Put(20, 2, "b", 0x07);  // further along the row
  f.s.Put(20, 3, "c", 0x07);  // the next row, a column back
  f.s.Put(0, 5, "d", 0x07);   // two rows down, at the start
  // To row 3, on to column 21, a line feed and a column back, two line feeds and a
  // carriage return; one colour, four glyphs.
  const std::size_t moves = std::string_view("\x1b[3H\x1b[21G\n\x1b[D\n\n\r").size();
  EXPECT_LE(f.Render().size(), Update("\x1b[38;2;170;170;170mabcd").size() + moves);
}

TEST(Renderer, BlinkIsSgr5AndBrightIsAColourNeverBold) {
  Fixture f;
  f.s.Put(0, 0, "!", 0x8C);
  f.s.Put(1, 0, "?", 0x0C);
  f.Render();  // the terminal takes SGR 5 alone for blink
  EXPECT_TRUE(f.e.At(0, 0).blink);
  EXPECT_FALSE(f.e.At(1, 0).blink);
  EXPECT_EQ(f.e.At(1, 0).fg, (Rgb{255, 85, 85}));
  EXPECT_FALSE(f.e.At(1, 0).bold);
}

// A run of blanks in one colour is erased, to the line's end or by a count of cells:
// drawn without either erase, the same frame costs more.
TEST(Renderer, ABlankRunIsErasedRatherThanWritten) {
  Fixture f;
  f.s.Put(0, 0, std::string(80, ' '), 0x40);
  f.s.Put(0, 1, std::string(30, ' '), 0x20);
  f.s.Put(30, 1, "x", 0x2F);
  const std::string bytes = f.Render();
  for (bool TerminalCapabilities::*erase :
       {&TerminalCapabilities::erase_line, &TerminalCapabilities::erase_characters}) {
    TerminalCapabilities can;
    can.*erase = false;
    ScreenRenderer without(ColourDepth::kTrueColour, GlyphSet(), can);
    without.Render(f.blank);
    EXPECT_LT(bytes.size(), without.Render(f.Target()).size());
  }
}

// The cursor is placed and shown when the frame shows it; a hidden cursor is hidden and
// never moved, so that moving it costs nothing.
TEST(Renderer, TheCursorIsShownAndPlacedOnlyWhenVisible) {
  Fixture f;
  f.s.machine.bios.SetCursorShape(6, 7);
  f.s.machine.bios.SetCursorPosition(0, 24, 0);
  f.Render();
  f.s.machine.bios.SetCursorShape(0x20, 0);
  EXPECT_LE(f.Render().size(), Update("\x1b[?25l").size());
  f.s.machine.bios.SetCursorPosition(0, 3, 40);
  EXPECT_EQ(f.Render(), "");
}

// A picture drawn over the cells goes out after them in the same update; where it leaves
// the cursor is not known, so a cell or a cursor after it needs a move of its own. The
// picture here draws over the A and leaves the cursor far from it.
TEST(Renderer, APictureFollowsTheCellsAndLeavesTheCursorUnknown) {
  Fixture f;
  f.s.Put(3, 0, "A", 0x07);
  Emulator::Cell over;
  over.ch = U'#';
  over.fg = {170, 170, 170};
  f.pictured[{3, 0}] = over;
  const std::string picture = "\x1b[1;4H#\x1b[20;70H";
  EXPECT_NE(f.Render(picture).find(picture), std::string::npos);
  // Again, no cell changed: the picture alone.
  EXPECT_LE(f.Render("\x1b[20;70H").size(), Update("\x1b[20;70H").size());
  f.s.Put(4, 0, "B", 0x07);  // right after the A
  f.Render();
  f.s.machine.bios.SetCursorShape(6, 7);
  f.s.machine.bios.SetCursorPosition(0, 0, 5);
  f.Render("\x1b[20;70H");
}

// A one-line move of the pager moves the rows that stay and draws only the row that comes
// in, within that row's text and a few sequences; a move of the same rows again gets a
// scroll region, which stays set and makes every move after cheaper than the first.
TEST(Renderer, AOneLineMoveOfThePagerScrollsItsWindowAndDrawsOneRow) {
  Fixture f;
  f.s.Pager(1);
  f.Render();
  std::vector<std::size_t> sizes;
  for (const int first : {2, 1, 2, 3}) {
    f.s.Pager(first);
    const std::string bytes = f.Render();
    const int came_in = first == 1 ? 1 : first + 23;
    for (int line = first; line < first + 24; ++line) {
      EXPECT_EQ(bytes.find("Line " + std::to_string(line) + ":") != std::string::npos,
                line == came_in)
          << "line " << line << " at " << first << ": " << bytes;
    }
    const std::string text = "Line " + std::to_string(came_in) + ": the quick brown fox, " +
                             std::string(static_cast<std::size_t>(came_in % 37), '=');
    EXPECT_LT(bytes.size(), text.size() + 64) << first << ": " << bytes;
    sizes.push_back(bytes.size());
  }
  EXPECT_EQ(f.r.state().region_top, 0);
  EXPECT_EQ(f.r.state().region_bottom, 23);
  EXPECT_LT(sizes[2], sizes[0]);
  EXPECT_LT(sizes[3], sizes[0]);
}

// A region left set is taken away before anything that needs the whole screen: a
// picture (here a line feed on the view's last row, which moves the cursor down and
// scrolls nothing), and the first frame after the terminal was lost, whose moves of rows
// then reach the whole screen.
TEST(Renderer, AScrollRegionLeftSetIsResetBeforeTheWholeScreenIsNeeded) {
  Fixture f;
  for (const int first : {1, 2, 1, 2}) {
    f.s.Pager(first);
    f.Render();
  }
  ASSERT_EQ(f.r.state().region_top, 0);
  f.Render("\x1b[24H\n");
  EXPECT_EQ(f.r.state().region_top, -1);
  for (const int first : {3, 4}) {
    f.s.Pager(first);
    f.Render();
  }
  ASSERT_EQ(f.r.state().region_top, 0);
  f.r.Invalidate();
  f.e.Feed("\x1b[H\x1b[31mlost");
  f.Render();
  EXPECT_EQ(f.r.state().region_top, -1);
  for (const int first : {5, 6, 7, 6}) {
    f.s.Pager(first);
    f.Render();
  }
}

// Cells of two colours that alternate along the rows go out colour by colour: each
// colour is set once, and the cells of the other are stepped over.
TEST(Renderer, InterleavedColoursAreWrittenColourByColour) {
  Fixture f;
  for (int row = 2; row < 8; ++row) {
    for (int column = 0; column < 40; ++column) {
      f.s.Put(column, row, column % 4 == 3 ? "\xb0" : "\xdf", column % 4 == 3 ? 0x09 : 0x01);
    }
  }
  const std::string bytes = f.Render();
  EXPECT_EQ(Count(bytes, "38;2;0;0;170"), 1u);
  EXPECT_EQ(Count(bytes, "38;2;85;85;255"), 1u);
  // In reading order the colours would change 120 times, some 2,000 bytes.
  EXPECT_LT(bytes.size(), 1200u);
}

// A page move to short lines blanks the view's rows in one scroll, cheaper than erasing
// them one by one, and leaves the status row as it is.
TEST(Renderer, APageMoveToShortLinesBlanksTheWindowInOneScrollAndKeepsTheStatusRow) {
  Fixture f;
  f.s.Pager(1);
  const TermScreen page = f.Target();
  f.Render();
  f.s.Clear();
  for (int row = 0; row < 24; ++row) {
    std::string line = "~";
    line += std::to_string(row);
    f.s.Put(0, row, line, 0x07);
  }
  f.s.Put(0, 24, std::string(80, ' '), 0x57);
  f.s.Put(1, 24, "ZYRAN.001", 0x57);
  f.s.Put(54, 24, "Up/Dn scroll  ESC quit", 0x57);
  const std::string bytes = f.Render();
  EXPECT_EQ(bytes.find("ZYRAN"), std::string::npos);
  TerminalCapabilities cannot_move;
  cannot_move.scroll_region = false;
  cannot_move.insert_delete_lines = false;
  ScreenRenderer without(ColourDepth::kTrueColour, GlyphSet(), cannot_move);
  without.Render(f.blank);
  without.Render(page);
  EXPECT_LT(bytes.size(), without.Render(f.Target()).size());
}

TEST(Renderer, AMoveIsNeverLargerThanARedraw) {
  Fixture f;
  for (const int first : {1, 2, 26, 25, 1, 50}) {
    f.s.Pager(first);
    const std::string bytes = f.Render();
    ScreenRenderer fresh;
    EXPECT_LE(bytes.size(), fresh.Render(f.Target()).size()) << first;
  }
}

// A resize redraws the whole terminal: what it showed at the old size is gone, the screen
// centred in black.
TEST(Renderer, AResizeRedrawsEverythingCentred) {
  Fixture f;
  f.s.Put(0, 0, "Z", 0x07);
  f.Render();
  f.Resize(100, 31);
  f.Render();
  EXPECT_EQ(f.e.At(10, 3).ch, U'Z');
}

// Cells in the palette name its entries by number, whatever the depth: text colour 14 on 1
// is entries 14 and 1; 9 on 4, blinking (the background's bit 3 the blink), entries 9 and 4
// and the blink; every cell names its entries, none is in a direct colour.
TEST(RendererPalette, CellsNameTheEntriesOfTheirTextColoursAtEveryDepth) {
  for (const ColourDepth depth : {ColourDepth::kTrueColour, ColourDepth::k256, ColourDepth::k16}) {
    Screens s;
    PutTwoTextColours(s);
    ScreenRenderer r(depth);
    Emulator e(80, 25);
    e.Feed(RenderInPalette(r, s.frame()));
    const int d = static_cast<int>(depth);
    const Emulator::Cell a = e.At(0, 0), b = e.At(1, 0);
    EXPECT_EQ(a.ch, U'A') << d;
    EXPECT_EQ(a.fg_index, 14) << d;
    EXPECT_EQ(a.bg_index, 1) << d;
    EXPECT_FALSE(a.blink) << d;
    EXPECT_EQ(b.ch, U'B') << d;
    EXPECT_EQ(b.fg_index, 9) << d;
    EXPECT_EQ(b.bg_index, 4) << d;
    EXPECT_TRUE(b.blink) << d;
    int direct = 0;
    for (int row = 0; row < 25; ++row) {
      for (int column = 2; column < 80; ++column) {
        const Emulator::Cell cell = e.At(column, row);
        if (cell.bg_index != 0 && ++direct <= 3) ADD_FAILURE() << d << ": " << Describe(cell);
      }
    }
  }
}

// A picture in direct colours whose averaged colour happens to be a value that names a
// palette entry is still drawn in a direct colour, never through the palette: one step
// darker in red at 24 bits, its nearest colour at the depths that name colours by number
// (black for the first cell, never blue, 4, or bright red, 9; never entries 200 and 250).
TEST(RendererPalette, ADirectColourNeverComesOutAsAPaletteEntry) {
  TermScreen screen(80, 25, 0, 0, 80, 25);
  screen.cells[0] = {kUpperHalfBlock, PaletteEntryColour(4), PaletteEntryColour(9), false};
  screen.cells[1] = {kUpperHalfBlock, PaletteEntryColour(200), PaletteEntryColour(250), false};
  {
    ScreenRenderer r;
    Emulator e(80, 25);
    const std::string bytes = r.Render(screen);
    e.Feed(bytes);
    EXPECT_EQ(bytes.find("\x1b]4"), std::string::npos) << bytes;  // no entry set
    const Emulator::Cell first = e.At(0, 0), second = e.At(1, 0);
    EXPECT_EQ(first.fg_index, -1);
    EXPECT_EQ(first.bg_index, -1);
    EXPECT_EQ(first.fg, (Rgb{0, 1, 4}));
    EXPECT_EQ(first.bg, (Rgb{0, 1, 9}));
    EXPECT_EQ(second.fg, (Rgb{0, 1, 200}));
    EXPECT_EQ(second.bg, (Rgb{0, 1, 250}));
  }
  TermScreen dark(80, 25, 0, 0, 80, 25);
  dark.cells[0] = screen.cells[0];
  for (const auto& [depth, black] : {std::pair{ColourDepth::k256, 16}, {ColourDepth::k16, 0}}) {
    ScreenRenderer at_depth(depth);
    Emulator e(80, 25);
    e.Feed(at_depth.Render(dark));
    EXPECT_EQ(e.At(0, 0).fg_index, black) << static_cast<int>(depth);
    EXPECT_EQ(e.At(0, 0).bg_index, black) << static_cast<int>(depth);
  }
  ScreenRenderer at_256(ColourDepth::k256);
  Emulator e(80, 25);
  e.Feed(at_256.Render(screen));
  EXPECT_NE(e.At(1, 0).fg_index, 200);
  EXPECT_NE(e.At(1, 0).bg_index, 250);
}

#else  // built without libvterm

TEST(RendererOnAScreen, IsSkippedWithoutLibvterm) {
  GTEST_SKIP() << "libvterm is not installed: the renderer's frames are not checked on a "
                  "terminal emulator's screen";
}

#endif  // RIVEX_WITH_VTERM

}  // namespace
}  // namespace rivex

// The three outputs of rivex-shot on the same screen tell the same story: the text holds
// the glyphs of the ANSI rows, and the PNG is what painting those glyphs in those colours
// with the VGA font gives. And the screen is the one the program waits at after the keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/program_run.h"
#include "hosts/encode/png_file.h"
#include "hosts/encode/raster.h"
#include "hosts/encode/text_rows.h"
#include "hosts/encode/vga_font.h"
#include "hosts/look/cp437.h"
#include "hosts/shot/shot_output.h"
#include "shot/shot_tool.h"
#include "support/temp_dir.h"

namespace rivex {
namespace {

using namespace testing;

// Decodes UTF-8 into code page 437 codes; -1 for anything else.
std::vector<int> Cp437Codes(std::string_view text) {
  std::vector<int> codes;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length && i + k < text.size(); ++k) {
      cp = cp << 6 | (static_cast<std::uint8_t>(text[i + k]) & 0x3F);
    }
    codes.push_back(Cp437FromUnicode(cp));
    i += length;
  }
  return codes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the last line has no line end";
  return lines;
}

// The cells that a terminal shows for rows of truecolor SGR text: colours hold until set
// again within a row and start unknown (black here) on every row.
std::vector<GlyphCell> CellsOfAnsi(const std::string& ansi) {
  std::vector<GlyphCell> cells;
  for (const std::string& line : Lines(ansi)) {
    GlyphCell pen{' ', kBlack, kBlack, false};
    std::size_t i = 0;
    const std::size_t row_start = cells.size();
    while (i < line.size()) {
      if (line[i] == '\x1b') {
        const std::size_t m = line.find('m', i);
        EXPECT_EQ(line.compare(i, 2, "\x1b["), 0);
        std::vector<int> p;
        std::string params = line.substr(i + 2, m - i - 2);
        for (std::size_t s = 0; s <= params.size();) {
          const std::size_t semi = std::min(params.find(';', s), params.size());
          p.push_back(std::stoi(params.substr(s, semi - s)));
          s = semi + 1;
        }
        for (std::size_t k = 0; k < p.size(); ++k) {
          if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
            const Rgb c{static_cast<std::uint8_t>(p[k + 2]), static_cast<std::uint8_t>(p[k + 3]),
                        static_cast<std::uint8_t>(p[k + 4])};
            (p[k] == 38 ? pen.fg : pen.bg) = c;
            k += 4;
          } else if (p[k] == 5 || p[k] == 25) {
            pen.blink = p[k] == 5;
          } else {
            EXPECT_EQ(p[k], 0) << "an SGR parameter not expected: " << params;
          }
        }
        i = m + 1;
        continue;
      }
      std::size_t next = i + 1;
      while (next < line.size() && (static_cast<std::uint8_t>(line[next]) & 0xC0) == 0x80) ++next;
      const std::vector<int> code = Cp437Codes(line.substr(i, next - i));
      EXPECT_GE(code[0], 0);
      pen.glyph = static_cast<std::uint8_t>(code[0]);
      cells.push_back(pen);
      i = next;
    }
    EXPECT_EQ(cells.size() - row_start, 80u) << line;
  }
  EXPECT_EQ(cells.size(), 2000u);
  return cells;
}

struct Screen {
  const char* keys;
  const char* what;
};
const Screen kScreens[] = {
    {"", "the issue menu"},
    {"Enter", "the article menu"},
    {"Enter,Down,Down,Down,Down,Enter", "a page of every colour"},
    {"Enter,Down,Down,Down,Down,Enter,PgDn,Down", "that page further down"},
};

TEST(ShotOutputs, TheThreeOutputsOfOneScreenAgree) {
  TempDir dir;
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(s.what);
    for (const char* format : {"--png", "--text", "--ansi"}) {
      const ToolRun run =
          RunShotTool({"--dir", kExamples, "--keys", s.keys, format, std::string("shot") + format});
      ASSERT_EQ(run.status, 0) << run.err;
    }
    const std::vector<GlyphCell> cells = CellsOfAnsi(FileText("shot--ansi"));
    ASSERT_EQ(cells.size(), 2000u);

    // The text is the ANSI rows without their colours.
    std::vector<int> text;
    for (const std::string& line : Lines(FileText("shot--text"))) {
      const std::vector<int> row = Cp437Codes(line);
      EXPECT_EQ(row.size(), 80u);
      text.insert(text.end(), row.begin(), row.end());
    }
    ASSERT_EQ(text.size(), cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      ASSERT_EQ(text[i], cells[i].glyph) << "cell " << i % 80 << "," << i / 80;
    }

    // The picture is those glyphs in those colours, cell by cell, dot by dot.
    std::string error;
    const std::optional<Image> png = ReadPng("shot--png", &error);
    ASSERT_TRUE(png) << error;
    ASSERT_EQ(png->width, 720);
    ASSERT_EQ(png->height, 400);
    int differing_cells = 0;
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const GlyphCell& cell = cells[row * 80 + column];
        bool same = true;
        for (int y = 0; y < 16; ++y) {
          for (int x = 0; x < 9; ++x) {
            const Rgb want = VgaCellDot(cell.glyph, x, y) ? cell.fg : cell.bg;
            if (png->At(column * 9 + x, row * 16 + y) != want) same = false;
          }
        }
        if (!same && ++differing_cells <= 3) {
          ADD_FAILURE() << "cell " << column << "," << row << " (code " << int{cell.glyph}
                        << ") is drawn otherwise in the PNG than the ANSI rows say";
        }
      }
    }
    EXPECT_EQ(differing_cells, 0);
  }
}

// The picture is the screen the program shows when it waits for the key after the last
// one, at its full colours: not a step of the fade before it.
TEST(ShotOutputs, TheScreenIsTheOneTheProgramWaitsAtAfterTheKeys) {
  TempDir dir;
  const std::filesystem::path out = dir.path() / "shot.png";
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(s.what);
    const ToolRun run = RunShotTool({"--dir", kExamples, "--keys", s.keys, "--png", out});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string error;
    const std::optional<Image> png = ReadPng(out, &error);
    ASSERT_TRUE(png) << error;

    // The same keys in a program run of the test's own, and then one more.
    std::filesystem::current_path(kExamples);
    ProgramRun program;
    std::size_t keys = 0;
    for (std::string_view rest = s.keys; !rest.empty(); ++keys) {
      const std::string_view name = rest.substr(0, rest.find(','));
      program.host.Press(name == "Enter" ? kEnter : name == "Down" ? kDown : kPageDown);
      rest.remove_prefix(std::min(rest.size(), name.size() + 1));
    }
    program.host.Press(kEsc);
    program.Run();
    std::filesystem::current_path(dir.path());
    ASSERT_GT(program.host.screens.size(), keys);
    EXPECT_TRUE(*png == RasterOfFrame(program.host.screens[keys].view(), true));
  }
}

// The logo has no text: the text shows it in blocks of two dots, one above the other,
// each set where the picture is not black; the ANSI rows in half blocks of its colours.
TEST(ShotOutputs, ThePictureShowsAsBlocksInTheTextAndAsHalfBlocksInTheAnsi) {
  FrameCopy picture;
  {
    HeadlessHost host;
    Machine machine(host);
    picture.Hold(machine.CurrentFrame());
  }
  picture.mode = 0x13;
  picture.pixels.fill(0);
  picture.dac[3 * 12] = 63;  // entry 12 bright red
  picture.dac[3 * 12 + 1] = 21;
  picture.dac[3 * 12 + 2] = 21;
  const auto fill = [&picture](int x0, int y0, int w, int h, std::uint8_t index) {
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) picture.pixels[y * 320 + x] = index;
    }
  };
  // Cells are 4x8 pixels of the picture: the upper half of cell 0, the lower of cell 1,
  // all of cell 2, and cell 3 left black; on the first row.
  fill(0, 0, 4, 4, 12);
  fill(4, 4, 4, 4, 12);
  fill(8, 0, 4, 8, 12);
  const std::vector<std::string> text = Lines(ShotText(picture.view()));
  ASSERT_EQ(text.size(), 25u);
  EXPECT_EQ(text[0].substr(0, 10), "\xE2\x96\x80\xE2\x96\x84\xE2\x96\x88 ");  // ▀▄█ and a blank
  for (std::size_t row = 1; row < text.size(); ++row) EXPECT_EQ(text[row], std::string(80, ' '));

  const std::vector<GlyphCell> cells = CellsOfAnsi(ShotAnsi(picture.view()));
  const Rgb red{255, 85, 85};
  EXPECT_EQ(cells[0].glyph, kUpperHalfBlock);
  EXPECT_EQ(cells[0].fg, red);
  EXPECT_EQ(cells[0].bg, kBlack);
  EXPECT_EQ(cells[1].glyph, kUpperHalfBlock);
  EXPECT_EQ(cells[1].fg, kBlack);
  EXPECT_EQ(cells[1].bg, red);
  EXPECT_EQ(cells[2].bg, red);
  EXPECT_EQ(cells[3].bg, kBlack);
}

}  // namespace
}  // namespace rivex

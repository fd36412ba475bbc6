// Bytes the terminal renderer writes for the moves that matter most: one fade step of the
// issue menu and its whole fade in, a one-line and a one-page move of the pager, 20 Down
// and 5 Page Down through the pager from its top, and a full repaint; and the time it takes
// to make a frame of that walk into cells and the cells into bytes.
//   build/bench/terminal_bytes        prints one "name: value" line each
//   build/bench/terminal_bytes --show also prints the bytes of a fade step, a line scroll
//                                     and a page move, escapes written out
// RIVEX_COLOR=256 or 16 takes that colour depth in place of truecolor.
// The screens come from the program itself, run headless on a 300-line article written to
// a temporary directory; while the program does not reach the pager yet, stand-in screens
// drawn with the program's own writers take their place (said on stderr).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/program.h"
#include "effects/palette_fades.h"
#include "hosts/headless/headless_host.h"
#include "hosts/terminal/screen_renderer.h"
#include "hosts/terminal/terminal_screen.h"
#include "marking_host.h"
#include "writers/colour_writer.h"
#include "writers/direct_writer.h"

namespace rivex {
namespace {

namespace fs = std::filesystem;

// The article: 300 lines of prose of varied length, some in colour, some empty. The same
// generator makes bench/vs_less.sh's article, line for line.
std::vector<std::string> ArticleLines() {
  static const char* kWords[] = {"the",    "disk",   "magazine", "issue", "reader", "of",
                                 "colour", "screen", "palette",  "fades", "and",    "a",
                                 "modem",  "night",  "board",    "with",  "art",    "code"};
  std::uint32_t seed = 7;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) {
    std::string line;
    if (i % 9 != 8) {
      const std::size_t length = 20 + next(58);
      while (line.size() < length) line += std::string(kWords[next(18)]) + " ";
      line.resize(length);
      if (i % 10 == 0) line = "~14" + line + "~07";
    }
    lines.push_back(line);
  }
  return lines;
}

void WriteIssue(const fs::path& dir) {
  std::ofstream issue(dir / "ZYRAN.001", std::ios::binary);
  issue << "%ISSUE_ID Bench issue%\r\nSTART 1;\r\n";
  for (const std::string& line : ArticleLines()) issue << line << "\r\n";
  issue << "END 1;\r\n";
  std::ofstream(dir / "ZYRAN_C.001", std::ios::binary)
      << "Feature            A long article to measure with             Bench\r\n";
}

struct Moves {
  FrameCopy fade_from, fade_to, menu, pager_top, pager_down, page_from, page_to;
  std::vector<FrameCopy> walk;  // the pager from its top: 20 times Down, then 5 Page Down
  std::vector<FrameCopy> fade;  // the issue menu's fade in, from black
};

std::optional<Moves> FromTheProgram() {
  std::string path = (fs::temp_directory_path() / "rivex-bench-XXXXXX").string();
  const fs::path dir = mkdtemp(path.data());
  WriteIssue(dir);
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  MarkingHost host;
  host.keep_frames = true;
  host.Press(HeadlessHost::kEnter);
  host.Press(HeadlessHost::kEnter);
  for (int k = 0; k < 20; ++k) host.Press(HeadlessHost::kDown);
  for (int k = 0; k < 5; ++k) host.Press(HeadlessHost::kPageDown);
  for (int k = 0; k < 3; ++k) host.Press(HeadlessHost::kEsc);
  {
    Machine machine(host);
    Program program(machine);
    try {
      program.Run();
    } catch (const ScriptEnded&) {
    }
  }
  fs::current_path(home);
  fs::remove_all(dir);
  const std::vector<std::size_t>& s = host.settled;
  // Settled: the issue menu, the article menu, the pager's top, then after each key.
  if (s.size() < 28 || s[0] < 64) return std::nullopt;
  const auto& f = host.frames;
  const auto same = [](const FrameCopy& a, const FrameCopy& b) { return a.text == b.text; };
  // A line scroll from the top; the first Page Down, after the 20 lines.
  Moves moves{f[s[0] - 32], f[s[0] - 31], f[s[0]], f[s[2]], f[s[3]], f[s[22]], f[s[23]], {}, {}};
  for (std::size_t k = 2; k < 28; ++k) {
    if (k > 2 && same(f[s[k - 1]], f[s[k]])) return std::nullopt;
    moves.walk.push_back(f[s[k]]);
  }
  // The menu's fade in ends at its first settled frame: 64 steps from black.
  for (std::size_t k = s[0] - 64; k <= s[0]; ++k) moves.fade.push_back(f[k]);
  return moves;
}

Moves FromStandIns() {
  HeadlessHost host;
  Machine machine(host);
  DirectWriter direct(machine);
  ColourWriter colour(machine, direct);
  PaletteFades fades(machine);
  machine.bios.SetCursorShape(0x20, 0);
  // A menu: a framed list over shaded art, the way the issue menu is laid out.
  machine.console.ClearWindow();
  const auto write = [&](int column, int row, const std::string& text, std::uint8_t attr) {
    direct.WriteBuffer = String255(text);
    direct.WriteAttr = attr;
    direct.WriteAt(static_cast<std::int16_t>(column), static_cast<std::int16_t>(row));
  };
  for (int row = 1; row <= 8; ++row) {
    std::string art;
    for (int c = 0; c < 80; ++c) art += "\xb0\xb1\xb2\xdb"[(c + row) % 4];
    write(1, row, art, static_cast<std::uint8_t>(row % 2 ? 0x09 : 0x01));
  }
  write(1, 10, std::string(80, '\xc4'), 0x08);
  colour.WriteCodedCentred(11, String255("~15Rivex ~111.O1~07 - the issue menu"));
  colour.WriteCodedCentred(12, String255("~08Up/Down select, Enter read, Esc leave"));
  write(1, 13, std::string(80, '\xc4'), 0x08);
  write(3, 15, " ZYRAN.001   Bench issue                                    ", 0x1F);
  write(3, 16, " ZYRAN.002   Another issue                                  ", 0x07);
  fades.SavePalette();
  fades.BlackPalette();
  host.keep_frames = true;
  fades.FadeIn();
  host.keep_frames = false;
  const FrameCopy fade_from = host.frames[31], fade_to = host.frames[32];
  const FrameCopy menu(machine.CurrentFrame());
  // The pager: 24 article lines from `top` under the status row.
  const std::vector<std::string> lines = ArticleLines();
  const auto pager = [&](int top) {
    for (int row = 1; row <= 24; ++row) {
      write(1, row, std::string(80, ' '), 0x07);
      machine.console.ConsoleAttr = 0x07;
      colour.WriteCoded(String255(lines[top + row - 1]), 1, static_cast<std::int8_t>(row));
    }
    write(1, 25, std::string(80, ' '), 0x57);
    write(2, 25, "Bench issue", 0x57);
    write(34, 25, "Rivex 1.O1", 0x57);
    write(55, 25, "Up/Dn scroll  ESC quit", 0x57);
    return FrameCopy(machine.CurrentFrame());
  };
  Moves moves{fade_from, fade_to, menu, pager(0), pager(1), pager(1), pager(25), {}, {}};
  for (int k = 0; k <= 25; ++k) moves.walk.push_back(pager(k <= 20 ? k : 20 + 24 * (k - 20)));
  return moves;
}

// RIVEX_COLOR=256 or 16 measures the bytes at that colour depth.
ColourDepth Depth() {
  ColourEnvironment env;
  env.rivex_color = std::getenv("RIVEX_COLOR");
  return AnnouncedColourDepth(env).value_or(ColourDepth::kTrueColour);
}

std::string Bytes(const FrameCopy& from, const FrameCopy& to) {
  ScreenRenderer renderer(Depth());
  renderer.Render(ComposeScreen(from.view(), 80, 25));
  return renderer.Render(ComposeScreen(to.view(), 80, 25));
}

std::string Escaped(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c == '\x1b') {
      out += "\\e";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// The bytes of the frames from `first` to `last` of a run, drawn one after the other as the
// terminal host draws them.
std::size_t RunBytes(const std::vector<FrameCopy>& frames, std::size_t first, std::size_t last) {
  ScreenRenderer renderer(Depth());
  std::size_t total = 0;
  for (std::size_t k = 0; k <= last; ++k) {
    const std::string bytes = renderer.Render(ComposeScreen(frames[k].view(), 80, 25));
    if (k >= first) total += bytes.size();
    if (k >= first && std::getenv("RIVEX_BENCH_FRAMES") != nullptr) {
      std::printf("%s\n", Escaped(bytes).c_str());
    }
  }
  return total;
}

}  // namespace
}  // namespace rivex

int main(int argc, char** argv) {
  using namespace rivex;
  const bool show = argc > 1 && std::string_view(argv[1]) == "--show";
  std::optional<Moves> moves = FromTheProgram();
  if (!moves) {
    std::fflush(stdout);
    std::fputs("terminal_bytes: the program does not reach the pager yet; stand-in screens\n",
               stderr);
    moves = FromStandIns();
  }
  ScreenRenderer fresh(Depth());
  const std::string fade = Bytes(moves->fade_from, moves->fade_to);
  const std::string line = Bytes(moves->pager_top, moves->pager_down);
  const std::string page = Bytes(moves->page_from, moves->page_to);
  std::printf("fade_step: %zu\n", fade.size());
  if (!moves->fade.empty()) {
    std::printf("fade_in_64_steps: %zu\n", RunBytes(moves->fade, 1, moves->fade.size() - 1));
  }
  std::printf("line_scroll: %zu\n", line.size());
  std::printf("page_down: %zu\n", page.size());
  if (moves->walk.size() == 26) {
    std::printf("pager_20_down: %zu\n", RunBytes(moves->walk, 1, 20));
    std::printf("pager_5_page_down: %zu\n", RunBytes(moves->walk, 21, 25));
    std::printf("pager_20_down_5_page_down: %zu\n", RunBytes(moves->walk, 1, 25));
    // The time to work out a frame of the walk, the renderer's part of a key's latency:
    // the frame made into cells, then the cells into bytes, for a line (the 20 Down) and for
    // a page (the 5 Page Down).
    constexpr int kRounds = 400;
    std::vector<TermScreen> screens;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round) {
      screens.clear();
      for (const FrameCopy& frame : moves->walk) {
        screens.push_back(ComposeScreen(frame.view(), 80, 25));
      }
    }
    const std::chrono::duration<double, std::micro> composing =
        std::chrono::steady_clock::now() - start;
    std::vector<double> spent(screens.size());
    for (int round = 0; round < kRounds; ++round) {
      ScreenRenderer renderer(Depth());
      for (std::size_t k = 0; k < screens.size(); ++k) {
        const auto before = std::chrono::steady_clock::now();
        renderer.Render(screens[k]);
        spent[k] +=
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before)
                .count();
      }
    }
    const auto average = [&](std::size_t first, std::size_t last) {
      double sum = 0;
      for (std::size_t k = first; k <= last; ++k) sum += spent[k];
      return sum / (kRounds * static_cast<double>(last - first + 1));
    };
    std::printf("pager_compose_us_per_frame: %.1f\n",
                composing.count() / (kRounds * static_cast<double>(screens.size())));
    std::printf("pager_render_us_per_line: %.1f\n", average(1, 20));
    std::printf("pager_render_us_per_page: %.1f\n", average(21, 25));
  }
  std::printf("full_repaint: %zu\n",
              fresh.Render(ComposeScreen(moves->menu.view(), 80, 25)).size());
  if (show) {
    std::printf("\nfade_step bytes:\n%s\n", Escaped(fade).c_str());
    std::printf("\nline_scroll bytes:\n%s\n", Escaped(line).c_str());
    std::printf("\npage_down bytes:\n%s\n", Escaped(page).c_str());
  }
  return 0;
}

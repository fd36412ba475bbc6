// Bytes the terminal renderer writes for the moves that matter most: one fade step of the
// issue menu, a one-line and a one-page move of the pager, and a full repaint.
//   build/bench/terminal_bytes        prints one "name: bytes" line each
// The screens come from the program itself, run headless on a 300-line article written to
// a temporary directory; while the program does not reach the pager yet, stand-in screens
// drawn with the program's own writers take their place (said on stderr).
#include <unistd.h>

#include <cstdio>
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

// A headless host that notes where each blocking key read came: the frame shown just
// before it is a settled screen.
class MarkingHost : public HeadlessHost {
 public:
  void Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) override {
    if (until_us == kForever) settled.push_back(frames.size() - 1);
    HeadlessHost::Wait(until_us, wake_on_key, keys);
  }
  std::vector<std::size_t> settled;
};

struct Moves {
  FrameCopy fade_from, fade_to, menu, pager_top, pager_down, pager_page;
  std::vector<FrameCopy> walk;  // the pager from its top: 20 times Down, then 5 Page Down
};

std::optional<Moves> FromTheProgram() {
  std::string path = (fs::temp_directory_path() / "rivex-bench-XXXXXX").string();
  const fs::path dir = mkdtemp(path.data());
  WriteIssue(dir);
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  MarkingHost host;
  host.keep_frames = true;
  for (const std::string_view key :
       {HeadlessHost::kEnter, HeadlessHost::kEnter, HeadlessHost::kDown, HeadlessHost::kPageDown,
        HeadlessHost::kEsc, HeadlessHost::kEsc, HeadlessHost::kEsc}) {
    host.Press(key);
  }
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
  if (s.size() < 5 || s[0] < 40) return std::nullopt;
  const auto& f = host.frames;
  const auto same = [](const FrameCopy& a, const FrameCopy& b) { return a.text == b.text; };
  if (same(f[s[2]], f[s[3]]) || same(f[s[3]], f[s[4]])) return std::nullopt;
  // The menu's fade in ends at its first settled frame; a step from its middle.
  return Moves{f[s[0] - 32], f[s[0] - 31], f[s[0]], f[s[2]], f[s[3]], f[s[4]], {}};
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
  Moves moves{fade_from, fade_to, menu, pager(0), pager(1), pager(25), {}};
  for (int k = 0; k <= 25; ++k) moves.walk.push_back(pager(k <= 20 ? k : 20 + 24 * (k - 20)));
  return moves;
}

std::size_t Bytes(const FrameCopy& from, const FrameCopy& to) {
  ScreenRenderer renderer;
  renderer.Render(ComposeScreen(from.view(), 80, 25));
  return renderer.Render(ComposeScreen(to.view(), 80, 25)).size();
}

}  // namespace
}  // namespace rivex

int main() {
  using namespace rivex;
  std::optional<Moves> moves = FromTheProgram();
  if (!moves) {
    std::fflush(stdout);
    std::fputs("terminal_bytes: the program does not reach the pager yet; stand-in screens\n",
               stderr);
    moves = FromStandIns();
  }
  ScreenRenderer fresh;
  std::printf("fade_step: %zu\n", Bytes(moves->fade_from, moves->fade_to));
  std::printf("line_scroll: %zu\n", Bytes(moves->pager_top, moves->pager_down));
  std::printf("page_down: %zu\n", Bytes(moves->pager_down, moves->pager_page));
  if (!moves->walk.empty()) {
    std::size_t total = 0;
    for (std::size_t k = 1; k < moves->walk.size(); ++k)
      total += Bytes(moves->walk[k - 1], moves->walk[k]);
    std::printf("pager_20_down_5_page_down: %zu\n", total);
  }
  std::printf("full_repaint: %zu\n",
              fresh.Render(ComposeScreen(moves->menu.view(), 80, 25)).size());
  return 0;
}

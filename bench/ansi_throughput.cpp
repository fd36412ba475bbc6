// ANSI art throughput: the same 1 MiB of art through AnsiOut and through libvterm on an
// 80x25 screen, both in bytes per second, and at the end how many times libvterm's figure
// AnsiOut's is in the same run.
//   build/bench/ansi_throughput
#include <benchmark/benchmark.h>

extern "C" {
#include <vterm.h>
}

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ansi/text_device.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"

namespace {

constexpr std::size_t kStreamBytes = 1 << 20;
constexpr std::size_t kChunkBytes = 4096;  // one write call, one vterm_input_write

// Title-screen art as it is drawn: screens cleared and redrawn, rows placed with
// ESC [row;1H or run on with CR LF, colour changes every few cells, skips with ESC [nC,
// shading and block characters, a cursor saved at a line end and restored after it.
// Every row stays inside 79 columns, and no byte lies in 80h-9Fh, which libvterm would
// take as C1 controls.
std::string ArtStream() {
  std::mt19937 random(0x5EED);
  const auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  constexpr std::string_view kBlocks = "\xB0\xB1\xB2\xDB\xDC\xDF\xDD\xDE";
  constexpr std::string_view kText = "RIVEX disk magazine issue  art by the crew ";
  std::string s;
  while (s.size() < kStreamBytes) {
    s += "\x1b[0m\x1b[2J";
    for (int row = 1; row <= 24 && s.size() < kStreamBytes; ++row) {
      if (pick(0, 3) == 0) s += "\x1b[" + std::to_string(row) + ";1H";
      if (pick(0, 9) == 0) s += "\x1b[u";
      int column = 0;
      while (column < 70) {
        switch (pick(0, 9)) {
          case 0:
          case 1:
            s += "\x1b[" + std::to_string(pick(0, 1)) + ";" + std::to_string(30 + pick(0, 7)) + "m";
            break;
          case 2:
            s += "\x1b[" + std::to_string(40 + pick(0, 7)) + "m";
            break;
          case 3:
            s += "\x1b[1;" + std::to_string(30 + pick(0, 7)) + ";" +
                 std::to_string(40 + pick(0, 7)) + "m";
            break;
          case 4: {
            const int skip = pick(1, 8);
            s += "\x1b[" + std::to_string(skip) + "C";
            column += skip;
            break;
          }
          default: {
            const int run = std::min(pick(1, 12), 79 - column);
            const bool words = pick(0, 4) == 0;
            for (int k = 0; k < run; ++k) {
              s += words ? kText[(column + k) % kText.size()] : kBlocks[pick(0, 7)];
            }
            column += run;
            break;
          }
        }
      }
      if (pick(0, 9) == 0) s += "\x1b[s";
      s += "\r\n";
    }
  }
  s.resize(kStreamBytes);
  return s;
}

const std::string& Stream() {
  static const std::string stream = ArtStream();
  return stream;
}

void BM_AnsiOut(benchmark::State& state) {
  const std::string& stream = Stream();
  rivex::HeadlessHost host;
  rivex::Machine machine(host);
  machine.console.Init();
  rivex::AnsiDevice ansi(machine);
  ansi.AnsiInit();
  machine.console.VideoDirect = true;
  for (auto _ : state) {
    for (std::size_t at = 0; at < stream.size(); at += kChunkBytes) {
      ansi.Write(ansi.AnsiOut, std::string_view(stream).substr(at, kChunkBytes));
    }
    benchmark::DoNotOptimize(machine.memory.At(rivex::addr::kColourText));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_AnsiOut)->Unit(benchmark::kMillisecond);

// What a terminal does with the screen's callbacks: it repaints damage, moves rectangles
// on a scroll, follows the cursor and keeps the lines that scroll off.
struct TerminalSide {
  std::int64_t damaged_cells = 0, moves = 0, cursor_moves = 0, scrolled_lines = 0;
};

int OnDamage(VTermRect rect, void* user) {
  auto* t = static_cast<TerminalSide*>(user);
  t->damaged_cells += (rect.end_row - rect.start_row) * (rect.end_col - rect.start_col);
  return 1;
}
int OnMoveRect(VTermRect, VTermRect, void* user) {
  ++static_cast<TerminalSide*>(user)->moves;
  return 1;
}
int OnMoveCursor(VTermPos, VTermPos, int, void* user) {
  ++static_cast<TerminalSide*>(user)->cursor_moves;
  return 1;
}
int OnPushLine(int, const VTermScreenCell*, void* user) {
  ++static_cast<TerminalSide*>(user)->scrolled_lines;
  return 1;
}

void BM_Libvterm(benchmark::State& state) {
  const std::string& stream = Stream();
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 0);  // the art is code page 437 bytes, not UTF-8
  VTermScreen* screen = vterm_obtain_screen(vt);
  TerminalSide terminal;
  VTermScreenCallbacks callbacks{};
  callbacks.damage = OnDamage;
  callbacks.moverect = OnMoveRect;
  callbacks.movecursor = OnMoveCursor;
  callbacks.sb_pushline = OnPushLine;
  vterm_screen_set_callbacks(screen, &callbacks, &terminal);
  vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    for (std::size_t at = 0; at < stream.size(); at += kChunkBytes) {
      const std::size_t n = std::min(kChunkBytes, stream.size() - at);
      vterm_input_write(vt, stream.data() + at, n);
      vterm_screen_flush_damage(screen);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
  state.counters["damaged_cells"] = static_cast<double>(terminal.damaged_cells);
  vterm_free(vt);
}
BENCHMARK(BM_Libvterm)->Unit(benchmark::kMillisecond);

// The report the flags ask for, and each benchmark's bytes per second kept: the median
// when runs are repeated, else the last run's.
class RateReporter : public benchmark::BenchmarkReporter {
 public:
  explicit RateReporter(benchmark::BenchmarkReporter* shown) : shown_(shown) {}

  bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto rate = run.counters.find("bytes_per_second");
      if (run.error_occurred || rate == run.counters.end()) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) {
        rates[run.run_name.function_name] = rate->second.value;
      }
    }
    shown_->ReportRuns(runs);
  }
  void Finalize() override { shown_->Finalize(); }

  std::map<std::string, double> rates;

 private:
  benchmark::BenchmarkReporter* shown_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RateReporter reporter(benchmark::CreateDefaultDisplayReporter());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto ansi = reporter.rates.find("BM_AnsiOut");
  const auto vterm = reporter.rates.find("BM_Libvterm");
  if (ansi != reporter.rates.end() && vterm != reporter.rates.end() && vterm->second > 0) {
    std::cout << "AnsiOut / libvterm bytes per second: " << std::fixed << std::setprecision(2)
              << ansi->second / vterm->second << "\n";
  }
  return 0;
}

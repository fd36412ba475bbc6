// Opening an article at the end of a 50 MB issue: from a folder on disk, and from the same
// issue in a ZIP archive, stored and deflated. Each run reports its time and the growth of
// the process's peak resident memory over the run (Linux's high-water mark, reset before).
//   OpenArticle: the whole program, from start to the article on screen: the catalogue,
//     the issue's three passes and the pager's reading of the last article.
//   OpenArchive: opening the archive before the program starts.
// And the hostile archives of a probe, each made once when its first run needs it:
//   OpenHostileArchive: opening them (or refusing them): 200,000 empty members beside a
//     magazine, a zip bomb of 100 overlapping members over one 1 GB stretch of zeros, one
//     4 GiB member of zeros (ZIP64), 8 paths of 32,000 folders, issues in 10,000 folders.
//   OpenMemberAmongMany: opening the issue among the 200,000 members and reading it through.
//   MenuAmongMany: the whole program to the issue menu over them, and over the magazine
//     alone in a deflated archive.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "archive/raw_zip.h"
#include "archive/zip_writer.h"
#include "core/program.h"
#include "hosts/archive/zip_folder.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"

namespace rivex {
namespace {

namespace fs = std::filesystem;

constexpr int kBigArticles = 9;
constexpr std::size_t kIssueBytes = 50'000'000;
const std::string kLastLine = "The last article, at the very end of the issue.";

// The issue: nine articles of text that fill 50 MB, then a short one to open. Lines are
// numbered in 16 bits, so the text runs in long lines of 2,000 characters (of which the
// pager would show the first 255).
std::string MakeIssue() {
  static const char* const kWords[] = {"zyran", "disk",  "magazine", "reader", "colour",
                                       "the",   "of",    "a",        "party",  "demo",
                                       "ansi",  "issue", "article",  "modem",  "board"};
  std::mt19937 random(1);
  std::string issue = "%ISSUE Fifty megabytes\r\n%ISSUE_ID Fifty megabytes of text%\r\n";
  const std::size_t per_article = kIssueBytes / kBigArticles;
  for (int article = 1; article <= kBigArticles; ++article) {
    issue += "START " + std::to_string(article) + ";\r\n";
    const std::size_t end = issue.size() + per_article;
    while (issue.size() < end) {
      std::string line;
      while (line.size() < 2000) line += std::string(kWords[random() % 15]) + " ";
      issue += line + "\r\n";
    }
    issue += "END " + std::to_string(article) + ";\r\n";
  }
  issue += "START 10;\r\n" + kLastLine + "\r\n";
  for (int k = 2; k <= 40; ++k) issue += "Line " + std::to_string(k) + " of the last one.\r\n";
  return issue + "END 10;\r\n";
}

std::string MakeContents() {
  std::string contents;
  for (int k = 1; k <= 10; ++k) contents += "Section " + std::to_string(k) + "\r\n";
  return contents;
}

// The issue in a folder and in two archives, made once.
struct Fixture {
  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "rivex-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    fs::create_directory(dir / "folder");
    {
      const std::string issue = MakeIssue(), contents = MakeContents();
      std::ofstream(dir / "folder" / "ZYRAN.001", std::ios::binary) << issue;
      std::ofstream(dir / "folder" / "ZYRAN_C.001", std::ios::binary) << contents;
      const std::vector<testing::ZipMember> members = {{"ZYRAN.001", issue},
                                                       {"ZYRAN_C.001", contents}};
      testing::WriteZip(dir / "stored.zip", members, testing::Compression::kStored);
      testing::WriteZip(dir / "deflated.zip", members, testing::Compression::kDeflated);
    }
  }
  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path dir;
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

// The process's resident memory now ("VmRSS:") or at its peak ("VmHWM:"), in bytes.
std::int64_t StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field))) * 1024;
  }
  return 0;
}
// Free heap goes back to the system first, so that what a run allocates shows as growth.
void ResetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

enum class Where { kFolder, kStored, kDeflated };

std::unique_ptr<DosFolder> FolderFor(Where where) {
  const fs::path& dir = TheFixture().dir;
  switch (where) {
    case Where::kFolder:
      return std::make_unique<DiskFolder>((dir / "folder").string());
    case Where::kStored:
      return std::make_unique<ZipFolder>((dir / "stored.zip").string());
    case Where::kDeflated:
      return std::make_unique<ZipFolder>((dir / "deflated.zip").string());
  }
  return nullptr;
}

void ReportPeak(benchmark::State& state, std::int64_t peak) {
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["issue_MB"] = static_cast<double>(kIssueBytes) / 1e6;
  if (state.range(0) != static_cast<int>(Where::kFolder)) {
    const fs::path zip =
        TheFixture().dir /
        (state.range(0) == static_cast<int>(Where::kStored) ? "stored.zip" : "deflated.zip");
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(zip)) / 1e6;
  }
}

void OpenArticle(benchmark::State& state) {
  const auto where = static_cast<Where>(state.range(0));
  auto folder = FolderFor(where);  // the archive is opened before the program starts
  std::int64_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!folder) folder = FolderFor(where);
    ResetPeak();
    const std::int64_t base = StatusBytes("VmRSS:");
    state.ResumeTiming();
    HeadlessHost host;
    host.Press(HeadlessHost::kEnter);
    host.Press(HeadlessHost::kDown, kBigArticles);
    host.Press(HeadlessHost::kEnter);
    Machine machine(host, {}, std::move(folder));
    Program program(machine);
    int code = -1;
    try {
      code = program.Run();
    } catch (const ScriptEnded&) {
    }
    state.PauseTiming();
    if (code >= 0 || !host.last || host.last->Row(1).rfind(kLastLine, 0) != 0) {
      const std::string error = code >= 0 ? "the program ended with " + std::to_string(code)
                                          : "the pager does not show the last article";
      state.SkipWithError(error.c_str());
      break;
    }
    peak = std::max(peak, StatusBytes("VmHWM:") - base);
    state.ResumeTiming();
  }
  ReportPeak(state, peak);
}

void OpenArchive(benchmark::State& state) {
  const auto where = static_cast<Where>(state.range(0));
  std::int64_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetPeak();
    const std::int64_t base = StatusBytes("VmRSS:");
    state.ResumeTiming();
    benchmark::DoNotOptimize(FolderFor(where));
    state.PauseTiming();
    peak = std::max(peak, StatusBytes("VmHWM:") - base);
    state.ResumeTiming();
  }
  ReportPeak(state, peak);
}

// The hostile shapes, each written once into the fixture's folder when first asked for.
enum class Shape { kManyMembers = 1, kBomb, kLargeMember, kDeepPaths, kManyFolders, kMagazine };
constexpr int kManyMembers = 200'000;
const std::string kSmallIssue = "%ISSUE_ID Among many%\r\nSTART 1;\r\nThe article.\r\nEND 1;\r\n";

fs::path ShapePath(Shape shape) {
  const fs::path path =
      TheFixture().dir / ("shape" + std::to_string(static_cast<int>(shape)) + ".zip");
  if (fs::exists(path)) return path;
  testing::RawZip zip;
  std::string bytes;
  switch (shape) {
    case Shape::kManyMembers:
    case Shape::kMagazine:
      zip.Add("ZYRAN.001", kSmallIssue);
      zip.Add("ZYRAN_C.001", "The article\r\n");
      for (int k = 0; shape == Shape::kManyMembers && k < kManyMembers; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "E%07d", k);
        zip.Add(name, "", 0);
      }
      bytes = zip.Finish();
      break;
    case Shape::kBomb: {
      std::vector<std::string> names;
      for (int k = 0; k < 100; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "ZYRAN.%03d", k);
        names.push_back(name);
      }
      bytes = testing::OverlappingBomb(names, std::uint64_t{1} << 30);
      break;
    }
    case Shape::kLargeMember: {
      const testing::Deflated zeros = testing::DeflatedZeros(std::uint64_t{4} << 30);
      testing::RawZip::Record r;
      r.name = "ZYRAN.001";
      r.zip64 = true;
      r.size = zeros.size;
      r.crc = zeros.crc;
      r.compressed = zeros.data.size();
      zip.Local(r, zeros.data);
      zip.records.push_back(r);
      bytes = zip.Finish(true);
      break;
    }
    case Shape::kDeepPaths: {
      std::string folders;
      for (int k = 0; k < 31'999; ++k) folders += "b/";
      for (int k = 0; k < 8; ++k) zip.Add("d" + std::to_string(k) + "/" + folders + "x", "deep");
      bytes = zip.Finish();
      break;
    }
    case Shape::kManyFolders:
      for (int k = 0; k < 10'000; ++k) {
        char folder[24];
        std::snprintf(folder, sizeof folder, "f%05d/ZYRAN.001", k);
        zip.Add(folder, kSmallIssue);
      }
      bytes = zip.Finish();
      break;
  }
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

void ReportShape(benchmark::State& state, std::int64_t peak, const fs::path& zip) {
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["archive_MB"] = static_cast<double>(fs::file_size(zip)) / 1e6;
}

void OpenHostileArchive(benchmark::State& state) {
  const fs::path zip = ShapePath(static_cast<Shape>(state.range(0)));
  std::int64_t peak = 0;
  bool refused = false;
  for (auto _ : state) {
    state.PauseTiming();
    ResetPeak();
    const std::int64_t base = StatusBytes("VmRSS:");
    state.ResumeTiming();
    try {
      benchmark::DoNotOptimize(std::make_unique<ZipFolder>(zip.string()));
    } catch (const ArchiveError&) {
      refused = true;
    }
    state.PauseTiming();
    peak = std::max(peak, StatusBytes("VmHWM:") - base);
    state.ResumeTiming();
  }
  ReportShape(state, peak, zip);
  state.counters["refused"] = refused;
}

void OpenMemberAmongMany(benchmark::State& state) {
  const fs::path zip = ShapePath(Shape::kManyMembers);
  ZipFolder folder(zip.string());
  std::array<std::uint8_t, 4096> buffer{};
  for (auto _ : state) {
    DosFolder::Opened opened = folder.Open("ZYRAN.001");
    std::size_t bytes = 0;
    for (std::ptrdiff_t n;
         opened.reader && (n = opened.reader->Read(buffer.data(), buffer.size())) > 0;) {
      bytes += static_cast<std::size_t>(n);
    }
    if (bytes != kSmallIssue.size()) {
      state.SkipWithError("the issue does not read whole");
      break;
    }
  }
}

void MenuAmongMany(benchmark::State& state) {
  const fs::path zip = ShapePath(static_cast<Shape>(state.range(0)));
  std::int64_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetPeak();
    const std::int64_t base = StatusBytes("VmRSS:");
    state.ResumeTiming();
    HeadlessHost host;
    Machine machine(host, {}, std::make_unique<ZipFolder>(zip.string()));
    Program program(machine);
    try {
      program.Run();
      state.SkipWithError("the program ended before its menu");
      break;
    } catch (const ScriptEnded&) {  // the menu waits for a key
    }
    state.PauseTiming();
    peak = std::max(peak, StatusBytes("VmHWM:") - base);
    state.ResumeTiming();
  }
  ReportShape(state, peak, zip);
}

BENCHMARK(OpenArticle)
    ->ArgName("folder0_stored1_deflated2")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(OpenArchive)
    ->ArgName("stored1_deflated2")
    ->DenseRange(1, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(OpenHostileArchive)
    ->ArgName("many1_bomb2_large3_deep4_folders5")
    ->DenseRange(1, 5)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(OpenMemberAmongMany)->Unit(benchmark::kMicrosecond);
BENCHMARK(MenuAmongMany)
    ->ArgName("many1_magazine6")
    ->Arg(1)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace rivex

BENCHMARK_MAIN();

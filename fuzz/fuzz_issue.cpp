// Arbitrary issue and contents files in a fresh folder, read as the program reads them:
// the catalogue, the article index, then the pager opened on every article that has a
// marker (and on article 1), with a few keys in each. The heap budget must come back whole
// after every article and never go below zero; what the pager holds is what the budget
// lost; the index and the view keep their bounds; nothing outside the text memory and the
// BIOS data area changes. An end of the program (a missing file, the heap full) is a
// normal outcome; its code must be one the report knows.
//
// Input: the issue number, a flags byte (bit 0: no contents file, bit 1: the issue file's
// name in small letters), the issue file (as RepeatedFile takes it), the contents file
// (two-byte length), then for each article opened a key count and that many keys.
// max_len: 8192
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/issue_catalogue.h"
#include "effects/palette_fades.h"
#include "fuzz_input.h"
#include "fuzz_support.h"
#include "probe/display_probe.h"
#include "reader/article_index.h"
#include "reader/article_pager.h"
#include "reader/issue_reader.h"
#include "support/temp_dir.h"
#include "writers/colour_writer.h"
#include "writers/direct_writer.h"

using namespace rivex;
using namespace rivex::fuzz;

namespace {

constexpr std::size_t kMaxIssueBytes = 256 * 1024;
constexpr std::string_view kKeys[] = {HeadlessHost::kUp,
                                      HeadlessHost::kDown,
                                      HeadlessHost::kPageUp,
                                      HeadlessHost::kPageDown,
                                      "x",
                                      std::string_view("\0;", 2)};

struct Reader {
  explicit Reader(Machine& m) : m(m) {
    m.console.Init();
    direct.Init();
    probe.Init();
    colour.Init();
    retrace.Init();
  }

  // The index as a visit of the issue builds it, before its article menu runs.
  void Index(ArticleIndex& index, std::int16_t number) {
    probe.CursorOff();
    ReaderSteps steps(m.console);
    OpenIssue(m, index, number, steps);
  }

  Machine& m;
  DirectWriter direct{m};
  DisplayProbe probe{m};
  ColourWriter colour{m, direct};
  RetraceWait retrace{m};
  PaletteFades fades{m};
  ArticlePager pager{m, fades, retrace, direct, colour, probe};
};

void CheckIndex(const ArticleIndex& index) {
  Expect(index.ContentsCount >= 0 && index.ContentsCount <= ArticleIndex::kMaxContentsLines,
         "contents count out of bounds", index.ContentsCount);
  for (int k = 0; k < ArticleIndex::kMaxArticles; ++k) {
    for (const std::int16_t line : {index.ArticleStart[k], index.ArticleEnd[k]}) {
      Expect(line == -1 || (line >= 1 && line <= index.LineNumber), "marker line out of bounds",
             k + 1, line);
    }
  }
}

// What the pager holds against what the heap budget has lost, and the view's bounds.
void CheckPager(const Machine& m, const ArticleIndex& index, const ArticlePager& pager,
                std::int64_t free_before) {
  const int count = pager.ArticleLineCount;
  Expect(count >= 0 && count <= ArticleIndex::kMaxArticleLines, "line count out of bounds", count);
  std::int64_t held = 0;
  for (int k = 0; k < count; ++k) held += static_cast<std::int64_t>(index.ArticleLines[k].size());
  const std::int64_t free = m.dos.FreeMemory();
  Expect(free >= 0, "heap budget below zero", free);
  Expect(free == free_before - held, "heap budget differs from the lines held", free, held);
  const int shown = std::min(count, ArticlePager::kViewRows);
  Expect(pager.TopLine >= 1 && pager.BottomLine <= count &&
             pager.BottomLine - pager.TopLine + 1 == shown,
         "view out of bounds", pager.TopLine, pager.BottomLine);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const auto number = static_cast<std::int16_t>(in.Int(0, 99));
  const std::uint8_t flags = in.Byte();
  const std::string issue = RepeatedFile(in, kMaxIssueBytes);
  const std::string_view contents = in.Piece(true);

  const testing::TempDir dir;
  std::string issue_name(IssueFileNameFor(number).view());
  if (flags & 2) {
    for (char& c : issue_name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  dir.Write(issue_name, issue);
  if (!(flags & 1)) dir.Write(std::string(ContentsFileNameFor(number).view()), contents);

  QuietHost host;
  Machine m(host);
  Reader reader(m);
  const auto index = std::make_unique<ArticleIndex>();
  const std::int64_t heap = m.dos.FreeMemory();
  try {
    IssueCatalogue catalogue;
    BuildIssueCatalogue(m, catalogue);
    Expect(catalogue.EntryCount == 1, "catalogue entries", catalogue.EntryCount);
    reader.Index(*index, number);
    CheckIndex(*index);
    for (int article = 1; article <= ArticleIndex::kMaxArticles; ++article) {
      if (article > 1 && index->StartOf(article) == -1 && index->EndOf(article) == -1) continue;
      for (int k = in.Byte() % 8; k > 0; --k) host.Press(kKeys[in.Byte() % std::size(kKeys)]);
      host.Press(HeadlessHost::kEsc);
      const std::int64_t free_before = m.dos.FreeMemory();
      host.on_key_wait = [&] { CheckPager(m, *index, reader.pager, free_before); };
      const MemoryGuard guard(m.memory);
      reader.pager.ShowArticle(*index, static_cast<std::int16_t>(article));
      host.on_key_wait = nullptr;
      Expect(m.dos.FreeMemory() == free_before, "heap not given back", m.dos.FreeMemory(),
             free_before);
      for (const HeapBlock& line : index->ArticleLines) {
        Expect(line.data() == nullptr, "a line copy outlived the pager", article);
      }
      const long long changed =
          guard.FirstChange({{0x400, 0x500}, {addr::kColourText, addr::kColourText + 0x8000}});
      Expect(changed < 0, "memory outside the text memory changed", changed, article);
    }
  } catch (const ProgramExit& end) {
    Expect(IsExitCode(end.code) && end.code != 0, "unknown exit code", end.code);
  } catch (const ScriptEnded&) {
    Finding("the pager read more keys than it was given");
  }
  if (index->IssueFile.is_open()) m.dos.Close(index->IssueFile);
  if (index->ContentsFile.is_open()) m.dos.Close(index->ContentsFile);
  Expect(m.dos.FreeMemory() == heap, "heap not given back at the end", m.dos.FreeMemory(), heap);
  return 0;
}

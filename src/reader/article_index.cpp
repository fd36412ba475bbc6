#include "reader/article_index.h"

#include <limits>
#include <string>

#include "core/issue_catalogue.h"
#include "platform/number_text.h"

namespace rivex {

namespace {

std::string NumberedName(std::string_view base, std::int16_t number) {
  return std::string(base) + (number <= 9 ? "00" : "0") + std::to_string(number);
}

// A marker is the keyword, one character, and a number before the first ";"; the ";" may
// stand at most `reach` characters after the keyword's first letter. Marker numbers
// without an entry (0, negative, above 100) leave the line as article text.
void ApplyMarkerRule(ArticleIndex& index, std::string_view keyword, std::size_t reach,
                     std::array<std::int16_t, ArticleIndex::kMaxArticles>& table) {
  String255& line = index.LineBuffer;
  const std::size_t p = line.Pos(keyword);
  if (p == 0) return;
  if (line.Pos(";") > p + reach) return;
  line.Delete(1, p + keyword.size());
  if (const std::size_t semicolon = line.Pos(";")) line.Truncate(semicolon - 1);
  const auto number = ReadNumber(line.view());
  if (!number || *number < 1 || *number > ArticleIndex::kMaxArticles) return;
  table[*number - 1] = index.LineNumber;
}

}  // namespace

BoundedString<30> IssueFileNameFor(std::int16_t number) {
  return BoundedString<30>(NumberedName("ZYRAN.", number));
}

BoundedString<12> ContentsFileNameFor(std::int16_t number) {
  return BoundedString<12>(NumberedName("ZYRAN_C.", number));
}

BoundedString<30> TitleFromLine(String255 line) {
  const std::size_t p = UpperCopy(line).Pos("%ISSUE");
  line.Delete(1, p + 6);
  if (const std::size_t percent = line.Pos("%")) line.Delete(percent, 1);
  return BoundedString<30>(TrimLeading(line));
}

void ApplyStartRule(ArticleIndex& index) {
  ApplyMarkerRule(index, "START", 9, index.ArticleStart);
}

void ApplyEndRule(ArticleIndex& index) {
  ApplyMarkerRule(index, "END", 6, index.ArticleEnd);
}

void ReadContents(Machine& machine, ArticleIndex& index) {
  index.ContentsCount = 0;
  while (index.ContentsCount < ArticleIndex::kMaxContentsLines &&
         !machine.dos.AtEnd(index.ContentsFile)) {
    index.ContentsLine(index.ContentsCount + 1) = machine.dos.ReadLine<80>(index.ContentsFile);
    ++index.ContentsCount;
  }
}

void TitlePass(Machine& machine, ArticleIndex& index) {
  while (!machine.dos.AtEnd(index.IssueFile)) {
    index.LineBuffer = machine.dos.ReadLine<255>(index.IssueFile);
    if (index.LineBuffer.Pos("%ISSUE") != 0) {
      index.IssueTitle = TitleFromLine(index.LineBuffer);
      return;
    }
  }
}

void MarkerPass(Machine& machine, ArticleIndex& index) {
  index.LineNumber = 1;
  while (!machine.dos.AtEnd(index.IssueFile)) {
    index.LineBuffer = machine.dos.ReadLine<255>(index.IssueFile);
    if (!index.LineBuffer.empty()) {
      ApplyStartRule(index);
      ApplyEndRule(index);
    }
    // A signed 16-bit line number reaches no further; wrapping would mark the wrong lines.
    if (index.LineNumber == std::numeric_limits<std::int16_t>::max()) return;
    ++index.LineNumber;
  }
}

}  // namespace rivex
